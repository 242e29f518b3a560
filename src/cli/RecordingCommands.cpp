#include "cli/RecordingCommands.h"

#include "recording/settings/RecordingCheck.h"
#include "store/Unit_DataModelAllUse.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <utility>

namespace lirra::cli {

namespace {

using namespace lirra::recording;

// Figures to a hundredth: more digits are noise, and the lines stay short.
QJsonValue figure(double v)
{
    return std::round(v * 100.0) / 100.0;
}

// One compact JSON object with its fields in the given order (QJsonObject
// would sort them), so the ID leads each line.
template <size_t N>
QString jsonLine(const std::pair<const char*, QJsonValue> (&fields)[N])
{
    QString line = QStringLiteral("{");
    for (size_t i = 0; i < N; ++i) {
        const QByteArray value = QJsonDocument(QJsonArray{fields[i].second}).toJson(QJsonDocument::Compact);
        if (i > 0)
            line += QLatin1Char(',');
        line += QLatin1Char('"') + QLatin1String(fields[i].first) + QStringLiteral("\":")
              + QString::fromUtf8(value.mid(1, value.size() - 2));
    }
    return line + QLatin1Char('}');
}

int checkRecordingsCommand(const QString& home, const QStringList& args, QTextStream& out, QTextStream& err)
{
    constexpr const char* kUsage = "usage: lirra-cli [--home DIR] check-recordings SITE [--threads N]";
    QString site;
    int threads = 0;
    for (qsizetype i = 1; i < args.size(); ++i) {
        bool ok = true;
        if (args[i] == QLatin1String("--threads") && i + 1 < args.size())
            threads = args[++i].toInt(&ok);
        else if (site.isNull() && !args[i].startsWith(QLatin1String("--")))
            site = args[i];
        else
            ok = false;
        if (!ok || threads < 0) {
            err << kUsage << '\n';
            return 2;
        }
    }
    if (site.isEmpty()) {
        err << kUsage << '\n';
        return 2;
    }

    QElapsedTimer clock;
    clock.start();
    store::TDataModuleAllUse dm(QStringLiteral("lirra-cli-check-recordings"));
    if (auto r = dm.open(QDir(home).filePath(store::kDatabaseFileName)); !r) {
        err << QString::fromStdString(r.error()) << '\n';
        return 1;
    }
    auto check = checkSite(dm, home, site, {}, threads);
    if (!check) {
        err << QString::fromStdString(check.error()) << '\n';
        return 1;
    }
    for (const CheckedRecording& c : check->failures) {
        const RecordingVerdict& v = c.verdict;
        const bool measured = !has(v.problems, Problem::Missing) && !has(v.problems, Problem::Unreadable);
        const std::pair<const char*, QJsonValue> fields[] = {
            {"ID", c.id},
            {"file", c.file},
            {"problems", QJsonArray::fromStringList(problemNames(v.problems))},
            {"peak_dbfs", measured ? figure(v.measures.peakDbfs) : QJsonValue()},
            {"snr_db", measured ? figure(v.measures.snrDb()) : QJsonValue()},
            {"ms", measured ? figure(v.measures.ms) : QJsonValue()},
        };
        out << jsonLine(fields) << '\n';
    }
    out.flush();
    err << QStringLiteral("%1: %2 entries, %3 recordings checked, %4 with problems; noise floor %5 dBFS; %6 ms")
               .arg(site)
               .arg(check->entries)
               .arg(check->checked)
               .arg(check->failures.size())
               .arg(check->noiseFloorDbfs, 0, 'f', 1)
               .arg(clock.elapsed())
        << '\n';
    err.flush();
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
