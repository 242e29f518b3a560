// Recorder settings and the level meter, the recording checks, input methods
// and entry pictures, with their windows (offscreen, scripted dialogs, the
// fake sound device and a scripted input-method backend).

#include "base/comm/RecordingPaths.h"
#include "base/core/Startup.h"
#include "base/ui/testing/ScriptedDialogs.h"
#include "recording/settings/EntryPicture.h"
#include "recording/settings/RecordingCheck.h"
#include "recording/settings/RecorderSetup.h"
#include "recording/settings/windows/TFormImg.h"
#include "recording/settings/windows/TFormSetIME.h"
#include "recording/settings/windows/TFormTestNoise.h"
#include "recording/settings/windows/TFormTestSNR.h"
#include "recording/settings/tests/GeneratedTakes.h"
#include "signal/audio/FakeAudio.h"
#include "sites/SiteAdmin.h"
#include "sites/WordListImport.h"
#include "store/ShippedDatabase.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace lirra;
using namespace lirra::recording;

// Lets GeneratedTake travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(lirra::testing::GeneratedTake)

namespace {

// An input-method backend that answers from a script and records every switch.
class ScriptedIme final : public ImeManager {
public:
    // What list() reports. activate ignores any name that is not in it.
    QStringList installed;
    // Returned as the backend's default name, which the window stores on first start.
    QString initial;
    // Each accepted activate call, in order. Repeats are kept, so a test can count switches and
    // not just the final state.
    QStringList activated;
    QString backendName() const override { return QStringLiteral("scripted"); }
    QStringList list() const override { return installed; }
    QString defaultName() const override { return initial; }
    // An empty name or one outside installed is dropped without being recorded, so the log shows
    // only the switches a real backend could make.
    void activate(const QString& name) override
    {
        if (!name.isEmpty() && installed.contains(name))
            activated << name;
    }
};

// A program folder with the shipped database, started up, and one site "abc"
// whose list is given as (ID, gloss) pairs.
struct Fixture {
    // Declared first, so it is destroyed last, after ctx and core, which work inside the folder.
    QTemporaryDir dir;
    std::unique_ptr<app::AppCore> core;
    testing::ScriptedDialogs dialogs;
    testing::RecordingShell shell;
    std::unique_ptr<app::AppContext> ctx;

    explicit Fixture(const QList<QPair<int, QString>>& entries = {{1, QStringLiteral("天")}})
    {
        // The trailing slash lets later paths be built by plain concatenation.
        const QString home = dir.path() + QLatin1Char('/');
        QVERIFY(store::createShippedDatabase(home + store::kDatabaseFileName, {}));
        core = std::make_unique<app::AppCore>(home);
        QVERIFY(!app::runStartup(*core).exitProgram);
        sites::SpeakerData d;
        d.siteName = QStringLiteral("abc");
        // Every speaker field gets a placeholder value.
        d.speaker = d.job = d.education = d.languages = d.province = d.city = d.county = QStringLiteral("x");
        d.tel = QStringLiteral("1");
        QVERIFY(sites::createSite(*core, d));
        // Three columns. Each row's second column is the first character of the gloss: (8,
        // 一二三四五六七八) becomes 8, 一, 一二三四五六七八.
        sites::SourceTable list{{QStringLiteral("id"), QStringLiteral("字项"), QStringLiteral("义项")}, {}};
        for (const auto& e : entries)
            list.rows.append({QString::number(e.first), e.second.left(1), e.second});
        auto r = sites::importWordList(*core, list, {});
        QVERIFY2(r, r ? "" : r.error().c_str());
        // The import numbers entries itself; give them the numbers the case needs.
        for (int i = 0; i < entries.size(); ++i)
            QVERIFY(core->data().exec(QStringLiteral("UPDATE abc SET ID = ? WHERE rowid = (SELECT rowid FROM abc "
                                                     "ORDER BY rowid LIMIT 1 OFFSET ?)"),
                                      {entries[i].first, i}));
        // Made last, from the started core, the scripted dialogs and the shell.
        ctx = std::make_unique<app::AppContext>(app::AppContext{*core, dialogs, shell});
    }
    // The program folder as the core reports it, used to build recording and picture paths.
    QString home() const { return core->state().ProgramFolder; }
    int isRec(int id)
    {
        // Reads the IsRec mark of the row with that ID in the site table abc.
        return core->data().scalar(QStringLiteral("SELECT IsRec FROM abc WHERE ID = ?"), {id})->toInt();
    }
};

// Makes the parent folders, then writes the content, replacing any file. The one-byte default is
// enough where only a file's existence counts.
void touch(const QString& path, const QByteArray& content = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    // An unopened file gives an empty array, so the result cannot tell a missing file from an
    // empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void focusIn(QWidget* w)
{
    // The event is sent directly, so the widget reacts without being shown or taking real focus.
    QFocusEvent e(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(w, &e);
}

} // namespace

class RecordingSettingsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function: it clears the program-wide input-method backend, so a
    // manager set by one test cannot reach the next.
    void init() { InputMethods::program().setManager(nullptr); }

    void recorderSettersDecideWhatIsInForce_data()
    {
        QTest::addColumn<int>("buf");
        QTest::addColumn<int>("disp");
        QTest::addColumn<int>("channelIndex");
        QTest::addColumn<int>("hz");
        QTest::addColumn<QStringList>("labels");
        const auto labels = [](const char* ch, int b, int d, int hz) {
            return QStringList{QString::fromUtf8(ch), QStringLiteral("最大录音长度：%1秒").arg(b),
                               QStringLiteral("波长显示长度：%1秒").arg(d), QStringLiteral("采样频率：%1Hz").arg(hz)};
        };
        // From 5 s / 5 s, mono, 44100 Hz.
        QTest::newRow("3 then 5: the display raises the buffer") << 3 << 5 << 0 << 44100 << labels("当前是 单声道模式", 5, 5, 44100);
        QTest::newRow("10 then 2") << 10 << 2 << 1 << 22050 << labels("当前是 双声道模式", 10, 2, 22050);
        // A zero buffer keeps the start-up 5 seconds.
        QTest::newRow("buffer 0 is ignored") << 0 << 3 << 0 << 44100 << labels("当前是 单声道模式", 5, 3, 44100);
        QTest::newRow("both 0 are ignored") << 0 << 0 << 0 << 44100 << labels("当前是 单声道模式", 5, 5, 44100);
        // 8000 Hz is not taken and 44100 Hz stays.
        QTest::newRow("8000 Hz is out of range") << 5 << 5 << 0 << 8000 << labels("当前是 单声道模式", 5, 5, 44100);
        QTest::newRow("11025 Hz is taken") << 5 << 5 << 0 << 11025 << labels("当前是 单声道模式", 5, 5, 11025);
        // In the window, indexOf finds no item for "0", so the combo box is left with no current
        // item, and the rate stays at 44100.
        QTest::newRow("no rate selected") << 5 << 5 << 0 << 0 << labels("当前是 单声道模式", 5, 5, 44100);
    }
    void recorderSettersDecideWhatIsInForce()
    {
        QFETCH(int, buf);
        QFETCH(int, disp);
        QFETCH(int, channelIndex);
        QFETCH(int, hz);
        QFETCH(QStringList, labels);
        app::RecorderSettings shared;   // the start-up values
        // The plain path: the choice goes straight into a settings struct, without a window.
        applyRecorderChoice(shared, {buf, disp, channelIndex, hz});
        QCOMPARE(recorderLabels(shared), labels);

        // The same through the window on a recorder of its own.
        Fixture f;
        sig::ManualClock clock;
        sig::FakeAudioBackend fake(clock);
        sig::TmmRecord rec(sig::RecServices{});
        // Start-up settings, so the window opens at 5 seconds and 44100 Hz, which the next two
        // checks confirm.
        loadRecorder(rec, app::RecorderSettings{});
        TFormTestNoise w(*f.ctx, fake, &rec);
        QCOMPARE(w.choice().bufferSeconds, 5);
        QCOMPARE(w.ComboBoxSampleHZ->currentText(), QStringLiteral("44100"));
        w.spinWaveLen->setValue(buf);
        w.SpinWinLen->setValue(disp);
        (channelIndex ? w.RadStereo : w.RadMono)->setChecked(true);
        w.ComboBoxSampleHZ->setCurrentIndex(sampleRateItems().indexOf(QString::number(hz)));
        QStringList shown;
        // Set before the click, so it captures the labels the OK button reports.
        w.OnRecorderChanged = [&](const QStringList& l) { shown = l; };
        w.BtnOK->click();
        // The same labels must reach three places: the window's callback, the recorder itself and
        // the core's shared state.
        QCOMPARE(shown, labels);
        QCOMPARE(recorderLabels(recorderSettingsOf(rec)), labels);
        QCOMPARE(recorderLabels(f.core->state().recorder), labels);
    }

    void levelBar()
    {
        // Pairs of peak and percent. Zero, negative values and 1 all give 0, and 32767 gives 100.
        const QList<QPair<int, int>> table = {{1000, 67}, {0, 0}, {-5, 0}, {1, 0}, {27800, 99}, {32767, 100}};
        for (const auto& [peak, percent] : table)
            QCOMPARE(levelPercent(peak), percent);
        const int16_t negative[] = {-300, -2, -32768};
        // An all-negative block gives 0, and the mixed block gives 1200, not 30000, so only
        // positive samples count toward the peak.
        QCOMPARE(blockPeak(negative, 3), 0);
        const int16_t mixed[] = {-30000, 1200, 999};
        QCOMPARE(blockPeak(mixed, 3), 1200);
    }

    void meterShowsThePeakOfEachCapturedBlock()
    {
        Fixture f;
        sig::ManualClock clock;
        sig::FakeAudioBackend fake(clock);
        fake.setCaptureSource(sig::FakeAudioBackend::sine(441, 32767));   // clips at full scale
        TFormTestNoise w(*f.ctx, fake);
        w.BtnTestNoise->click();
        // A successful open shows no message.
        QVERIFY(f.dialogs.shown.isEmpty());
        // Advancing the manual clock lets the fake device deliver blocks; QTRY_VERIFY spins the
        // event loop until the bar shows them.
        clock.advanceMs(30);
        QTRY_VERIFY(w.RzProgressStatus1->value() == 100);
        w.BtnStop->click();

        // Alternating -20000 and 1000: the bar shows 67, the same as a peak of 1000 in levelBar,
        // because the negative half is ignored.
        fake.setCaptureSource([](int16_t* d, int64_t, int n, const sig::StreamFormat&) {
            for (int i = 0; i < n; ++i)
                d[i] = static_cast<int16_t>(i % 2 ? 1000 : -20000);
        });
        w.BtnTestNoise->click();
        clock.advanceMs(20);
        QTRY_COMPARE(w.RzProgressStatus1->value(), 67);
        w.reject();   // closing stops the capture

        // With every open set to fail, a fresh window's start shows the device error as its first
        // message.
        fake.setFailOpen(true);
        TFormTestNoise again(*f.ctx, fake);
        again.BtnTestNoise->click();
        QCOMPARE(f.dialogs.texts().value(0), QString::fromLatin1(sig::kCannotOpenDevice));
    }

    void automaticCheckMarksEntriesByTheirFiles()
    {
        // Entry 8's file is named by the first six characters of this eight-character gloss, and
        // the check still counts it as recorded.
        const QString longGloss = QStringLiteral("一二三四五六七八");
        Fixture f({{5, QStringLiteral("天")}, {7, QStringLiteral("地")}, {8, longGloss}, {200, QStringLiteral("人")},
                   {9, QStringLiteral("水")}});
        const QString h = f.home();
        touch(*comm::MakeRecName(h, QStringLiteral("abc"), QStringLiteral("天"), 5));
        touch(*comm::MakeRecName(h, QStringLiteral("abc"), QStringLiteral("地"), 7));
        touch(*comm::MakeRecName(h, QStringLiteral("abc"), QStringLiteral("一二三四五六"), 8));
        // Entry 200 has a file only under the older naming, which still counts as recorded.
        touch(*comm::MakeOldRecName(h, QStringLiteral("abc"), QStringLiteral("人"), 200));
        // Every entry is marked first, so the check must also clear marks: entry 5 loses its file
        // by hand, and entry 9 never had one.
        QVERIFY(f.core->data().exec(QStringLiteral("UPDATE abc SET IsRec = 1")));
        QVERIFY(QFile::remove(*comm::MakeRecName(h, QStringLiteral("abc"), QStringLiteral("天"), 5)));   // by hand
        QVERIFY(f.core->switchSite(QStringLiteral("abc")));

        QList<int> progress;
        // The callback gets a percentage after each of the five entries: 20, 40, 60, 80, 100.
        auto r = FindRecordings(f.core->data(), h, QStringLiteral("abc"), [&](int p) { progress << p; });
        QVERIFY2(r, r ? "" : r.error().c_str());
        QCOMPARE(r->entries, 5);
        QCOMPARE(r->recorded, 3);
        QCOMPARE(progress, (QList<int>{20, 40, 60, 80, 100}));
        QCOMPARE(f.isRec(5), 0);
        QCOMPARE(f.isRec(7), 1);
        QCOMPARE(f.isRec(8), 1);
        QCOMPARE(f.isRec(200), 1);
        QCOMPARE(f.isRec(9), 0);

        // From the recording window's button: the progress window, then the closing message.
        QVERIFY(QFile::remove(*comm::MakeRecName(h, QStringLiteral("abc"), QStringLiteral("地"), 7)));
        // With no parent window: the progress window runs, then the done message is the only text
        // shown.
        QVERIFY(runAutomaticRecordingCheck(*f.ctx, nullptr));
        QCOMPARE(f.dialogs.texts(), QStringList{kMsgCheckDone});
        QCOMPARE(f.isRec(7), 0);

        // A write that fails part-way leaves every mark as it was.
        touch(*comm::MakeRecName(h, QStringLiteral("abc"), QStringLiteral("天"), 5));
        // The trigger aborts the IsRec update only for entry 9. Entry 5's file is back, so its
        // mark staying 0 shows that nothing from the failed run was kept.
        QVERIFY(f.core->data().exec(QStringLiteral("CREATE TRIGGER abc_stop BEFORE UPDATE OF IsRec ON abc "
                                                   "WHEN new.ID = 9 BEGIN SELECT RAISE(ABORT, 'stop'); END")));
        QVERIFY(!FindRecordings(f.core->data(), h, QStringLiteral("abc")));
        QCOMPARE(f.isRec(5), 0);
    }

    void takesAreJudgedByWhatTheyHold_data()
    {
        using testing::GeneratedTake;
        QTest::addColumn<GeneratedTake>("take");
        QTest::addColumn<QStringList>("problems");
        // Default: 2 s at 44100 Hz, a 220 Hz burst from 0.5 to 1.3 s peaking at -6 dBFS over noise
        // at -75 dBFS RMS.
        const GeneratedTake good;
        QTest::newRow("good") << good << QStringList{};
        // No burst and noise below -150, so every sample is zero and every frame reads -120 dBFS.
        QTest::newRow("digital silence") << GeneratedTake::silent() << QStringList{"silent"};
        // Hiss at -60 RMS keeps the loudest frame near -60, under the -50 line given by the
        // default floor of -70 plus 20.
        QTest::newRow("hiss only") << GeneratedTake{.wordTo = 0.0, .noiseDbfs = -60.0} << QStringList{"silent"};
        // Zero seconds writes no samples and takes the samples == 0 branch.
        QTest::newRow("no samples") << GeneratedTake{.seconds = 0.0} << QStringList{"silent"};
        // A peak of +3.5 dBFS is cut at full scale, which gives runs of clipped samples at each
        // crest.
        QTest::newRow("clipped") << GeneratedTake{.wordPeakDbfs = 3.5} << QStringList{"clipped"};
        // A peak of -36 is under -30. Noise at -85 keeps the pauses far below the speech, so only
        // too-quiet is flagged.
        QTest::newRow("quiet") << GeneratedTake{.wordPeakDbfs = -36.0, .noiseDbfs = -85.0}
                               << QStringList{"too-quiet"};
        // The burst runs past the 2 s end, so the last 100 ms hold speech.
        QTest::newRow("cut off") << GeneratedTake{.wordFrom = 1.2, .wordTo = 2.5} << QStringList{"cut-off"};
        // An offset of 0.03 is over the 0.01 limit.
        QTest::newRow("dc offset") << GeneratedTake{.dc = 0.03} << QStringList{"dc-offset"};
        // The sine's RMS is about -12 dBFS over pauses at -22, an SNR near 10, under 15. The end
        // is only noise, under speechFrom = -22 + 10 = -12.
        QTest::newRow("noisy") << GeneratedTake{.wordPeakDbfs = -9.0, .noiseDbfs = -22.0} << QStringList{"low-snr"};
        // Noise running to the end is no speech: a noisy take is not also cut off.
        QTest::newRow("clipped and cut off") << GeneratedTake{.wordFrom = 1.2, .wordTo = 2.5, .wordPeakDbfs = 3.5}
                                             << QStringList{"clipped", "cut-off"};
        // The energies have the mean removed, so a constant -0.05 offset still leaves every frame
        // at -120: silent, plus dc-offset, which is tested before the silence return.
        QTest::newRow("silent with offset") << GeneratedTake{.wordTo = 0.0, .noiseDbfs = -200.0, .dc = -0.05}
                                            << QStringList{"silent", "dc-offset"};
    }

    void takesAreJudgedByWhatTheyHold()
    {
        QFETCH(testing::GeneratedTake, take);
        QFETCH(QStringList, problems);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("take.wav"));
        QVERIFY(take.write(path));
        const RecordingVerdict v = checkRecording(path);
        // problemNames lists flags in severity order, which is the order each expected list is
        // written in.
        QCOMPARE(problemNames(v.problems), problems);
        // For these lengths ms comes out exact: 88200 × 1000 / 44100 = 2000, and 0 s gives 0
        // through the no-frames path.
        QCOMPARE(v.measures.ms, take.seconds * 1000.0);
    }

    void figuresOfAGoodTake()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("take.wav"));
        QVERIFY((testing::GeneratedTake{.wordPeakDbfs = -6.0, .noiseDbfs = -60.0, .dc = 0.005}).write(path));
        auto m = measureRecording(path);
        QVERIFY(m);
        QCOMPARE(m->sampleRate, 44100);
        // The peak is the -6 dBFS burst plus the positive offset, so it lands a little above -6.
        QVERIFY2(std::abs(m->peakDbfs - (-6.0 + 0.04)) < 0.1, qPrintable(QString::number(m->peakDbfs)));   // with the offset
        // The speech level is the sine's RMS, 3 dB under its -6 dBFS peak. The offset does not
        // raise it, since each frame's energy has the mean removed.
        QVERIFY2(std::abs(m->speechDbfs - (-9.0)) < 0.2, qPrintable(QString::number(m->speechDbfs)));     // sine RMS
        // The pause level is the hiss's RMS.
        QVERIFY2(std::abs(m->pauseDbfs - (-60.0)) < 0.5, qPrintable(QString::number(m->pauseDbfs)));
        QVERIFY2(std::abs(m->dcOffset - 0.005) < 0.0005, qPrintable(QString::number(m->dcOffset)));
        QCOMPARE(m->longestClipRun, 0);
        // The same take judged against a site whose floor is its own hiss is still sound;
        // against a floor less than 20 dB under its loudest frame it is silent.
        QCOMPARE(judgeRecording(*m, {-60.0}), Problems{0});
        // A floor 0.01 dB above loudest − 20 puts floor + 20 just above the loudest frame, which
        // judgeRecording counts as silent.
        QCOMPARE(problemNames(judgeRecording(*m, {m->loudestFrameDbfs - level::kSilenceMarginDb + 0.01})),
                 QStringList{"silent"});

        // A two-channel file is judged by its first channel, read sample by sample.
        {
            const std::vector<int> first = (testing::GeneratedTake{.wordPeakDbfs = 3.5}).samples();
            std::vector<int16_t> codes;
            for (int s : first)
                codes.insert(codes.end(), {static_cast<int16_t>(s >> 1), 0});
            sig::WavWriter w;
            QVERIFY(w.Create(QFile::encodeName(dir.filePath(QStringLiteral("stereo.wav"))).toStdString(), 2,
                             1000.0 / 44100, static_cast<int64_t>(first.size())));
            QVERIFY(w.Write(codes.data(), codes.size()) && w.Commit());
            const RecordingVerdict stereo = checkRecording(dir.filePath(QStringLiteral("stereo.wav")));
            QCOMPARE(problemNames(stereo.problems), QStringList{"clipped"});
            // A run longer than kClipRunSamples could not form if channel 2's zeros were read in
            // between the clipped samples.
            QVERIFY(stereo.measures.longestClipRun > level::kClipRunSamples);
            // The length counts frames, not interleaved samples, so it stays at 2000 ms.
            QCOMPARE(stereo.measures.ms, 2000.0);
        }

        // A RIFF/WAVE start followed by junk: the file exists, so it is unreadable rather than
        // missing, and the reader's error text is kept.
        touch(dir.filePath(QStringLiteral("bad.wav")), "RIFF0000WAVEjunk");
        const RecordingVerdict bad = checkRecording(dir.filePath(QStringLiteral("bad.wav")));
        QCOMPARE(problemNames(bad.problems), QStringList{"unreadable"});
        QVERIFY(!bad.error.isEmpty());
        QCOMPARE(problemNames(checkRecording(dir.filePath(QStringLiteral("none.wav"))).problems),
                 QStringList{"missing"});
    }

    void checkWindowListsFailingEntriesAndOpensThemForRecording()
    {
        Fixture f({{1, QStringLiteral("天")}, {2, QStringLiteral("地")}, {3, QStringLiteral("人")},
                   {4, QStringLiteral("水")}});
        const QString h = f.home();
        // Entry 1 clips, entry 2 is good, entry 3 is silent, and entry 4 has no file.
        QVERIFY((testing::GeneratedTake{.wordPeakDbfs = 3.5}).write(*comm::MakeRecName(h, "abc", "天", 1)));
        QVERIFY(testing::GeneratedTake{}.write(*comm::MakeRecName(h, "abc", "地", 2)));
        QVERIFY(testing::GeneratedTake::silent().write(*comm::MakeRecName(h, "abc", "人", 3)));
        QVERIFY(f.core->switchSite(QStringLiteral("abc")));
        QVERIFY(f.core->data().exec(QStringLiteral("UPDATE abc SET IsQualified = 1 WHERE ID = 2")));

        TFormTestSNR w(*f.ctx);
        QList<std::pair<QString, qint64>> opened;
        w.onGoToRecording = [&](const QString& site, qint64 id) { opened.append({site, id}); };
        // One site is listed, and OK stays disabled until it is chosen.
        QCOMPARE(w.ListBoxYYD->count(), 1);
        QVERIFY(!w.BtnOK->isEnabled());
        QCOMPARE(w.GridFailures->rowCount(), 0);
        w.ListBoxYYD->setCurrentRow(0);
        w.ListBoxYYDClick();
        QVERIFY(w.BtnOK->isEnabled());
        w.BtnOK->click();
        // The check runs while the event loop turns; QTRY_VERIFY waits until the window reports it
        // has finished.
        QTRY_VERIFY(!w.isChecking());
        // Entries 1 and 3 fail. Entry 2 passes, and entry 4 with no file is not counted among the
        // failures.
        QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("该语言点共有2个词条不符合录音要求！请在右侧查看结果！")});
        QCOMPARE(w.ProgressBar1->value(), 100);
        // Worst first: the silent take before the clipped one.
        QCOMPARE(w.GridFailures->rowCount(), 2);
        // Rows are sorted by severity: silent, rank 2, comes before clipped, rank 3.
        QCOMPARE(w.GridFailures->item(0, 0)->text(), QStringLiteral("3"));
        QCOMPARE(w.GridFailures->item(0, 1)->text(), QStringLiteral("人"));
        // The all-zero take's loudest frame is -120, printed with one decimal.
        QVERIFY(w.GridFailures->item(0, 2)->text().startsWith(QStringLiteral("无声（最响帧 -120.0 dBFS）")));
        QCOMPARE(w.GridFailures->item(1, 0)->text(), QStringLiteral("1"));
        QVERIFY(w.GridFailures->item(1, 2)->text().startsWith(QStringLiteral("削波（连续 ")));

        // The button stays disabled until a row is selected.
        QVERIFY(!w.BtnGoREC->isEnabled());
        w.GridFailures->selectRow(1);
        QVERIFY(w.BtnGoREC->isEnabled());
        w.BtnGoREC->click();
        // Recorded anew while away: the entry passes now and leaves the list.
        w.onGoToRecording = [&](const QString& site, qint64 id) {
            opened.append({site, id});
            QVERIFY(testing::GeneratedTake{}.write(*comm::MakeRecName(h, "abc", "人", 3)));
        };
        // A double click on row 0, the silent entry 3, opens it like the button.
        emit w.GridFailures->cellDoubleClicked(0, 1);
        QCOMPARE(opened, (QList<std::pair<QString, qint64>>{{"abc", 1}, {"abc", 3}}));
        QCOMPARE(w.GridFailures->rowCount(), 1);
        QCOMPARE(w.GridFailures->item(0, 0)->text(), QStringLiteral("1"));

        // Later walkers of the word table still see every entry.
        auto r = FindRecordings(f.core->data(), f.home(), QStringLiteral("abc"));
        QCOMPARE(r->entries, 4);
    }

    void imeNameSplit()
    {
        const QList<QPair<QString, ImeNames>> table = {
            {QStringLiteral("A+B+C"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}},
            {QStringLiteral("A"), {QString(), QString(), QStringLiteral("A")}},
            {QStringLiteral("A+B"), {QStringLiteral("A"), QString(), QStringLiteral("B")}},
            {QStringLiteral("++"), {QString(), QString(), QString()}},
            {QStringLiteral("A+B+C+D"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C+D")}},
        };
        for (const auto& [text, names] : table) {
            QCOMPARE(splitImeName(text), names);
            // Only texts with exactly two '+' are checked for a round trip through joinImeName.
            if (text.count(QLatin1Char('+')) == 2)
                QCOMPARE(joinImeName(names), text);
        }
    }

    void imeWindowStoresTheDefaultOnFirstStartAndEachChoice()
    {
        Fixture f;
        auto ime = std::make_unique<ScriptedIme>();
        ime->installed = {QStringLiteral("X"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("D")};
        ime->initial = QStringLiteral("X");
        InputMethods methods;
        methods.setManager(std::move(ime));
        // Reads the stored IMEName setting, dereferencing the returned value.
        auto stored = [&] { return *f.core->data().settingsValue(QStringLiteral("IMEName")); };
        {
            TFormSetIME w(*f.ctx, methods);
            QVERIFY(w.firstStart());
            // With nothing stored, first start stores the backend's default X for all three kinds.
            QCOMPARE(stored(), QStringLiteral("X+X+X"));
            QCOMPARE(w.ComboBoxIPAIme->currentText(), QStringLiteral("X"));
            QCOMPARE(w.ComboBoxChIme->count(), 4);
        }
        // The spaces around the stored text are trimmed when it is loaded.
        QVERIFY(f.core->data().setSettingsValue(QStringLiteral("IMEName"), QStringLiteral(" A+B+C ")));
        TFormSetIME w(*f.ctx, methods);
        QVERIFY(!w.firstStart());
        QCOMPARE(methods.names(), (ImeNames{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
        QCOMPARE(w.ComboBoxChIme->currentText(), QStringLiteral("A"));
        // C is not installed, so the combo box has no current item, yet the names keep C.
        QCOMPARE(w.ComboBoxNationIme->currentIndex(), -1);   // C is not installed
        w.ComboBoxIPAIme->setCurrentIndex(3);
        // setCurrentIndex alone does not emit textActivated, so the test emits it, and the choice
        // is stored as the middle IPA field.
        emit w.ComboBoxIPAIme->textActivated(QStringLiteral("D"));
        QCOMPARE(stored(), QStringLiteral("A+D+C"));
        QCOMPARE(methods.nameFor(ImeKind::Nation), QStringLiteral("C"));
        QVERIFY(f.dialogs.shown.isEmpty());
    }

    void imeWithoutAnyServiceStoresEmptyNames()
    {
        Fixture f;
        InputMethods methods;   // the null backend
        TFormSetIME w(*f.ctx, methods);
        QVERIFY(w.firstStart());
        // With no service, three empty names are stored.
        QCOMPARE(*f.core->data().settingsValue(QStringLiteral("IMEName")), QStringLiteral("++"));
        QCOMPARE(w.ComboBoxChIme->count(), 0);
        TFormSetIME again(*f.ctx, methods);
        // The second window finds the stored value, so it is not a first start.
        QVERIFY(!again.firstStart());
        // The window says what it looked for and how to install one.
        QVERIFY(w.LabelNoIme->isVisibleTo(&w));
        // The hint names both frameworks and the package commands for each.
        for (const char* said : {"Fcitx5", "IBus", "sudo apt install fcitx5 fcitx5-chinese-addons",
                                 "sudo apt install ibus ibus-libpinyin"})
            QVERIFY2(w.LabelNoIme->text().contains(QString::fromUtf8(said)), said);
        QVERIFY(!w.ComboBoxChIme->isEnabled());
    }

    void imeHintOnlyWhenNothingIsInstalled()
    {
        ScriptedIme ime;
        // With nothing installed, the hint names the backend by backendName; with one method
        // installed, it is empty.
        QVERIFY(missingInputMethodHint(ime).contains(QStringLiteral("scripted 正在运行，但其中没有任何输入法")));
        ime.installed = {QStringLiteral("pinyin")};
        QCOMPARE(missingInputMethodHint(ime), QString());
        Fixture f;
        auto owned = std::make_unique<ScriptedIme>();
        owned->installed = {QStringLiteral("pinyin")};
        InputMethods methods;
        methods.setManager(std::move(owned));
        TFormSetIME w(*f.ctx, methods);
        QVERIFY(!w.LabelNoIme->isVisibleTo(&w));
        QVERIFY(w.ComboBoxChIme->isEnabled());
    }

    void fieldsSwitchInputMethodOnFocus()
    {
        auto owned = std::make_unique<ScriptedIme>();
        ScriptedIme* ime = owned.get();
        ime->installed = {QStringLiteral("pinyin"), QStringLiteral("ipa")};
        InputMethods methods;
        methods.setManager(std::move(owned));
        Fixture f;
        // "gone" is not installed, so fields bound to the Nation kind cause no switch.
        QVERIFY(f.core->data().setSettingsValue(QStringLiteral("IMEName"), QStringLiteral("pinyin+ipa+gone")));
        QVERIFY(methods.load(f.core->data()));

        QLineEdit gloss, transcription, search, script;
        bool searchByReading = false;
        bindIme(&gloss, [] { return ImeKind::Chinese; }, methods);
        bindIme(&transcription, [] { return ImeKind::Ipa; }, methods);
        // The kind is asked at each focus, so the search field follows searchByReading.
        bindIme(&search, [&] { return searchByReading ? ImeKind::Ipa : ImeKind::Chinese; }, methods);
        bindIme(&script, [] { return ImeKind::Nation; }, methods);
        focusIn(&transcription);
        focusIn(&gloss);
        focusIn(&search);
        searchByReading = true;
        focusIn(&search);
        focusIn(&script);   // not installed: the active input method stays
        // ipa, then pinyin, then pinyin again for search as Chinese, then ipa for search by
        // reading. A repeat is still switched, although pinyin was already active.
        QCOMPARE(ime->activated, (QStringList{QStringLiteral("ipa"), QStringLiteral("pinyin"), QStringLiteral("pinyin"),
                                              QStringLiteral("ipa")}));
    }

    void ibusEngineListing()
    {
        // Lines starting "language:" are headings; an engine is the name before " - ".
        const QString plain = QStringLiteral("language: 汉语\n  pinyin - 智能拼音\n  rime - 中州韵\n"
                                             "language: 其他\n  xkb:us::eng - 英语（美国）\n");
        QCOMPARE(parseIBusEngineList(plain),
                 (QStringList{QStringLiteral("pinyin"), QStringLiteral("rime"), QStringLiteral("xkb:us::eng")}));
        // Lines without the " - " form are taken whole as engine names.
        QCOMPARE(parseIBusEngineList(QStringLiteral("pinyin\nrime\n")),
                 (QStringList{QStringLiteral("pinyin"), QStringLiteral("rime")}));
    }

    void picturePathsAndLookUpOrder()
    {
        const QString h = QStringLiteral("/p/");
        // IDs 1 to 100 fall in bucket abc01 and 101 in abc02; the ID is padded to five digits
        // before the gloss.
        QCOMPARE(*pictureBase(h, QStringLiteral("abc"), QStringLiteral("天"), 100), QStringLiteral("/p/data/abc/pic/abc01/00100天"));
        QCOMPARE(*pictureBase(h, QStringLiteral("abc"), QStringLiteral("天"), 101), QStringLiteral("/p/data/abc/pic/abc02/00101天"));
        QCOMPARE(*pictureBase(h, QStringLiteral("abc"), QStringLiteral("天"), 1), QStringLiteral("/p/data/abc/pic/abc01/00001天"));
        // A gloss holding a path step gives no path.
        QVERIFY(!pictureBase(h, QStringLiteral("abc"), QStringLiteral("../x"), 1));
        // Recording names put ID 100 in abc02, while picture bases put it in abc01.
        QVERIFY(comm::MakeRecName(h, QStringLiteral("abc"), QStringLiteral("天"), 100)->contains(QStringLiteral("abc02")));

        QTemporaryDir dir;
        const QString base = dir.path() + QStringLiteral("/00100天");
        QCOMPARE(findPicture(base), QString());
        touch(base + QStringLiteral(".ico"));
        // Look-up order: .jpg before .png before .ico, whichever exists first in that order wins.
        QCOMPARE(findPicture(base), base + QStringLiteral(".ico"));
        touch(base + QStringLiteral(".png"));
        QCOMPARE(findPicture(base), base + QStringLiteral(".png"));
        touch(base + QStringLiteral(".jpg"));
        QCOMPARE(findPicture(base), base + QStringLiteral(".jpg"));
    }

    void replacingAPicture()
    {
        Fixture f;
        QTemporaryDir src;
        const QString jpg = src.path() + QStringLiteral("/a.jpg");
        const QString png = src.path() + QStringLiteral("/B.PNG");
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(jpg, "JPG"));
        img.fill(Qt::blue);
        QVERIFY(img.save(png, "PNG"));
        const QString base = *pictureBase(f.home(), QStringLiteral("abc"), QStringLiteral("天"), 1);

        TFormImg w(*f.ctx);
        QVERIFY(w.showEntry(QStringLiteral("abc"), 1, QStringLiteral("天")));
        // Showing an entry makes its picture bucket folder.
        QVERIFY(QFileInfo(pictureBucket(f.home(), QStringLiteral("abc"), 1)).isDir());
        QCOMPARE(w.shownFile(), QString());
        // The scripted dialog answers the next file choice with this path.
        f.dialogs.files = {jpg};
        w.BtnChangeImg->click();
        QCOMPARE(w.shownFile(), base + QStringLiteral(".jpg"));
        QVERIFY(!w.Image1->pixmap().isNull());

        // A .PNG replaces the .jpg: stored in lower case, and the old copy no longer hides it.
        f.dialogs.files = {png};
        w.BtnChangeImg->click();
        QCOMPARE(w.shownFile(), base + QStringLiteral(".png"));
        // The old .jpg is removed, since it would win the look-up over the new .png.
        QVERIFY(!QFileInfo::exists(base + QStringLiteral(".jpg")));
        QVERIFY(w.showEntry(QStringLiteral("abc"), 1, QStringLiteral("天")));
        QCOMPARE(w.shownFile(), base + QStringLiteral(".png"));

        // Choosing the stored picture itself keeps it.
        const QByteArray before = contents(base + QStringLiteral(".png"));
        // Choosing the stored file itself must leave its contents as they were.
        f.dialogs.files = {base + QStringLiteral(".png")};
        w.BtnChangeImg->click();
        QCOMPARE(contents(base + QStringLiteral(".png")), before);
        QVERIFY(!before.isEmpty());
        QVERIFY(f.dialogs.shown.isEmpty());
    }

    void pictureFolderThatCannotBeMade()
    {
        Fixture f;
        // A file at the pic path stops the folder from being made.
        touch(f.home() + QStringLiteral("data/abc/pic"));   // a file where the folder belongs
        TFormImg w(*f.ctx);
        QVERIFY(!w.showEntry(QStringLiteral("abc"), 1, QStringLiteral("天")));
        // The message names the folder that could not be made.
        QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("无法创建目录：") + f.home() + QStringLiteral("data/abc/pic")});
    }
};

// Builds the application, then runs every private slot in order; the moc include gives the
// Q_OBJECT class declared in this file its meta-object.
QTEST_MAIN(RecordingSettingsTest)
#include "tst_recording_settings.moc"
