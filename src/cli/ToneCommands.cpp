/*
 * Runs the tones command: it opens the database in the home folder, resolves the site through the
 * register, and has ToneValues analyse the site's recordings into a ToneReport. The report can be
 * drawn as a chart PNG, and it is printed as one JSON line. That line is built partly by hand from
 * orderedJson texts, so that every object keeps its key order. makeApplication must run before any
 * command, because it chooses between a core and a GUI application: only the plot needs the GUI,
 * for its fonts.
 */
#include "cli/ToneCommands.h"

#include "cli/CliOutput.h"
#include "cli/PngFile.h"
#include "phonology/ToneChart.h"
#include "phonology/ToneValues.h"
#include "store/SiteRegister.h"
#include "store/Unit_DataModelAllUse.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>

#include <cmath>
#include <cstring>

namespace lirra::cli {

namespace {

using namespace lirra::phonology;

// For example, rounded(123.456, 1) is 123.5 and rounded(87.6, 0) is 88.
double rounded(double v, int decimals)
{
    const double f = std::pow(10.0, decimals);
    return std::round(v * f) / f;
}

// Contour and spread points are printed with two decimals.
QJsonArray points(const sig::ContourPoints& p)
{
    QJsonArray a;
    for (double v : p)
        a.append(rounded(v, 2));
    return a;
}

// The objects are already serialized JSON texts from orderedJson, so they are joined as raw text.
// Going through QJsonArray would reorder their keys.
QString array(const QStringList& objects)
{
    return QLatin1Char('[') + objects.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Keeps only the categories whose firstOfMany flag matches. With false, the same report gives the
// main tone list; with true, it gives the first-syllable group.
QString categoriesJson(const ToneReport& r, bool firstOfMany)
{
    QStringList out;
    for (const ToneCategory& c : r.categories)
        if (c.firstOfMany == firstOfMany)
            out << orderedJson({{"tone", c.tone},
                                {"tokens", c.value.tokens},
                                {"duration_ms", rounded(c.value.duration_ms, 0)},
                                {"contour", points(c.value.mean)},
                                {"spread", points(c.value.spread)},
                                {"suggested", QString::fromStdString(c.value.chao.numeral)},
                                {"transcribed_agrees", c.transcribedAgrees}});
    return array(out);
}

int tones(const QString& home, const QStringList& args)
{
    const QString kUsage = QStringLiteral("usage: lirra-cli [--home DIR] tones SITE [--plot OUT.png]");
    QString site, plot;
    for (qsizetype i = 1; i < args.size(); ++i) {
        // --plot and the site are each accepted once. A repeated one, a --plot without a file, or
        // any other dash word is a usage error.
        if (args[i] == QLatin1String("--plot") && i + 1 < args.size() && plot.isNull())
            plot = args[++i];
        else if (site.isNull() && !args[i].startsWith(QLatin1Char('-')))
            site = args[i];
        else
            return usageError(kUsage);
    }
    // This also catches an empty string given as the site.
    if (site.isEmpty())
        return usageError(kUsage);
    store::TDataModuleAllUse db(QStringLiteral("lirra-cli-tones"));
    if (auto r = db.open(QDir(home).filePath(store::kDatabaseFileName)); !r)
        return error(QString::fromStdString(r.error()));
    auto name = store::SiteRegister(db).resolve(site);
    if (!name)
        return error(QString::fromStdString(name.error()));
    // A site the register resolves may still have no table in this database; that case gets the
    // register's unknown-site message.
    if (!db.tablePresent(*name))
        return error(store::unknownSiteMessage(site));
    // The folder is passed as an absolute path ending in a slash.
    QString folder = QDir(home).absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    auto report = ToneValues(db, folder, *name).analyse();
    if (!report)
        return error(QString::fromStdString(report.error()));
    // The chart is saved before any JSON is printed, so a failed save exits with its own code and
    // nothing on stdout.
    if (!plot.isNull())
        if (int rc = savePng(toneChartImage(*report), plot); rc != kExitOk)
            return rc;
    QStringList outliers;
    for (const ToneOutlierEntry& o : report->outliers)
        outliers << orderedJson({{"ID", o.id}, {"syid", o.syid}, {"tone", o.tone}, {"closer_to", o.closerTo}});
    QString line = orderedJson({{"site", report->site},
                                {"range_hz", QJsonArray{rounded(report->range.lo_hz, 1), rounded(report->range.hi_hz, 1)}}});
    // chop(1) removes the closing brace of the ordered object, so the raw arrays can be appended
    // as further members. The brace is added back at the end.
    line.chop(1);
    line += QStringLiteral(",\"categories\":") + categoriesJson(*report, false);
    // The citation tones of the first syllables of longer entries, as a group of their own.
    line += QStringLiteral(",\"first_syllables\":") + categoriesJson(*report, true);
    line += QStringLiteral(",\"outliers\":") + array(outliers);
    // Unusable items are reported only as a count.
    line += QStringLiteral(",\"unusable\":") + QString::number(report->unusable.size()) + QLatin1Char('}');
    printLine(line);
    // A cache problem is printed on stderr after the result line and does not change the exit
    // code.
    if (!report->cacheProblem.isEmpty())
        std::fprintf(stderr, "%s\n", report->cacheProblem.toUtf8().constData());
    return kExitOk;
}

} // namespace

std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv)
{
    // Both words are looked for anywhere in argv, not as a command followed by its option. For
    // example, tones X --plot p.png and --plot p.png tones X both give the GUI application.
    bool tones = false, plot = false;
    for (int i = 1; i < argc; ++i) {
        tones = tones || std::strcmp(argv[i], "tones") == 0;
        plot = plot || std::strcmp(argv[i], "--plot") == 0;
    }
    if (!(tones && plot))
        return std::make_unique<QCoreApplication>(argc, argv);
    // The platform is set before QGuiApplication is constructed, because Qt chooses it then. A
    // QT_QPA_PLATFORM that is already set is left as it is.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

QString toneCommandsHelp()
{
    return QStringLiteral("  tones SITE [--plot OUT.png]         measured tone values: each tone's mean contour on the\n"
                          "                                      five-level scale, suggested Chao numeral, outliers (JSON)\n");
}

std::optional<int> dispatchToneCommand(const QString& home, const QStringList& args)
{
    // Relies on args holding at least the command name.
    if (args.first() == QLatin1String("tones"))
        return tones(home, args);
    return std::nullopt;
}

} // namespace lirra::cli
