#pragma once
// The command-line companion's recording commands:
//   check-recordings SITE [--threads N]   the after-recording check of a site
// One line of compact JSON per entry with a problem, worst first:
//   {"ID":12,"file":"...","problems":["silent"],"peak_dbfs":-96.3,"snr_db":2.1,"ms":2000}
// (the figures are null for a missing or unreadable file); a summary line on
// stderr. Exit 0 when the check ran, whatever it found; 1 when the site or the
// database cannot be read; 2 on a usage error.

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <optional>

namespace lirra::cli {

// Lines for lirra-cli's help text.
QString recordingCommandsHelp();

// args[0] is the command name; nullopt when the command is not one of these.
// `home` is the program folder (ending with "/").
std::optional<int> dispatchRecordingCommand(const QString& home, const QStringList& args);

// The same, writing to the given streams (tests).
std::optional<int> dispatchRecordingCommand(const QString& home, const QStringList& args, QTextStream& out,
                                            QTextStream& err);

} // namespace lirra::cli
