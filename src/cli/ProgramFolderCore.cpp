/*
 * Builds an AppCore for a program folder, runs the start-up sequence on it and prints each
 * start-up message to stderr.
 */
#include "cli/ProgramFolderCore.h"

#include "base/core/Startup.h"
#include "cli/CliOutput.h"

namespace lirra::cli {

std::unique_ptr<app::AppCore> openCore(const QString& home, int* rc)
{
    auto core = std::make_unique<app::AppCore>(home);
    const app::StartupResult r = app::runStartup(*core);
    for (const auto& m : r.messages)
        error(m.text);
    if (r.exitProgram) {
        *rc = kExitError;
        return nullptr;
    }
    return core;
}

} // namespace lirra::cli
