/*
 * Runs the after-recording check of one site from the command line. It parses the site and an
 * optional thread count, opens the survey database and lets checkSite measure the recordings. It
 * then prints one JSON line for each failing recording and a timed summary on stderr. The exit is
 * 0 whenever the check ran, however many failures it found.
 */
#include "cli/RecordingCommands.h"

#include "cli/CliOutput.h"

#include "recording/settings/RecordingCheck.h"
#include "store/Unit_DataModelAllUse.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace lirra::cli {

namespace {

using namespace lirra::recording;

// Figures to a hundredth: more digits are noise, and the lines stay short.
QJsonValue figure(double v)
{
    // Rounds to two decimals: -96.347 becomes -9634.7, rounds to -9635 and gives -96.35. The value
    // stays a JSON number, not formatted text.
    return std::round(v * 100.0) / 100.0;
}

int checkRecordingsCommand(const QString& home, const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString synopsis = QStringLiteral("[--home DIR] check-recordings SITE [--threads N]");
    QString site;
    int threads = 0;
    for (qsizetype i = 1; i < args.size(); ++i) {
        // ok starts true, so a first positional site or a numeric --threads value passes. A second
        // positional, an unknown option or --threads without a value turns it false.
        bool ok = true;
        if (args[i] == QLatin1String("--threads") && i + 1 < args.size())
            threads = args[++i].toInt(&ok);
        else if (site.isNull() && !args[i].startsWith(QLatin1String("--")))
            site = args[i];
        else
            ok = false;
        // A negative thread count is refused; 0, the value when --threads is absent, is passed to
        // checkSite as it is.
        if (!ok || threads < 0)
            return usage(err, synopsis);
    }
    // The site is required, and an empty one is refused like a missing one.
    if (site.isEmpty())
        return usage(err, synopsis);

    // The clock starts before the database opens, so the summary's milliseconds include opening
    // it.
    QElapsedTimer clock;
    clock.start();
    store::TDataModuleAllUse dm(QStringLiteral("lirra-cli-check-recordings"));
    if (auto r = dm.open(QDir(home).filePath(store::kDatabaseFileName)); !r)
        return error(err, QString::fromStdString(r.error()));
    auto check = checkSite(dm, home, site, {}, threads);
    if (!check)
        return error(err, QString::fromStdString(check.error()));
    for (const CheckedRecording& c : check->failures) {
        const RecordingVerdict& v = c.verdict;
        // Missing and unreadable files were never measured, so their peak, SNR and length print as
        // JSON null rather than as zeros.
        const bool measured = !has(v.problems, Problem::Missing) && !has(v.problems, Problem::Unreadable);
        printLine(out, orderedJson({
                           {"ID", c.id},
                           {"file", c.file},
                           {"problems", QJsonArray::fromStringList(problemNames(v.problems))},
                           {"peak_dbfs", measured ? figure(v.measures.peakDbfs) : QJsonValue()},
                           {"snr_db", measured ? figure(v.measures.snrDb()) : QJsonValue()},
                           {"ms", measured ? figure(v.measures.ms) : QJsonValue()},
                       }));
    }
    // The summary goes to stderr so that stdout holds only JSON lines; the noise floor prints with
    // one decimal, e.g. -62.4.
    printLine(err, QStringLiteral("%1: %2 entries, %3 recordings checked, %4 with problems; noise floor %5 dBFS; %6 ms")
               .arg(site)
               .arg(check->entries)
               .arg(check->checked)
               .arg(check->failures.size())
               .arg(check->noiseFloorDbfs, 0, 'f', 1)
               .arg(clock.elapsed()));
    return 0;
}

} // namespace

QString recordingCommandsHelp()
{
    return QStringLiteral(
        "  check-recordings SITE [--threads N]\n"
        "                                      check a site's recordings: one JSON line per entry whose\n"
        "                                      recording is missing, unreadable, silent, clipped, cut off,\n"
        "                                      too quiet, noisy or offset, worst first; summary on stderr\n");
}

std::optional<int> dispatchRecordingCommand(const QString& home, const QStringList& args, QTextStream& out,
                                            QTextStream& err)
{
    if (args.isEmpty())
        return std::nullopt;
    if (args[0] == QLatin1String("check-recordings"))
        return checkRecordingsCommand(home, args, out, err);
    return std::nullopt;
}

std::optional<int> dispatchRecordingCommand(const QString& home, const QStringList& args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    return dispatchRecordingCommand(home, args, out, err);
}

} // namespace lirra::cli
