// The recording window's logic: search, Middle Chinese fill, backup, saving
// a take under its owner, moving and deleting an entry's recording files.

#include "recording/AudioSetup.h"
#include "recording/RecordingFiles.h"
#include "recording/TakeLevel.h"
#include "recording/WordList.h"

#include "base/comm/RecordingPaths.h"

#include "refdata/MiddleChineseTable.h"
#include "signal/core/MultiCh.h"
#include "signal/core/WFileIn.h"
#include "signal/core/WFileOut.h"
#include "sites/tests/SitesFixture.h"
#include "store/SqlText.h"
#include "workbook/Workbook.h"
#include "workbook/tests/OpenpyxlDump.h"

#include <QFile>
#include <QJsonArray>
#include <QSettings>
#include <QTest>

using namespace lirra;
using namespace lirra::recording;

namespace {

struct Site : testing::SitesFixture {
    QString site;
    explicit Site(int entries = 0) : site(create(QStringLiteral("abc")))
    {
        for (int i = 1; i <= entries; ++i)
            add(i, QStringLiteral("字%1").arg(i), QStringLiteral("义%1").arg(i));
    }
    void add(qint64 id, const QString& phrase, const QString& notes, const QString& ph = QString())
    {
        // Values are bound as parameters and the table name goes through quoteIdent. RecNo equals
        // the id, and any failed insert aborts the whole run with qFatal.
        auto r = core->data().exec(QStringLiteral("INSERT INTO %1 (ID, Phrase, Notes, PH, RecNo, YXNum) VALUES (?, ?, ?, ?, ?, ?)")
                                       .arg(store::quoteIdent(site)),
                                   {id, phrase, notes, ph, id, 0});
        if (!r)
            qFatal("%s", r.error().c_str());
    }
    qint64 rowidOf(qint64 id)
    {
        // The result is dereferenced directly, so the row with this ID must exist.
        return core->data().scalar(QStringLiteral("SELECT rowid FROM %1 WHERE ID = ?").arg(store::quoteIdent(site)), {id})
            ->toLongLong();
    }
    QVariant value(const QString& column, qint64 id)
    {
        // The column name is pasted into the SQL text, so only fixed column names are passed.
        return *core->data().scalar(
            QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(column, store::quoteIdent(site)), {id});
    }
};

// A container holding `n` samples of a ramp (or of silence) at 44.1 kHz, opened from a file.
std::unique_ptr<sig::TMultiCh> waves(const QString& dir, int n, bool silent = false)
{
    // Each call writes dir/src.wav again, overwriting the previous file, and then opens it.
    const std::string f = QFile::encodeName(dir + QStringLiteral("/src.wav")).toStdString();
    sig::WavWriter w;
    std::vector<int16_t> codes(static_cast<size_t>(n));
    // Sample i is (i*7)%16000 - 8000, which stays within -8000..7999: i = 0 gives -8000 and i = 1
    // gives -7993. A silent take keeps all zeros.
    for (int i = 0; i < n && !silent; ++i)
        codes[static_cast<size_t>(i)] = static_cast<int16_t>((i * 7) % 16000 - 8000);
    if (!w.Create(f, 1, 1000.0 / 44100.0, n) || !w.Write(codes.data(), codes.size()) || !w.Commit())
        qFatal("wav");
    auto ch = std::make_unique<sig::TMultiCh>();
    if (!ch->OpenWaveFile(f))
        qFatal("open");
    return ch;
}

// Returns -1 when the file cannot be opened, and otherwise Get_msamp of the first wave. The tests
// compare this value with the number of frames written.
int64_t framesIn(const QString& path)
{
    sig::TMultiCh ch;
    if (!ch.OpenWaveFile(QFile::encodeName(path).toStdString()))
        return -1;
    sig::Ref<sig::IWaveImgR> img;
    ch.Get_wave(1)->GetWaveImgI(img);
    return img->Get_msamp();
}

} // namespace

class RecordingTests : public QObject {
    Q_OBJECT
private slots:
    void searchByNumberFindsEveryIdContainingTheKeyInTableOrder()
    {
        // The IDs are 1..130. Key "12" matches every ID whose decimal text contains 12: 12, 112
        // and 120 to 129, in ascending insertion order.
        Site s(130);
        auto ids = searchEntries(s.core->data(), s.site, SearchKind::Id, QStringLiteral("12"));
        QVERIFY2(ids, ids ? "" : ids.error().c_str());
        QList<qint64> want{12, 112, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129};
        QCOMPARE(*ids, want);
    }

    void searchKeysAreTextNotSql()
    {
        Site s;
        s.add(1, QStringLiteral("天"), QStringLiteral("sky"), QStringLiteral("tʰin55"));
        s.add(2, QStringLiteral("地"), QStringLiteral("50%"), QStringLiteral("ti22"));
        s.add(3, QStringLiteral("人"), QStringLiteral("say \"hi\""), QStringLiteral("jɐn21"));
        struct Case { SearchKind kind; QString key; QList<qint64> want; };
        // % and _ are not treated as wildcards, a double quote is an ordinary character, and the
        // SQL-shaped key matches no row.
        const Case cases[] = {
            {SearchKind::Gloss, QStringLiteral("%"), {2}},              // % matches itself only
            {SearchKind::Gloss, QStringLiteral("_"), {}},
            {SearchKind::Gloss, QStringLiteral("\""), {3}},             // a quote is an ordinary character
            {SearchKind::Gloss, QStringLiteral("' OR 1=1 --"), {}},
            {SearchKind::Transcription, QStringLiteral("tʰ"), {1}},
            {SearchKind::Phrase, QStringLiteral("地"), {2}},
        };
        for (const Case& c : cases) {
            auto ids = searchEntries(s.core->data(), s.site, c.kind, c.key);
            QVERIFY(ids);
            QCOMPARE(*ids, c.want);
        }
    }

    void middleChineseFillUsesTheFirstReferenceRowAndBlanksTheRest()
    {
        Site s;
        s.add(1, QStringLiteral("天"), QStringLiteral("a"));
        s.add(2, QStringLiteral("天空"), QStringLiteral("b"));
        // Three rows: ID 1 and ID -1 are 天, and ID 2 is 天空 with MidIni preset to 'x'.
        s.add(-1, QStringLiteral("天"), QStringLiteral("c"));
        QVERIFY(s.core->data().exec(QStringLiteral("UPDATE abc SET MidIni = 'x' WHERE ID = 2")));
        auto n = fillMiddleChinese(s.core->data(), s.site);
        QVERIFY2(n, n ? "" : n.error().c_str());
        QCOMPARE(*n, 2);   // both 天 rows; the blanking skips ID -1 but the fill does not
        auto v = refdata::MiddleChineseValues(QStringLiteral("天"));
        QVERIFY(v);
        v->midShe = QStringLiteral("山");   // the first row leaves the group empty; it follows from the rhyme 先
        // ID 1 must carry the values of the first reference row for 天, apart from the midShe
        // override set above.
        QCOMPARE(s.value(QStringLiteral("MidIni"), 1).toString(), v->midIni);
        QCOMPARE(s.value(QStringLiteral("MidYun"), 1).toString(), v->midYun);
        QCOMPARE(s.value(QStringLiteral("MidDiao"), 1).toString(), v->midDiao);
        QCOMPARE(s.value(QStringLiteral("MidShe"), 1).toString(), v->midShe);
        QCOMPARE(s.value(QStringLiteral("MidKaiHe"), 1).toString(), v->midKaiHe);
        QCOMPARE(s.value(QStringLiteral("MidDeng"), 1).toString(), v->midDeng);
        // The 天空 row, which has no reference row, has each Middle Chinese column set to a single
        // space, which also clears the preset 'x'.
        for (const char* c : kMidColumns)
            QCOMPARE(s.value(QLatin1String(c), 2).toString(), QStringLiteral(" "));
    }

    void backupWritesEveryColumnAndRowThatTheWorkbookReaderReadsBack()
    {
        Site s;
        s.add(1, QStringLiteral("天"), QStringLiteral("sky"), QStringLiteral("tʰin55"));
        s.add(2, QStringLiteral("地"), QStringLiteral("earth"));
        QTemporaryDir out;
        // The backup is named after the site, so table abc gives abc.xlsx in the target folder.
        auto path = backupWordList(s.core->data(), s.site, out.path());
        QVERIFY2(path, path ? "" : path.error().c_str());
        QCOMPARE(*path, out.path() + QStringLiteral("/abc.xlsx"));
        auto book = workbook::Workbook::open(*path);
        QVERIFY2(book, book ? "" : book.error().c_str());
        auto sheet = book->sheet(book->sheetNames().first());
        QVERIFY(sheet);
        // The header holds every word-table column with ID first, and the two rows come back in
        // insertion order.
        QCOMPARE(sheet->header.size(), store::wordTableColumns().size());
        QCOMPARE(sheet->header.first(), QStringLiteral("ID"));
        QCOMPARE(sheet->rows.size(), 2);
        const int ph = int(sheet->header.indexOf(QStringLiteral("PH")));
        QCOMPARE(sheet->rows[0][0], QStringLiteral("1"));
        QCOMPARE(sheet->rows[0][ph], QStringLiteral("tʰin55"));
        // Hidden files are listed too, so no temporary file may remain next to the workbook.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("abc.xlsx")});
    }

    void backupOfASiteWithALongChineseNameOpensElsewhere()
    {
        // 13 characters are 39 bytes: a sheet name cut at 31 bytes ended inside a
        // character, and the workbook was refused by other readers.
        Site s;
        const QString name = s.create(QStringLiteral("广东省广州市荔湾区西关村一"));
        QTemporaryDir out;
        auto path = backupWordList(s.core->data(), name, out.path());
        QVERIFY2(path, path ? "" : path.error().c_str());
        // The workbook is read by openpyxlDump, a reader other than Workbook, and the first
        // sheet's name must equal the full site name.
        const QJsonObject book = testing::openpyxlDump(*path);
        QCOMPARE(book.value(QStringLiteral("sheets")).toArray().at(0).toObject().value(QStringLiteral("name")).toString(),
                 name);
    }

    void takeIsSavedAtTheOwnersPathAndMarksItRecorded()
    {
        Site s;
        // The tab in "天\t" is removed when the take is saved. Entry 124's gloss contains ':',
        // which a file name may not hold.
        s.add(123, QStringLiteral("天"), QStringLiteral("天\t"));
        s.add(124, QStringLiteral("地"), QStringLiteral("a:b"));
        QTemporaryDir tmp;
        auto ch = waves(tmp.path(), 4410);
        const TakeOwner owner{s.site, s.rowidOf(123), 123};
        auto path = saveTake(s.core->data(), s.home(), owner, ch->Get_multi_wave());
        QVERIFY2(path, path ? "" : path.error().c_str());
        // The file name is the ID padded to five digits followed by the gloss, here 00123 and 天.
        QCOMPARE(*path, s.home() + QStringLiteral("data/abc/abc02/00123天.wav"));
        QCOMPARE(framesIn(*path), 4410);
        QCOMPARE(s.value(QStringLiteral("IsRec"), 123).toInt(), 1);
        QCOMPARE(s.value(QStringLiteral("Notes"), 123).toString(), QStringLiteral("天"));   // cleaned and stored

        // The refused save must leave IsRec at 0 and create no 00124 file.
        const TakeOwner bad{s.site, s.rowidOf(124), 124};
        auto refused = saveTake(s.core->data(), s.home(), bad, ch->Get_multi_wave());
        QVERIFY(!refused);
        QCOMPARE(QString::fromStdString(refused.error()),
                 QStringLiteral("仔细注意：义项中不能包含字符 \":\" ！请改正或删掉后再存盘！"));
        QCOMPARE(s.value(QStringLiteral("IsRec"), 124).toInt(), 0);
        QVERIFY(QDir(s.home() + QStringLiteral("data/abc/abc02")).entryList({QStringLiteral("00124*")}).isEmpty());
    }

    void aTakeWithoutSoundIsNeverSaved()
    {
        Site s;
        s.add(5, QStringLiteral("天"), QStringLiteral("天"));
        QTemporaryDir tmp;
        const TakeOwner owner{s.site, s.rowidOf(5), 5};
        // A silent take returns success with an empty path instead of an error.
        auto saved = saveTake(s.core->data(), s.home(), owner, waves(tmp.path(), 4410, /*silent=*/true)->Get_multi_wave());
        QVERIFY(saved && saved->isEmpty());
        QCOMPARE(s.value(QStringLiteral("IsRec"), 5).toInt(), 0);
        // Either the site's data folder was never created or its abc01 folder holds no file.
        QVERIFY(!QDir(s.home() + QStringLiteral("data/abc")).exists()
                || QDir(s.home() + QStringLiteral("data/abc/abc01")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    void takeLevelIsThePeakAndFullScaleIsClipped_data()
    {
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<double>("peakDbfs");
        QTest::addColumn<int>("clipped");
        QTest::addColumn<QString>("text");
        // Full scale is 16384: 8192 gives 20·log10(8192/16384) = -6.02 dBFS, and 16383 gives about
        // -0.0005, which prints as 0.0.
        QTest::newRow("half scale") << QList<int>{0, 8192, -100} << -6.02 << 0
                                    << QStringLiteral("录音电平：峰值 -6.0 dBFS，未削波");
        QTest::newRow("one below full scale") << QList<int>{16382, -16383} << -0.0005 << 0
                                              << QStringLiteral("录音电平：峰值 0.0 dBFS，未削波");
        // 16383 and -16384 both count as full scale, so the two -16384 samples and the one 16383
        // sample give 3 clipped samples. 16382 and -16383 in the row above give none.
        QTest::newRow("top and bottom of the range") << QList<int>{16383, 5, -16384, -16384} << 0.0 << 3
                                                     << QStringLiteral("录音电平：峰值 0.0 dBFS，已削波（3 个采样点满幅），请重录");
        // All zeros give a peak of negative infinity and the silent flag; the text says the take
        // will not be saved.
        QTest::newRow("silence") << QList<int>{0, 0, 0} << -qInf() << 0 << QStringLiteral("录音无声（全为零），不会保存");
    }

    void takeLevelIsThePeakAndFullScaleIsClipped()
    {
        QFETCH(QList<int>, codes);
        QFETCH(double, peakDbfs);
        QFETCH(int, clipped);
        QFETCH(QString, text);
        // The int codes from the test data are narrowed to int16_t, the type measureCodes takes.
        std::vector<int16_t> v(codes.begin(), codes.end());
        TakeLevel level;
        measureCodes(v, level);
        QCOMPARE(level.samples, int64_t(codes.size()));
        if (qIsInf(peakDbfs))
            QVERIFY(level.silent() && qIsInf(level.peakDbfs()));
        else
            QVERIFY2(std::abs(level.peakDbfs() - peakDbfs) < 0.01, qPrintable(QString::number(level.peakDbfs())));
        QCOMPARE(level.clippedSamples, int64_t(clipped));
        QCOMPARE(takeLevelText(level), text);
    }

    void savingOverAnOldRecordingReplacesItAndLeavesNoTemporaryFile()
    {
        Site s;
        s.add(5, QStringLiteral("天"), QStringLiteral("天"));
        QTemporaryDir tmp;
        const TakeOwner owner{s.site, s.rowidOf(5), 5};
        QVERIFY(saveTake(s.core->data(), s.home(), owner, waves(tmp.path(), 1000)->Get_multi_wave()));
        // The second, 2000-frame save replaces the 1000-frame file at the same path.
        auto second = saveTake(s.core->data(), s.home(), owner, waves(tmp.path(), 2000)->Get_multi_wave());
        QVERIFY(second);
        QCOMPARE(framesIn(*second), 2000);
        // Exactly one file remains in the folder, so no temporary copy is left behind.
        QCOMPARE(QDir(s.home() + QStringLiteral("data/abc/abc01")).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void glossChangeMovesTheFileAndABadGlossMovesNothing()
    {
        Site s;
        s.add(7, QStringLiteral("天"), QStringLiteral("天"));
        QTemporaryDir tmp;
        auto saved = saveTake(s.core->data(), s.home(), {s.site, s.rowidOf(7), 7}, waves(tmp.path(), 100)->Get_multi_wave());
        QVERIFY(saved);
        // A gloss containing '/' is refused, and the original file must still exist.
        auto bad = moveRecordingForGloss(s.home(), s.site, 7, QStringLiteral("天"), QStringLiteral("天/空"));
        QVERIFY(!bad);
        QVERIFY(QFile::exists(*saved));
        // The file is renamed to carry the new gloss, and the old path disappears.
        auto moved = moveRecordingForGloss(s.home(), s.site, 7, QStringLiteral("天"), QStringLiteral("天空"));
        QVERIFY(moved);
        QCOMPARE(*moved, s.home() + QStringLiteral("data/abc/abc01/00007天空.wav"));
        QVERIFY(QFile::exists(*moved));
        QVERIFY(!QFile::exists(*saved));
        // Entry 8 has no recording, so the move succeeds with an empty path.
        auto none = moveRecordingForGloss(s.home(), s.site, 8, QStringLiteral("x"), QStringLiteral("y"));
        QVERIFY(none && none->isEmpty());
    }

    void deletingAnEntryRemovesEveryCandidateFile()
    {
        Site s;
        const QString gloss = QStringLiteral("一二三四五六七");
        s.add(200, QStringLiteral("天"), gloss);
        QStringList made;
        // For this seven-character gloss recordingCandidates yields three paths. Each is created
        // as an empty file so the delete has something to remove.
        for (const QString& p : comm::recordingCandidates(s.home(), s.site, gloss, 200)) {
            QDir().mkpath(QFileInfo(p).absolutePath());
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
            made << p;
        }
        QCOMPARE(made.size(), 3);
        // The delete reports the number of files it removed, 3, and each of them must be gone.
        auto n = deleteRecordingFiles(s.home(), s.site, 200, gloss);
        QVERIFY(n);
        QCOMPARE(*n, 3);
        for (const QString& p : made)
            QVERIFY(!QFile::exists(p));
        // deleteEntry removes the row by rowid and leaves the table empty.
        QVERIFY(deleteEntry(s.core->data(), s.site, s.rowidOf(200)));
        QCOMPARE(s.count(QStringLiteral("SELECT COUNT(*) FROM abc")), 0);
    }

    void userIniSelectsTheFakeMicrophoneWithAWavFile()
    {
        QTemporaryDir home;
        const QString h = home.path() + QLatin1Char('/');
        auto ch = waves(home.path(), 4410);   // writes src.wav: a ramp of 15-bit codes
        {
            QSettings ini(h + QStringLiteral("user.ini"), QSettings::IniFormat);
            ini.setValue(QStringLiteral("UserData/PraatPath"), QStringLiteral("/usr/bin/praat"));
        }
        // An ini with only a Praat path does not select the fake device.
        QVERIFY(!AudioSetup::fromUserIni(h)->isFake());
        {
            QSettings ini(h + QStringLiteral("user.ini"), QSettings::IniFormat);
            ini.setValue(QStringLiteral("UserData/AudioDevice"), QStringLiteral("fake"));
            ini.setValue(QStringLiteral("UserData/FakeMicrophone"), home.path() + QStringLiteral("/src.wav"));
        }
        auto setup = AudioSetup::fromUserIni(h);
        QVERIFY(setup->isFake());
        // Capture at 44100 Hz, one channel, 882 frames: 882/44100 is 0.02 s.
        auto stream = setup->audio().backend->open(sig::Direction::Capture, {44100, 1, 882});
        QVERIFY(stream);
        QVERIFY((*stream)->start());
        std::vector<int16_t> got(882);
        auto n = (*stream)->read(got.data(), 882);   // the clock follows real time: about 20 ms
        QVERIFY(n);
        QCOMPARE(*n, 882);
        // Each sample from the fake microphone is the file's code doubled: i = 0 gives -8000 in
        // the file and -16000 here.
        for (int i = 0; i < 882; ++i)
            QCOMPARE(got[static_cast<size_t>(i)], static_cast<int16_t>(((i * 7) % 16000 - 8000) * 2));
        (*stream)->stop();
        (*stream)->close();
    }
};

// The tests run without a GUI application object.
QTEST_GUILESS_MAIN(RecordingTests)
#include "tst_recording.moc"
