/*
 * Implements the transcription-analysis commands and picks one by the command name in args[0].
 * split and segment-text work only on the string given on the command line and print its parts as
 * one JSON object. segment opens the survey database in `home`, resolves the site through the site
 * register, binds it, prepares a CheckCutSYD and segments the whole site; with --replace it also
 * replaces text in the entries that failed and cuts those again. Each handler returns its exit
 * code, writing refusals through error and usageError. The two-argument dispatcher only wraps
 * stdout and stderr in streams and calls the other one.
 */
#include "cli/PhonologyCommands.h"

#include "cli/CliOutput.h"
#include "phonology/C_CheckCutSYD.h"
#include "phonology/Segmentation.h"
#include "phonology/Splitting.h"
#include "store/SiteRegister.h"
#include "store/Unit_DataModelAllUse.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

#include <optional>
#include <utility>

#include <cstdio>

namespace lirra::cli {

namespace {

using namespace lirra::phonology;

int split(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // Exactly one syllable after the command name; a missing or extra argument is a usage error.
    if (args.size() != 2)
        return usageError(err, QStringLiteral("usage: lirra-cli split SYLLABLE"));
    // On failure the result carries a message string, which becomes the refusal on stderr.
    const auto r = SplitSyllable(args[1]);
    if (!r)
        return error(err, QString::fromStdString(r.error()));
    // The initial's three parts and the final's four parts are flattened into the same object as
    // ini, fn and pt.
    printJson(out, QJsonObject{
                       {QStringLiteral("ini"), r->ini},
                       {QStringLiteral("fn"), r->fn},
                       {QStringLiteral("pt"), r->pt},
                       {QStringLiteral("PreIni"), r->initial.PreIni},
                       {QStringLiteral("BasicIni"), r->initial.BasicIni},
                       {QStringLiteral("PostIni"), r->initial.PostIni},
                       {QStringLiteral("GlideBefore"), r->final.GlideBefore},
                       {QStringLiteral("MainVowel"), r->final.MainVowel},
                       {QStringLiteral("GlideAfter"), r->final.GlideAfter},
                       {QStringLiteral("TailVowel"), r->final.TailVowel},
                   });
    return kExitOk;
}

int segmentText(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.size() != 2)
        return usageError(err, QStringLiteral("usage: lirra-cli segment-text TRANSCRIPTION"));
    const EntrySegmentation e = segmentEntry(args[1]);
    // Indexed directly by e.outcome, so these four names must stay in the same order as the
    // outcome values.
    static const char* const outcomes[] = {"blank", "chinese", "segmented", "too-wide"};
    QJsonArray rows;
    for (const SyllableRow& r : e.rows) {
        // A syid of zero or below is written as JSON null rather than as a number.
        QJsonObject o{{QStringLiteral("syid"), r.syid > 0 ? QJsonValue(r.syid) : QJsonValue()}};
        // Rows that were not split carry only their syid; the fourteen part fields are added only
        // for split rows.
        if (r.split) {
            // The key for the tail vowel here is "tailVowel", unlike the "TailVowel" that split
            // prints.
            const std::pair<const char*, const QString*> values[] = {
                {"syllable", &r.syllable},     {"ini", &r.ini},
                {"fn", &r.fn},                 {"pt", &r.pt},
                {"inifn", &r.inifn},           {"PreIni", &r.PreIni},
                {"BasicIni", &r.BasicIni},     {"PostIni", &r.PostIni},
                {"GlideBefore", &r.GlideBefore}, {"MainVowel", &r.MainVowel},
                {"GlideAfter", &r.GlideAfter}, {"tailVowel", &r.tailVowel},
                {"MainGlideA", &r.MainGlideA}, {"TailGlideB", &r.TailGlideB},
            };
            for (const auto& [key, value] : values)
                o.insert(QLatin1String(key), *value);
        }
        rows.append(o);
    }
    // A null ptList becomes JSON null, so it stays distinguishable from an empty tone list.
    QJsonObject result{
        {QStringLiteral("rows"), rows},
        {QStringLiteral("ptList"), e.ptList.isNull() ? QJsonValue() : QJsonValue(e.ptList)},
        {QStringLiteral("listed"), e.listed},
        {QStringLiteral("outcome"), QLatin1String(outcomes[e.outcome])},
    };
    // tooWide appears in the output only when it has content.
    if (!e.tooWide.isEmpty())
        result.insert(QStringLiteral("tooWide"), e.tooWide);
    printJson(out, result);
    return kExitOk;
}

int segmentSite(const QString& home, const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString kUsage =
        QStringLiteral("usage: lirra-cli [--home DIR] segment SITE [--only-representative] [--replace TEXT BY]");
    QString site;
    bool onlyRepresentative = false;
    std::optional<std::pair<QString, QString>> replace;
    // Flags may come in any order; the first word not starting with "--" is the site. A second
    // site, a second --replace, a --replace without two words after it, or any other flag ends in
    // a usage error.
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--only-representative"))
            onlyRepresentative = true;
        else if (args[i] == QLatin1String("--replace") && !replace && i + 2 < args.size()) {
            replace = std::pair{args[i + 1], args[i + 2]};
            i += 2;
        } else if (site.isNull() && !args[i].startsWith(QLatin1String("--")))
            site = args[i];
        else
            return usageError(err, kUsage);
    }
    // TEXT may not be empty, but BY may be.
    if (site.isEmpty() || (replace && replace->first.isEmpty()))
        return usageError(err, kUsage);

    // The reported "ms" covers everything from opening the database to the last resegmentation.
    QElapsedTimer clock;
    clock.start();
    store::TDataModuleAllUse dm(QStringLiteral("lirra-cli-segment"));
    // The database file is looked up inside `home` under the store's fixed file name.
    if (auto r = dm.open(QDir(home).filePath(store::kDatabaseFileName)); !r)
        return error(err, QString::fromStdString(r.error()));
    // Only a registered site is segmented: any other table name is refused before a statement runs.
    auto registered = store::SiteRegister(dm).resolve(site);
    if (!registered)
        return error(err, QString::fromStdString(registered.error()));
    // From here on the registered name is used, not the argument as it was typed.
    site = *registered;
    if (auto r = dm.bindCurrentSite(site); !r)
        return error(err, QString::fromStdString(r.error()));
    // The steps run in order: bind the site, prepare the cutter, segment; the first failure stops
    // the command with its message.
    CheckCutSYD cut(dm, site);
    if (auto r = cut.prepare(); !r)
        return error(err, QString::fromStdString(r.error()));
    auto run = cut.segmentSite({onlyRepresentative, {}});
    if (!run)
        return error(err, QString::fromStdString(run.error()));
    QJsonObject result{{QStringLiteral("entries"), run->entries}, {QStringLiteral("syllables"), run->syllables}};
    // Holds the first run's failures; with --replace it is overwritten by the failures that remain
    // after cutting again.
    QList<qint64> listed = run->errors;
    if (replace) {
        // As the check window's "整体替换" followed by "只切分错误记音".
        QJsonArray before;
        for (qint64 id : run->errors)
            before.append(id);
        result.insert(QStringLiteral("listed"), before);
        auto changed = cut.replaceInListed(replace->first, replace->second);
        if (!changed)
            return error(err, QString::fromStdString(changed.error()));
        result.insert(QStringLiteral("replaced"), *changed);
        auto again = cut.resegmentListed();
        if (!again)
            return error(err, QString::fromStdString(again.error()));
        listed = again->errors;
    }
    QJsonArray errors;
    for (qint64 id : listed)
        errors.append(id);
    result.insert(QStringLiteral("errors"), errors);
    result.insert(QStringLiteral("ms"), clock.elapsed());
    printJson(out, result);
    return kExitOk;
}

} // namespace

QString phonologyCommandsHelp()
{
    return QStringLiteral(
        "  split SYLLABLE                      initial, final and tone of one syllable with their parts\n"
        "  segment-text TRANSCRIPTION          the syllable rows and tone sequence of one transcription\n"
        "  segment SITE [--only-representative] [--replace TEXT BY]\n"
        "                                      segment a site into its syllable table; --replace\n"
        "                                      then replaces TEXT by BY in the entries that could\n"
        "                                      not be cut and cuts those again\n");
}

std::optional<int> dispatchPhonologyCommand(const QString& home, const QStringList& args, QTextStream& out,
                                            QTextStream& err)
{
    // An empty argument list, like an unknown command, yields nullopt so the caller can try its
    // other dispatchers.
    if (args.isEmpty())
        return std::nullopt;
    const QString& command = args[0];
    if (command == QLatin1String("split"))
        return split(args, out, err);
    if (command == QLatin1String("segment-text"))
        return segmentText(args, out, err);
    if (command == QLatin1String("segment"))
        return segmentSite(home, args, out, err);
    return std::nullopt;
}

std::optional<int> dispatchPhonologyCommand(const QString& home, const QStringList& args)
{
    // Both streams are local, so each call writes through fresh wrappers of the process's standard
    // output and error.
    QTextStream out(stdout);
    QTextStream err(stderr);
    return dispatchPhonologyCommand(home, args, out, err);
}

} // namespace lirra::cli
