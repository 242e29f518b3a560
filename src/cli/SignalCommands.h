#pragma once
// lirra-cli commands on WAV files:
//
//   wav-info FILE                          {"rate":…,"channels":…,"bits":…,"frames":…,"seconds":…}
//   wav-cut IN OUT --from-ms A --to-ms B   writes the frames from A ms up to B ms of IN to OUT
//
// Errors print the user-facing message on stderr and exit 1 ("Unable to open
// FILE", "Unable to write FILE"); usage errors exit 2.

#include <QStringList>
#include <QTextStream>

#include <optional>

// args[0] is the command name; std::nullopt when the command is not one of these.
std::optional<int> dispatchSignalCommand(const QStringList& args);

namespace lirra::cli {
// The same, writing to the given streams (for tests).
std::optional<int> runSignalCommand(const QStringList& args, QTextStream& out, QTextStream& err);
} // namespace lirra::cli
