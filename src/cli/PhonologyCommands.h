#pragma once
// The command-line companion's transcription-analysis commands:
//   split SYLLABLE                         the ten parts of one syllable
//   segment-text TRANSCRIPTION             the syllable rows and tone sequence of one entry
//   segment SITE [--only-representative]   segments a site of the survey database
// Results are one line of compact JSON on stdout; a refusal prints the
// user-facing message on stderr and exits 1; a usage error exits 2.

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <optional>

namespace lirra::cli {

// Lines for lirra-cli's help text.
QString phonologyCommandsHelp();

// args[0] is the command name; nullopt when the command is not one of these.
// `home` is the program folder holding the survey database.
std::optional<int> dispatchPhonologyCommand(const QString& home, const QStringList& args);

// The same, writing to the given streams (tests).
std::optional<int> dispatchPhonologyCommand(const QString& home, const QStringList& args,
                                            QTextStream& out, QTextStream& err);

} // namespace lirra::cli
