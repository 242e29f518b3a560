/*
 * Answers the mc command by looking TEXT up in the compiled-in Middle Chinese table and printing
 * the matched row's fields as one compact JSON line, numbering the row from 1.
 */
#include "cli/RefdataCommands.h"

#include "refdata/MiddleChineseTable.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace lirra::cli {
namespace {

// Exit codes for this command: 0 when a row is found, 1 when none matches, 2 for wrong usage.
constexpr int kExitOk = 0;
constexpr int kExitError = 1;
constexpr int kExitUsage = 2;

int middleChinese(const QStringList& args, std::FILE* out, std::FILE* err)
{
    // Exactly one TEXT is accepted; no argument, or more than one, prints the usage line on err
    // and exits 2.
    if (args.size() != 2) {
        std::fputs("usage: lirra-cli mc TEXT\n", err);
        return kExitUsage;
    }
    const int row = refdata::FindMiddleChineseRow(args[1]);
    if (row < 0)
        return kExitError;   // no match: the exit code says it, nothing is printed
    const refdata::MiddleChineseRow& r = refdata::middleChineseRows()[static_cast<size_t>(row)];
    // The index from FindMiddleChineseRow starts at 0; row + 1 makes the first table row print as
    // 1.
    const QJsonObject json{
        {QStringLiteral("initial"), r.initial},   {QStringLiteral("rhyme"), r.rhyme},
        {QStringLiteral("group"), r.group},       {QStringLiteral("tone"), r.tone},
        {QStringLiteral("openness"), r.openness}, {QStringLiteral("division"), r.division},
        {QStringLiteral("row"), row + 1},
    };
    std::fputs(QJsonDocument(json).toJson(QJsonDocument::Compact).constData(), out);
    std::fputc('\n', out);
    return kExitOk;
}

} // namespace

std::optional<int> dispatchRefdataCommand(const QStringList& args, std::FILE* out, std::FILE* err)
{
    if (args.isEmpty())
        return std::nullopt;
    if (args[0] == QLatin1String("mc"))
        return middleChinese(args, out, err);
    return std::nullopt;
}

std::optional<int> dispatchRefdataCommand(const QStringList& args)
{
    return dispatchRefdataCommand(args, stdout, stderr);
}

QString refdataCommandsHelp()
{
    return QStringLiteral("  mc TEXT                 Middle Chinese position of one character (JSON)\n");
}

} // namespace lirra::cli
