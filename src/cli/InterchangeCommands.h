#pragma once
// The command-line companion's commands that time syllables and carry a
// survey out to other tools and back:
//   syllable-times SITE [ID...]              finds where each syllable lies in its recording
//   textgrid SITE ID [-o FILE.TextGrid]      one entry as a Praat TextGrid (default: beside its recording)
//   textgrid SITE --all --dir D              every timed, recorded entry, beside a copy of its recording
//   textgrid-import SITE FILE [--id N]       a corrected TextGrid's syllable boundaries, set by hand
//   cldf SITE... -o DIR                      the sites as a CLDF Wordlist dataset
// Results are one line of compact JSON on stdout; a refusal prints the
// user-facing message on stderr and exits 1; a usage error exits 2.

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <optional>

namespace lirra::cli {

QString interchangeCommandsHelp();

// args[0] is the command name; nullopt when the command is not one of these.
std::optional<int> dispatchInterchangeCommand(const QString& home, const QStringList& args);
std::optional<int> dispatchInterchangeCommand(const QString& home, const QStringList& args,
                                              QTextStream& out, QTextStream& err);

} // namespace lirra::cli
