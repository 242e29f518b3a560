#pragma once
// What a window is handed: the application core and the desktop services.
// The program makes one with the real services; tests make one with fakes.

#include "app/core/AppCore.h"
#include "app/windows/Dialogs.h"
#include "app/windows/Shell.h"

namespace lirra::app {

struct AppContext {
    AppCore& core;
    Dialogs& dialogs;
    Shell& shell;
};

} // namespace lirra::app
