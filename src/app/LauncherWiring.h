#pragma once
// Connects the main window's launcher buttons to the windows of every folder.
// Lives with the executable: it is the one place that knows all windows.

#include "base/ui/AppContext.h"
#include "app/windows/TForm_DSWMain.h"

namespace lirra::app {

void wireLauncher(TForm_DSWMain& window, AppContext& context);

} // namespace lirra::app
