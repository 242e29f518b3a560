#pragma once
// The command-line companion's search command:
//   search --field F --op exact|fuzzy VALUE [--field F --op OP VALUE ...]
//          [--advanced] [--site S ... | --single S]
// F is one of ID Phrase Notes PH BeiZhu Ini Fn Pt Syllable (case ignored); a
// condition on Ini, Fn, Pt or Syllable, or --advanced, searches the syllable
// tables. Without --site or --single every site is searched.
// One JSON line per row in result order; nothing found prints the window's
// message on stderr and exits 0; a refusal exits 1; a usage error exits 2.

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <optional>

namespace lirra::cli {

// Lines for lirra-cli's help text.
QString queryCommandsHelp();

// args[0] is the command name; nullopt when the command is not one of these.
// `home` is the program folder holding the survey database.
std::optional<int> dispatchQueryCommand(const QString& home, const QStringList& args);

// The same, writing to the given streams (tests).
std::optional<int> dispatchQueryCommand(const QString& home, const QStringList& args, QTextStream& out,
                                        QTextStream& err);

} // namespace lirra::cli
