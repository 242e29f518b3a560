// lirra-cli's syllable-times, textgrid, textgrid-import and cldf, run as a user runs them.
#include "base/comm/RecordingPaths.h"
#include "phonology/C_CheckCutSYD.h"
#include "phonology/TextGrid.h"
#include "signal/analysis/SynthSyllables.h"
#include "store/ShippedDatabase.h"
#include "store/SiteRegister.h"
#include "store/Unit_DataModelAllUse.h"
#include "WavBytes.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using lirra::sig::synth::SynthSyllable;

namespace {

// Result of one lirra-cli run: the exit code, standard output parsed as one JSON object, and
// standard error as text. Output that is not a JSON object gives an empty object, so its lookups
// read as 0 or empty.
struct Run {
    int code;
    QJsonObject json;
    QString err;
};

// Runs lirra-cli with --home home placed before the given arguments, so every run reads the
// database and recordings under that folder. It waits up to 120 s for the process.
Run cli(const QString& home, const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(LIRRA_CLI_PATH), QStringList{QStringLiteral("--home"), home} + args);
    p.waitForFinished(120000);
    return {p.exitCode(), QJsonDocument::fromJson(p.readAllStandardOutput()).object(),
            QString::fromUtf8(p.readAllStandardError())};
}

// Writes the float samples as a 16-bit WAV at file. A failed write stops the whole test run with
// qFatal, since every later step reads this recording.
void writeWav(const QString& file, const std::vector<float>& x)
{
    if (!wavbytes::write(QFile::encodeName(file).toStdString(), wavbytes::wav16(wavbytes::codes16(x))))
        qFatal("cannot write");
}

} // namespace

class InterchangeCommandsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    // Each step runs on the state the step before left under home: times on the segmented site and
    // its recording, grids from those times, the import over them, and cldf last.
    void timesTextGridsAndCldfFromTheCommandLine()
    {
        // The trailing slash matters, because paths below are built by plain concatenation, as in
        // home + kDatabaseFileName or home + "grids".
        const QString home = dir_.path() + QStringLiteral("/");
        const QString site = QStringLiteral("广州");
        {
            // The block ends dm, and with it this connection to the database, before the first
            // lirra-cli run opens the same file.
            lirra::store::TDataModuleAllUse dm(QStringLiteral("fixture"));
            QVERIFY(lirra::store::createShippedDatabase(home + lirra::store::kDatabaseFileName, {}));
            QVERIFY(dm.open(home + lirra::store::kDatabaseFileName));
            QVERIFY(dm.createWordTable(site));
            QVERIFY(lirra::store::SiteRegister(dm).add(1, site, {}));
            // Entry 1 has two syllables and entry 2 has one. Only entry 1 gets a recording below,
            // so syllable-times times one entry and lists entry 2 as skipped.
            QVERIFY(dm.exec(QStringLiteral("INSERT INTO 广州 (ID, Phrase, Notes, PH) VALUES (1, '大爸', '大爸', ?), (2, '家', '家', ?)"),
                            {QStringLiteral("ta⁵⁵ pa³³"), QStringLiteral("ka⁵⁵")}));
            lirra::phonology::CheckCutSYD cut(dm, site);
            // The site is segmented here, before any command reads its syllables.
            QVERIFY(cut.prepare() && cut.segmentSite());
        }
        // Two synthetic syllables at 44.1 kHz, one for each syllable of entry 1.
        const auto word = lirra::sig::synth::word(44100, {SynthSyllable{0, 220, 0, 120, 150}, SynthSyllable{}});
        // The recording path resolved under home for 大爸, number 1, at this site.
        const QString wav = *lirra::comm::MakeRecName(home, site, QStringLiteral("大爸"), 1);
        writeWav(wav, word.samples);

        Run r = cli(home, {QStringLiteral("syllable-times"), site});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.json[QStringLiteral("timed")].toInt(), 1);
        QCOMPARE(r.json[QStringLiteral("skipped")].toArray().at(0).toObject()[QStringLiteral("id")].toInt(), 2);

        // One grid beside its recording, then every grid with its sound in a folder.
        r = cli(home, {QStringLiteral("textgrid"), site, QStringLiteral("1")});
        QCOMPARE(r.code, 0);
        const QString grid = r.json[QStringLiteral("file")].toString();
        // The single grid is written beside the recording: the same path with its last four
        // characters swapped for ".TextGrid".
        QCOMPARE(grid, wav.left(wav.size() - 4) + QStringLiteral(".TextGrid"));
        r = cli(home, {QStringLiteral("textgrid"), site, QStringLiteral("--all"), QStringLiteral("--dir"), home + QStringLiteral("grids")});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.json[QStringLiteral("written")].toInt(), 1);
        // --all puts a copy of the sound into the folder under its own file name. written counts
        // one grid, for the one recorded entry.
        QVERIFY(QFileInfo::exists(home + QStringLiteral("grids/") + QFileInfo(wav).fileName()));

        // The grid read back: its syllables now set by hand.
        r = cli(home, {QStringLiteral("textgrid-import"), site, grid});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.json[QStringLiteral("syllables")].toArray().size(), 2);
        r = cli(home, {QStringLiteral("syllable-times"), site, QStringLiteral("1")});
        // kept is 2: the two syllables set from the grid are left as they are, not timed again.
        QCOMPARE(r.json[QStringLiteral("kept")].toInt(), 2);

        r = cli(home, {QStringLiteral("cldf"), site, QStringLiteral("-o"), home + QStringLiteral("cldf")});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.json[QStringLiteral("forms")].toInt(), 2);
        QVERIFY(QFileInfo::exists(home + QStringLiteral("cldf/Wordlist-metadata.json")));

        // Refusals: an unknown site, a grid that does not fit, a usage error.
        r = cli(home, {QStringLiteral("cldf"), QStringLiteral("无此"), QStringLiteral("-o"), home + QStringLiteral("x")});
        QCOMPARE(r.code, 1);
        // The refusal names the missing site in the message, exactly as shown.
        QCOMPARE(r.err.trimmed(), QStringLiteral("找不到语言点“无此”。"));
        r = cli(home, {QStringLiteral("textgrid-import"), site, grid, QStringLiteral("--id"), QStringLiteral("2")});
        QCOMPARE(r.code, 1);
        // The grid has two intervals on its syllable tier, but entry 2 has one syllable, so the
        // import is refused with both counts in the message.
        QVERIFY2(r.err.contains(QStringLiteral("syllable 层有 2 段标注，词条 2 有 1 个音节")), qPrintable(r.err));
        // Giving neither an ID nor --all is a usage error, exit 2.
        QCOMPARE(cli(home, {QStringLiteral("textgrid"), site}).code, 2);
    }
};

QTEST_GUILESS_MAIN(InterchangeCommandsTest)
#include "tst_interchange_commands.moc"
