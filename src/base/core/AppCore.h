#pragma once
// The application core: the data module, the shared state and user.ini, and
// the one routine that changes the current site. Created once by the program
// (or by a command of lirra-cli) and handed to every window.

#include "base/core/SharedState.h"
#include "base/core/UserSettings.h"
#include "common/Result.h"
#include "store/SiteRegister.h"
#include "store/Unit_DataModelAllUse.h"

#include <QStringList>

#include <functional>
#include <map>

namespace lirra::app {

class AppCore {
public:
    // `programFolder` ends with "/".
    explicit AppCore(const QString& programFolder);
    AppCore(const AppCore&) = delete;
    AppCore& operator=(const AppCore&) = delete;

    store::TDataModuleAllUse& data() { return data_; }
    SharedState& state() { return state_; }
    const SharedState& state() const { return state_; }
    UserSettings& settings() { return settings_; }

    // Registered site names, in table order unless asked otherwise.
    Result<QStringList> siteNames(store::SiteOrder order = store::SiteOrder::Table);
    // 1-based position of a site in table order; 0 when it is not registered.
    int sitePosition(const QString& site);

    // Runs before the current site changes (a recording window stops and saves
    // its pending take here); an error vetoes the switch and is shown.
    using BeforeSwitch = std::function<Result<void>()>;
    // Runs after every switch (kept windows are freed, status bars updated).
    using AfterSwitch = std::function<void()>;
    int addSwitchListener(BeforeSwitch before, AfterSwitch after);
    void removeSwitchListener(int id);

    // Makes `site` the current site: resolves it through the register (a name
    // that is not a registered site is refused before anything runs), asks the listeners, binds its word table,
    // applies the open-site upgrades, binds its syllable table when present and
    // sets the shared state. On failure nothing changes.
    Result<void> switchSite(const QString& site);
    // No current site (the last one was deleted).
    Result<void> clearCurrentSite();

    // Runs every listener's before-switch step (also used on quit).
    Result<void> notifyBeforeSwitch();

private:
    void notifyAfterSwitch();

    store::TDataModuleAllUse data_;
    SharedState state_;
    UserSettings settings_;
    std::map<int, std::pair<BeforeSwitch, AfterSwitch>> listeners_;
    int nextListener_ = 1;
};

} // namespace lirra::app
