/*
 * Runs the start-up steps in a fixed order against AppCore's database, settings and shared state,
 * and collects messages instead of showing them. A missing or unopenable database, a first-release
 * registry or a data folder that cannot be made stops start-up at once with exitProgram set. Later
 * failures only add warnings, and start-up goes on. markIntroductionRead writes the flag that
 * prepareFirstShow reads.
 */
#include "base/core/Startup.h"

#include "base/comm/RecordingPaths.h"
#include "base/core/ProgramFolder.h"
#include "base/core/SiteFolderMoves.h"
#include "store/SiteRegister.h"

#include <QDir>

namespace lirra::app {

namespace {

const QString kWarning = QStringLiteral("警告");

bool ensureFolder(const QString& path)
{
    // The isDir check makes a file already standing at the path count as failure.
    return QDir().mkpath(path) && QFileInfo(path).isDir();
}

} // namespace

StartupResult runStartup(AppCore& core)
{
    StartupResult out;
    SharedState& st = core.state();
    auto& dm = core.data();
    auto warn = [&](const QString& text) { out.messages.append({kWarning, text}); };

    const QString dbFile = findDatabaseFile(st.ProgramFolder);
    if (dbFile.isEmpty()) {
        warn(startup_text::kMissingDatabase);
        out.exitProgram = true;
        return out;
    }
    if (auto r = dm.open(dbFile); !r) {
        warn(QString::fromStdString(r.error()));
        out.exitProgram = true;
        return out;
    }
    if (store::SiteRegister(dm).isFirstRelease()) {
        warn(startup_text::kFirstReleaseDatabase);
        out.exitProgram = true;
        return out;
    }
    // A read-only database gives only a note; the steps below that write are skipped for it.
    if (dm.readOnly())
        out.messages.append({QStringLiteral("提示"), store::kReadOnlyNote});
    if (!ensureFolder(st.ProgramFolder + QStringLiteral("data"))) {
        warn(startup_text::kDataFolderFailed);
        out.exitProgram = true;
        return out;
    }

    // A rename that a crash cut short moves its folders now, before the site
    // folders below are made: an empty folder under the new name would hide the recordings.
    if (!dm.readOnly())
        if (auto r = finishFolderMoves(dm, st.ProgramFolder); !r)
            warn(QString::fromStdString(r.error()));

    auto names = core.siteNames();
    if (!names) {
        warn(QString::fromStdString(names.error()));
        // An unreadable registry is treated like an empty one, so SiteExists becomes false.
        names = QStringList();
    }
    st.SiteExists = !names->isEmpty();
    // A site whose folder cannot be made is reported; start-up goes on so that
    // the program never runs half-initialised.
    for (const QString& site : *names) {
        if (!comm::checkSiteFolderName(site) || !ensureFolder(comm::siteFolder(st.ProgramFolder, site)))
            warn(startup_text::siteFolderFailed(site));
    }

    // readPositive writes a missing key as "1", and reads junk or a value below 1 as 1.
    st.LastEntryId = core.settings().readPositive(QStringLiteral("LastRecord"));
    st.LastSitePosition = core.settings().readPositive(QStringLiteral("LastYYD"));

    if (st.SiteExists) {
        // Example: with three sites, LastYYD 2 picks the second site, and LastYYD 4 falls back to
        // position 1, the first site.
        const int pos = st.LastSitePosition <= names->size() ? st.LastSitePosition : 1;
        if (auto r = core.switchSite(names->at(pos - 1)); !r) {
            // A registry row without its table: carry on without a current site.
            warn(QString::fromStdString(r.error()));
            st.SiteExists = false;
        } else {
            // The position is kept only when the switch succeeded; otherwise no site is current.
            st.LastSitePosition = pos;
        }
    }

    if (!dm.readOnly())
        if (auto r = dm.upgradeSettingsRow(); !r)
            warn(QString::fromStdString(r.error()));

    // These flags are reset on every start, whatever they held before.
    st.recorder = RecorderSettings{};
    st.BoolNewWordList = false;
    st.VerifyWindowReused = false;
    st.InventoriesStale = true;
    st.OnlyRepresentative = false;
    st.PendingResegmentEntry = 0;
    return out;
}

bool prepareFirstShow(AppCore& core, QList<StartupMessage>* messages)
{
    const SharedState& st = core.state();
    if (st.SiteExists && !st.CurrentSiteName.isEmpty()) {
        // With no current site there is no word table to index. A null `messages` drops the error.
        if (auto r = core.data().ensureRecNoIndex(st.CurrentSiteName); !r && messages)
            messages->append({kWarning, QString::fromStdString(r.error())});
    }
    auto tip = core.data().settingsValue(QStringLiteral("TipInfoShow"));
    // The introduction is shown unless TipInfoShow reads exactly "1"; a missing value or a read
    // error also shows it.
    return !(tip && *tip == QLatin1String("1"));
}

Result<void> markIntroductionRead(AppCore& core)
{
    return core.data().setSettingsValue(QStringLiteral("TipInfoShow"), QStringLiteral("1"));
}

} // namespace lirra::app
