/*
 * Turns the survey-table command's arguments into a list of site names and writes a filled-in
 * survey table document for each. The core data is opened from the home folder, and each name is
 * resolved through the site register over that data. Each written document is reported on stdout
 * as one JSON line with the resolved site, the file, the placed value, and the unplaced list that
 * writeSurveyTable returns. A bad name or a failed write ends the run with an error.
 */
#include "cli/SurveyTableCommands.h"

#include "base/comm/Unit_Comm.h"
#include "cli/CliOutput.h"
#include "cli/ProgramFolderCore.h"
#include "sites/SurveyTable.h"
#include "store/SiteRegister.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

namespace lirra::cli {

namespace {

// One JSON line per site, in the order named; the run stops at the first
// failure and the documents written before it stay.
int cmdSurveyTable(const QString& home, const QStringList& args)
{
    static const QString synopsis = QStringLiteral("survey-table SITE... [-o FILE.docx]");
    QStringList named;
    QString file;
    bool haveFile = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("-o")) {
            // A second -o, or one with no argument after it, is a usage error.
            if (i + 1 >= args.size() || haveFile)
                return usage(synopsis);
            file = args.at(++i);
            haveFile = true;
        } else if (a.startsWith(QLatin1Char('-'))) {
            return usage(synopsis);
        } else {
            named << a;
        }
    }
    // An explicit output file is accepted only for exactly one site, because several sites would
    // all write to the same path. For example, survey-table A B -o x.docx is refused.
    if (named.isEmpty() || (haveFile && (named.size() != 1 || file.isEmpty())))
        return usage(synopsis);
    // Names made only of blanks are refused before any data is opened.
    for (const QString& s : named)
        if (comm::trimBlanks(s).isEmpty())
            return usage(synopsis);

    int rc = kExitOk;
    // When the data can't be opened, openCore leaves in rc the exit code to return.
    auto core = openCore(home, &rc);
    if (!core)
        return rc;
    store::SiteRegister siteRegister(core->data());
    for (const QString& name : named) {
        auto site = siteRegister.resolve(name);
        if (!site)
            return error(QString::fromStdString(site.error()));
        // Without -o, the file name comes from the site and is placed under the home folder.
        const QString target = haveFile ? file : home + sites::surveyTableFileName(*site);
        if (!haveFile)
            QDir().mkpath(QFileInfo(target).absolutePath());   // data/ may have been removed
        auto r = sites::writeSurveyTable(core->data(), *site, target);
        if (!r)
            return error(QString::fromStdString(r.error()));
        // Without -o, the reported file is the name relative to the home folder, not the full path
        // that was written.
        printLine(orderedJson({{"site", r->site},
                               {"file", haveFile ? file : sites::surveyTableFileName(*site)},
                               {"placed", r->placed},
                               {"unplaced", QJsonArray::fromStringList(r->unplaced)}}));
    }
    return kExitOk;
}

} // namespace

// Any other command gives nullopt, so the caller can try other dispatchers.
std::optional<int> dispatchSurveyTableCommand(const QString& home, const QStringList& args)
{
    if (args.first() == QLatin1String("survey-table"))
        return cmdSurveyTable(home, args);
    return std::nullopt;
}

QString surveyTableCommandsHelp()
{
    return QStringLiteral(
        "  survey-table SITE... [-o FILE.docx]\n"
        "                                      the filled-in survey table of each site (data/S的 调查对照字表.docx,\n"
        "                                      or FILE for one site); one JSON line per site\n");
}

} // namespace lirra::cli
