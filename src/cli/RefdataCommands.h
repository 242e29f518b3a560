#pragma once
// lirra-cli commands of the reference data:
//   mc TEXT   the Middle Chinese position of TEXT (first matching row) as
//             {"initial","rhyme","group","tone","openness","division","row"},
//             row numbered from 1; exit 1 with no output when no row matches
//             (TEXT is taken as given: a word or a blank around it matches nothing).

#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace lirra::cli {

// args[0] is the command name. Answers the exit code, or nullopt when the
// command is not one of these.
std::optional<int> dispatchRefdataCommand(const QStringList& args);

// The same, writing to the given streams (used by the tests).
std::optional<int> dispatchRefdataCommand(const QStringList& args, std::FILE* out, std::FILE* err);

QString refdataCommandsHelp();

} // namespace lirra::cli
