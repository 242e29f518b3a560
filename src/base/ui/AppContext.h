#pragma once
// What a window is handed: the application core and the desktop services.
// The program makes one with the real services; tests make one with fakes.

#include "base/core/AppCore.h"
#include "base/ui/Dialogs.h"
#include "base/ui/Shell.h"

namespace lirra::app {

struct AppContext {
    AppCore& core;
    Dialogs& dialogs;
    Shell& shell;
};

} // namespace lirra::app
