/*
 * Implements syllable-times, textgrid, textgrid-import and cldf. Each one parses its arguments and
 * opens the survey database in the home folder. It then resolves each site name through
 * SiteRegister to its registered spelling and checks that the site has a table. Finally it calls
 * the phonology library and prints one JSON object to out. A usage error goes to err through
 * usageError, and a failing step through error. The four-argument dispatcher takes the streams
 * from its caller; the two-argument one binds them to stdout and stderr.
 */
#include "cli/InterchangeCommands.h"

#include "cli/CliOutput.h"
#include "phonology/CldfExport.h"
#include "phonology/SyllableTextGrid.h"
#include "phonology/SyllableTimes.h"
#include "store/SiteRegister.h"
#include "store/Unit_DataModelAllUse.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace lirra::cli {

namespace {

using namespace lirra::phonology;

// The survey database opened and the site's name as registered.
struct OpenSite {
    store::TDataModuleAllUse db{QStringLiteral("lirra-cli-interchange")};
    QString site;
};

// s.site is set only when every step succeeds, and it holds the registered spelling, which can
// differ from the name given. A name that resolves but has no table gets the unknown-site message,
// which quotes the name as given.
Result<void> openSite(OpenSite& s, const QString& home, const QString& given)
{
    if (auto r = s.db.open(QDir(home).filePath(store::kDatabaseFileName)); !r)
        return r;
    auto name = store::SiteRegister(s.db).resolve(given);
    if (!name)
        return fail(name.error());
    if (!s.db.tablePresent(*name))
        return fail(store::unknownSiteMessage(given).toStdString());
    s.site = *name;
    return {};
}

// Returns the absolute form of home with a trailing slash; for example "work" becomes something
// like "/abs/work/". SyllableTimes takes this as its folder.
QString folderOf(const QString& home)
{
    QString f = QDir(home).absolutePath();
    return f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/');
}

// Each skipped entry becomes an {id, reason} object.
QJsonArray skippedJson(const QList<SkippedEntry>& skipped)
{
    QJsonArray a;
    for (const SkippedEntry& s : skipped)
        a.append(QJsonObject{{QStringLiteral("id"), s.id}, {QStringLiteral("reason"), s.reason}});
    return a;
}

// The site must come first and must not start with "--", and every further argument must parse as
// an integer ID. With no IDs, the whole site is timed. The ms field covers the time from opening
// the database to finishing the run.
int syllableTimes(const QString& home, const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString kUsage = QStringLiteral("usage: lirra-cli [--home DIR] syllable-times SITE [ID...]");
    if (args.size() < 2 || args[1].startsWith(QLatin1String("--")))
        return usageError(err, kUsage);
    QList<qint64> ids;
    for (qsizetype i = 2; i < args.size(); ++i) {
        bool ok = false;
        ids << args[i].toLongLong(&ok);
        if (!ok)
            return usageError(err, kUsage);
    }
    QElapsedTimer clock;
    clock.start();
    OpenSite s;
    if (auto r = openSite(s, home, args[1]); !r)
        return error(err, QString::fromStdString(r.error()));
    SyllableTimes times(s.db, folderOf(home), s.site);
    auto run = ids.isEmpty() ? times.findSite() : times.findEntries(ids);
    if (!run)
        return error(err, QString::fromStdString(run.error()));
    printJson(out, QJsonObject{{QStringLiteral("timed"), run->timed},
                               {QStringLiteral("kept"), run->rowsKept},
                               {QStringLiteral("skipped"), skippedJson(run->skipped)},
                               {QStringLiteral("ms"), clock.elapsed()}});
    return kExitOk;
}

// There are two forms. With an ID, -o is optional. With --all, --dir is required and neither an ID
// nor -o is allowed. The first plain argument is the site and the second is the ID, and a third is
// a usage error. -o and --dir may each appear once.
int textGrid(const QString& home, const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString kUsage = QStringLiteral("usage: lirra-cli [--home DIR] textgrid SITE (ID [-o FILE.TextGrid] | --all --dir D)");
    QString site, output, dir;
    std::optional<qint64> id;
    bool all = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("-o") && i + 1 < args.size() && output.isNull())
            output = args[++i];
        else if (args[i] == QLatin1String("--dir") && i + 1 < args.size() && dir.isNull())
            dir = args[++i];
        else if (args[i] == QLatin1String("--all"))
            all = true;
        else if (site.isNull() && !args[i].startsWith(QLatin1Char('-')))
            site = args[i];
        else if (!id && !args[i].startsWith(QLatin1Char('-'))) {
            bool ok = false;
            id = args[i].toLongLong(&ok);
            if (!ok)
                return usageError(err, kUsage);
        } else
            return usageError(err, kUsage);
    }
    // Example: "textgrid S --all --dir out" passes, while "textgrid S 5 --dir out" fails because
    // --dir needs --all.
    if (site.isEmpty() || (all ? (id || dir.isEmpty() || !output.isNull()) : (!id || !dir.isNull())))
        return usageError(err, kUsage);
    OpenSite s;
    if (auto r = openSite(s, home, site); !r)
        return error(err, QString::fromStdString(r.error()));
    SyllableTimes times(s.db, folderOf(home), s.site);
    if (all) {
        auto done = writeSiteTextGrids(times, dir);
        if (!done)
            return error(err, QString::fromStdString(done.error()));
        printJson(out, QJsonObject{{QStringLiteral("written"), done->written},
                                   {QStringLiteral("skipped"), skippedJson(done->skipped)}});
        return kExitOk;
    }
    // Without -o, the TextGrid goes beside the entry's recording under the same base name, so
    // /rec/12.wav gives /rec/12.TextGrid. An entry with no recording fails with the same reason
    // the skip list uses.
    if (output.isNull()) {
        auto e = times.entry(*id);
        if (!e)
            return error(err, QString::fromStdString(e.error()));
        const QString wav = times.recordingOf(*e);
        if (wav.isEmpty())
            return error(err, QStringLiteral("词条 %1 %2。").arg(*id).arg(kSkipNoRecording));
        const QFileInfo info(wav);
        output = info.dir().filePath(info.completeBaseName() + QStringLiteral(".TextGrid"));
    }
    if (auto r = writeEntryTextGrid(times, *id, output); !r)
        return error(err, QString::fromStdString(r.error()));
    printJson(out, QJsonObject{{QStringLiteral("id"), *id}, {QStringLiteral("file"), output}});
    return kExitOk;
}

// Needs exactly two plain arguments, the site and the file, and takes --id once as an integer.
// importTextGrid returns the entry it wrote to. That entry is then read back, so the printed spans
// are the stored ones.
int textGridImport(const QString& home, const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString kUsage = QStringLiteral("usage: lirra-cli [--home DIR] textgrid-import SITE FILE.TextGrid [--id N]");
    QStringList plain;
    std::optional<qint64> id;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--id") && i + 1 < args.size() && !id) {
            bool ok = false;
            id = args[++i].toLongLong(&ok);
            if (!ok)
                return usageError(err, kUsage);
        } else if (!args[i].startsWith(QLatin1String("--")))
            plain << args[i];
        else
            return usageError(err, kUsage);
    }
    if (plain.size() != 2)
        return usageError(err, kUsage);
    OpenSite s;
    if (auto r = openSite(s, home, plain[0]); !r)
        return error(err, QString::fromStdString(r.error()));
    SyllableTimes times(s.db, folderOf(home), s.site);
    auto done = importTextGrid(times, plain[1], id);
    if (!done)
        return error(err, QString::fromStdString(done.error()));
    auto e = times.entry(*done);
    if (!e)
        return error(err, QString::fromStdString(e.error()));
    QJsonArray spans;
    for (const TimedSyllable& y : e->syllables)
        spans.append(QJsonObject{{QStringLiteral("syllable"), y.syllable},
                                 {QStringLiteral("start"), *y.start},
                                 {QStringLiteral("end"), *y.end}});
    printJson(out, QJsonObject{{QStringLiteral("id"), *done}, {QStringLiteral("syllables"), spans}});
    return kExitOk;
}

// Every site is resolved and checked before exportCldf is called, so an unknown name stops the run
// before any export begins. The output folder must not be empty, and a second -o is a usage error.
int cldf(const QString& home, const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString kUsage = QStringLiteral("usage: lirra-cli [--home DIR] cldf SITE... -o DIR");
    QStringList given;
    QString output;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("-o") && i + 1 < args.size() && output.isNull())
            output = args[++i];
        else if (!args[i].startsWith(QLatin1Char('-')))
            given << args[i];
        else
            return usageError(err, kUsage);
    }
    if (given.isEmpty() || output.isEmpty())
        return usageError(err, kUsage);
    QElapsedTimer clock;
    clock.start();
    // Only the database part of OpenSite is used here; its site field stays empty.
    OpenSite s;
    if (auto r = s.db.open(QDir(home).filePath(store::kDatabaseFileName)); !r)
        return error(err, QString::fromStdString(r.error()));
    QStringList sites;
    for (const QString& g : given) {
        auto name = store::SiteRegister(s.db).resolve(g);
        if (!name)
            return error(err, QString::fromStdString(name.error()));
        if (!s.db.tablePresent(*name))
            return error(err, store::unknownSiteMessage(g));
        sites << *name;
    }
    auto counts = exportCldf(s.db, sites, output);
    if (!counts)
        return error(err, QString::fromStdString(counts.error()));
    printJson(out, QJsonObject{{QStringLiteral("languages"), counts->languages},
                               {QStringLiteral("parameters"), counts->parameters},
                               {QStringLiteral("forms"), counts->forms},
                               {QStringLiteral("dir"), output},
                               {QStringLiteral("ms"), clock.elapsed()}});
    return kExitOk;
}

} // namespace

QString interchangeCommandsHelp()
{
    return QStringLiteral(
        "  syllable-times SITE [ID...]         find where each syllable lies in its recording (rows\n"
        "                                      set by hand are kept)\n"
        "  textgrid SITE ID [-o FILE.TextGrid] one entry as a Praat TextGrid (default: beside its recording)\n"
        "  textgrid SITE --all --dir D         every timed, recorded entry, beside a copy of its recording\n"
        "  textgrid-import SITE FILE.TextGrid [--id N]\n"
        "                                      take a TextGrid's syllable boundaries back (set by hand);\n"
        "                                      the entry is N or the number the file name starts with\n"
        "  cldf SITE... -o DIR                 the sites as a CLDF Wordlist dataset in DIR\n");
}

// Returns nullopt for an empty list or an unknown command.
std::optional<int> dispatchInterchangeCommand(const QString& home, const QStringList& args, QTextStream& out,
                                              QTextStream& err)
{
    if (args.isEmpty())
        return std::nullopt;
    const QString& command = args[0];
    if (command == QLatin1String("syllable-times"))
        return syllableTimes(home, args, out, err);
    if (command == QLatin1String("textgrid"))
        return textGrid(home, args, out, err);
    if (command == QLatin1String("textgrid-import"))
        return textGridImport(home, args, out, err);
    if (command == QLatin1String("cldf"))
        return cldf(home, args, out, err);
    return std::nullopt;
}

// Binds the streams to stdout and stderr and forwards to the four-argument dispatcher.
std::optional<int> dispatchInterchangeCommand(const QString& home, const QStringList& args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    return dispatchInterchangeCommand(home, args, out, err);
}

} // namespace lirra::cli
