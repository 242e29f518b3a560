// The formant side of the spectrogram pane: the overlay per displayed-formant
// setting, editing under the mouse, the readout, and formant files beside
// the recording.
#include "signal/analysis/Synth.h"
#include "signal/core/MultiCh.h"
#include "signal/widgets/TFPlot.h"
#include "signal/widgets/TFView.h"
#include "signal/widgets/WavePlot.h"
#include "WavBytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <unistd.h>

#include <cmath>

using namespace lirra::sig;

namespace {

TWaveObj* loadCodes(TMultiCh& ch, const std::vector<int16_t>& codes, double ms)
{
    // Only an empty container gets a new wave object, so the image always lands on channel 1,
    // which exists after the first call.
    if (ch.Get_nchan() == 0)
        ch.NewWaveObj();
    auto img = makeRef<TWaveImg>();
    // Storage for every code is allocated before the codes are copied in; the sample count is then
    // set to the same length.
    img->AllocSamp(static_cast<int>(codes.size()));
    img->SetSmallintLst(codes.data(), 1, 0, static_cast<int>(codes.size()));
    img->Set_nsamp(static_cast<int>(codes.size()));
    img->Set_res(15);
    img->Set_sample_ms(ms);
    TWaveObj* w = ch.Get_wave(1);
    w->SetWaveImg(img.get(), true);
    return w;
}

// Runs queued update commands until none remain. The 200000 cap stops the test from hanging if the
// queue keeps refilling.
void pump(TMultiCh& ch)
{
    for (int n = 0; ch.Get_upd().Get_nUpdate() > 0 && n < 200000; ++n)
        ch.Get_upd().UpdateCmd();
}

// 0.6 s of /a/ (700, 1220, 2600 Hz) at 125 Hz, 16 kHz, as codes.
std::vector<int16_t> vowelA()
{
    // The three durations add up to the 0.6 s above, and the constant lambda holds the pitch at
    // 125 Hz throughout.
    return synth::toCodes(synth::voice(16000, 0.05, 0.5, 0.05, [](double) { return 125.0; }, synth::vowelA()));
}

// Maps a frequency in kHz to a spectrogram row by rounding it to whole Hz and then scaling by
// analysis_nt per 1000 Hz. For example, with an analysis_nt of 64, 0.7 kHz becomes 700 Hz, then
// 64/1000*700 = 44.8, which rounds to row 45.
int rowOf(const TTFView& tf, float khz)
{
    return int(std::lround(tf.Engine().Get_analysis_nt() / 1000.0 * std::lround(1000.0 * khz)));
}

// A pane over the synthesized vowel at 16 kHz (1/16 ms per sample), 300 by 256 pixels with LPC on.
// Its updates are pumped so that formant data exist before any check runs.
struct Pane {
    TMultiCh ch;
    TWaveObj* w = nullptr;
    // Declared after ch, so it is destroyed before the container that holds the wave it views.
    TTFView tf;
    Pane()
    {
        w = loadCodes(ch, vowelA(), 1.0 / 16.0);
        tf.Set_viewed_wave(w);
        tf.SetClientSize(300, 256);
        tf.Set_LPC(true);
        // Without this pump the LPC work stays queued, and the IsComputed and frontier checks in
        // the tests would fail.
        pump(ch);
    }
    // The entry under column x.
    const ffb_entryT* entry(int x) { return tf.FFBList()->FindEntry(int(w->wiIdx(tf.WavePix().ISamp(x)))); }
};

} // namespace

class TstTFFormants : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a displayed-formant setting, whether candidate marks are expected, and which
    // formants get a mark. Settings 4 and 5 are expected to draw like -2 and 0.
    void overlayPerSetting_data()
    {
        QTest::addColumn<int>("setting");
        QTest::addColumn<bool>("candidates");
        QTest::addColumn<QList<int>>("formants");   // formant numbers drawn in red
        QTest::newRow("-2: candidates only") << -2 << true << QList<int>{};
        QTest::newRow("-1: formants only") << -1 << false << QList<int>{1, 2, 3};
        QTest::newRow("0: both") << 0 << true << QList<int>{1, 2, 3};
        QTest::newRow("1: F1") << 1 << true << QList<int>{1};
        QTest::newRow("2: F2") << 2 << true << QList<int>{2};
        QTest::newRow("3: F3") << 3 << true << QList<int>{3};
        QTest::newRow("4: candidates only") << 4 << true << QList<int>{};
        QTest::newRow("5: both") << 5 << true << QList<int>{1, 2, 3};
    }
    void overlayPerSetting()
    {
        QFETCH(int, setting);
        QFETCH(bool, candidates);
        QFETCH(QList<int>, formants);
        Pane p;
        QVERIFY(p.tf.IsComputed());
        // A frontier of 300 equals the client width, so every column has formant data.
        QCOMPARE(p.tf.FormantFrontier(), 300);
        p.tf.Set_formant(setting);
        const QImage img = p.tf.Image();
        // The middle column lies well inside the vowel.
        const int x = 150;
        const ffb_entryT* e = p.entry(x);
        QVERIFY(e && e->lframe > 0);
        // F1 is expected near the 0.7 kHz the vowel was synthesized with.
        QVERIFY(std::abs(e->formant.f[0] - 0.7f) < 0.05f);
        int red = 0, cand = 0;
        // Counts palette indices in one column: 194 marks a formant, and 192 or 193 marks a
        // candidate.
        for (int y = 0; y < img.height(); ++y) {
            red += img.pixelIndex(x, y) == 194;
            cand += img.pixelIndex(x, y) == 192 || img.pixelIndex(x, y) == 193;
        }
        // One pixel per drawn formant, so no two of F1..F3 may share a row.
        QCOMPARE(red, int(formants.size()));
        for (int n : formants)
            QCOMPARE(img.pixelIndex(x, 255 - rowOf(p.tf, e->formant.f[n - 1])), 194);
        // Every candidate up to 1 kHz wide and inside the picture is drawn,
        // unless a formant drawn over it hides it.
        int hidden = 0, shown = 0;
        // Candidates are stored in c() as pairs, with the frequency at 2k and the width at 2k+1.
        // Pairs wider than 1 kHz or above the top row are skipped.
        for (int k = 0; k < e->nffb; ++k) {
            const int r = rowOf(p.tf, e->c()[2 * k]);
            if (e->c()[2 * k + 1] > 1.0f || r >= 256) continue;
            ++shown;
            for (int n : formants)
                hidden += rowOf(p.tf, e->formant.f[n - 1]) == r;
        }
        QVERIFY(shown >= 3);
        // For example, if five candidates are shown and F1 sits on one of their rows, setting 1
        // expects 4 candidate pixels.
        QCOMPARE(cand, candidates ? shown - hidden : 0);
        // Columns past the data's reach have no overlay: a pane without LPC draws none.
        p.tf.Set_LPC(false);
        const QImage plain = p.tf.Image();
        for (int y = 0; y < plain.height(); ++y)
            QVERIFY(plain.pixelIndex(x, y) < 192 || plain.pixelIndex(x, y) == 255);
    }

    void overlayTurnsAreBounded()
    {
        // 60 s; the screen shows its last second: each turn produces at most
        // one chunk of formant data, the frontier waits in between.
        TMultiCh ch;
        std::vector<int16_t> codes;
        const auto one = vowelA();
        // Whole copies of the vowel are appended until there are at least 60 s of samples at 16
        // kHz.
        while (codes.size() < 16000u * 60)
            codes.insert(codes.end(), one.begin(), one.end());
        TWaveObj* w = loadCodes(ch, codes, 1.0 / 16.0);
        const int n = int(codes.size());
        // The screen covers the last 16000 samples, which is the final second.
        w->SetScreen(n - 16000, n - 1, n - 16000, n - 1);
        TTFView tf;
        tf.Set_viewed_wave(w);
        tf.SetClientSize(300, 256);
        tf.Set_LPC(true);
        int turns = 0, last = 0;
        // The loop stops once computing ends, the frontier moves off 0, or 1000 turns pass.
        while (tf.FFBList()->Computing() && tf.FormantFrontier() == 0 && turns < 1000) {
            tf.Slice();
            const int now = tf.FFBList()->Get_nsamp();
            // Progress per turn may exceed one chunk by at most 400 samples of slack; the failure
            // message prints the step.
            QVERIFY2(now - last <= TTFView::kFFBChunk + 400, qPrintable(QString::number(now - last)));
            last = now;
            ++turns;
        }
        QVERIFY(turns >= 55);   // the 59 s before the screen take many turns
        // The remaining work is drained so the frontier can reach the full width.
        pump(ch);
        QCOMPARE(tf.FormantFrontier(), 300);
    }

    // Each row gives the formant setting, a cursor mode, the mouse frequency, whether the edit
    // takes, and the expected F1..F3. The row names show modes 0 to 3 as cursor, select, trace and
    // erase.
    void editing_data()
    {
        QTest::addColumn<int>("formant");
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("khz");      // where the mouse is
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QList<double>>("after");   // -1: unchanged, else the value in kHz (0.05 tolerance)
        QTest::newRow("select: no candidate within 0.2 kHz") << 2 << 1 << 1.7 << false << QList<double>{-1, -1, -1};
        QTest::newRow("select: the candidate it already is") << 2 << 1 << 1.3 << false << QList<double>{-1, -1, -1};
        // F2 moves onto the 0.7 kHz candidate under 0.75 kHz, and F1 is cleared so the formants
        // stay in order.
        QTest::newRow("select F2 onto F1's candidate clears F1") << 2 << 1 << 0.75 << true << QList<double>{0, 0.7, -1};
        QTest::newRow("trace F2 below F1 clears F1") << 2 << 2 << 0.5 << true << QList<double>{0, 0.5, -1};
        QTest::newRow("trace F1 above F2 clears F2 and F3") << 1 << 2 << 3.0 << true << QList<double>{3.0, 0, 0};
        QTest::newRow("trace F3") << 3 << 2 << 3.2 << true << QList<double>{-1, -1, 3.2};
        QTest::newRow("erase F3") << 3 << 3 << 2.0 << true << QList<double>{-1, -1, 0};
        QTest::newRow("cursor mode edits nothing") << 2 << 0 << 0.5 << false << QList<double>{-1, -1, -1};
        QTest::newRow("all formants shown: no editing") << 0 << 2 << 0.5 << false << QList<double>{-1, -1, -1};
    }
    void editing()
    {
        QFETCH(int, formant);
        QFETCH(int, mode);
        QFETCH(double, khz);
        QFETCH(bool, changed);
        QFETCH(QList<double>, after);
        Pane p;
        const int x = 150;
        const formantT before = p.entry(x)->formant;
        p.tf.Set_formant(formant);
        p.tf.Set_cursor(mode);
        // Computes the row as khz*analysis_nt directly; it equals rowOf up to rounding.
        const int y = 255 - int(std::lround(khz * p.tf.Engine().Get_analysis_nt()));
        int lo = 1 << 30, hi = -1;
        // Records the widest span of redraw requests. If hi stays -1, no redraw was asked for.
        p.tf.invalidate = [&](int a, int b) { lo = std::min(lo, a); hi = std::max(hi, b); };
        // The entry is captured before the edit so that the redrawn columns can be checked against
        // it.
        const ffb_entryT* edited = p.entry(x);
        QCOMPARE(p.tf.EditAt(x, y), changed);
        // An edit redraws the columns of the entry's span, no more.
        if (changed) {
            // The span is half-open: it must contain x and stay strictly inside columns 0 and 300.
            QVERIFY2(lo <= x && hi > x && lo > 0 && hi < 300, qPrintable(QStringLiteral("%1..%2").arg(lo).arg(hi)));
            for (int c = lo; c < hi; ++c)
                QVERIFY(p.entry(c) == edited);
            // The columns just outside the span belong to other entries.
            QVERIFY(p.entry(lo - 1) != edited && p.entry(hi) != edited);
        } else {
            QCOMPARE(hi, -1);
        }
        // A successful edit marks the data modified and no longer computed.
        QCOMPARE(p.tf.IsModified(), changed);
        QCOMPARE(p.tf.IsComputed(), !changed);
        const formantT now = p.entry(x)->formant;
        // An expected value of -1 means bit-for-bit unchanged; otherwise the value must be within
        // 0.05 kHz.
        for (int k = 0; k < 3; ++k) {
            if (after[k] < 0)
                QCOMPARE(now.f[k], before.f[k]);
            else
                QVERIFY2(std::abs(now.f[k] - after[k]) < 0.05, qPrintable(QString::number(now.f[k])));
        }
        // Erasing what is already 0 changes nothing and marks nothing.
        if (mode == 3) {
            // A fresh pane whose entry under column 150 has its formants cleared before erasing
            // near the top row.
            Pane q;
            q.tf.Set_formant(3);
            q.tf.Set_cursor(3);
            q.tf.FFBList()->SetEntryFormants(int(q.w->wiIdx(q.tf.WavePix().ISamp(x))), formantT{});
            QVERIFY(!q.tf.EditAt(x, 10));
            QVERIFY(!q.tf.IsModified());
        }
    }

    void readoutAtTheCursors()
    {
        Pane p;
        // Turning the readout on and pumping fills the text.
        p.tf.Set_readout(true);
        pump(p.ch);
        QVERIFY(!p.tf.ReadoutText().empty());
        // The cursors sit 2000 and 6000 samples past the screen start, which is 125 ms and 375 ms
        // at 16 kHz.
        p.w->Set_icur(p.w->Get_iscn() + 2000);
        p.w->Set_fcur(p.w->Get_iscn() + 6000);
        // A cursor move clears the text; it comes back once the cursors rest.
        pump(p.ch);
        QVERIFY(p.tf.ReadoutText().empty());
        // The text is rebuilt only after the timer fires, so the 300 ms wait comes before the
        // pump.
        QVERIFY(p.tf.ReadoutTimerActive());
        QTest::qWait(300);
        QVERIFY(!p.tf.ReadoutTimerActive());
        pump(p.ch);
        const QString t = QString::fromStdString(p.tf.ReadoutText());
        QVERIFY2(t.startsWith(QStringLiteral("F (Hz)\tInitl\tFinal\tDif:\r\nF1=\t ")), qPrintable(t));
        const QStringList rows = t.split(QStringLiteral("\r\n"));
        QCOMPARE(rows.size(), 4);
        // Column 1 of the F1 row is the initial value in Hz, within 35 of 700.
        QVERIFY2(std::abs(rows[1].split(QLatin1Char('\t'))[1].toInt() - 700) < 35, qPrintable(rows[1]));
        // The statistics of the frames between the cursors, under the readout.
        const QStringList st = QString::fromStdString(p.tf.StatsText()).split(QStringLiteral("\r\n"));
        QCOMPARE(st.size(), 4);
        QCOMPARE(st[0], QStringLiteral("F (Hz)\tMean\tSD\tN"));
        const QStringList row1 = st[1].split(QLatin1Char('\t'));
        QCOMPARE(row1[0], QStringLiteral("F1="));
        // The mean F1 must be within 50 Hz of 700, drawn from more than 10 frames.
        QVERIFY2(std::abs(row1[1].toInt() - 700) < 50 && row1[3].toInt() > 10, qPrintable(st[1]));
        p.tf.Set_readout(false);
        QVERIFY(p.tf.ReadoutText().empty());
        float f1 = 0, f2 = 0, f3 = 0;
        // A time inside the data yields formants; 5000 lies beyond the data and returns false.
        QVERIFY(p.tf.GetFormants(300.0, f1, f2, f3));
        QVERIFY(std::abs(f2 - 1.22f) < 0.06f);
        QVERIFY(!p.tf.GetFormants(5000.0, f1, f2, f3));
    }

    void formantFilesBesideTheRecording()
    {
        QTemporaryDir dir;
        Pane p;
        // Traced, saved, reopened by a fresh pane.
        p.tf.Set_formant(2);
        p.tf.Set_cursor(2);
        // F2 is traced at 1.5 kHz on the middle column, which makes the pane modified.
        QVERIFY(p.tf.EditAt(150, 255 - int(std::lround(1.5 * p.tf.Engine().Get_analysis_nt()))));
        const float traced = p.entry(150)->formant.f[1];
        const std::string name = dir.filePath(QStringLiteral("Speaker01.fbw")).toStdString();
        p.tf.Set_FFB_fname(name);
        // A successful save clears the modified flag.
        QVERIFY(p.tf.SaveFFB().ok());
        QVERIFY(!p.tf.IsModified());
        Pane q;
        q.tf.Set_FFB_fname(name);
        QVERIFY(q.tf.OpenFFB());
        pump(q.ch);
        // Data read from a file count as not computed.
        QVERIFY(!q.tf.IsComputed());
        QVERIFY(std::abs(q.entry(150)->formant.f[1] - traced) < 0.001f);
        // A missing file: false, data as it was.
        q.tf.Set_FFB_fname(dir.filePath(QStringLiteral("none.fbw")).toStdString());
        // The open fails and q keeps the data it loaded before.
        QVERIFY(!q.tf.OpenFFB());
        // Saving into a folder that does not exist fails with the name.
        q.tf.Set_FFB_fname(dir.filePath(QStringLiteral("no/x.fbw")).toStdString());
        const auto r = q.tf.SaveFFB();
        QVERIFY(!r.ok());
        // The error names the full path that could not be written.
        QCOMPARE(QString::fromStdString(r.error()), QStringLiteral("Unable to write ") + dir.filePath(QStringLiteral("no/x.fbw")));
        // An unnamed recording has no formant file name.
        QVERIFY(q.tf.New_FFB_fname().empty());
    }

    void fileBesideANamedRecordingKeepsItsCase()
    {
        QTemporaryDir dir;
        const QString wav = dir.filePath(QStringLiteral("Speaker01.wav"));
        wavbytes::save(wav.toStdString(), wavbytes::wav16(vowelA(), 1, 16000));
        {
            QFile f(dir.filePath(QStringLiteral("Speaker01.fbw")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // A single tab-separated line ending in CRLF. The test expects F1 = 0.65 at 105 and 20
            // coefficients after loading.
            f.write("100.000\t0.650\t1.100\t2.500\t-20.0\t8.000\t20\r\n");
        }
        TWavePlot plot;
        // Loading the recording makes the view pick up the formant file that shares its base name,
        // with the same letter case.
        QVERIFY(plot.SetFileName(wav));
        TTFPlot tf;
        tf.SetWavePlot(&plot);
        tf.View().SetClientSize(300, 256);
        tf.Set_LPC(true);
        pump(plot.Channels());
        QCOMPARE(QString::fromStdString(tf.View().Get_FFB_fname()), dir.filePath(QStringLiteral("Speaker01.fbw")));
        QVERIFY(!tf.View().IsComputed());
        // The coefficient count comes from the loaded file, not from a computation.
        QCOMPARE(tf.Get_ncoef(), 20);
        float f1 = 0, f2 = 0, f3 = 0;
        QVERIFY(tf.View().GetFormants(105.0, f1, f2, f3));
        QCOMPARE(f1, 0.65f);
    }

    void channelChangeWithEdits()
    {
        QTemporaryDir dir;
        const QString wav = dir.filePath(QStringLiteral("two.wav"));
        std::vector<int16_t> both;
        // Interleaved stereo: channel 1 carries the vowel and channel 2 carries it at half
        // amplitude.
        for (int16_t v : vowelA()) {
            both.push_back(v);
            both.push_back(int16_t(v / 2));
        }
        wavbytes::save(wav.toStdString(), wavbytes::wav16(both, 2, 16000));
        TWavePlot wp;
        QVERIFY(wp.SetFileName(wav));
        TTFPlot plot;
        plot.SetWavePlot(&wp);
        plot.View().SetClientSize(300, 256);
        plot.Set_LPC(true);
        pump(wp.Channels());
        QStringList asked;
        QList<AskAnswer> answers;
        // Prompts are replaced by a recorder that logs "caption: text" and returns queued answers,
        // or Ok once the queue is empty.
        plot.SetAsk([&](const std::string& text, const std::string& caption, AskButtons) {
            asked << QString::fromStdString(caption) + QStringLiteral(": ") + QString::fromStdString(text);
            return answers.isEmpty() ? AskAnswer::Ok : answers.takeFirst();
        });
        plot.View().Set_formant(2);
        plot.View().Set_cursor(2);
        // The edit makes the view modified before any channel change.
        QVERIFY(plot.View().EditAt(150, 100));
        const IWaveObj* first = plot.View().Get_viewed_wave();
        TTFDlg dlg(&plot, QStringLiteral("Time-frequency settings"));
        auto* chan = dlg.findChild<QSpinBox*>(QStringLiteral("Channel"));
        // The spin box allows only the two channels in the file.
        QVERIFY(chan && chan->maximum() == 2);
        const int was = chan->value();
        // Cancel: the channel and the edits stay.
        answers = {AskAnswer::Cancel};
        // Changing the channel asks first; on Cancel the spin box reverts and the same wave stays
        // viewed.
        chan->setValue(was == 1 ? 2 : 1);
        QCOMPARE(asked, QStringList{QStringLiteral("Channel select: Overwrite changes?")});
        QCOMPARE(chan->value(), was);
        QCOMPARE(plot.View().Get_viewed_wave(), first);
        QVERIFY(plot.View().IsModified());
        // OK: the other channel is shown, the edits given up without a save prompt.
        asked.clear();
        // This time the default Ok answer lets the switch through, and the edits are dropped.
        chan->setValue(was == 1 ? 2 : 1);
        QCOMPARE(asked, QStringList{QStringLiteral("Channel select: Overwrite changes?")});
        QCOMPARE(plot.ViewedChannel(), was == 1 ? 2 : 1);
        QVERIFY(plot.View().Get_viewed_wave() != first);
        QVERIFY(!plot.View().IsModified());
    }

    void dialogChecks()
    {
        QTemporaryDir dir;
        TMultiCh ch;
        TWaveObj* w = loadCodes(ch, vowelA(), 1.0 / 16.0);
        TTFPlot plot;
        plot.View().Set_viewed_wave(w);
        plot.View().SetClientSize(300, 256);   // hidden: no resize event
        plot.Set_LPC(true);
        pump(ch);
        QStringList asked;
        QList<AskAnswer> answers;
        plot.SetAsk([&](const std::string& text, const std::string& caption, AskButtons) {
            asked << QString::fromStdString(caption) + QStringLiteral(": ") + QString::fromStdString(text);
            return answers.isEmpty() ? AskAnswer::Ok : answers.takeFirst();
        });
        TTFDlg dlg(&plot, QStringLiteral("Time-frequency settings"));
        auto* file = dlg.findChild<QLineEdit*>(QStringLiteral("FFB_fname"));
        QVERIFY(file);
        const QString missing = dir.filePath(QStringLiteral("no/x.fbw"));
        // The parent folder does not exist, so Save reports the folder rather than the file.
        file->setText(missing);
        dlg.Save();
        QCOMPARE(asked, QStringList{QStringLiteral("Save formants: Path ") + dir.filePath(QStringLiteral("no")) + QStringLiteral(" does not exist")});
        asked.clear();
        // Smooth and Open run the same path check under their own captions.
        dlg.Smooth(false);
        QVERIFY(asked.value(0).startsWith(QStringLiteral("Smooth formants: Path ")));
        asked.clear();
        dlg.Open();
        QVERIFY(asked.value(0).startsWith(QStringLiteral("Open formants: Path ")));
        // An existing other file: asked before it is replaced; Cancel keeps it.
        const QString other = dir.filePath(QStringLiteral("Other.fbw"));
        {
            QFile f(other);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // This known content shows whether a later save replaced the file.
            f.write("keep");
        }
        file->setText(other);
        asked.clear();
        answers = {AskAnswer::Cancel};
        // Cancel on the overwrite question leaves the file untouched.
        dlg.Save();
        QCOMPARE(asked, QStringList{QStringLiteral("Save formants: Overwrite ") + other + QStringLiteral("?")});
        QFile f(other);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep"));
        f.close();
        asked.clear();
        // Ok replaces the file; saved data end with CRLF, and the view adopts the new name.
        dlg.Save();   // OK
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().endsWith("\r\n"));
        f.close();
        QCOMPARE(QString::fromStdString(plot.View().Get_FFB_fname()), other);
        // The current file again: no question.
        asked.clear();
        // Saving again to the view's own file asks nothing.
        dlg.Save();
        QVERIFY(asked.isEmpty());
        // Root is not blocked by permission bits, so the read-only case runs only for other users.
        if (::geteuid() != 0) {
            QFile::setPermissions(other, QFileDevice::ReadOwner);
            dlg.Save();
            QCOMPARE(asked, QStringList{QStringLiteral("Save formants: File ") + other + QStringLiteral(" is read-only")});
            QFile::setPermissions(other, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        // Edited data: computing asks first; Cancel keeps the edit.
        plot.View().Set_formant(3);
        plot.View().Set_cursor(3);
        // The QVERIFY2 message reports the frontier and the sample count if the edit is refused.
        pump(ch);
        QVERIFY2(plot.View().EditAt(150, 10), qPrintable(QStringLiteral("%1 %2").arg(plot.View().FormantFrontier()).arg(plot.View().FFBList()->Get_nsamp())));
        asked.clear();
        answers = {AskAnswer::Cancel};
        // Compute would overwrite the edit, so it asks first, and Cancel keeps the data modified.
        dlg.Compute();
        QCOMPARE(asked, QStringList{QStringLiteral("Compute formants: Overwrite changes?")});
        QVERIFY(plot.View().IsModified());
        // Opening a missing file in an existing folder.
        file->setText(dir.filePath(QStringLiteral("none.fbw")));
        asked.clear();
        answers = {AskAnswer::Ok};
        // Ok to the overwrite question, then a failed open: two prompts, and the edits survive.
        dlg.Open();
        QCOMPARE(asked, (QStringList{QStringLiteral("Open formants: Overwrite changes?"),
                                     QStringLiteral("Open formants: Unable to open ") + dir.filePath(QStringLiteral("none.fbw"))}));
        // A new image while edited: the save prompt with the file's name.
        QVERIFY(plot.View().IsModified());
        asked.clear();
        answers = {AskAnswer::No};
        // Detaching and reattaching the wave while modified prompts to save under the last name
        // set, none.fbw.
        plot.View().Set_viewed_wave(nullptr);
        plot.View().Set_viewed_wave(w);
        QCOMPARE(asked, QStringList{QStringLiteral("Formants: Save ") + dir.filePath(QStringLiteral("none.fbw")) + QStringLiteral("?")});
    }
};

QTEST_MAIN(TstTFFormants)
#include "tst_tf_formants.moc"
