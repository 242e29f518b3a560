#pragma once
// The command-line companion's correction commands:
//   correct SITE --kind K FROM TO [--ids ID[:SYID],…|--ticked] [--only-representative] [--dry-run]
//   correct-entry SITE ID TRANSCRIPTION [--dry-run]
//   undo SITE
// and the export of a site's sound-system tables:
//   export-phonology SITE --table ini|fn|inifn|pt|syllable|row|all -o PATH
// Results are one line of JSON on stdout; a refusal prints the user-facing
// message on stderr and exits 1; a usage error exits 2.

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <optional>

namespace lirra::cli {

// Lines for lirra-cli's help text.
QString correctionCommandsHelp();

// args[0] is the command name; nullopt when the command is not one of these.
std::optional<int> dispatchCorrectionCommand(const QString& home, const QStringList& args);
std::optional<int> dispatchCorrectionCommand(const QString& home, const QStringList& args, QTextStream& out,
                                             QTextStream& err);

} // namespace lirra::cli
