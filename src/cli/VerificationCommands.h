#pragma once
// The command-line companion's verification commands, over a segmented site:
//   inventory SITE --kind ini|fn|inifn|pt|syllable        the kind's elements
//   element SITE --kind K VALUE                           the entries of one element
//   mark SITE --kind K --id ID [--syid N] [--confirm 0|1] [--select 0|1] [--remark TEXT]
//   mark-all SITE --kind K VALUE --select 0|1             "  全选"/"取消全选"
//   set-mc SITE --id ID --column COLUMN VALUE              a Middle Chinese value of an entry
//   minimal-pairs SITE --kind ini|fn|inifn|pt|syllable|ph A B | --contains A B
// K is one of ini fn inifn pt syllable row; for row VALUE is an entry's ID
// and names its first syllable row. Results are JSON on stdout (element: one
// line per listed row); a refusal prints the user-facing message on stderr
// and exits 1; a usage error exits 2.

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <optional>

namespace lirra::cli {

QString verificationCommandsHelp();

// args[0] is the command name; nullopt when the command is not one of these.
std::optional<int> dispatchVerificationCommand(const QString& home, const QStringList& args);
std::optional<int> dispatchVerificationCommand(const QString& home, const QStringList& args, QTextStream& out,
                                               QTextStream& err);

} // namespace lirra::cli
