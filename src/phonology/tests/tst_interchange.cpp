// The syllables' times in their recordings, and TextGrids out and back in.
#include "base/comm/RecordingPaths.h"
#include "phonology/C_CheckCutSYD.h"
#include "phonology/CldfExport.h"
#include "phonology/Csv.h"
#include "phonology/SyllableTextGrid.h"
#include "phonology/SyllableTimes.h"
#include "phonology/TextGrid.h"
#include "signal/analysis/SynthSyllables.h"
#include "store/ShippedDatabase.h"
#include "store/SiteRegister.h"
#include "store/SqlText.h"
#include "store/Unit_DataModelAllUse.h"
#include "WavBytes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace lirra::phonology;
using lirra::store::quoteIdent;
using lirra::store::TDataModuleAllUse;
using lirra::sig::synth::SynthSyllable;

namespace {

// Rate passed to the word synthesiser for every generated recording, so all WAVs written by
// makeSite share one rate.
constexpr double kFs = 44100.0;

// Turns a null-terminated char16_t literal into a QString, so the IPA, Chinese and beyond-BMP test
// text passes through no narrow-string conversion.
QString u(const char16_t* s)
{
    return QString::fromUtf16(s);
}

// 16-bit mono PCM.
void writeWav(const QString& file, const std::vector<float>& x)
{
    // On failure QVERIFY returns only from this helper, not from the calling test, but the failure
    // is still recorded.
    QVERIFY(wavbytes::write(QFile::encodeName(file).toStdString(), wavbytes::wav16(wavbytes::codes16(x))));
}

// One row of the site's word table: id fills both ID and RecNo, notes fills both Phrase and Notes
// and names the recording file, and ph goes into the PH column.
struct Word {
    int id;
    QString ph;
    QString notes;
    std::vector<SynthSyllable> voice;   // empty: no recording
};

// Three syllable shapes for the synthesiser; kPaused and kPlain differ only in their fourth field.
const SynthSyllable kPaused{0, 220, 0, 120, 150};
const SynthSyllable kPlain{0, 220, 0, 0, 150};
const SynthSyllable kFricative{90, 200, 0, 0, 130};

} // namespace

class InterchangeTest : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so every site folder made by any test slot sits under it.
    QTemporaryDir dir_;
    // Counter behind the home1/, home2/, … folders; each makeSite call, including one per data
    // row, gets a fresh database.
    int sites_ = 0;

    // A program folder with a segmented site and recordings of generated
    // words; answers the folder (ending in "/") and fills `truth`.
    QString makeSite(TDataModuleAllUse& dm, const QString& site, const QList<Word>& words,
                     QHash<int, std::vector<lirra::sig::SyllableSpan>>* truth = nullptr)
    {
        // The folder keeps its trailing "/" because callers append file names to it directly.
        const QString folder = dir_.filePath(QStringLiteral("home%1/").arg(++sites_));
        QDir().mkpath(folder);
        const QString db = folder + QStringLiteral("survey.db");
        // makeSite returns a QString, so it cannot use QVERIFY; qFatal ends the whole run on any
        // setup failure.
        if (!lirra::store::createShippedDatabase(db, {}))
            qFatal("no database");
        if (!dm.open(db) || !dm.createWordTable(site))
            qFatal("no site");
        for (const Word& w : words) {
            // Every row gets "remark" in BeiZhu; cldfRoundTrip expects that text in the Comment
            // column of forms.csv.
            if (!dm.exec(QStringLiteral("INSERT INTO %1 (ID, RecNo, Phrase, Notes, PH, BeiZhu) VALUES (?, ?, ?, ?, ?, ?)").arg(quoteIdent(site)),
                         {w.id, w.id, w.notes, w.notes, w.ph, QStringLiteral("remark")}))
                qFatal("no entry");
            // The database row is still inserted, so an entry without a recording exists but has
            // no WAV, which findSite reports as kSkipNoRecording.
            if (w.voice.empty())
                continue;
            const auto synth = lirra::sig::synth::word(kFs, w.voice);
            // The recording goes under the name the program itself derives from folder, site,
            // notes and id, so the code under test finds it.
            writeWav(*lirra::comm::MakeRecName(folder, site, w.notes, w.id), synth.samples);
            if (truth)
                truth->insert(w.id, synth.truth);
        }
        // Segmentation runs only after all rows and recordings exist; prepare must succeed before
        // segmentSite is called.
        CheckCutSYD cut(dm, site);
        if (!cut.prepare() || !cut.segmentSite())
            qFatal("not segmented");
        return folder;
    }

    // Re-encodes UTF-8 text the way an external editor might save it, so the reader has to detect
    // the encoding from the bytes.
    static QByteArray encoded(const QByteArray& utf8, const QString& how)
    {
        const QString text = QString::fromUtf8(utf8);
        if (how == QLatin1String("utf-8"))
            return utf8;
        if (how == QLatin1String("utf-8 bom"))
            return "\xEF\xBB\xBF" + utf8;
        // Any value of how other than the two UTF-8 forms and "utf-16le" falls through to
        // big-endian.
        QStringEncoder e(how == QLatin1String("utf-16le") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        // The byte-order mark is prepended by hand, so both UTF-16 forms always start with a BOM.
        return (how == QLatin1String("utf-16le") ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF")) + QByteArray(e(text));
    }

    // An entry whose labels and times stress the TextGrid writer; its PH and syllable texts have
    // quotes, a line break, punctuation and brackets.
    static TimedEntry hostileEntry()
    {
        TimedEntry e;
        e.id = 7;
        e.ph = u(u"say \"hi\"\nθa\U00020000⁵⁵ p̪a");
        const char16_t* texts[] = {u"\"θa\U00020000⁵⁵\"", u"p̪a,;[1]!"};
        // Times are in milliseconds: the first syllable spans 120 to 370.1 and the second 370.1 to
        // 620.2, with voiced parts from start+70.125 to start+230.
        double t = 120;
        int syid = 0;
        for (const char16_t* s : texts) {
            TimedSyllable y;
            y.syid = ++syid;
            y.syllable = u(s);
            // Only the first syllable gets an ini, so one syllable has an empty value in that
            // field.
            y.ini = syid == 1 ? u(u"θ") : QString();
            y.fn = u(u"a\"");
            y.pt = u(u"⁵⁵");
            y.start = t;
            y.voicedStart = t + 70.125;
            y.voicedEnd = t + 230;
            // Sets the end and moves t to it in one step, so the next syllable starts exactly
            // where this one ended.
            y.end = t += 250.1;
            e.syllables << y;
        }
        return e;
    }

private slots:
    // Every site folder is made under dir_, so nothing can run if it failed.
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // Times found on every recorded, segmented entry near the truth; the
    // unrecorded and unsegmented listed; rows set by hand kept on a new search.
    void timesFoundAndHandRowsKept()
    {
        TDataModuleAllUse dm;
        QHash<int, std::vector<lirra::sig::SyllableSpan>> truth;
        const QString site = QStringLiteral("广州");
        // Entry 3 has no voice and entry 4 an empty PH, giving one case for each skip reason;
        // entries 1 and 2 carry the synthesiser's truth.
        const QString folder = makeSite(dm, site,
                                        {{1, u(u"ta⁵⁵ pa³³"), u(u"大爸"), {kPaused, kPlain}},
                                         {2, u(u"sa⁵⁵ ʃa³³ ma²¹"), u(u"三"), {kPlain, kFricative, kPlain}},
                                         {3, u(u"ka⁵⁵"), u(u"家"), {}},
                                         {4, QString(), u(u"空"), {kPlain}}},
                                        &truth);
        SyllableTimes times(dm, folder, site);
        QList<int> percents;
        // Two threads and a progress callback; the collected percentages must end at 100.
        auto run = times.findSite({.threads = 2, .progress = [&](int p) { percents << p; }});
        // error() is read only when run failed; on success the message is an empty string.
        QVERIFY2(run, run ? "" : run.error().c_str());
        QCOMPARE(run->timed, 2);
        QCOMPARE(run->skipped.size(), 2);
        // Skipped entries are checked in id order: 3 for no recording, then 4 for no syllables.
        QCOMPARE(run->skipped[0].id, 3);
        QCOMPARE(run->skipped[0].reason, kSkipNoRecording);
        QCOMPARE(run->skipped[1].id, 4);
        QCOMPARE(run->skipped[1].reason, kSkipNoSyllables);
        QCOMPARE(percents.last(), 100);
        for (int id : {1, 2}) {
            auto e = times.entry(id);
            QVERIFY(e && e->timed());
            QCOMPARE(size_t(e->syllables.size()), truth[id].size());
            for (int k = 0; k < e->syllables.size(); ++k) {
                const TimedSyllable& s = e->syllables[k];
                // A found boundary passes if it lies within 25 ms of where the synthesiser put it.
                QVERIFY2(std::abs(*s.start - truth[id][size_t(k)].start_ms) < 25 && std::abs(*s.end - truth[id][size_t(k)].end_ms) < 25,
                         qPrintable(QStringLiteral("%1/%2: %3-%4").arg(id).arg(k).arg(*s.start).arg(*s.end)));
                // Times from a search carry voiced bounds and are not marked as set by hand.
                QVERIFY(s.voicedStart && s.voicedEnd && !s.hand);
            }
        }
        // Hand-set times for entry 1; a count that does not match is refused.
        QVERIFY(!times.storeByHand(1, {{100, 200, {}, {}}}));
        QVERIFY(!times.storeByHand(1, {{100, 300, {}, {}}, {250, 400, {}, {}}}));   // overlapping
        // Only the first syllable gets voiced bounds here; the second's are left empty, and the
        // search below fills them.
        QVERIFY(times.storeByHand(1, {{100, 300, 150.0, 290.0}, {300, 555.5, {}, {}}}));
        // A new search over the site must keep both hand-set rows instead of overwriting them.
        auto again = times.findSite();
        QVERIFY(again);
        QCOMPARE(again->rowsKept, 2);
        auto e = times.entry(1);
        QCOMPARE(*e->syllables[0].start, 100.0);
        QCOMPARE(*e->syllables[0].voicedStart, 150.0);
        QCOMPARE(*e->syllables[1].end, 555.5);
        QVERIFY(e->syllables[0].hand && e->syllables[1].hand);
        // A stored voiced stretch is clamped into the new span.
        QVERIFY(*e->syllables[1].voicedStart >= 300 && *e->syllables[1].voicedEnd <= 555.5);
    }

    void textGridRoundTrip_data()
    {
        // Each row pairs a writer format with the encoding the bytes are converted to before
        // reading.
        QTest::addColumn<bool>("shortFormat");
        QTest::addColumn<QString>("encoding");
        QTest::newRow("long, UTF-8") << false << QStringLiteral("utf-8");
        QTest::newRow("long, UTF-8 with BOM") << false << QStringLiteral("utf-8 bom");
        QTest::newRow("long, UTF-16LE") << false << QStringLiteral("utf-16le");
        QTest::newRow("long, UTF-16BE") << false << QStringLiteral("utf-16be");
        QTest::newRow("short, UTF-8") << true << QStringLiteral("utf-8");
        QTest::newRow("short, UTF-16LE") << true << QStringLiteral("utf-16le");
    }

    // Labels with quotes, a line break, brackets and a character beyond the
    // BMP, times not representable in short decimals: read back equal.
    void textGridRoundTrip()
    {
        QFETCH(bool, shortFormat);
        QFETCH(QString, encoding);
        // The second argument is 2000/3, a number with no short decimal form, so an exact round
        // trip needs full-precision output.
        auto grid = entryTextGrid(hostileEntry(), 1000.0 / 3.0 * 2);
        QVERIFY(grid);
        // Each tier must cover the grid with no gaps: it starts at grid xmin, ends at grid xmax,
        // and each interval starts where the previous one ended.
        QCOMPARE(grid->tiers.size(), 5);
        for (const TgTier& t : grid->tiers) {
            QCOMPARE(t.intervals.first().xmin, grid->xmin);
            QCOMPARE(t.intervals.last().xmax, grid->xmax);
            for (int i = 1; i < t.intervals.size(); ++i)
                QCOMPARE(t.intervals[i].xmin, t.intervals[i - 1].xmax);
        }
        const QByteArray bytes = shortFormat ? writeTextGridShort(*grid) : writeTextGrid(*grid);
        // The reader gets no hint of the encoding; it must work it out from the bytes, BOM or not.
        auto back = readTextGrid(encoded(bytes, encoding));
        QVERIFY2(back, back ? "" : back.error().c_str());
        // A whole-struct comparison, so every double and label must come back exactly.
        QVERIFY(*back == *grid);
        // As Praat writes it: quotes doubled, shortest exact numbers.
        if (!shortFormat && encoding == QLatin1String("utf-8")) {
            // Checked on one row only, because it is the only one whose bytes are plain UTF-8 long
            // format.
            QVERIFY(bytes.startsWith("File type = \"ooTextFile\"\nObject class = \"TextGrid\"\n\nxmin = 0 \n"));
            QVERIFY(bytes.contains("text = \"\"\"θa"));
            // The first syllable's 120 ms start appears as 0.12 seconds.
            QVERIFY(bytes.contains("            xmin = 0.12 \n"));
        }
    }

    void textGridImport_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        // Builds a long-format grid, 1 s long, with one tier of the given intervals, closed at 1
        // so its intervals reach the grid's end.
        auto grid = [](const QList<TgInterval>& syllables, const QString& name = QStringLiteral("syllable")) {
            TextGrid g;
            g.xmax = 1;
            TgTier t;
            t.name = name;
            for (const TgInterval& i : syllables)
                t.addInterval(i.xmin, i.xmax, i.text);
            t.closeAt(1);
            g.tiers << t;
            return writeTextGrid(g);
        };
        // The site in textGridImport has entry 1 as "ta⁵⁵ pa³³", two syllables; each message
        // column is a fragment that must appear in the error.
        QTest::newRow("one interval too few") << grid({{0.1, 0.3, QStringLiteral("ta⁵⁵")}}) << QStringLiteral("syllable 层有 1 段标注，词条 1 有 2 个音节");
        QTest::newRow("label differs")
            << grid({{0.1, 0.3, u(u"ta⁵⁵")}, {0.3, 0.5, u(u"pa⁵⁵")}}) << u(u"第 2 段标注“pa⁵⁵”与词条 1 的第 2 个音节“pa³³”不符");
        QTest::newRow("no syllable tier") << grid({{0.1, 0.3, u(u"ta⁵⁵")}}, QStringLiteral("words")) << QStringLiteral("没有名为 syllable");
        QTest::newRow("not a TextGrid") << QByteArray("File type = \"ooTextFile\"\nObject class = \"Pitch 1\"\n") << QStringLiteral("不是 Praat 的 TextGrid");
        // The first 400 bytes of an otherwise valid grid, so the file ends partway through.
        QTest::newRow("cut short") << grid({{0.1, 0.3, u(u"ta⁵⁵")}, {0.3, 0.5, u(u"pa³³")}}).left(400) << QStringLiteral("不完整");
        // A short-format file that ends inside an unterminated quoted string.
        QTest::newRow("open quote") << QByteArray("File type = \"ooTextFile\"\nObject class = \"TextGrid\"\n0\n1\n<exists>\n1\n\"Interval") << QStringLiteral("引号");
    }

    // A refused file names what is wrong and changes nothing; a good one is
    // stored as set by hand, with the tone tier's voiced stretches.
    void textGridImport()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        TDataModuleAllUse dm;
        const QString site = QStringLiteral("abc");
        // Each data row builds its own site, so a refused import cannot leak into the next row.
        const QString folder = makeSite(dm, site, {{1, u(u"ta⁵⁵ pa³³"), u(u"大爸"), {kPaused, kPlain}}});
        SyllableTimes times(dm, folder, site);
        QVERIFY(times.findSite());
        const auto before = times.entry(1);
        const QString path = folder + QStringLiteral("00001大爸.TextGrid");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        // The refused import must leave entry 1 as the search found it: same start, not hand-set.
        auto r = importTextGrid(times, path);
        QVERIFY(!r);
        QVERIFY2(QString::fromStdString(r.error()).contains(message), r.error().c_str());
        const auto after = times.entry(1);
        QCOMPARE(*after->syllables[0].start, *before->syllables[0].start);
        QVERIFY(!after->syllables[0].hand);

        // The written grid, its boundary moved, read back from UTF-16.
        QVERIFY(writeEntryTextGrid(times, 1, path));
        QVERIFY(f.open(QIODevice::ReadOnly));
        auto grid = readTextGrid(f.readAll());
        f.close();
        QVERIFY(grid);
        // Only the syllable tier is edited; the other tiers go back unchanged.
        for (TgTier& t : grid->tiers)
            if (t.name == kTierSyllable) {
                // The first syllable's end, and the pause after it, move to 0.4 s.
                QVERIFY(t.intervals[1].text.size() > 0 && t.intervals[2].text.isEmpty());
                // 0.4 s must lie inside the pause so the moved boundary keeps the intervals in
                // order.
                QVERIFY(t.intervals[2].xmin < 0.4 && t.intervals[2].xmax > 0.4);
                t.intervals[1].xmax = t.intervals[2].xmin = 0.4;
            }
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Saved as UTF-16LE with a BOM, unlike the file the program wrote.
        f.write(encoded(writeTextGrid(*grid), QStringLiteral("utf-16le")));
        f.close();
        // On success the import answers the entry's id.
        auto id = importTextGrid(times, path);
        QVERIFY2(id, id ? "" : id.error().c_str());
        QCOMPARE(*id, 1);
        const auto hand = times.entry(1);
        // The 0.4 s boundary comes back in milliseconds as 400.
        QCOMPARE(*hand->syllables[0].end, 400.0);
        QVERIFY(hand->syllables[0].hand && hand->syllables[1].hand);
        // The second syllable's voiced start is read back from the grid and must match the value
        // from the search.
        QCOMPARE(*hand->syllables[1].voicedStart, *before->syllables[1].voicedStart);
    }

    // Hostile values (quotes, commas, line breaks, a character beyond the BMP)
    // come back verbatim; the dataset passes the reader's checks of required
    // columns and foreign keys; a concept shared by two sites is one parameter.
    void cldfRoundTrip()
    {
        TDataModuleAllUse dm;
        // The PH has a quote, a comma, a CRLF and a beyond-BMP character, so CSV quoting and line
        // endings both matter.
        const QString hostile = u(u"ta⁵⁵ \"pa³³\", 𠀀\r\nma²¹");
        const QString remark = u(u"said \"twice\",\nthen 𠀀");
        const QString folder = makeSite(dm, QStringLiteral("广州"),
                                        {{1, u(u"ta⁵⁵ pa³³"), u(u"大爸"), {}},
                                         {2, hostile, u(u"a,\"b\""), {}},
                                         {3, QStringLiteral("  "), u(u"空"), {}}});
        QVERIFY(dm.createWordTable(QStringLiteral("佛山")));
        // Two rows with the same ID 1 and the same concept as 广州's entry 1, to test repeated IDs
        // and a shared concept.
        QVERIFY(dm.exec(QStringLiteral("INSERT INTO 佛山 (ID, Phrase, Notes, PH) VALUES (1, ?, ?, ?), (1, ?, ?, ?)"),
                        {u(u"大爸"), u(u"大爸"), u(u"tai²²"), u(u"大爸"), u(u"大爸"), u(u"tai³³")}));
        QVERIFY(dm.exec(QStringLiteral("UPDATE 广州 SET BeiZhu = ? WHERE ID = 2"), {remark}));
        lirra::store::SiteRegister reg(dm);
        // Register ids 4 and 9 become language ids L4 and L9 in the export.
        QVERIFY(reg.add(4, QStringLiteral("广州"), {{QStringLiteral("GISAreaID"), QStringLiteral("440103")},
                                                     {QStringLiteral("GISProvince"), u(u"广东省")},
                                                     {QStringLiteral("GISCity"), u(u"广州市")},
                                                     {QStringLiteral("GISCountry"), u(u"荔湾区")}}));
        QVERIFY(reg.add(9, QStringLiteral("佛山"), {}));

        const QString out = folder + QStringLiteral("out/cldf");
        auto counts = exportCldf(dm, {QStringLiteral("广州"), QStringLiteral("佛山")}, out);
        QVERIFY2(counts, counts ? "" : counts.error().c_str());
        QCOMPARE(counts->languages, 2);
        // Two concepts: the shared one and "a,"b""; the blank entry's concept gives no parameter.
        QCOMPARE(counts->parameters, 2);
        // 广州's entries 1 and 2 plus 佛山's two rows make four forms.
        QCOMPARE(counts->forms, 4);   // the blank transcription has no form
        auto checked = checkCldfWordlist(out);
        QVERIFY2(checked, checked ? "" : checked.error().c_str());
        QCOMPARE(checked->forms, 4);

        auto read = [&](const char* name) {
            QFile f(QDir(out).filePath(QLatin1String(name)));
            if (!f.open(QIODevice::ReadOnly))
                qFatal("no %s", name);
            return *readCsv(f.readAll());
        };
        const auto forms = read("forms.csv");
        QCOMPARE(forms[0], QStringList({"ID", "Language_ID", "Parameter_ID", "Value", "Form", "Segments", "Comment"}));
        // Form ids are language id, then entry id; Segments splits each syllable with spaces and
        // joins syllables with "+".
        QCOMPARE(forms[1], QStringList({"L4-1", "L4", "C1", u(u"ta⁵⁵ pa³³"), u(u"ta⁵⁵ pa³³"), u(u"t a ⁵⁵ + p a ³³"), "remark"}));
        QCOMPARE(forms[2][3], hostile);
        QCOMPARE(forms[2][6], remark);
        QCOMPARE(forms[3].mid(0, 4), QStringList({"L9-1", "L9", "C1", u(u"tai²²")}));
        // The second row with the same entry ID gets a "-2" suffix so form ids stay unique.
        QCOMPARE(forms[4][0], QStringLiteral("L9-1-2"));   // a repeated entry ID
        const auto params = read("parameters.csv");
        // The concept text with a comma and quotes comes back whole as both of the row's last two
        // fields.
        QCOMPARE(params[2], QStringList({"C2", u(u"a,\"b\""), u(u"a,\"b\"")}));
        const auto langs = read("languages.csv");
        QCOMPARE(langs[1], QStringList({"L4", u(u"广州"), "", "", "440103", "2020", u(u"广东省"), u(u"广州市"), u(u"荔湾区")}));

        // Exported again over itself; a folder of other files is left alone.
        QVERIFY(exportCldf(dm, {QStringLiteral("广州")}, out));
        QCOMPARE(checkCldfWordlist(out)->languages, 1);
        const QString other = folder + QStringLiteral("other");
        QDir().mkpath(other);
        QFile keep(other + QStringLiteral("/keep.txt"));
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.close();
        // A folder holding unrelated files is refused, and its file must still be there.
        QVERIFY(!exportCldf(dm, {QStringLiteral("广州")}, other));
        QVERIFY(QFileInfo::exists(other + QStringLiteral("/keep.txt")));
        // The out folder holds only cldf, so the export leaves no temporary folder beside it.
        QCOMPARE(QDir(folder + QStringLiteral("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"cldf"}));   // no temporary folder left

        // The reader refuses a form whose language is not in languages.csv.
        QFile f(QDir(out).filePath(QStringLiteral("forms.csv")));
        QVERIFY(f.open(QIODevice::Append));
        // A form pointing at L77, which languages.csv lacks; the checker's error must name the
        // row's id.
        f.write(csvRecord({"L77-1", "L77", "C1", "x", "x", "", ""}));
        f.close();
        auto broken = checkCldfWordlist(out);
        QVERIFY(!broken);
        QVERIFY2(QString::fromStdString(broken.error()).contains(QStringLiteral("L77-1")), broken.error().c_str());
    }

    // Praat itself opens each grid the command line writes, with its sound.
    void praatOpensTheWrittenGrids()
    {
        const QString praat = QStandardPaths::findExecutable(QStringLiteral("praat"));
        if (praat.isEmpty()) {
            // On CI a missing Praat is a failure; elsewhere the test is skipped.
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL("praat is not installed (scripts/deps installs it)");
            QSKIP("praat is not installed");
        }
        TDataModuleAllUse dm;
        const QString site = QStringLiteral("广州");
        const QString folder = makeSite(dm, site,
                                        {{1, u(u"ta⁵⁵ pa³³"), u(u"大\"爸"), {kPaused, kPlain}},
                                         {2, u(u"sa⁵⁵ ʃa³³ ma²¹"), u(u"三"), {kPlain, kFricative, kPlain}},
                                         {3, u(u"ka⁵⁵"), u(u"家"), {}}});
        SyllableTimes times(dm, folder, site);
        QVERIFY(times.findSite());
        const QString out = folder + QStringLiteral("grids");
        auto written = writeSiteTextGrids(times, out);
        QVERIFY(written);
        QCOMPARE(written->written, 2);
        QCOMPARE(written->skipped.size(), 1);
        QCOMPARE(written->skipped[0].id, 3);

        const QString script = folder + QStringLiteral("check.praat");
        QFile s(script);
        QVERIFY(s.open(QIODevice::WriteOnly));
        // The script prints the tier count, each tier's name and interval count, then the grid
        // duration minus the sound duration in microseconds, rounded.
        s.write("form Check\n  sentence Sound\n  sentence Grid\nendform\n"
                "snd = Read from file: sound$\n"
                "tg = Read from file: grid$\n"
                "n = Get number of tiers\n"
                "line$ = string$(n)\n"
                "for t to n\n"
                "  name$ = Get tier name: t\n"
                "  k = Get number of intervals: t\n"
                "  line$ = line$ + \" \" + name$ + \"=\" + string$(k)\n"
                "endfor\n"
                "dur = Get total duration\n"
                "selectObject: snd\n"
                "sdur = Get total duration\n"
                "writeInfoLine: line$, \" \", string$(round((dur - sdur) * 1e6))\n");
        s.close();
        const QDir d(out);
        const QStringList grids = d.entryList({QStringLiteral("*.TextGrid")}, QDir::Files, QDir::Name);
        QCOMPARE(grids.size(), 2);
        for (const QString& name : grids) {
            const QString grid = d.filePath(name);
            // Swaps the 9-character ".TextGrid" suffix for ".wav"; each grid needs a sound beside
            // it.
            const QString wav = grid.left(grid.size() - 9) + QStringLiteral(".wav");
            QVERIFY(QFileInfo::exists(wav));
            QFile g(grid);
            QVERIFY(g.open(QIODevice::ReadOnly));
            auto ours = readTextGrid(g.readAll());
            QVERIFY(ours);
            // The expected line is built from our own reader, so Praat and the reader must agree
            // on tiers and interval counts.
            QString want = QString::number(ours->tiers.size());
            for (const TgTier& t : ours->tiers)
                want += QStringLiteral(" %1=%2").arg(t.name).arg(t.intervals.size());
            want += QStringLiteral(" 0");   // the grid as long as its sound
            QProcess p;
            // The two arguments after the script fill the form's Sound and Grid fields in that
            // order; --no-pref-files keeps the user's Praat settings out of the run.
            p.start(praat, {QStringLiteral("--run"), QStringLiteral("--no-pref-files"), script, wav, grid});
            // Each Praat run has 60 seconds to finish.
            QVERIFY(p.waitForFinished(60000));
            const QString answer = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
            const QString errors = QString::fromUtf8(p.readAllStandardError());
            // A zero exit code alone is not enough; any text on standard error also fails the
            // test.
            QVERIFY2(p.exitCode() == 0 && errors.trimmed().isEmpty(), qPrintable(errors));
            QCOMPARE(answer, want);
        }
    }
};

// Runs the slots without a GUI application object.
QTEST_GUILESS_MAIN(InterchangeTest)
#include "tst_interchange.moc"
