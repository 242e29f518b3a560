/*
 * Holds the data module, the shared state and the settings, and keeps listeners that are told
 * before and after the current site changes. switchSite and clearCurrentSite both call the two
 * notifications around rebinding the data module and rewriting the shared state.
 * notifyBeforeSwitch can also be called on its own.
 */
#include "base/core/AppCore.h"

namespace lirra::app {

AppCore::AppCore(const QString& programFolder)
    : settings_(programFolder)
{
    state_.ProgramFolder = programFolder;
}

Result<QStringList> AppCore::siteNames(store::SiteOrder order)
{
    // A new register is built over the data module on each call; nothing is cached.
    return store::SiteRegister(data_).names(order);
}

int AppCore::sitePosition(const QString& site)
{
    auto names = siteNames();
    if (!names)
        return 0;
    // Matching ignores letter case. A failed listing gives 0, the same result as a site that is
    // not registered.
    for (qsizetype i = 0; i < names->size(); ++i)
        if (names->at(i).compare(site, Qt::CaseInsensitive) == 0)
            return int(i + 1);
    return 0;
}

int AppCore::addSwitchListener(BeforeSwitch before, AfterSwitch after)
{
    // Ids start at 1 and only grow, and the map is ordered by id, so listeners run in the order
    // they were added.
    const int id = nextListener_++;
    listeners_.emplace(id, std::make_pair(std::move(before), std::move(after)));
    return id;
}

void AppCore::removeSwitchListener(int id)
{
    listeners_.erase(id);
}

Result<void> AppCore::notifyBeforeSwitch()
{
    // Copy: a listener may remove itself while it runs.
    const auto listeners = listeners_;
    for (const auto& [id, l] : listeners) {
        // The first failing step stops the round. Listeners after it are not asked; those before
        // it have already run.
        if (l.first)
            if (auto r = l.first(); !r)
                return r;
    }
    return {};
}

void AppCore::notifyAfterSwitch()
{
    const auto listeners = listeners_;
    for (const auto& [id, l] : listeners)
        if (l.second)
            l.second();
}

Result<void> AppCore::switchSite(const QString& site)
{
    auto registered = store::SiteRegister(data_).resolve(site);
    if (!registered)
        return fail(registered.error());
    const QString stored = data_.storedTableName(*registered);
    if (stored.isEmpty())
        return fail(QStringLiteral("找不到语言点“%1”的词表。").arg(site).toStdString());
    // Listeners are asked only once the site is known to have a word table, and before the data
    // module is changed.
    if (auto r = notifyBeforeSwitch(); !r)
        return r;
    // A database on read-only media is shown as it is.
    if (!data_.readOnly())
        if (auto r = data_.upgradeOnOpenSite(stored); !r)
            return r;
    if (auto r = data_.bindCurrentSite(stored); !r)
        return r;
    state_.CurrentSiteName = data_.currentSite();
    state_.SyllableTableName = QStringLiteral("sy") + state_.CurrentSiteName;
    data_.bindSyllableTable(state_.CurrentSiteName);
    state_.SiteExists = true;
    state_.InventoriesStale = true;
    state_.RecordingWindowReady = false;
    state_.PendingResegmentEntry = 0;
    // Looked up by the stored table name; when the name is not found, the last position is kept.
    if (const int pos = sitePosition(stored); pos > 0)
        state_.LastSitePosition = pos;
    notifyAfterSwitch();
    return {};
}

Result<void> AppCore::clearCurrentSite()
{
    if (auto r = notifyBeforeSwitch(); !r)
        return r;
    data_.unbindCurrentSite();
    state_.CurrentSiteName.clear();
    state_.SyllableTableName.clear();
    auto names = siteNames();
    // SiteExists stays true while other sites remain registered; a failed listing counts as no
    // sites.
    state_.SiteExists = names && !names->isEmpty();
    state_.InventoriesStale = true;
    state_.RecordingWindowReady = false;
    notifyAfterSwitch();
    return {};
}

} // namespace lirra::app
