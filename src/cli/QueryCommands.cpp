/*
 * Turns the search command's repeated conditions and site options into a SearchRequest, opens the
 * survey database in the program folder and resolves the given site names through the site
 * register. It then runs the search and prints each row as one JSON object. Any parse problem ends
 * in the usage message, while a database, site or search failure ends in an error. The overload
 * taking streams does the work; the other binds it to stdout and stderr.
 */
#include "cli/QueryCommands.h"

#include "cli/CliOutput.h"
#include "query/Search.h"
#include "store/SiteRegister.h"
#include "store/Unit_DataModelAllUse.h"

#include <QDir>
#include <QJsonValue>

namespace lirra::cli {

namespace {

const QString kSearchUsage = QStringLiteral(
    "usage: lirra-cli [--home DIR] search --field F --op exact|fuzzy VALUE [--field F --op OP VALUE ...] "
    "[--advanced] [--site S ... | --single S]");

// Checks digits only, with no sign or range; an empty string passes because no character fails.
bool allDigits(const QString& s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A numeric ID prints as a JSON number (12 gives 12), one that does not convert prints as its
// text, and a null ID prints as null.
QJsonValue idValue(const QVariant& id)
{
    if (id.isNull())
        return QJsonValue::Null;
    bool ok = false;
    const qint64 n = id.toLongLong(&ok);
    return ok ? QJsonValue(n) : QJsonValue(id.toString());
}

int searchCommand(const QString& home, const QStringList& args, QTextStream& out, QTextStream& err)
{
    query::SearchRequest request;
    QStringList sites;
    bool multi = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--field")) {
            // --field F --op OP VALUE
            if (i + 4 >= args.size())
                return usageError(err, kSearchUsage);
            const auto field = query::fieldFromName(args[i + 1]);
            if (!field || args[i + 2] != QLatin1String("--op"))
                return usageError(err, kSearchUsage);
            query::SearchCondition c;
            c.field = *field;
            if (args[i + 3] == QLatin1String("exact"))
                c.mode = query::MatchMode::Exact;
            else if (args[i + 3] == QLatin1String("fuzzy"))
                c.mode = query::MatchMode::Fuzzy;
            else
                return usageError(err, kSearchUsage);
            c.value = args[i + 4];
            if (c.field == query::SearchField::ID && !allDigits(c.value))
                return usageError(err, QStringLiteral("lirra-cli search: ID takes digits only"));
            request.conditions << c;
            // Skips F, --op, the mode and VALUE; the loop's own ++i then moves past VALUE.
            i += 4;
        } else if (a == QLatin1String("--advanced")) {
            request.advanced = true;
        } else if (a == QLatin1String("--site") && i + 1 < args.size()) {
            multi = true;
            sites << args[++i];
        } else if (a == QLatin1String("--single") && i + 1 < args.size() && !request.singleSite) {
            request.singleSite = true;
            sites << args[++i];
        } else {
            return usageError(err, kSearchUsage);
        }
    }
    // At least one condition is required, and --site cannot be mixed with --single.
    if (request.conditions.isEmpty() || (multi && request.singleSite))
        return usageError(err, kSearchUsage);

    store::TDataModuleAllUse dm(QStringLiteral("lirra-cli-search"));
    if (auto r = dm.open(QDir(home).filePath(store::kDatabaseFileName)); !r)
        return error(err, QString::fromStdString(r.error()));
    store::SiteRegister reg(dm);
    // Each given name is replaced by the name the register resolves it to, and the first unknown
    // site stops the command.
    for (QString& s : sites) {
        auto name = reg.resolve(s);
        if (!name)
            return error(err, QString::fromStdString(name.error()));
        s = *name;
    }
    request.sites = sites;

    auto found = query::search(dm, request);
    if (!found)
        return error(err, QString::fromStdString(found.error()));
    // An empty result is not a failure: the message goes to stderr and the exit is 0, so stdout
    // stays empty.
    if (found->rows.isEmpty()) {
        printLine(err, query::kMsgNothingFound);
        return kExitOk;
    }
    for (const query::SearchRow& r : found->rows)
        printLine(out, orderedJson({{"ID", idValue(r.id)},
                                    {"字项", r.phrase},
                                    {"义项", r.notes},
                                    {"读音", r.ph},
                                    {"备注", r.beizhu},
                                    {"地区", r.site},
                                    {"声母", r.ini},
                                    {"韵母", r.fn},
                                    {"声调", r.pt},
                                    {"音节", r.syllable}}));
    return kExitOk;
}

} // namespace

QString queryCommandsHelp()
{
    return QStringLiteral(
        "  search --field F --op exact|fuzzy VALUE [--field F --op OP VALUE ...] [--advanced]\n"
        "         [--site S ... | --single S]\n"
        "                                      entries across sites, one JSON line per row; F is ID,\n"
        "                                      Phrase, Notes, PH, BeiZhu, Ini, Fn, Pt or Syllable (the\n"
        "                                      last four search the syllable tables, as --advanced does)\n");
}

std::optional<int> dispatchQueryCommand(const QString& home, const QStringList& args, QTextStream& out,
                                        QTextStream& err)
{
    // Only "search" is handled here; any other command, or an empty argument list, is left to
    // other dispatchers.
    if (args.isEmpty() || args[0] != QLatin1String("search"))
        return std::nullopt;
    return searchCommand(home, args, out, err);
}

std::optional<int> dispatchQueryCommand(const QString& home, const QStringList& args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    return dispatchQueryCommand(home, args, out, err);
}

} // namespace lirra::cli
