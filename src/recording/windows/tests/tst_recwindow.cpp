// The recording window driven offscreen: a fake sound device on a clock the
// test advances, scripted message boxes, and a small site in a temporary
// program folder. What is checked is what reaches the disk and the database.

#include "recording/windows/TFormREC.h"
#include "recording/windows/WordListModel.h"

#include "app/LauncherWiring.h"
#include "base/ui/testing/ScriptedDialogs.h"
#include "refdata/MiddleChineseTable.h"
#include "signal/audio/FakeAudio.h"
#include "signal/audio/RecVCtl.h"
#include "signal/core/MultiCh.h"
#include "signal/core/WFileIn.h"
#include "signal/widgets/WavePlot.h"
#include "sites/tests/SitesFixture.h"
#include "store/SqlText.h"
#include "workbook/Workbook.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QPointer>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace lirra;
using namespace lirra::recording;

namespace {

// Pumps events until `done` holds, giving up after `ms`. The recorder and the player run on their
// own threads, so the test has to poll for their results.
bool waitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// -1 when the file does not open; otherwise the sample count of channel 1, which for a mono file
// is its number of frames.
int64_t framesIn(const QString& path)
{
    sig::TMultiCh ch;
    if (!ch.OpenWaveFile(QFile::encodeName(path).toStdString()))
        return -1;
    sig::Ref<sig::IWaveImgR> img;
    ch.Get_wave(1)->GetWaveImgI(img);
    return img->Get_msamp();
}

// The samples of a mono 16-bit file as they are.
std::vector<int16_t> samplesIn(const QString& path)
{
    sig::WavReader r;
    r.SetRawSamples(true);
    auto f = r.Open(QFile::encodeName(path).toStdString(), 1);
    if (!f)
        return {};
    std::vector<int16_t> v(static_cast<size_t>(f->frames));
    // Trimmed to the frames actually read.
    v.resize(static_cast<size_t>(r.ReadFrames(v.data(), static_cast<int>(v.size()))));
    return v;
}

constexpr double kAmplitude = 12000.0;   // the fake microphone: 440 Hz at this amplitude

// "" when `path` holds exactly the first frames of the fake microphone, as a
// recording keeps them (15-bit codes: the lowest bit of each sample is lost).
QString sameAsMicrophone(const QString& path, int frames, double amplitude = kAmplitude)
{
    const std::vector<int16_t> saved = samplesIn(path);
    if (static_cast<int>(saved.size()) != frames)
        return QStringLiteral("%1 frames, not %2").arg(saved.size()).arg(frames);
    std::vector<int16_t> expected(static_cast<size_t>(frames));
    // Generates the same sine that the fake device feeds, from frame 0, at 44100 Hz mono.
    sig::FakeAudioBackend::sine(440.0, amplitude)(expected.data(), 0, frames, {44100, 1, 441});
    for (int i = 0; i < frames; ++i)
        if (saved[static_cast<size_t>(i)] != (expected[static_cast<size_t>(i)] & ~1))
            return QStringLiteral("frame %1: %2, not %3").arg(i).arg(saved[size_t(i)]).arg(expected[size_t(i)] & ~1);
    return QString();
}

// Each test builds its own bench: site "abc" with entries 121–125 in a temporary program folder,
// the fake device on a manual clock, and a shown window.
struct Bench : testing::SitesFixture {
    testing::ScriptedDialogs dialogs;
    testing::RecordingShell shell;
    app::AppContext ctx{*core, dialogs, shell};
    sig::ManualClock clock;
    sig::FakeAudioBackend fake{clock};
    QString site;
    std::unique_ptr<TFormREC> w;

    Bench()
    {
        site = create(QStringLiteral("abc"));
        const struct { qint64 id; const char* phrase; const char* notes; const char* ph; } rows[] = {
            {121, "东", "东", "tuŋ55"}, {122, "西", "西", "sɐi55"}, {123, "天", "天", "tʰin55"},
            {124, "地", "地", "tei22"}, {125, "人", "人", "jɐn21"},
        };
        // RecNo runs 1..5 in insertion order.
        int rec = 1;
        for (const auto& r : rows)
            add(r.id, QString::fromUtf8(r.phrase), QString::fromUtf8(r.notes), QString::fromUtf8(r.ph), rec++);
        fake.setCaptureSource(sig::FakeAudioBackend::sine(440.0, kAmplitude));
        // Set before the window is built; the window opens on this entry, as the first test
        // checks.
        core->state().LastEntryId = 123;
        w = std::make_unique<TFormREC>(ctx, RecordingAudio{&fake, &clock});
        w->show();
    }
    void add(qint64 id, const QString& phrase, const QString& notes, const QString& ph, int recNo)
    {
        auto r = core->data().exec(QStringLiteral("INSERT INTO %1 (ID, Phrase, Notes, PH, RecNo, YXNum) VALUES (?, ?, ?, ?, ?, 0)")
                                       .arg(store::quoteIdent(site)),
                                   {id, phrase, notes, ph, recNo});
        if (!r)
            qFatal("%s", r.error().c_str());
    }
    QVariant value(const QString& column, qint64 id)
    {
        // Reads one column of one entry from table abc; the column name is placed in the SQL text,
        // and the tests pass only fixed names.
        return *core->data().scalar(QStringLiteral("SELECT %1 FROM abc WHERE ID = ?").arg(column), {id});
    }
    QString path(qint64 id, const QString& gloss) const
    {
        // Worked example: ID 123 gives folder (123 + 1 + 99) / 100 = 2, so "abc02", and file
        // "00123" followed by the gloss, as in "00123天.wav".
        return home() + QStringLiteral("data/abc/abc%1/%2%3.wav")
                            .arg((id + 1 + 99) / 100, 2, 10, QLatin1Char('0'))
                            .arg(id, 5, 10, QLatin1Char('0'))
                            .arg(gloss);
    }
    qint64 currentId() const { return w->CurrentEntry() ? w->CurrentEntry()->id : -1; }
    void arm()
    {
        // setChecked does not emit `clicked`, so the click handler is called by hand as well.
        w->ChBoxSurveyREC->setChecked(true);
        w->ChBoxSurveyRECClick();
    }
    // Records `ms` milliseconds of the fake microphone and stops.
    bool record(int ms, bool stop = true)
    {
        w->BtnRECClick();
        if (!capture(ms))
            return false;
        if (stop)
            w->BtnStopClick();
        return true;
    }
    // Lets a recording that runs take in `ms` milliseconds.
    bool capture(int ms)
    {
        if (!w->Recorder().IsRecording())
            return false;
        // 44100 / 1000 is 44 in integer arithmetic, so 500 ms waits for 22000 samples, slightly
        // fewer than the 22050 that the file receives.
        const int frames = 44100 / 1000 * ms;
        // The clock moves in 10 ms steps with events pumped between them, so the device delivers
        // the sound in small blocks as it would live.
        for (int i = 0; i < ms / 10; ++i) {
            clock.advanceMs(10);
            QCoreApplication::processEvents();
        }
        sig::Ref<sig::IWaveImgR> img;
        // Progress is read from the plot's channel 1, which grows as the take arrives.
        w->WavePlot1->Channels().Get_wave(1)->GetWaveImgI(img);
        return waitFor([&] { return img->Get_nsamp() >= frames; });
    }
    // Lets the device play for `ms` milliseconds.
    void play(int ms)
    {
        // The same clock stepping as capture(), without waiting for a sample count.
        for (int i = 0; i < ms / 10; ++i) {
            clock.advanceMs(10);
            QCoreApplication::processEvents();
        }
    }
    bool activate()
    {
        // The keyboard tests need the window active so that focus and key clicks reach its
        // widgets.
        w->activateWindow();
        return QTest::qWaitForWindowActive(w.get());
    }
    QWidget* focus() const { return QApplication::focusWidget(); }
    void down() { QTest::keyClick(w->cxGridWordList, Qt::Key_Down); }
};

} // namespace

class RecordingWindowTests : public QObject {
    Q_OBJECT
private slots:
    void showingLandsOnTheLastEntryWithTheRecorderLabels()
    {
        Bench b;
        QCOMPARE(b.w->windowTitle(), QStringLiteral("Lirra——Quennet   录音   "));
        // LastEntryId is 123, so the window lands there with that entry's transcription in
        // DBMemoPH.
        QCOMPARE(b.currentId(), 123);
        QCOMPARE(b.w->DBMemoPH->toPlainText(), QStringLiteral("tʰin55"));
        QCOMPARE(b.w->LabelChannels->text(), QStringLiteral("当前是 单声道模式"));
        QCOMPARE(b.w->LabelBufSec->text(), QStringLiteral("最大录音长度：5秒"));
        QCOMPARE(b.w->LabelSampleHz->text(), QStringLiteral("采样频率：44100Hz"));
        // Recording stays disabled until "调查录音" is ticked.
        QVERIFY(!b.w->BtnREC->isEnabled());
        b.arm();
        QVERIFY(b.w->BtnREC->isEnabled());
        QVERIFY(!b.w->BtnSave->isVisible());
    }

    void recordThenDownSavesUnderTheEntryLeft()
    {
        Bench b;
        b.arm();
        QVERIFY(b.record(500));
        QVERIFY(!b.w->RecordingSaved());
        QCOMPARE(b.w->pendingTake()->id, 123);
        // Moving down runs the before-move step, which saves the pending take under 123, the entry
        // it was recorded on.
        b.down();
        QCOMPARE(b.currentId(), 124);
        const QString file = b.path(123, QStringLiteral("天"));
        QCOMPARE(file, b.home() + QStringLiteral("data/abc/abc02/00123天.wav"));
        QVERIFY(QFile::exists(file));
        // 500 ms at 44100 Hz is 22050 frames.
        QCOMPARE(framesIn(file), 22050);
        QCOMPARE(b.value(QStringLiteral("IsRec"), 123).toInt(), 1);
        QVERIFY(b.w->RecordingSaved());
        QVERIFY(b.dialogs.shown.isEmpty());
        // Back up: the saved recording is loaded for its entry.
        QTest::keyClick(b.w->cxGridWordList, Qt::Key_Up);
        // Moving back to 123 loads its saved file into the plot.
        QCOMPARE(b.w->WavePlot1->FileName(), file);
    }

    void playingATakeBeforeMovingOnKeepsIt_data()
    {
        QTest::addColumn<QString>("how");
        // Three ways to start playback: the button, Alt+C once, and Alt+C followed by a second
        // Alt+C.
        QTest::newRow("播 放") << QStringLiteral("button");
        QTest::newRow("Alt+C") << QStringLiteral("Alt+C");
        QTest::newRow("Alt+C twice") << QStringLiteral("Alt+C twice");
    }

    void playingATakeBeforeMovingOnKeepsIt()
    {
        QFETCH(QString, how);
        Bench b;
        b.arm();
        QVERIFY(b.record(500));
        if (how == QStringLiteral("button"))
            b.w->BtnPlay->click();
        else
            QTest::keyClick(b.w->cxGridWordList, Qt::Key_C, Qt::AltModifier);
        QVERIFY(b.w->WavePlot1->Playing());
        b.play(100);
        // The second Alt+C comes from the transcription box while the take is playing.
        if (how == QStringLiteral("Alt+C twice"))
            QTest::keyClick(b.w->DBMemoPH, Qt::Key_C, Qt::AltModifier);
        b.play(200);
        // What was played is the take itself (the player thread may lag the test's clock).
        QVERIFY(waitFor([&] {
            const auto played = b.fake.playbackLog(b.fake.playbackCount() - 1).samples;
            // A peak above 5000 tells the 12000-amplitude take apart from silence.
            return !played.empty() && *std::max_element(played.begin(), played.end()) > 5000;
        }));
        QVERIFY(b.w->WavePlot1->HoldsRecording());
        b.down();
        // Playing does not alter the take: the saved file still matches the microphone sample by
        // sample.
        QCOMPARE(sameAsMicrophone(b.path(123, QStringLiteral("天")), 22050), QString());
        QCOMPARE(b.value(QStringLiteral("IsRec"), 123).toInt(), 1);
    }

    void aChannelChangeWaitsUntilTheTakeIsSaved()
    {
        Bench b;
        b.arm();
        QVERIFY(b.record(300));
        b.w->WavePlot1->SetNChan(2);   // refused: the take is not saved yet
        b.w->WavePlot1->SetNChan(1);   // changes nothing: does nothing
        QCOMPARE(b.w->WavePlot1->NChan(), 1);
        QVERIFY(b.w->WavePlot1->HoldsRecording());
        b.down();
        // 300 ms at 44100 Hz is 13230 frames.
        QCOMPARE(sameAsMicrophone(b.path(123, QStringLiteral("天")), 13230), QString());
        // 124 has no recording: its empty plot takes the change.
        QVERIFY(b.w->WavePlot1->FileName().isEmpty() && !b.w->WavePlot1->HoldsRecording());
        b.w->WavePlot1->SetNChan(2);
        QCOMPARE(b.w->WavePlot1->NChan(), 2);
    }

    void theLevelOfATakeIsShownAtStopAndASilentTakeIsDropped_data()
    {
        QTest::addColumn<double>("amplitude");
        QTest::addColumn<QString>("status");
        // Worked level: 20·log10(12000 / 32768) ≈ -8.7 dBFS.
        QTest::newRow("speech level") << kAmplitude << QStringLiteral("录音电平：峰值 -8.7 dBFS，未削波");
        // 32767 rounds to 0.0 dBFS; the status is only matched up to its opening bracket.
        QTest::newRow("full scale") << 32767.0 << QStringLiteral("录音电平：峰值 0.0 dBFS，已削波（");
        QTest::newRow("silence") << 0.0 << QStringLiteral("录音无声（全为零），不会保存");
    }

    void theLevelOfATakeIsShownAtStopAndASilentTakeIsDropped()
    {
        QFETCH(double, amplitude);
        QFETCH(QString, status);
        Bench b;
        b.fake.setCaptureSource(sig::FakeAudioBackend::sine(440.0, amplitude));
        b.arm();
        QVERIFY(b.record(300));
        // QVERIFY2 prints the actual status when the match fails.
        QVERIFY2(b.w->StatusText().contains(status), qPrintable(b.w->StatusText()));
        b.down();
        QCOMPARE(b.currentId(), 124);
        QVERIFY(b.dialogs.shown.isEmpty());
        const QString file = b.path(123, QStringLiteral("天"));
        // A silent take writes no file and leaves IsRec at 0, and the status at the move says so.
        if (amplitude == 0.0) {
            QVERIFY(!QFile::exists(file));
            QCOMPARE(b.value(QStringLiteral("IsRec"), 123).toInt(), 0);
            QVERIFY(b.w->StatusText().contains(QStringLiteral("录音无声（全为零），未保存")));
        } else {
            QCOMPARE(sameAsMicrophone(file, 13230, amplitude), QString());
        }
    }

    void tabLeavesEveryDataBoxAndNoTabIsStored_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("back");
        for (const char* box : {"义项", "读音", "备注"}) {
            QTest::addRow("%s Tab", box) << QString::fromUtf8(box) << false;
            QTest::addRow("%s Backtab", box) << QString::fromUtf8(box) << true;
        }
    }

    void tabLeavesEveryDataBoxAndNoTabIsStored()
    {
        QFETCH(QString, box);
        QFETCH(bool, back);
        Bench b;
        QVERIFY(b.activate());
        // Runs once for each of the three text boxes, with Tab and with Backtab.
        QPlainTextEdit* memo = box == QStringLiteral("义项") ? b.w->DBMemoMeaning
                             : box == QStringLiteral("读音") ? b.w->DBMemoPH
                                                             : b.w->RzDBMemoRemark;
        memo->setFocus();
        QVERIFY(memo->hasFocus());
        const QString before = memo->toPlainText();
        // Backtab is sent together with Shift, as the keyboard delivers it.
        QTest::keyClick(memo, back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        QVERIFY(!memo->hasFocus());
        QCOMPARE(memo->toPlainText(), before);
        const Entry* e = b.w->CurrentEntry();
        // A tab must reach none of the entry's stored fields.
        QVERIFY(!e->notes.contains(QLatin1Char('\t')) && !e->ph.contains(QLatin1Char('\t'))
                && !e->beizhu.contains(QLatin1Char('\t')));
    }

    void aGlossIsCleanedBeforeItIsStoredOrNamesAFile()
    {
        Bench b;
        b.arm();
        // A first take gives 123 a file for the gloss edit to rename.
        QVERIFY(b.record(100));
        b.down();
        QTest::keyClick(b.w->cxGridWordList, Qt::Key_Up);
        // Pasted with a tab, a line break and blanks around it.
        b.w->DBMemoMeaning->setPlainText(QStringLiteral(" 天空\t\r\n"));
        // The edit handler is called directly, as the window does when the gloss box is edited.
        b.w->GlossEdited();
        QCOMPARE(b.value(QStringLiteral("Notes"), 123).toString(), QStringLiteral("天空"));
        QCOMPARE(b.w->DBMemoMeaning->toPlainText(), QStringLiteral("天空"));
        // The file is renamed to the cleaned gloss, not to the pasted text.
        QVERIFY(QFile::exists(b.path(123, QStringLiteral("天空"))));
        QVERIFY(b.dialogs.shown.isEmpty());
    }

    void afterStopTheFocusIsInTheTranscription_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("stop");
        // 3 × 3 rows: every pairing of the widget focused at start and the widget focused at stop.
        const char* places[] = {"list", "transcription", "check box"};
        for (const char* start : places)
            for (const char* stop : places)
                QTest::addRow("%s, %s", start, stop) << QString::fromUtf8(start) << QString::fromUtf8(stop);
    }

    void afterStopTheFocusIsInTheTranscription()
    {
        QFETCH(QString, start);
        QFETCH(QString, stop);
        Bench b;
        QVERIFY(b.activate());
        auto place = [&](const QString& name) -> QWidget* {
            return name == QStringLiteral("list") ? static_cast<QWidget*>(b.w->cxGridWordList)
                 : name == QStringLiteral("transcription") ? static_cast<QWidget*>(b.w->DBMemoPH)
                                                           : static_cast<QWidget*>(b.w->ChBoxSurveyREC);
        };
        // Not armed: a hint, no take.
        QTest::keyClick(b.w->cxGridWordList, Qt::Key_X, Qt::AltModifier);
        QVERIFY(!b.w->Recorder().IsRecording());
        QVERIFY(b.w->StatusText().endsWith(QStringLiteral("请先勾选“调查录音”，再按 Alt+X 录音")));
        b.arm();
        place(start)->setFocus();
        QTest::keyClick(place(start), Qt::Key_X, Qt::AltModifier);
        QTest::keyClick(b.focus(), Qt::Key_Alt);   // Alt let go on its own
        QVERIFY(b.capture(200));
        place(stop)->setFocus();
        QTest::keyClick(place(stop), Qt::Key_X, Qt::AltModifier);
        QVERIFY(!b.w->Recorder().IsRecording());
        // Wherever the focus was at stop, the caret lands in the transcription box, and the take
        // is still pending.
        QCOMPARE(b.focus(), b.w->DBMemoPH);
        QVERIFY(!b.w->RecordingSaved());
        // Playing from the toolbar leaves the keyboard in the transcription.
        QTest::mouseClick(b.w->BtnPlay, Qt::LeftButton);
        QVERIFY(b.w->WavePlot1->Playing());
        QCOMPARE(b.focus(), b.w->DBMemoPH);
    }

    void enterStoresTheTypedTranscriptionAndNeverReplacesATake()
    {
        Bench b;
        QVERIFY(b.activate());
        b.arm();
        b.w->cxGridWordList->setFocus();
        QTest::keyClick(b.w->cxGridWordList, Qt::Key_X, Qt::AltModifier);
        QVERIFY(b.capture(300));
        QTest::keyClick(b.focus(), Qt::Key_X, Qt::AltModifier);
        QCOMPARE(b.focus(), b.w->DBMemoPH);
        b.w->DBMemoPH->clear();
        QTest::keyClicks(b.focus(), QStringLiteral("tin55"));
        // Return in the transcription box stores the typed text in PH at once.
        QTest::keyClick(b.focus(), Qt::Key_Return);
        QCOMPARE(b.value(QStringLiteral("PH"), 123).toString(), QStringLiteral("tin55"));
        // Enter in the list with a take pending: no new take, back to typing.
        b.w->cxGridWordList->setFocus();
        QTest::keyClick(b.w->cxGridWordList, Qt::Key_Return);
        // Enter in the list while a take is pending starts nothing and hands the keyboard back to
        // the transcription.
        QVERIFY(!b.w->Recorder().IsRecording());
        QCOMPARE(b.focus(), b.w->DBMemoPH);
        QTest::keyClicks(b.focus(), QStringLiteral("!"));
        b.down();   // typed text is stored before the move
        QCOMPARE(b.value(QStringLiteral("PH"), 123).toString(), QStringLiteral("tin55!"));
        QCOMPARE(sameAsMicrophone(b.path(123, QStringLiteral("天")), 13230), QString());
        // No take pending, but a transcription: Enter does not record either.
        QCOMPARE(b.currentId(), 124);
        QTest::keyClick(b.w->cxGridWordList, Qt::Key_Return);
        QVERIFY(!b.w->Recorder().IsRecording());
        // Nothing pending and nothing transcribed: Enter records, and stops.
        b.w->DBMemoPH->clear();
        QTest::keyClick(b.w->cxGridWordList, Qt::Key_Return);
        // capture() succeeds only if Enter actually started the recorder.
        QVERIFY(b.capture(100));
        QTest::keyClick(b.w->cxGridWordList, Qt::Key_Return);
        QVERIFY(!b.w->Recorder().IsRecording());
        // The new take belongs to 124, the entry in focus when it started.
        QCOMPARE(b.w->pendingTake()->id, 124);
    }

    void everyWayOutStopsSavesAndStoresThePosition_data()
    {
        QTest::addColumn<QString>("way");
        // Four ways to leave: Esc, closing the window, the "回校音界面" button, and destroying the
        // window.
        for (const char* way : {"Esc", "close", "回校音界面", "quit"})
            QTest::newRow(way) << QString::fromUtf8(way);
    }

    void everyWayOutStopsSavesAndStoresThePosition()
    {
        QFETCH(QString, way);
        Bench b;
        QVERIFY(b.activate());
        int backToVerify = 0;
        // Counts calls of the back-to-verify callback; only the "回校音界面" way should make one.
        b.w->onBackToVerify = [&] { ++backToVerify; };
        QVERIFY(b.w->GoToId(124));
        b.arm();
        // The recorder is left running, so each exit also has to stop it.
        QVERIFY(b.record(300, /*stop=*/false));
        b.w->DBMemoPH->moveCursor(QTextCursor::End);
        QTest::keyClick(b.w->DBMemoPH, Qt::Key_A);   // typed, not yet posted
        if (way == QStringLiteral("Esc"))
            QTest::keyClick(b.focus(), Qt::Key_Escape);
        else if (way == QStringLiteral("close"))
            b.w->close();
        else if (way == QStringLiteral("回校音界面"))
            b.w->BtnBacktoSYD->click();
        else
            b.w.reset();
        QCOMPARE(sameAsMicrophone(b.path(124, QStringLiteral("地")), 13230), QString());
        QCOMPARE(b.value(QStringLiteral("IsRec"), 124).toInt(), 1);
        // "tei22" with the typed "a" appended, stored although it was never posted by hand.
        QCOMPARE(b.value(QStringLiteral("PH"), 124).toString(), QStringLiteral("tei22a"));
        // LastRecord stores the ID of the entry in focus; LastYYD is only checked to be non-empty.
        QCOMPARE(b.core->settings().readString(QStringLiteral("LastRecord")), QStringLiteral("124"));
        QVERIFY(!b.core->settings().readString(QStringLiteral("LastYYD")).isEmpty());
        QVERIFY(b.dialogs.shown.isEmpty());
        if (!b.w)
            return;
        QCOMPARE(backToVerify, way == QStringLiteral("回校音界面") ? 1 : 0);
        QVERIFY(!b.w->isVisible());
        QVERIFY(!b.w->Recorder().IsRecording());
        QVERIFY(b.w->RecordingSaved());
        b.w->show();
        QCOMPARE(b.currentId(), 124);
        // Shown again, the window has its buttons back and can record a new take.
        QVERIFY(b.w->BtnREC->isEnabled() && b.w->BtnStop->isEnabled() && b.w->BtnPlay->isEnabled());
        QVERIFY(b.record(100));   // and recording works again
    }

    void theWindowOpensMaximisedFirstAndThenAsItWasLeft()
    {
        Bench b;
        // With no stored geometry, the first window opens maximised.
        QVERIFY(b.w->windowState() & Qt::WindowMaximized);
        b.w->setWindowState(Qt::WindowNoState);
        b.w->resize(1600, 800);
        auto* split = b.w->findChild<QSplitter*>();
        QVERIFY(split);
        // 1000 and 592 give an uneven split, so restoring it can be told apart from the default.
        split->setSizes({1000, 592});
        QCoreApplication::processEvents();
        const QList<int> sizes = split->sizes();
        QVERIFY(sizes[0] > sizes[1]);   // not the even split a new window starts with
        b.w->close();
        // A second window on the same context reads back the stored size and splitter sizes.
        TFormREC again(b.ctx, RecordingAudio{&b.fake, &b.clock});
        QVERIFY(!(again.windowState() & Qt::WindowMaximized));
        QCOMPARE(again.size(), QSize(1600, 800));
        again.show();
        QCoreApplication::processEvents();
        QCOMPARE(again.findChild<QSplitter*>()->sizes(), sizes);
    }

    void aTakeStaysWithTheEntryItStartedOnWhileStillRecording()
    {
        Bench b;
        b.arm();
        QVERIFY(b.record(300, /*stop=*/false));
        // The list moves to another entry (a click, a search step) while recording.
        QVERIFY(b.w->GoToId(125));
        QCOMPARE(b.currentId(), 125);
        // The move stopped the recorder; the file belongs to 123, and 125 gains neither a file nor
        // IsRec.
        QVERIFY(!b.w->Recorder().IsRecording());
        QVERIFY(QFile::exists(b.path(123, QStringLiteral("天"))));
        QVERIFY(!QFile::exists(b.path(125, QStringLiteral("人"))));
        QCOMPARE(b.value(QStringLiteral("IsRec"), 125).toInt(), 0);
    }

    void selectionInsideTheScreenIsAllThatIsSaved()
    {
        Bench b;
        b.arm();
        QVERIFY(b.record(500));
        sig::TWaveObj* wave = b.w->WavePlot1->Channels().Get_wave(1);
        // Before narrowing, the visible span reaches beyond frames 1000..5000 on both sides.
        QVERIFY(wave->Get_iscn() < 1000 && wave->Get_fscn() > 5000);
        wave->Set_icur(1000);
        wave->Set_fcur(5000);
        b.down();
        // The cursor range 1000..5000 is inclusive, so 5000 − 1000 + 1 = 4001 frames are saved.
        QCOMPARE(framesIn(b.path(123, QStringLiteral("天"))), 4001);
    }

    void aGlossThatCannotNameAFileRefusesTheMoveAndKeepsTheTake()
    {
        Bench b;
        QVERIFY(b.core->data().exec(QStringLiteral("UPDATE abc SET Notes = 'a:b' WHERE ID = 123")));
        // Reloads so the model sees the changed Notes before recording.
        b.w->ReloadList();
        b.arm();
        QVERIFY(b.record(200));
        b.down();
        QCOMPARE(b.currentId(), 123);
        // Exactly one warning; the move is refused, and the list stays on 123.
        QCOMPARE(b.dialogs.shown.size(), 1);
        QCOMPARE(b.dialogs.shown[0].first, QStringLiteral("警告"));
        QCOMPARE(b.dialogs.shown[0].second, QStringLiteral("仔细注意：义项中不能包含字符 \":\" ！请改正或删掉后再存盘！"));
        QVERIFY(!b.w->RecordingSaved());
        // Nothing is written to the folder while the take waits.
        QVERIFY(QDir(b.home() + QStringLiteral("data/abc/abc02")).entryList(QDir::Files).isEmpty());
        // Corrected, the next move saves the same take under its owner.
        b.w->DBMemoMeaning->setPlainText(QStringLiteral("a:b"));
        QVERIFY(b.core->data().exec(QStringLiteral("UPDATE abc SET Notes = 'ab' WHERE ID = 123")));
        b.down();
        QCOMPARE(b.currentId(), 124);
        // 200 ms at 44100 Hz is 8820 frames.
        QCOMPARE(framesIn(b.path(123, QStringLiteral("ab"))), 8820);
    }

    void closingOrSwitchingSitesSavesThePendingTakeUnderItsOwner()
    {
        {
            Bench b;
            b.arm();
            QVERIFY(b.record(200, /*stop=*/false));
            // Closing with the recorder running has to stop it and save under 123.
            b.w->close();
            QVERIFY(b.w->RecordingSaved());
            QCOMPARE(framesIn(b.path(123, QStringLiteral("天"))), 8820);
            QCOMPARE(b.core->settings().readString(QStringLiteral("LastRecord")), QStringLiteral("123"));
        }
        {
            Bench b;
            const QString other = b.create(QStringLiteral("xyz"));
            QVERIFY(b.core->switchSite(b.site));
            TFormREC* kept = b.w.get();
            // Registers the window's ReleaseTake as a switch listener, so switchSite saves the
            // take before leaving the site; the second callback does nothing.
            b.core->addSwitchListener([kept] { return kept->ReleaseTake(); }, [] {});
            QVERIFY(b.w->GoToId(124));
            b.arm();
            QVERIFY(b.record(200, /*stop=*/false));
            auto r = b.core->switchSite(other);
            QVERIFY2(r, r ? "" : r.error().c_str());
            QVERIFY(!b.w->Recorder().IsRecording());
            QCOMPARE(framesIn(b.path(124, QStringLiteral("地"))), 8820);
            QCOMPARE(b.value(QStringLiteral("IsRec"), 124).toInt(), 1);
        }
    }

    void aRecorderThatFailsToStartLeavesNothingPending()
    {
        Bench b;
        // The fake device refuses to open, so starting the recorder fails.
        b.fake.setFailOpen(true);
        b.arm();
        b.w->BtnRECClick();
        QCOMPARE(b.dialogs.texts(), QStringList{QStringLiteral("Cannot open audio device")});
        // A failed start leaves nothing pending, so RecordingSaved reports true.
        QVERIFY(b.w->RecordingSaved());
        QVERIFY(!b.w->BtnREC->isEnabled());
        b.down();
        QCOMPARE(b.currentId(), 124);
        // Moving on shows no further dialog after the one error.
        QCOMPARE(b.dialogs.shown.size(), 1);
        // Either the folder was never created or it holds no files.
        QVERIFY(!QDir(b.home() + QStringLiteral("data/abc/abc02")).exists()
                || QDir(b.home() + QStringLiteral("data/abc/abc02")).entryList(QDir::Files).isEmpty());
        // Stop puts the buttons back, re-enabling recording.
        b.w->BtnStopClick();
        QVERIFY(b.w->BtnREC->isEnabled());
    }

    void editingTheGlossMovesTheFileButNotThePendingTake()
    {
        Bench b;
        b.arm();
        QVERIFY(b.record(200));
        b.down();
        // Back on 123, which now has a saved file in the plot.
        QTest::keyClick(b.w->cxGridWordList, Qt::Key_Up);
        const QString old = b.path(123, QStringLiteral("天"));
        QCOMPARE(b.w->WavePlot1->FileName(), old);
        // Idle: the file moves and is shown.
        b.w->DBMemoMeaning->setPlainText(QStringLiteral("天空"));
        b.w->GlossEdited();
        const QString renamed = b.path(123, QStringLiteral("天空"));
        QVERIFY(QFile::exists(renamed));
        QVERIFY(!QFile::exists(old));
        QCOMPARE(b.w->WavePlot1->FileName(), renamed);
        QCOMPARE(b.value(QStringLiteral("Notes"), 123).toString(), QStringLiteral("天空"));
        // A forbidden character: nothing moves, the gloss stays.
        b.w->DBMemoMeaning->setPlainText(QStringLiteral("天/空"));
        b.w->GlossEdited();
        // The warning quotes the forbidden character; the file and the stored gloss stay as they
        // were.
        QCOMPARE(b.dialogs.shown.last().second, QStringLiteral("仔细注意：义项中不能包含字符 \"/\" ！请改正或删掉后再存盘！"));
        QVERIFY(QFile::exists(renamed));
        QCOMPARE(b.value(QStringLiteral("Notes"), 123).toString(), QStringLiteral("天空"));
        // With a new take pending the old file is renamed, the take stays in the plot.
        QVERIFY(b.record(300));
        b.w->DBMemoMeaning->setPlainText(QStringLiteral("天上"));
        b.w->GlossEdited();
        QVERIFY(QFile::exists(b.path(123, QStringLiteral("天上"))));
        QVERIFY(!b.w->RecordingSaved());
        b.down();
        // At the move, the pending take is saved under the new gloss, replacing the renamed file:
        // 13230 frames for 300 ms.
        QCOMPARE(framesIn(b.path(123, QStringLiteral("天上"))), 13230);
    }

    void deletingAnEntryStopsItsTakeAndRemovesItsFile()
    {
        Bench b;
        b.arm();
        QVERIFY(b.record(200));
        b.down();
        QTest::keyClick(b.w->cxGridWordList, Qt::Key_Up);
        QVERIFY(b.record(200, /*stop=*/false));
        // One scripted answer, "yes", for the delete confirmation.
        b.dialogs.answers = {true};
        b.w->BtnDeleteWordClick();
        // The question names the entry by its ID followed by its phrase.
        QCOMPARE(b.dialogs.shown.last().second, QStringLiteral("您确定要删除词条 123天 吗？删除后不可恢复！"));
        QVERIFY(!b.w->Recorder().IsRecording());
        QVERIFY(b.w->RecordingSaved());
        // Deleting stops the running take, drops it, and removes 123's existing file.
        QVERIFY(!QFile::exists(b.path(123, QStringLiteral("天"))));
        QCOMPARE(b.count(QStringLiteral("SELECT COUNT(*) FROM abc WHERE ID = 123")), 0);
        QCOMPARE(b.currentId(), 124);
    }

    void searchByNumberStepsThroughTheHits()
    {
        Bench b;
        // Index 1 of the search kinds is 序号, the search by number.
        b.w->ComBoxSearchKind->setCurrentIndex(1);   // 序号
        // "12" matches all five IDs from 121 to 125.
        b.w->EditSearchKey->setText(QStringLiteral("12"));
        b.w->BtnSearchClick();
        QCOMPARE(b.currentId(), 121);
        QCOMPARE(b.w->BtnSearch->text(), QStringLiteral("121(1/5)"));
        QVERIFY(!b.w->BtnFirst->isEnabled() && b.w->BtnNext->isEnabled());
        // Step 3 jumps to the last hit.
        b.w->StepSearch(3);
        QCOMPARE(b.currentId(), 125);
        QCOMPARE(b.w->BtnSearch->text(), QStringLiteral("125(5/5)"));
        QVERIFY(b.w->BtnFirst->isEnabled() && !b.w->BtnNext->isEnabled());
        b.w->BtnEndSearchClick();
        QCOMPARE(b.w->BtnSearch->text(), QStringLiteral("搜 索"));
        // A miss only shows a message.
        b.w->EditSearchKey->setText(QStringLiteral("999"));
        b.w->BtnSearchClick();
        QCOMPARE(b.dialogs.texts().last(), QStringLiteral("未 找 到 所 搜 索 词 条 ！"));
    }

    void f1CopiesTheTranscriptionOfTheEntryVisitedBefore()
    {
        Bench b;
        // Two jumps build the visiting order 123 → 121 → 125.
        QVERIFY(b.w->GoToId(121));   // visited: 123 -> 121
        QVERIFY(b.w->GoToId(125));   // then 121 -> 125
        QTest::keyClick(b.w->DBMemoPH, Qt::Key_F1);
        // F1 copies from 121, the entry visited before, not from 124, the row above.
        QCOMPARE(b.w->DBMemoPH->toPlainText(), QStringLiteral("tuŋ55"));   // 121's, not the row above
        QCOMPARE(b.value(QStringLiteral("PH"), 125).toString(), QStringLiteral("tuŋ55"));
        // Down in the memo posts, moves and loads.
        b.w->DBMemoPH->setPlainText(QStringLiteral("jɐn21\n"));
        // Up in the memo posts the text, then moves the list from 125 to 124.
        QTest::keyClick(b.w->DBMemoPH, Qt::Key_Up);
        QCOMPARE(b.currentId(), 124);
        QCOMPARE(b.value(QStringLiteral("PH"), 125).toString(), QStringLiteral("jɐn21"));
    }

    void middleChineseFillAndBackupFromTheWindow()
    {
        Bench b;
        b.w->LoadMidClick();
        QCOMPARE(b.dialogs.texts().last(), QStringLiteral(" 中古音添加完毕！"));
        auto v = refdata::MiddleChineseValues(QStringLiteral("天"));
        QVERIFY(v);
        QCOMPARE(b.w->CurrentEntry()->mid[0], v->midIni);
        QTemporaryDir out;
        // The folder dialog answers with a temporary folder.
        b.dialogs.files = {out.path()};
        b.w->BtnBackupClick();
        QCOMPARE(b.dialogs.texts().last(), QStringLiteral(" 本词表备份完毕！"));
        auto book = workbook::Workbook::open(out.path() + QStringLiteral("/abc.xlsx"));
        QVERIFY(book);
        auto sheet = book->sheet(book->sheetNames().first());
        QVERIFY(sheet);
        // Five data rows with the header kept apart; row 2 is the third inserted entry, 123 "天".
        QCOMPARE(sheet->rows.size(), 5);
        QCOMPARE(sheet->rows[2][sheet->header.indexOf(QStringLiteral("MidIni"))], v->midIni);
    }

    void filtersShareOneFilterAndTheLastClickedWins()
    {
        Bench b;
        // Two entries need checking, and only 121 is recorded.
        QVERIFY(b.core->data().exec(QStringLiteral("UPDATE abc SET IsConfirm = 1 WHERE ID IN (121, 123)")));
        QVERIFY(b.core->data().exec(QStringLiteral("UPDATE abc SET IsRec = 1 WHERE ID = 121")));
        b.w->ChBoxNeedConfirm->click();
        QCOMPARE(b.w->Model()->rowCount(), 2);
        QCOMPARE(b.currentId(), 123);   // the entry is kept
        b.w->ChBoxNotREC->click();
        QCOMPARE(b.w->Model()->rowCount(), 4);   // IsREC=False replaces IsConfirm=True
    }

    void aColumnTitleFilterShowsOneValueAndBindsIt()
    {
        Bench b;
        // The doubled quote in the SQL literal stores the value 55'); -- with a quote, a bracket
        // and two dashes.
        QVERIFY(b.core->data().exec(QStringLiteral("UPDATE abc SET PH = '55''); --' WHERE ID = 124")));
        auto values = distinctColumnValues(b.core->data(), b.site, QStringLiteral("PH"));
        QVERIFY(values);
        QVERIFY(values->contains(QStringLiteral("55'); --")));
        // The value is matched as data, so it finds exactly entry 124.
        b.w->SetColumnFilter(WordListModel::ColPh, QStringLiteral("55'); --"));
        QCOMPARE(b.w->Model()->rowCount(), 1);
        QCOMPARE(b.currentId(), 124);
        // No entry has a 声 value yet, so filtering on blank keeps all five.
        b.w->SetColumnFilter(WordListModel::ColMid0, QString());   // 声 blank: every entry here
        QCOMPARE(b.w->Model()->rowCount(), 5);
        b.w->SetColumnFilter(WordListModel::ColPhrase, QStringLiteral("天"));
        QCOMPARE(b.w->Model()->rowCount(), 1);
        b.w->SetColumnFilter(-1, QString());
        QCOMPARE(b.w->Model()->rowCount(), 5);
        // A name that is not one of the table's columns is refused.
        QVERIFY(!distinctColumnValues(b.core->data(), b.site, QStringLiteral("rowid; DROP TABLE abc")));
    }

    void theColumnTitleMenuFiltersTheList()
    {
        Bench b;
        QHeaderView* titles = b.w->cxGridWordList->horizontalHeader();
        // A point 4 pixels inside the 字项 title.
        const QPoint at(titles->sectionViewportPosition(WordListModel::ColPhrase) + 4, 4);
        QStringList offered;
        // The menu runs its own loop: choose 天 from inside it.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction* a : menu->actions()) {
                offered << a->text();
                if (a->text() == QStringLiteral("天"))
                    a->trigger();
            }
            menu->close();
        });
        // Emits the signal directly, as a right-click on the title would.
        emit titles->customContextMenuRequested(at);
        QCoreApplication::processEvents();   // without a menu the chooser runs here, in this test
        QVERIFY(offered.contains(QStringLiteral("（全部）")));
        QVERIFY(offered.contains(QStringLiteral("天")));
        QCOMPARE(b.w->Model()->rowCount(), 1);
        QCOMPARE(b.currentId(), 123);
    }

    void praatAndFileManagerActOnTheLoadedRecording()
    {
        Bench b;
        b.w->OpenWithPraat();
        // Entry 123 has no file yet, so Praat is not offered.
        QCOMPARE(b.dialogs.texts().last(), QStringLiteral(" 该词条没有录音！"));
        b.arm();
        QVERIFY(b.record(100));
        b.down();
        QTest::keyClick(b.w->cxGridWordList, Qt::Key_Up);
        const QString file = b.path(123, QStringLiteral("天"));
        b.w->OpenInFileManager();
        // The shell records the request instead of opening a file manager.
        QCOMPARE(b.shell.shownFiles, QStringList{file});
        // No path stored: ask once and stop.
        QTemporaryDir bin;
        const QString praat = bin.path() + QStringLiteral("/praat");
        QFile f(praat);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        b.dialogs.files = {praat};
        b.w->OpenWithPraat();
        // The first call only asks for the path and stores it; nothing starts yet.
        QVERIFY(b.shell.started.isEmpty());
        QCOMPARE(b.core->settings().readString(QStringLiteral("PraatPath")), praat);
        b.w->OpenWithPraat();
        QCOMPARE(b.shell.started.size(), 1);
        QCOMPARE(b.shell.started[0].first, praat);
        // The second call starts the stored path with "--open" and the recording.
        QCOMPARE(b.shell.started[0].second, (QStringList{QStringLiteral("--open"), file}));
        // A TextGrid beside the recording is offered with it; declined, the sound goes alone.
        const QString grid = QFileInfo(file).dir().filePath(QFileInfo(file).completeBaseName() + QStringLiteral(".TextGrid"));
        QFile g(grid);
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.close();
        // The scripted answers decline the TextGrid once, then accept it.
        b.dialogs.answers = {false, true};
        b.w->OpenWithPraat();
        b.w->OpenWithPraat();
        QCOMPARE(b.shell.started.size(), 3);
        QCOMPARE(b.shell.started[1].second, (QStringList{QStringLiteral("--open"), file}));
        QCOMPARE(b.shell.started[2].second, (QStringList{QStringLiteral("--open"), file, grid}));
        QVERIFY(QFile::remove(grid));
        // A path that is not acceptable asks again; cancelling ends it.
        b.core->settings().writeString(QStringLiteral("PraatPath"), QStringLiteral("/bin/sh"));
        const int before = b.dialogs.shown.size();
        b.w->OpenWithPraat();
        QCOMPARE(b.dialogs.shown.size(), before + 1);
        QCOMPARE(b.shell.started.size(), 3);
    }

    void theLauncherKeepsTheWindowUntilASiteSwitchFreesIt()
    {
        Bench b;
        // Drops the bench's window, so the only recording window left is the launcher's.
        b.w.reset();
        const QString other = b.create(QStringLiteral("xyz"));
        QVERIFY(b.core->switchSite(b.site));
        app::TForm_DSWMain main(b.ctx);
        app::wireLauncher(main, b.ctx);
        // Triggers the launcher and closes the modal window from a zero timer that runs inside its
        // loop.
        auto open = [&] {
            QPointer<TFormREC> shown;
            QTimer::singleShot(0, [&] {
                shown = qobject_cast<TFormREC*>(QApplication::activeModalWidget());
                if (shown)
                    shown->close();
            });
            main.trigger(app::TForm_DSWMain::Launcher::StartRecording);
            return shown;
        };
        QPointer<TFormREC> first = open();
        QVERIFY(first);
        QCOMPARE(first->CurrentEntry()->id, 123);
        // The second opening shows the same object the first one did.
        QCOMPARE(open().data(), first.data());   // kept between showings
        QVERIFY(b.core->switchSite(other));
        // QPointer turns null once the window is deleted, which the site switch causes.
        QVERIFY(!first);                          // freed by the switch
    }
};

QTEST_MAIN(RecordingWindowTests)
#include "tst_recwindow.moc"
