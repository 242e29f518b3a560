/*
 * Parses four lirra-cli commands that work on whole sites or on the database, hands the work to
 * the sites library and prints each result as one-line JSON. dispatchDataCommand picks the handler
 * by args[0]. Each handler checks its arguments before anything is opened, so a bad command line
 * gives a usage exit without touching the database. A failing step returns the exit code from
 * openCore or from error. old-sites reads only the older database file and never opens the program
 * folder's core.
 */
#include "cli/DataCommands.h"

#include "cli/ProgramFolderCore.h"

#include "base/core/Startup.h"
#include "cli/CliOutput.h"
#include "sites/DatabaseCleanup.h"
#include "sites/OldDatabase.h"
#include "sites/SiteConversion.h"
#include "sites/WordListExport.h"

#include <QJsonArray>
#include <QJsonObject>

#include <memory>

namespace lirra::cli {

namespace {

QString text(const std::string& s)
{
    return QString::fromStdString(s);
}


// One JSON object per written workbook, with its keys in the order site, file, rows.
QString exported(const sites::ExportedList& e)
{
    return orderedJson({{"site", e.site}, {"file", e.file}, {"rows", e.rows}});
}

// Exactly one of -o and --dir must be given, and -o takes exactly one site. A repeated -o or --dir
// overwrites the earlier value. Example: "export A B --dir out" passes both names to
// exportWordLists and prints one line per workbook, while "export A B -o x.xlsx" is a usage error.
int cmdExport(const QString& home, const QStringList& args)
{
    static const QString synopsis = QStringLiteral("export SITE -o FILE.xlsx | export SITE... --dir FOLDER");
    QStringList sitesNamed;
    QString file, folder;
    bool haveFile = false, haveFolder = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("-o") || a == QLatin1String("--dir")) {
            if (i + 1 >= args.size())
                return usage(synopsis);
            (a == QLatin1String("-o") ? file : folder) = args.at(++i);
            (a == QLatin1String("-o") ? haveFile : haveFolder) = true;
        } else if (a.startsWith(QLatin1String("-"))) {
            return usage(synopsis);
        } else {
            sitesNamed << a;
        }
    }
    // haveFile == haveFolder rejects both the case with neither option and the case with both.
    if (sitesNamed.isEmpty() || haveFile == haveFolder || (haveFile && sitesNamed.size() != 1))
        return usage(synopsis);
    // The extension test ignores case, so "LIST.XLSX" passes.
    if (haveFile && !file.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return commandUsage(QStringLiteral("export"), QStringLiteral("the file must end in .xlsx: ") + file);

    int rc = kExitOk;
    auto core = openCore(home, &rc);
    if (!core)
        return rc;
    if (haveFile) {
        auto r = sites::exportWordList(core->data(), sitesNamed.first(), file);
        if (!r)
            return error(text(r.error()));
        printLine(exported(*r));
        return kExitOk;
    }
    // In folder mode nothing is printed unless exportWordLists succeeds as a whole; then there is
    // one line per entry of its result.
    auto r = sites::exportWordLists(core->data(), sitesNamed, folder);
    if (!r)
        return error(text(r.error()));
    for (const auto& e : *r)
        printLine(exported(e));
    return kExitOk;
}

// Takes exactly FILE. registry is "short" when listOldSites sets shortNames and "long" otherwise.
// The sites and movable lists are copied out as JSON arrays.
int cmdOldSites(const QStringList& args)
{
    if (args.size() != 2)
        return usage(QStringLiteral("old-sites FILE"));
    auto old = sites::openOldDatabase(args.at(1));
    if (!old)
        return error(text(old.error()));
    auto list = sites::listOldSites(**old);
    if (!list)
        return error(text(list.error()));
    printLine(orderedJson({{"registry", list->shortNames ? QStringLiteral("short") : QStringLiteral("long")},
                           {"sites", QJsonArray::fromStringList(list->sites)},
                           {"movable", QJsonArray::fromStringList(list->movable)}}));
    return kExitOk;
}

// Takes one FILE, and each --site adds one name. With no --site, the movable list from
// listOldSites is converted, which is the same set that old-sites prints.
int cmdConvert(const QString& home, const QStringList& args)
{
    static const QString synopsis = QStringLiteral("convert FILE [--site NAME]...");
    QString file;
    QStringList names;
    bool named = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--site")) {
            if (i + 1 >= args.size())
                return usage(synopsis);
            names << args.at(++i);
            named = true;
        } else if (a.startsWith(QLatin1String("-")) || !file.isEmpty()) {
            return usage(synopsis);
        } else {
            file = a;
        }
    }
    if (file.isEmpty())
        return usage(synopsis);

    int rc = kExitOk;
    auto core = openCore(home, &rc);
    if (!core)
        return rc;
    auto old = sites::openOldDatabase(file);
    if (!old)
        return error(text(old.error()));
    if (!named) {
        auto list = sites::listOldSites(**old);
        if (!list)
            return error(text(list.error()));
        names = list->movable;
    }
    auto r = sites::convertSites(*core, **old, names);
    if (!r)
        return error(text(r.error()));
    QStringList converted;
    for (const auto& c : *r)
        converted << orderedJson({{"site", c.site}, {"imported", c.imported}, {"skipped", c.skipped}});
    // orderedJson returns text, so the per-site objects are joined by hand into
    // {"converted":[...]}, which keeps their key order.
    printLine(QStringLiteral("{\"converted\":[") + converted.join(QLatin1Char(',')) + QStringLiteral("]}"));
    return kExitOk;
}

// Takes no arguments. It prints the before and after values that cleanUpDatabase reports (bytes,
// per the help text).
int cmdVacuum(const QString& home, const QStringList& args)
{
    if (args.size() != 1)
        return usage(QStringLiteral("vacuum"));
    int rc = kExitOk;
    auto core = openCore(home, &rc);
    if (!core)
        return rc;
    auto r = sites::cleanUpDatabase(core->data());
    if (!r)
        return error(text(r.error()));
    printLine(orderedJson({{"before", QJsonValue(r->before)}, {"after", QJsonValue(r->after)}}));
    return kExitOk;
}

} // namespace

// args must hold at least the command, because first() is read unchecked. Any other command gives
// nullopt so the caller can try another dispatcher.
std::optional<int> dispatchDataCommand(const QString& home, const QStringList& args)
{
    const QString& c = args.first();
    if (c == QLatin1String("export"))
        return cmdExport(home, args);
    if (c == QLatin1String("old-sites"))
        return cmdOldSites(args);
    if (c == QLatin1String("convert"))
        return cmdConvert(home, args);
    if (c == QLatin1String("vacuum"))
        return cmdVacuum(home, args);
    return std::nullopt;
}

QString dataCommandsHelp()
{
    return QStringLiteral(
        "  export SITE -o FILE.xlsx            write a site's word list as a workbook (JSON)\n"
        "  export SITE... --dir FOLDER         one workbook per site, FOLDER/SITE.xlsx (JSON lines)\n"
        "  old-sites FILE                      the sites of an older database, and those that can be converted (JSON)\n"
        "  convert FILE [--site NAME]...       bring sites of an older database in (default: all that can be) (JSON)\n"
        "  vacuum                              check the database and give its free space back (bytes, JSON)\n");
}

} // namespace lirra::cli
