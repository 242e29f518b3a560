/*
 * Implements the correction subcommands correct, correct-entry, undo and export-phonology. Each
 * command parses its arguments, opens the survey database in home, resolves the site through the
 * register with openSite, then calls Correction or PhonologyExport and prints one JSON line with
 * its fields in a fixed order. Argument errors exit with code 2 before the database is opened; a
 * site that does not resolve, and every later failure, exit with 1 and the message on err. One
 * dispatcher takes the output streams so tests can capture them in-process; the other wraps stdout
 * and stderr.
 */
#include "cli/CorrectionCommands.h"

#include "cli/CliOutput.h"
#include "phonology/Correction.h"
#include "phonology/PhonologyExport.h"
#include "store/SiteRegister.h"
#include "store/Unit_DataModelAllUse.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

#include <memory>

namespace lirra::cli {

namespace {

using namespace lirra::phonology;

// Printed whole on any argument error of correct, with no hint of which argument failed.
const QString kCorrectUsage = QStringLiteral(
    "usage: lirra-cli correct SITE --kind ini|fn|inifn|pt|syllable|row FROM TO "
    "[--ids ID[:SYID],…|--ticked] [--only-representative] [--dry-run]");
const QString kCorrectEntryUsage = QStringLiteral("usage: lirra-cli correct-entry SITE ID TRANSCRIPTION [--dry-run]");
const QString kUndoUsage = QStringLiteral("usage: lirra-cli undo SITE");
const QString kExportUsage = QStringLiteral(
    "usage: lirra-cli export-phonology SITE --table ini|fn|inifn|pt|syllable|row|all -o PATH");

// A null string becomes JSON null while an empty non-null string stays "", so the output tells an
// absent tone list from an empty one.
QJsonValue textOrNull(const QString& s)
{
    return s.isNull() ? QJsonValue() : QJsonValue(s);
}

// The survey database opened and the site resolved through the register.
struct OpenSite {
    // Held by pointer, so moving an OpenSite out of the optional does not move the opened module
    // itself.
    std::unique_ptr<store::TDataModuleAllUse> dm;
    // The name the register resolved to, which is also the table name checked in openSite.
    QString site;
};

// Checks, in order, that the database opens, that the register resolves the name, and that a table
// of that name exists. On the first failure it writes the message to err, stores the exit code in
// rc and returns nullopt; callers then return rc.
std::optional<OpenSite> openSite(const QString& home, const QString& name, QTextStream& err, int& rc)
{
    OpenSite s{std::make_unique<store::TDataModuleAllUse>(QStringLiteral("lirra-cli-correct")), QString()};
    // The path is home joined with the fixed database file name, not looked up with
    // findDatabaseFile as init and sites do.
    if (auto r = s.dm->open(QDir(home).filePath(store::kDatabaseFileName)); !r) {
        rc = error(err, QString::fromStdString(r.error()));
        return std::nullopt;
    }
    auto registered = store::SiteRegister(*s.dm).resolve(name);
    if (!registered) {
        rc = error(err, QString::fromStdString(registered.error()));
        return std::nullopt;
    }
    if (!s.dm->tablePresent(*registered)) {
        // The message names the site as the user typed it, not the resolved table name.
        rc = error(err, store::unknownSiteMessage(name));
        return std::nullopt;
    }
    s.site = *registered;
    return s;
}

// "12,40:2" → entry 12, syllable 2 of entry 40; nothing when malformed.
std::optional<QList<CorrectionTarget>> parseTargets(const QString& text)
{
    // "12,40:2" splits into "12" and "40:2", giving id 12 with syid left at its default, then id
    // 40 with syid 2. Empty text yields one empty part, whose id fails to parse, so the whole text
    // is refused; "12,,40" is refused the same way.
    QList<CorrectionTarget> out;
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QStringList p = part.split(QLatin1Char(':'));
        bool ok = false;
        CorrectionTarget t;
        t.id = p[0].toLongLong(&ok);
        // More than one colon, as in "4:1:2", is refused even when the id parses.
        if (!ok || p.size() > 2)
            return std::nullopt;
        if (p.size() == 2) {
            t.syid = p[1].toInt(&ok);
            // Syllable numbers below 1 are refused here; the row check in correct treats a syid of
            // 0 as no syllable given.
            if (!ok || t.syid < 1)
                return std::nullopt;
        }
        out.append(t);
    }
    return out;
}

// Builds a CorrectionRequest from the options and the three positional arguments SITE FROM TO,
// refuses bad combinations before the database is opened, then runs the correction and prints its
// counts, changed and skipped entries, and the undo number.
int correct(const QString& home, const QStringList& args, QTextStream& out, QTextStream& err)
{
    CorrectionRequest req;
    QStringList positional;
    std::optional<CheckKind> kind;
    bool ticked = false, haveIds = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--kind") && i + 1 < args.size()) {
            const QString k = args[++i];
            // "pt" is taken as the key for Tone, beside whatever checkKindFromKey maps; an unknown
            // key is a usage error.
            kind = k == QLatin1String("pt") ? std::optional(CheckKind::Tone) : checkKindFromKey(k);
            if (!kind)
                return usageError(err, kCorrectUsage);
        } else if (a == QLatin1String("--ids") && i + 1 < args.size()) {
            auto t = parseTargets(args[++i]);
            if (!t)
                return usageError(err, kCorrectUsage);
            req.targets = *t;
            haveIds = true;
        } else if (a == QLatin1String("--ticked")) {
            ticked = true;
        } else if (a == QLatin1String("--only-representative")) {
            req.onlyRepresentative = true;
        } else if (a == QLatin1String("--dry-run")) {
            req.dryRun = true;
        } else if (a.startsWith(QLatin1String("--")) && a.size() > 2) {
            return usageError(err, kCorrectUsage);
        } else {
            positional << a;
        }
    }
    // --ticked and --ids together are refused, and exactly SITE FROM TO must remain.
    if (!kind || positional.size() != 3 || (ticked && haveIds))
        return usageError(err, kCorrectUsage);
    // One syllable row is always named by its entry and syllable.
    if (*kind == CheckKind::SyllableRow
        && (!haveIds || std::any_of(req.targets.begin(), req.targets.end(), [](auto& t) { return t.syid == 0; })))
        return usageError(err, kCorrectUsage);
    req.kind = *kind;
    req.from = positional[1];
    req.to = positional[2];
    // Ticked rows, then named targets, then everything: "correct S --kind ini p b" has neither
    // flag, so the scope is All.
    req.scope = ticked ? CorrectionScope::Ticked : haveIds ? CorrectionScope::Current : CorrectionScope::All;

    int rc = kExitOk;
    auto site = openSite(home, positional[0], err, rc);
    if (!site)
        return rc;
    // The dry-run flag travels inside the request; printing is the same whether or not the change
    // was written.
    auto r = Correction(*site->dm, site->site).modifyElement(req);
    if (!r)
        return error(err, QString::fromStdString(r.error()));
    QJsonArray changed, skipped;
    for (const ChangedEntry& c : r->changed)
        changed.append(QJsonObject{{QStringLiteral("ID"), c.id},
                                   {QStringLiteral("before"), c.before},
                                   {QStringLiteral("PH"), c.ph},
                                   {QStringLiteral("ptList"), textOrNull(c.ptList)}});
    for (const SkippedEntry& s : r->skipped)
        skipped.append(QJsonObject{{QStringLiteral("ID"), s.id}, {QStringLiteral("reason"), s.reason}});
    // kind echoes the word typed after --kind (e.g. "pt"), not the parsed CheckKind; kind being
    // set guarantees --kind is present, so indexOf finds it. undo is null when the result's undo
    // number is not positive.
    printLine(out, orderedJson({{"kind", args[args.indexOf(QStringLiteral("--kind")) + 1]},
                                {"from", req.from},
                                {"to", req.to},
                                {"entries", r->entries},
                                {"rows", r->rows},
                                {"changed", changed},
                                {"skipped", skipped},
                                {"undo", r->undo > 0 ? QJsonValue(r->undo) : QJsonValue()},
                                {"dryRun", req.dryRun}}));
    return kExitOk;
}

int correctEntry(const QString& home, const QStringList& args, QTextStream& out, QTextStream& err)
{
    QStringList positional;
    bool dryRun = false;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--dry-run"))
            dryRun = true;
        else if (args[i].startsWith(QLatin1String("--")) && args[i].size() > 2)
            return usageError(err, kCorrectEntryUsage);
        else
            positional << args[i];
    }
    bool ok = false;
    // ok stays false unless there are exactly three positional arguments and the ID parses, so a
    // wrong count and a bad ID give the same usage error.
    const qint64 id = positional.size() == 3 ? positional[1].toLongLong(&ok) : 0;
    if (!ok)
        return usageError(err, kCorrectEntryUsage);
    int rc = kExitOk;
    auto site = openSite(home, positional[0], err, rc);
    if (!site)
        return rc;
    // The whole transcription replaces the entry's and, as the help text says, its syllable rows;
    // the counts of updated, added and removed rows come back in the result.
    auto r = Correction(*site->dm, site->site).modifyWhole(id, positional[2], dryRun);
    if (!r)
        return error(err, QString::fromStdString(r.error()));
    printLine(out, orderedJson({{"ID", r->id},
                                {"before", r->before},
                                {"PH", r->ph},
                                {"ptList", textOrNull(r->ptList)},
                                {"updated", r->updated},
                                {"added", r->added},
                                {"removed", r->removed},
                                {"undo", r->undo > 0 ? QJsonValue(r->undo) : QJsonValue()},
                                {"ms", r->ms},
                                {"dryRun", dryRun}}));
    return kExitOk;
}

int undo(const QString& home, const QStringList& args, QTextStream& out, QTextStream& err)
{
    // Exactly one argument, SITE; undo takes no options.
    if (args.size() != 2)
        return usageError(err, kUndoUsage);
    int rc = kExitOk;
    auto site = openSite(home, args[1], err, rc);
    if (!site)
        return rc;
    // Undoes only the site's last correction; the result echoes its kind, FROM, TO and counts.
    auto r = Correction(*site->dm, site->site).undoLast();
    if (!r)
        return error(err, QString::fromStdString(r.error()));
    printLine(out, orderedJson({{"undone", r->undone},
                                {"kind", r->kind},
                                {"from", r->from},
                                {"to", r->to},
                                {"entries", r->entries},
                                {"rows", r->rows}}));
    return kExitOk;
}

int exportPhonology(const QString& home, const QStringList& args, QTextStream& out, QTextStream& err)
{
    QString siteName, table, path;
    // Only the first word not starting with '-' is the site; a second one, or an unknown option,
    // is a usage error.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--table") && i + 1 < args.size())
            table = args[++i];
        else if (args[i] == QLatin1String("-o") && i + 1 < args.size())
            path = args[++i];
        else if (siteName.isNull() && !args[i].startsWith(QLatin1Char('-')))
            siteName = args[i];
        else
            return usageError(err, kExportUsage);
    }
    std::optional<CheckKind> kind;
    // "all" leaves kind empty and exports every table; other names map as in correct, with "pt"
    // for Tone.
    if (table != QLatin1String("all")) {
        kind = table == QLatin1String("pt") ? std::optional(CheckKind::Tone) : checkKindFromKey(table);
        if (!kind)
            return usageError(err, kExportUsage);
    }
    // Site and output path are both required; the check runs after the table name, so a bad table
    // is reported first.
    if (siteName.isEmpty() || path.isEmpty())
        return usageError(err, kExportUsage);

    // The timer starts before the database is opened, so ms covers opening and resolving the site
    // as well as the export.
    QElapsedTimer clock;
    clock.start();
    int rc = kExitOk;
    auto site = openSite(home, siteName, err, rc);
    if (!site)
        return rc;
    PhonologyExport ex(*site->dm, site->site);
    QList<ExportedFile> files;
    // With one table, PATH is the file to write; with "all", exportAll receives the path, which
    // the help text calls the folder for all six tables.
    if (kind) {
        auto f = ex.exportTable(*kind, path);
        if (!f)
            return error(err, QString::fromStdString(f.error()));
        files.append(*f);
    } else {
        auto all = ex.exportAll(path);
        if (!all)
            return error(err, QString::fromStdString(all.error()));
        files = *all;
    }
    QJsonArray list;
    for (const ExportedFile& f : files)
        list.append(QJsonObject{{QStringLiteral("table"), f.table},
                                {QStringLiteral("path"), f.path},
                                {QStringLiteral("rows"), f.rows},
                                {QStringLiteral("cut"), f.cut}});
    // The files list comes first so a reader scanning by leading field sees it; ms is the total
    // elapsed time.
    printLine(out, orderedJson({{"files", list}, {"ms", clock.elapsed()}}));
    return kExitOk;
}

} // namespace

// Descriptions start at a fixed column; long synopses wrap onto continuation lines.
QString correctionCommandsHelp()
{
    return QStringLiteral(
        "  correct SITE --kind ini|fn|inifn|pt|syllable|row FROM TO [--ids ID[:SYID],...|--ticked]\n"
        "          [--only-representative] [--dry-run]\n"
        "                                      replace an element in every entry that has it (or in the\n"
        "                                      ticked rows, or the entries/syllables named); row: one\n"
        "                                      syllable row, named by ID:SYID\n"
        "  correct-entry SITE ID TRANSCRIPTION [--dry-run]\n"
        "                                      replace an entry's whole transcription and its syllable rows\n"
        "  undo SITE                           undo the site's last correction\n"
        "  export-phonology SITE --table ini|fn|inifn|pt|syllable|row|all -o PATH\n"
        "                                      the sound-system tables as .xlsx (PATH: the file, or\n"
        "                                      the folder for all six)\n");
}

std::optional<int> dispatchCorrectionCommand(const QString& home, const QStringList& args, QTextStream& out,
                                             QTextStream& err)
{
    // An empty list is answered with nullopt, where dispatchCoreCommand would read args.first().
    if (args.isEmpty())
        return std::nullopt;
    const QString& command = args[0];
    if (command == QLatin1String("correct"))
        return correct(home, args, out, err);
    if (command == QLatin1String("correct-entry"))
        return correctEntry(home, args, out, err);
    if (command == QLatin1String("undo"))
        return undo(home, args, out, err);
    if (command == QLatin1String("export-phonology"))
        return exportPhonology(home, args, out, err);
    // nullopt for any other command, so the caller can try the next dispatcher.
    return std::nullopt;
}

std::optional<int> dispatchCorrectionCommand(const QString& home, const QStringList& args)
{
    // Streams on the process's stdout and stderr; each line is flushed as it is written, so
    // nothing waits for these streams to be destroyed.
    QTextStream out(stdout);
    QTextStream err(stderr);
    return dispatchCorrectionCommand(home, args, out, err);
}

} // namespace lirra::cli
