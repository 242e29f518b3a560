#pragma once
// Opening the program folder for a command as the desktop program opens it:
// the start-up sequence (database, upgrades, unfinished renames), its messages
// on stderr. Used by every command that works on the survey as a whole.

#include "base/core/AppCore.h"

#include <QString>

#include <memory>

namespace lirra::cli {

// The opened core; nullptr (and *rc set to the error exit code) when start-up
// says the program cannot go on.
std::unique_ptr<app::AppCore> openCore(const QString& home, int* rc);

} // namespace lirra::cli
