// Waveform window, zoom and scroll controls, and the recorder driving a plot.
// Drawing is checked against sums computed here; recording runs on the fake
// device whose clock the test advances.

#include "signal/audio/FakeAudio.h"
#include "signal/audio/RecVCtl.h"
#include "signal/core/MultiCh.h"
#include "signal/analysis/Synth.h"
#include "signal/widgets/F0Plot.h"
#include "signal/widgets/MeasDlg.h"
#include "signal/widgets/TFPlot.h"
#include "signal/widgets/WavePlot.h"
#include "signal/widgets/WaveVCtl.h"
#include "signal/widgets/WaveWnd.h"
#include "WavBytes.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QPainter>
#include <QTimer>
#include <QTest>

#include <chrono>
#include <climits>
#include <cmath>
#include <thread>

using namespace lirra;
using namespace lirra::sig;

namespace {

// Loads codes into channel 1 of a container as one complete image.
TWaveObj* loadCodes(TMultiCh& ch, const std::vector<int16_t>& codes, double ms, int res = 15)
{
    // Only an empty container gets a new channel; a second call on the same container replaces
    // channel 1's image, which tfSettersBeforeLoadAndExtremes uses to load a recording at another
    // rate.
    if (ch.Get_nchan() == 0)
        ch.NewWaveObj();
    // The image is sized to exactly the codes given, so its allocated count and its sample count
    // agree.
    auto img = makeRef<TWaveImg>();
    img->AllocSamp(static_cast<int>(codes.size()));
    // The codes go into channel 1 of the image, starting at sample 0.
    img->SetSmallintLst(codes.data(), 1, 0, static_cast<int>(codes.size()));
    img->Set_nsamp(static_cast<int>(codes.size()));
    // res is the code width in bits: 15 by default, 16 where a test feeds full 16-bit codes.
    img->Set_res(res);
    img->Set_sample_ms(ms);
    TWaveObj* w = ch.Get_wave(1);
    // The returned pointer belongs to the container, not to the caller.
    w->SetWaveImg(img.get(), true);
    return w;
}

// Runs update turns until the list is empty or max_turns is reached. It answers the number of
// turns taken, so a caller can tell a finished computation from one stopped at the cap.
int pump(TMultiCh& ch, int max_turns = 100000)
{
    int n = 0;
    // The cap stops a computation that keeps posting new slices from hanging the test.
    while (ch.Get_upd().Get_nUpdate() > 0 && n < max_turns) {
        ch.Get_upd().UpdateCmd();
        ++n;
    }
    return n;
}

// Renders the whole client area as the window's clip, into an RGB32 image the size of the client.
QImage compose(const TWaveWnd& wnd)
{
    QImage img(wnd.ClientSize(), QImage::Format_RGB32);
    QPainter p(&img);
    wnd.Compose(p, img.rect());
    return img;
}

// A linear congruential generator with a fixed seed gives the same noise on every run, so expected
// sums can be recomputed here.
std::vector<int16_t> noise(int n, unsigned seed)
{
    std::vector<int16_t> v(static_cast<size_t>(n));
    uint32_t x = seed;
    for (auto& s : v) {
        x = x * 1664525u + 1013904223u;
        // The top 15 bits of the state range over 0..32767; subtracting 16384 gives the 15-bit
        // code range -16384..16383.
        s = static_cast<int16_t>(static_cast<int>(x >> 17) - 16384);   // 15-bit codes
    }
    return v;
}

// Polls cond once a millisecond for up to ms tries, then checks one last time. This waits for work
// done on the recorder's capture thread.
template <typename F>
bool waitFor(F cond, int ms = 5000)
{
    for (int i = 0; i < ms; ++i) {
        if (cond())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return cond();
}

int threadCount()
{
    // On Linux /proc/self/task holds one directory per thread of the process, so the count shows
    // whether recorder threads were joined.
    return static_cast<int>(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// 15-bit codes of a synthetic voice whose F0 glides from f_lo to f_hi over dur_s.
std::vector<int16_t> glide(double fs, double f_lo, double f_hi, double dur_s)
{
    // The F0 lambda rises linearly from f_lo at t = 0 to f_hi at t = dur_s.
    const auto x = synth::voice(fs, 0.2, dur_s, 0.2, [=](double t) { return f_lo + (f_hi - f_lo) * t / dur_s; },
                                        synth::vowelA());
    std::vector<int16_t> c(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        c[i] = static_cast<int16_t>(std::clamp(std::lround(x[i] * 16384.0), -16384L, 16383L));
    return c;
}

// Samples of a sine at hz for sample rate fs, with peak amp.
std::vector<int16_t> tone(double fs, double hz, int n, double amp = 8000.0)
{
    std::vector<int16_t> c(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        c[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(amp * std::sin(2 * M_PI * hz * i / fs)));
    return c;
}

// A 16-bit mono WAV file of 15-bit codes (doubled to 16 bits).
bool writeWav(const QString& path, const std::vector<int16_t>& codes, uint32_t rate)
{
    // Each 15-bit code is doubled into a 16-bit sample: -16384 becomes -32768 and 16383 becomes
    // 32766. The clamp only matters for codes outside 15 bits.
    std::vector<int16_t> s(codes.size());
    for (size_t i = 0; i < codes.size(); ++i)
        s[i] = static_cast<int16_t>(std::clamp(codes[i] * 2, -32768, 32767));
    // The file is a RIFF with a fmt chunk followed by a data chunk holding the doubled samples.
    const auto bytes = wavbytes::riff({wavbytes::chunk("fmt ", wavbytes::fmtBody(1, 1, rate, 2, 16)), wavbytes::chunk("data", wavbytes::pcm16(s))});
    QFile f(path);
    // Answers true only if the file opens and every byte is written.
    return f.open(QIODevice::WriteOnly) && f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

// An F0 plot's wave object on channel 1 of a container, drawn by a window of w x h.
struct F0Pane {
    // The members are built in order wave, view, wnd and destroyed in reverse, after the
    // destructor body has unhooked the wave.
    Ref<TWaveObj> wave = makeRef<TWaveObj>();
    Ref<TF0View> view = makeRef<TF0View>();
    TWaveWnd wnd;
    F0Pane(TMultiCh& ch, int w, int h)
    {
        // Registering on the container's wave update list lets pump(ch) drive the F0 computation
        // and the window's slices.
        wave->Set_wave_upd(ch.Get_wave_upd());
        // At exponent 12 the F0 wave has the y scale that f0PitchFilesKeepCaseAndUnnamedNeverLoads
        // expects from Get_yexp.
        wave->Set_yexp(12);
        view->AttachtoWave(wave.get());
        wnd.Attach(wave.get());
        // The F0 wave is analysed from channel 1 of the container.
        wave->Set_viewed_wave(ch.Get_wave(1));
        // Setting the size gives the window its columns; until then mx stays 0 and nothing is
        // folded.
        wnd.SetClientSize(w, h);
    }
    ~F0Pane()
    {
        // Clearing the viewed wave and the update list before the members are destroyed detaches
        // the F0 wave from the container, which outlives the pane.
        wave->Set_viewed_wave(nullptr);
        wave->Set_wave_upd(nullptr);
    }
};

} // namespace

class SignalWidgetsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a sample count and a client width; mx is the smaller of the width and 1280.
    void envelopeMatchesDirectFoldColumnByColumn_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("width");
        QTest::newRow("1000 samples in 500 columns") << 1000 << 500;   // fscn-iscn = 999
        QTest::newRow("1001 samples in 500 columns") << 1001 << 500;   // exactly 2 per column plus boundary
        // With span 299 over 500 columns q is 0 and r is 299, so a column advances by zero or one
        // sample.
        QTest::newRow("fewer samples than columns") << 300 << 500;
        // A width of 1500 is above the 1280-column limit, so 220 columns on the right hold nothing
        // but background.
        QTest::newRow("long wave over 1280 of 1500 pixels") << 100003 << 1500;
    }
    // Folds every column by hand from the sample table and checks the window's envelope, its
    // starting indices and the painted pixels against it.
    void envelopeMatchesDirectFoldColumnByColumn()
    {
        QFETCH(int, samples);
        QFETCH(int, width);
        TMultiCh ch;
        // The fixed seed 7 gives the same codes on every run.
        const auto codes = noise(samples, 7);
        TWaveObj* w = loadCodes(ch, codes, 1000.0 / 44100);
        w->Set_yexp(13);   // 15-bit full scale fills the window
        TWaveWnd wnd;
        wnd.Attach(w);
        // A height of 101 gives rows 0..100, the range the row checks below clamp to.
        wnd.SetClientSize(width, 101);
        pump(ch);
        const int mx = std::min(width, 1280);
        QCOMPARE(wnd.Get_mx(), mx);
        QVERIFY(wnd.Complete());
        // The table: xs[0] = 0, xs[mx] = last, Bresenham in between.
        const int span = samples - 1, q = span / mx, r = span % mx;
        // The error term starts at -mx. For 1000 samples in 500 columns (q 1, r 499): column 0 has
        // e + 998 = 498 > 0, so it spans 0..2 and e becomes -502; column 1 spans 2..4 and e
        // becomes -504.
        int e = -mx, xs = 0;
        const QImage img = compose(wnd);
        const QRgb green = QColor(0, 128, 0).rgb();
        for (int x = 0; x < mx; ++x) {
            int next = xs + q;
            // This is the Bresenham decision: a column takes one extra sample whenever the
            // accumulated remainder crosses zero, so the columns use up exactly span steps.
            if (e + 2 * r > 0) {
                ++next;
                e += 2 * r - 2 * mx;
            } else {
                e += 2 * r;
            }
            // ISamp(x) must be the first sample index of column x in the same table.
            QCOMPARE(wnd.WavePix().ISamp(x), xs);
            int lo = INT_MAX, hi = INT_MIN;
            // The bounds are inclusive, so a column also folds the first sample of the next
            // column, and neighbouring columns share one sample.
            for (int i = xs; i <= next; ++i) {
                lo = std::min<int>(lo, codes[static_cast<size_t>(i)]);
                hi = std::max<int>(hi, codes[static_cast<size_t>(i)]);
            }
            int glo = 0, ghi = 0;
            wnd.ColumnMinMax(x, glo, ghi);
            QCOMPARE(glo, lo);
            QCOMPARE(ghi, hi);
            // The column is painted from the row of the maximum down to the row of the minimum.
            const int top = std::clamp(wnd.RawRow(hi), 0, 100), bot = std::clamp(wnd.RawRow(lo), 0, 100);
            // Both ends of the vertical stroke must carry the wave colour used here.
            QVERIFY2(img.pixel(x, top) == green, qPrintable(QStringLiteral("x=%1 top=%2 bot=%3 lo=%4 hi=%5").arg(x).arg(top).arg(bot).arg(lo).arg(hi)));
            QCOMPARE(img.pixel(x, bot), green);
            // The row just above the maximum must not be wave coloured. It is checked only where
            // it exists and is not the zero row.
            if (top > 0 && top - 1 != wnd.ZeroRow())
                QVERIFY(img.pixel(x, top - 1) != green);
            xs = next;
        }
        // After mx columns the table must end exactly on the last sample.
        QCOMPARE(xs, samples - 1);
        if (width > mx)   // beyond 1280 columns nothing but background
            QCOMPARE(img.pixel(mx + 5, 50), TWaveWnd::BackgroundColor().rgb());
    }

    // Checks where raw codes land on the rows at the top exponent and below it, and that an
    // exponent beyond the range is not kept.
    void rowMappingFillsTheWindowAtTheTopExponent()
    {
        // 16-bit codes at yexp 14: full scale reaches the top and bottom rows; at 12 it runs off.
        TMultiCh ch;
        // With a period of 100 samples, sample 25 is the positive peak and sample 75 the negative
        // one.
        std::vector<int16_t> codes(2000);
        for (size_t i = 0; i < codes.size(); ++i)
            codes[i] = static_cast<int16_t>(std::lrint(32767.0 * std::sin(2 * M_PI * i / 100.0)));
        // The peaks are forced to the exact 16-bit extremes, which a rounded sine does not reach
        // on the negative side.
        codes[25] = 32767;
        codes[75] = -32768;
        TWaveObj* w = loadCodes(ch, codes, 0.05, 16);
        w->Set_yexp(14);
        TWaveWnd wnd;
        wnd.Attach(w);
        wnd.SetClientSize(200, 101);
        pump(ch);
        // In 101 rows the full positive scale lands on row 0, the full negative scale on row 100,
        // and zero on the middle row 50.
        QCOMPARE(wnd.RawRow(32767), 0);
        QCOMPARE(wnd.RawRow(-32768), 100);
        QCOMPARE(wnd.ZeroRow(), 50);
        w->Set_yexp(12);
        // Two exponent steps lower, 8192 already reaches or passes both edges, and full scale lies
        // more than 100 rows above the top.
        QVERIFY(wnd.RawRow(8192) <= 0 && wnd.RawRow(-8192) >= 100);
        QVERIFY(wnd.RawRow(32767) < -100);
        // The scale is kept within 3..14.
        w->Set_yexp(15);
        // The wave reports 12 after the request for 15: the out-of-range value is not stored.
        QCOMPARE(w->Get_yexp(), 12);
    }

    // Feeds a three-column pitch channel and checks that only a column holding voiced codes alone
    // gets a stroke.
    void pitchChannelDrawsNoLineToTheUnvoicedFloor()
    {
        // Columns of 10 samples: unvoiced only, mixed, voiced only.
        std::vector<int16_t> codes(31, -32768);
        for (int i = 11; i <= 15; ++i)
            codes[static_cast<size_t>(i)] = 1000;
        // Samples 20..30 rise by 100 per sample, from 2000 up to 3000.
        for (int i = 20; i <= 30; ++i)
            codes[static_cast<size_t>(i)] = static_cast<int16_t>(2000 + 100 * (i - 20));
        TMultiCh ch;
        ch.NewWaveObj();
        auto img = makeRef<TWaveImg>();
        img->AllocSamp(31);
        img->SetSmallintLst(codes.data(), 1, 0, 31);
        img->Set_nsamp(31);
        img->Set_res(16);
        img->Set_sample_ms(10.0);
        img->Set_cname("F0");
        TWaveObj* w = ch.Get_wave(1);
        w->SetWaveImg(img.get(), true);
        // The centre of -32768 puts value 0 on the bottom row, as the ZeroRow check below
        // confirms.
        w->Set_center(-32768);
        TWaveWnd wnd;
        wnd.Attach(w);
        // 31 samples over 3 columns is span 30 with q 10 and r 0. Column 0 folds samples 0..10,
        // column 1 folds 10..20, column 2 folds 20..30.
        wnd.SetClientSize(3, 101);
        pump(ch);
        QCOMPARE(wnd.ZeroRow(), 100);   // value 0 on the bottom row
        const QImage pic = compose(wnd);
        const QRgb green = QColor(0, 128, 0).rgb();
        auto painted = [&](int x) {
            int n = 0;
            for (int y = 0; y <= 100; ++y)
                n += pic.pixel(x, y) == green;
            return n;
        };
        // Column 1 mixes unvoiced codes with 1000 and with the 2000 at its shared boundary sample;
        // it gets no stroke at all.
        QCOMPARE(painted(1), 0);          // 1000 Hz code next to unvoiced frames: nothing
        const int top = wnd.RawRow(3000), bot = wnd.RawRow(2000);
        // Column 2 holds only voiced codes, 2000..3000, and paints every row from the row of 3000
        // down to the row of 2000.
        QCOMPARE(painted(2), bot - top + 1);   // voiced only: its range
    }

    // Checks that readout text is cut to kMaxText and that its control characters become spaces.
    void readoutTextIsCutAndDrawnOnOneLine()
    {
        TMultiCh ch;
        TWaveWnd wnd;
        wnd.Attach(loadCodes(ch, noise(100, 1), 0.05));
        // The tab and the CR LF pair must each become spaces, and the padding to 300 characters
        // forces the cut.
        QString s = QStringLiteral("F (Hz)\tInitl\r\n");
        while (s.size() < 300)
            s += QLatin1Char('x');
        wnd.SetText(s);
        QCOMPARE(wnd.Text().size(), 255);
        QVERIFY(!wnd.Text().contains(u'\t') && !wnd.Text().contains(u'\n') && !wnd.Text().contains(u'\r'));
        // The tab became one space and CR LF became two, so "F (Hz)\tInitl\r\n" reads "F (Hz)
        // Initl  ".
        QVERIFY(wnd.Text().startsWith(QStringLiteral("F (Hz) Initl  ")));
    }

    // Each row moves the screen by a number of columns, with a screen spread over 500 columns
    // either evenly or with a remainder.
    void scrollThenDrawEqualsFullRedraw_data()
    {
        QTest::addColumn<int>("shift");   // > 0 right (later samples), < 0 left
        QTest::addColumn<int>("width");   // screen samples - 1
        // 4999 steps over 500 columns give q 9 and r 499: the columns do not all hold the same
        // number of samples.
        QTest::newRow("right 137, remainder") << 137 << 4999;
        QTest::newRow("left 53, remainder") << -53 << 4999;
        QTest::newRow("right 1, remainder") << 1 << 4321;
        // 5000 steps over 500 columns give exactly 10 per column, with r 0.
        QTest::newRow("right 200, exact") << 200 << 5000;
        QTest::newRow("left 499, exact") << -499 << 5000;
    }
    // Draws, scrolls the ring and computes only the uncovered columns, then checks the picture
    // against a full recompute and, for even tables, against a fresh window.
    void scrollThenDrawEqualsFullRedraw()
    {
        QFETCH(int, shift);
        QFETCH(int, width);
        const auto codes = noise(40000, 11);
        TMultiCh ch;
        TWaveObj* w = loadCodes(ch, codes, 1000.0 / 22050);
        w->Set_yexp(13);
        TWaveWnd wnd;
        wnd.Attach(w);
        wnd.SetClientSize(500, 81);
        // The screen starts at sample 15000 and spans width steps.
        w->SetScreen(15000, 15000 + width, 15000, 15000 + width);
        pump(ch);
        QVERIFY(wnd.Complete());
        // A positive shift scrolls right to later samples; a negative one is passed to ScrollLeft
        // as a positive count of columns.
        if (shift > 0)
            wnd.ScrollRight(shift);
        else
            wnd.ScrollLeft(-shift);
        QVERIFY(wnd.Get_x_ref() != 0);   // the ring turned: no full replot
        QVERIFY(w->Get_iscn() != 15000);
        // Only the uncovered columns are folded in these turns; the rest of the bitmap is reused
        // through the ring.
        pump(ch);
        QVERIFY(wnd.Complete());
        const QImage scrolled = compose(wnd);
        // The same table, every column recomputed.
        wnd.WaveImgSet(false);
        pump(ch);
        // The picture built from scrolled and newly folded columns must match the one where every
        // column was recomputed.
        QCOMPARE(compose(wnd), scrolled);
        // With r 0 each column is exactly 10 samples, so a shift of s columns moves iscn by 10 s.
        // Right 200 gives iscn 17000, and a fresh table from 17000 is identical.
        if (width % 500 == 0) {
            // With an exact distribution the shifted table equals a fresh one.
            TMultiCh ch2;
            TWaveObj* w2 = loadCodes(ch2, codes, 1000.0 / 22050);
            w2->Set_yexp(13);
            TWaveWnd fresh;
            fresh.Attach(w2);
            fresh.SetClientSize(500, 81);
            w2->SetScreen(w->Get_iscn(), w->Get_fscn(), w->Get_iscn(), w->Get_fscn());
            pump(ch2);
            QCOMPARE(compose(fresh), scrolled);
        }
    }

    // Checks cursor placement on click, how the grab zones work, and how the final cursor follows
    // an initial cursor placed right of it.
    void mouseCursorPlacementAndGrabZones()
    {
        TMultiCh ch;
        TWaveObj* w = loadCodes(ch, noise(10000, 3), 0.05);
        TWaveWnd wnd;
        wnd.Attach(w);
        wnd.SetClientSize(500, 50);
        pump(ch);
        TWavePix& pix = wnd.WavePix();
        // Both cursors on the screen edges: first click places the initial cursor, the second the final.
        pix.InitlFirst(true);
        pix.PlaceCursor(100);
        QCOMPARE(w->Get_icur(), pix.ISamp(100));
        pix.PlaceCursor(300);
        QCOMPARE(w->Get_fcur(), pix.ISamp(300));
        // Both on screen: a click outside the zones changes nothing.
        pix.PlaceCursor(200);
        QCOMPARE(w->Get_icur(), pix.ISamp(100));
        QCOMPARE(w->Get_fcur(), pix.ISamp(300));
        // Grabbing the final cursor 10 columns to its right and dragging.
        pix.PlaceCursor(310);
        QVERIFY(pix.FinalZone());
        // The drag keeps the 10-column offset of the grab, so the cursor lands at column 400, not
        // at the mouse's 410.
        pix.DragCursor(410);
        QCOMPARE(w->Get_fcur(), pix.ISamp(400));
        // The initial cursor put right of the final one sends the final one to the screen end.
        w->Set_icur(pix.ISamp(450));
        QCOMPARE(w->Get_fcur(), w->Get_fscn());
    }

    // Zooms in ten levels from cursors a quarter in from each edge, checks that an eleventh level
    // is refused, then zooms back out to the whole wave.
    void zoomTenLevelsAndBackToTheStart()
    {
        TWavePlot plot;
        plot.resize(600, 120);
        loadCodes(plot.Channels(), noise(200000, 5), 0.05);
        TWaveZoom zoom;
        zoom.SetWavePlot(&plot);
        IWaveObj* w = zoom.Wave();
        QVERIFY(w);
        // At the start the whole wave of 200000 samples is on screen.
        QCOMPARE(w->Get_iscn(), 0);
        QCOMPARE(w->Get_fscn(), 199999);
        for (int level = 1; level <= 10; ++level) {
            const int a = w->Get_iscn(), b = w->Get_fscn();
            // The cursors sit a quarter of the screen in from each edge, so each zoom narrows the
            // screen to the middle half.
            w->Set_icur(a + (b - a) / 4);
            w->Set_fcur(b - (b - a) / 4);
            QVERIFY2(zoom.ZoomIn(), qPrintable(QString::number(level)));
            QCOMPARE(zoom.Depth(), level);
        }
        const int a = w->Get_iscn(), b = w->Get_fscn();
        // Moving the initial cursor only to iscn + 1 gives a valid selection, so the refusal can
        // only come from the ten-level limit.
        w->Set_icur(a + 1);
        QVERIFY(!zoom.ZoomIn());   // an eleventh level is refused
        // The refused zoom leaves the screen exactly as it was.
        QCOMPARE(w->Get_iscn(), a);
        QCOMPARE(w->Get_fscn(), b);
        for (int level = 10; level >= 1; --level)
            QVERIFY(zoom.ZoomOut());
        QCOMPARE(zoom.Depth(), 0);
        QCOMPARE(w->Get_iscn(), 0);
        QCOMPARE(w->Get_fscn(), 199999);
        // Scrolled only: zooming out returns to the whole wave.
        w->SetScreen(50000, 59999, 50000, 59999);
        QCOMPARE(zoom.Depth(), 1);
        zoom.ZoomOut();
        QCOMPARE(w->Get_iscn(), 0);
        QCOMPARE(w->Get_fscn(), 199999);
    }

    // Each row gives cursor positions and the expected readout text; only cursors strictly inside
    // the screen add F0.
    void zoomReadout_data()
    {
        QTest::addColumn<int>("icur");
        QTest::addColumn<int>("fcur");
        QTest::addColumn<QString>("text");
        // 100 samples at 0.05 ms is 5 ms, and one 5 ms period is 200 Hz.
        QTest::newRow("inside the screen") << 1000 << 1100 << QStringLiteral(" t=5.000 ms  F0=200.0 Hz");
        QTest::newRow("initial on the screen edge") << 0 << 100 << QStringLiteral(" t=5.000 ms");
        // The whole 10000-sample wave is on screen, so 9999 is the screen's last sample.
        QTest::newRow("final on the screen edge") << 9899 << 9999 << QStringLiteral(" t=5.000 ms");
    }
    void zoomReadout()
    {
        QFETCH(int, icur);
        QFETCH(int, fcur);
        QFETCH(QString, text);
        TWavePlot plot;
        plot.resize(400, 100);
        loadCodes(plot.Channels(), noise(10000, 2), 0.05);   // 20 kHz: 100 samples = 5 ms
        TWaveZoom zoom;
        zoom.SetWavePlot(&plot);
        // The final cursor is set first. An initial cursor placed right of the final one would
        // send the final cursor to the screen end, as mouseCursorPlacementAndGrabZones shows.
        zoom.Wave()->Set_fcur(fcur);
        zoom.Wave()->Set_icur(icur);
        // QTRY_COMPARE keeps running the event loop until the text matches, which lets the readout
        // timer fire.
        QTRY_COMPARE(zoom.ReadoutText(), text);   // through the 200 ms timer
    }

    // Holds the scroll bar on a manual clock, checks each step, then runs to the end of the wave
    // and drags the thumb back to the start.
    void scrollStepsFollowElapsedTimeAndStopAtTheEnd()
    {
        TWavePlot plot;
        // The sunken frame takes one pixel on each side, so 502 leaves a 500-column client.
        plot.resize(502, 100);   // a 500-column client inside the sunken frame
        plot.show();
        loadCodes(plot.Channels(), noise(20000, 9), 0.05);
        QCOMPARE(plot.ChannelWindow(1)->Get_mx(), 500);
        TWaveScroll bar;
        ManualClock clock;
        bar.SetClock(&clock);
        bar.SetVBlank(nullptr);
        bar.SetWavePlot(&plot);
        IWaveObj* w = bar.Wave();
        // 5000 steps over 500 columns is exactly 10 samples per column, so a step of s pixels
        // moves iscn by 10 s samples.
        w->SetScreen(0, 5000, 0, 5000);   // 10 samples per column in 500 columns
        QVERIFY(bar.BarVisible());
        bar.Hold(+1);
        QVERIFY(bar.Scrolling());
        // 10 ms per turn is 4 px; after two start-up turns the step grows by at most 1 px.
        // The carried fraction makes up the distance held back: 7 turns of 10 ms move 28 px.
        const int expected[] = {4, 4, 1, 2, 3, 4, 5, 6, 7, 4, 4};
        for (int s : expected) {
            const int before = w->Get_iscn();
            clock.advanceMs(10);
            bar.ScrollTurn();
            QVERIFY2(w->Get_iscn() - before == 10 * s, qPrintable(QStringLiteral("%1 %2 %3").arg(before).arg(w->Get_iscn()).arg(s)));
        }
        // Held on: the screen stops at the last sample, the thumb against the right button.
        for (int i = 0; i < 2000; ++i) {
            clock.advanceMs(10);
            bar.ScrollTurn();
        }
        QCOMPARE(w->Get_fscn(), 19999);
        // At the end the screen width of 5000 steps is kept, so iscn stops at 14999.
        QCOMPARE(w->Get_fscn() - w->Get_iscn(), 5000);
        QCOMPARE(bar.ThumbRect().right() + 1, bar.width() - TWaveScrollCtl::kButtonWidth);
        bar.Hold(0);
        QVERIFY(!bar.Scrolling());
        // Dragging the thumb to the left end returns to sample 0, width kept.
        bar.DragThumbTo(0);
        QCOMPARE(w->Get_iscn(), 0);
        QCOMPARE(w->Get_fscn(), 5000);
        QCOMPARE(MulDiv(10, 3, 0), 0);   // a whole-wave screen divides by zero samples
    }

    // Checks which recorder settings are taken or refused, and how the buffer and display lengths
    // hold each other in place.
    void recorderSettingsRules()
    {
        ManualClock clock;
        FakeAudioBackend fake(clock);
        TmmRecord rec({&fake, &clock, nullptr, nullptr});
        // The rates 8000 and 50000 leave 22050 in place, while 11000 and 48000 are taken.
        rec.SetSampleHz(8000);
        QCOMPARE(rec.SampleHz(), 22050.0);
        rec.SetSampleHz(50000);
        QCOMPARE(rec.SampleHz(), 22050.0);
        rec.SetSampleHz(11000);
        QCOMPARE(rec.SampleHz(), 11000.0);
        rec.SetSampleHz(48000);
        QCOMPARE(rec.SampleHz(), 48000.0);
        rec.SetBufSec(5);
        rec.SetDispSec(5);
        // A 0.1 s buffer is refused while the display is 5 s long: the buffer stays at 5.
        rec.SetBufSec(0.1);
        QCOMPARE(rec.BufSec(), 5.0);
        // Shrinking the buffer below the display pulls the display down with it, and growing the
        // display pushes the buffer up, so the display never exceeds the buffer.
        rec.SetBufSec(3);
        QCOMPARE(rec.DispSec(), 3.0);
        rec.SetDispSec(8);
        QCOMPARE(rec.BufSec(), 8.0);
        // Three channels are refused and the count stays at 1; two are taken.
        rec.SetNChan(3);
        QCOMPARE(rec.NChan(), 1);
        rec.SetNChan(2);
        QCOMPARE(rec.NChan(), 2);
    }

    // Records 1.3 s of fake device time into a displayed wave and checks that the kept samples are
    // the device's samples shifted to 15 bits.
    void recordingForAKnownTimeKeepsWhatTheDeviceProduced()
    {
        ManualClock clock;
        FakeAudioBackend fake(clock);
        // Sample 0 is the most negative code and sample 1 the most positive, to check the shift at
        // both extremes. Every other channel carries -v/2.
        auto source = [](int16_t* dst, int64_t first, int n, const StreamFormat& fmt) {
            for (int i = 0; i < n; ++i) {
                const int64_t k = first + i;
                const int16_t v = k == 0 ? -32768 : k == 1 ? 32767 : static_cast<int16_t>((k * 37) % 60000 - 30000);
                for (int c = 0; c < fmt.channels; ++c)
                    dst[static_cast<size_t>(i) * fmt.channels + c] = static_cast<int16_t>(c == 0 ? v : -v / 2);
            }
        };
        fake.setCaptureSource(source);
        QueuedPoster poster;
        TMultiCh ch;
        ch.NewWavePlot();
        TWaveWnd wnd;
        wnd.Attach(ch.Get_wave(1));
        wnd.SetClientSize(400, 60);
        TmmRecord rec({&fake, &clock, &poster, nullptr});
        rec.SetSampleHz(44100);
        rec.SetBufSec(5);
        rec.SetDispSec(2);
        int done = 0;
        rec.OnRecordDone = [&] { ++done; };
        auto r = rec.RecordWave(&ch);
        // The result must both hold a value and have that value true.
        QVERIFY(r && *r);
        QVERIFY(rec.IsRecording());
        // 882 samples is 20 ms at 44100 Hz.
        QCOMPARE(rec.Recording()->Get_buf_nsamp(), 882);
        // The maximum recording is the 5 s buffer: 5 x 44100 = 220500 samples.
        QCOMPARE(rec.Recording()->Get_mscan_rec(), 220500);
        TWaveObj* w = ch.Get_wave(1);
        // The 2 s display covers 2 x 44100 = 88200 samples.
        QCOMPARE(w->Get_fscn(), 88200);   // the first two seconds on screen
        Ref<IWaveImgR> img;
        w->GetWaveImgI(img);
        QCOMPARE(img->Get_msamp(), 220500);
        // Replacing the images while recording is refused.
        QVERIFY(!ch.OpenWaveFile("/nonexistent.wav"));
        QVERIFY(!ch.NewWavePlot());
        QCOMPARE(ch.LastVeto(), std::string("Still recording"));
        // 1.3 s of device time, while the display draws and the cursor follows.
        for (int i = 0; i < 130; ++i) {
            clock.advanceMs(10);
            ch.Get_upd().UpdateCmd();
            ch.Get_upd().UpdateCmd();
        }
        // The samples arrive on the capture thread, so the count is polled rather than read once.
        QVERIFY(waitFor([&] { return img->Get_nsamp() == 57330; }));
        QVERIFY(w->Get_pcur() > 0 && w->Get_pcur() <= 57330);
        rec.StopRecording();
        // The end of the recording arrives as a posted event, which runPending delivers on this
        // thread.
        QVERIFY(waitFor([&] { return poster.pending() > 0; }));
        poster.runPending();
        QCOMPARE(done, 1);
        QVERIFY(!rec.IsRecording());
        w->GetWaveImgI(img);
        QCOMPARE(img->Get_nsamp(), 57330);
        // When it stops, the image is cut down to the samples actually captured.
        QCOMPARE(img->Get_msamp(), 57330);   // trimmed to what was captured
        std::vector<int16_t> got(57330);
        img->GetSmallintLst(got.data(), 1, 0, 57330);
        // The 16-bit extremes shift to -16384 and 16383.
        QCOMPARE(got[0], int16_t(-16384));
        QCOMPARE(got[1], int16_t(16383));
        std::vector<int16_t> want(57330);
        // The source is run again for one channel of 882-sample blocks to rebuild what channel 0
        // delivered.
        source(want.data(), 0, 57330, {44100, 1, 882});
        for (size_t i = 0; i < want.size(); ++i)
            if (got[i] != static_cast<int16_t>(want[i] >> 1))
                QFAIL(qPrintable(QStringLiteral("sample %1").arg(i)));
        pump(ch);
        QVERIFY(wnd.Complete());
    }

    // Records stereo until the buffer fills and checks that each channel gets its own samples.
    void stereoRecordingDeinterleaves()
    {
        ManualClock clock;
        FakeAudioBackend fake(clock);
        fake.setCaptureSource([](int16_t* dst, int64_t first, int n, const StreamFormat& fmt) {
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < fmt.channels; ++c)
                    dst[static_cast<size_t>(i) * fmt.channels + c] = static_cast<int16_t>((c ? -2 : 2) * ((first + i) % 1000));
        });
        QueuedPoster poster;
        TMultiCh ch;
        TmmRecord rec({&fake, &clock, &poster, nullptr});
        rec.SetSampleHz(44100);
        rec.SetNChan(2);
        rec.SetBufSec(0.5);
        QVERIFY(*rec.RecordWave(&ch));
        QCOMPARE(rec.Recording()->Get_buf_nsamp(), 3528);
        QCOMPARE(ch.Get_nchan(), 2);
        // 600 ms of device time passes the 0.5 s buffer, so the recording ends without a stop
        // call.
        clock.advanceMs(600);
        QVERIFY(waitFor([&] { return poster.pending() > 0; }));   // the buffer is full: it ends by itself
        poster.runPending();
        QVERIFY(!rec.IsRecording());
        for (int c = 1; c <= 2; ++c) {
            Ref<IWaveImgR> img;
            ch.Get_wave(c)->GetWaveImgI(img);
            // 0.5 s at 44100 Hz is 22050 samples per channel.
            QCOMPARE(img->Get_nsamp(), 22050);
            QCOMPARE(img->Get_msamp(), 22050);
            int16_t v = 0;
            img->GetSmallintLst(&v, 1, 1234, 1);
            // At sample 1234, 1234 mod 1000 = 234, doubled to 468 and shifted right one bit back
            // to 234; channel 2 gives -234.
            QCOMPARE(int(v), (c == 1 ? 1 : -1) * 234);
        }
        // The second channel views the first.
        QCOMPARE(ch.Get_wave(2)->Get_viewed_wave(), static_cast<IWaveObj*>(ch.Get_wave(1)));
    }

    // Starts and stops a recording 40 times, then destroys the recorder while it records, and
    // checks that the thread count returns to where it started.
    void startStopLoopsLeaveNoThread()
    {
        ManualClock clock;
        FakeAudioBackend fake(clock);
        fake.setCaptureSource(FakeAudioBackend::sine(440, 8000));
        QueuedPoster poster;
        TMultiCh ch;
        TWaveWnd wnd;
        ch.NewWavePlot();
        wnd.Attach(ch.Get_wave(1));
        wnd.SetClientSize(300, 40);
        // The baseline is taken before any recorder exists.
        const int threads = threadCount();
        {
            TmmRecord rec({&fake, &clock, &poster, nullptr});
            rec.SetSampleHz(16000);
            int done = 0;
            rec.OnRecordDone = [&] { ++done; };
            for (int i = 0; i < 40; ++i) {
                QVERIFY(*rec.RecordWave(&ch));
                // 320 samples is 20 ms at 16000 Hz.
                QCOMPARE(rec.Recording()->Get_buf_nsamp(), 320);
                clock.advanceMs(25);
                ch.Get_upd().UpdateCmd();
                rec.StopRecording();
                QVERIFY(waitFor([&] { return poster.pending() > 0; }));
                // Every pending event is run, so no end of recording is left over for the next
                // loop.
                while (poster.runPending() > 0) {}
                QCOMPARE(done, i + 1);
                QVERIFY(!rec.IsRecording());
            }
            QCOMPARE(threadCount(), threads);
            // Destroyed while recording: the thread is joined, the end never arrives.
            QVERIFY(*rec.RecordWave(&ch));
            clock.advanceMs(30);
        }
        QCOMPARE(threadCount(), threads);
        while (poster.runPending() > 0) {}
        Ref<IWaveImgR> img;
        ch.Get_wave(1)->GetWaveImgI(img);
        // Even after a recording cut off by destruction, the image's allocated and present counts
        // agree.
        QCOMPARE(img->Get_msamp(), img->Get_nsamp());
    }

    // Records into a shown plot while timer ticks drive device time, then checks that a playing
    // plot refuses to record.
    void recordsIntoAPlotThroughPostedEventsAndRefusesWhilePlaying()
    {
        TWavePlot plot;
        plot.resize(402, 100);
        plot.show();
        ManualClock clock;
        FakeAudioBackend fake(clock);
        fake.setCaptureSource(FakeAudioBackend::sine(200, 12000));
        plot.SetAudio({&fake, &clock, nullptr, nullptr});
        TmmRecord rec({&fake, &clock, plot.Poster(), nullptr});
        rec.SetSampleHz(22050);
        rec.SetBufSec(1);
        rec.SetDispSec(0.5);
        bool done = false;
        rec.OnRecordDone = [&] { done = true; };
        QVERIFY(*rec.RecordWave(&plot.Channels()));
        TWaveChan* wnd = plot.ChannelWindow(1);
        // Half a second at 22050 Hz is 11025 samples on screen.
        QCOMPARE(wnd->Get_wave()->Get_fscn(), 11025);
        // Device time runs along with the event loop; the end arrives as a posted event.
        QTimer ticks;
        // Each 2 ms timer tick advances device time by 20 ms, so device time runs about ten times
        // faster than the event loop.
        connect(&ticks, &QTimer::timeout, this, [&] { clock.advanceMs(20); });
        ticks.start(2);
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        ticks.stop();
        QVERIFY(!rec.IsRecording());
        Ref<IWaveImgR> img;
        wnd->Get_wave()->GetWaveImgI(img);
        QCOMPARE(img->Get_nsamp(), 22050);
        QCOMPARE(img->Get_msamp(), 22050);
        // The screen followed the recording cursor past its first half second; the cursor is hidden again.
        QVERIFY(wnd->Get_wave()->Get_iscn() > 0);
        // The screen followed the recording cursor but kept its 11025-step width.
        QCOMPARE(wnd->Get_wave()->Get_fscn() - wnd->Get_wave()->Get_iscn(), 11025);
        QCOMPARE(wnd->Get_wave()->Get_pcur(), 22050);
        QTRY_VERIFY(wnd->Complete());
        // A plot that is playing refuses a recording: nothing is captured.
        QVERIFY(*plot.PlayWave(true));
        QVERIFY(plot.Playing());
        // The refusal is a value of false, not an error.
        QCOMPARE(*rec.RecordWave(&plot.Channels()), false);
        QVERIFY(!rec.IsRecording());
        wnd->Get_wave()->GetWaveImgI(img);
        // The image keeps its earlier length, so nothing was captured.
        QCOMPARE(img->Get_msamp(), 22050);
        plot.PlayStop();
        QTRY_VERIFY(!plot.Playing());
    }

    // A device that fails to open gives an error result with its message; a null container gives a
    // plain false.
    void deviceThatCannotOpenStartsNothing()
    {
        ManualClock clock;
        FakeAudioBackend fake(clock);
        fake.setFailOpen(true);
        QueuedPoster poster;
        TMultiCh ch;
        TmmRecord rec({&fake, &clock, &poster, nullptr});
        auto r = rec.RecordWave(&ch);
        QVERIFY(!r);
        QCOMPARE(r.error(), std::string("Cannot open audio device"));
        QVERIFY(!rec.IsRecording());
        QCOMPARE(*rec.RecordWave(nullptr), false);
    }

    // ---- the analysis plots ----

    void tfScrollThenComputeEqualsFullReplot()
    {
        // The first rows of the picture are computed, the screen moves 40 columns, and after the
        // new columns are computed the picture must equal a replot from scratch.
        TMultiCh ch;
        // 1/16 ms per sample is 16 kHz.
        const double ms = 1.0 / 16.0;
        std::vector<int16_t> codes = noise(40000, 7);
        const auto t = tone(16000.0, 1500.0, 40000);
        for (size_t i = 0; i < codes.size(); ++i)
            codes[i] = static_cast<int16_t>(codes[i] / 8 + t[i]);
        TWaveObj* w1 = loadCodes(ch, codes, ms);
        TTFView scrolled;
        scrolled.Set_viewed_wave(w1);
        scrolled.SetClientSize(200, 128);
        // 10000 steps over 200 columns is 50 samples per column.
        w1->SetScreen(0, 10000, 0, 10000);
        pump(ch);
        QVERIFY(!scrolled.Computing());
        int shifted = 0;
        scrolled.scroll = [&](int sx) { shifted += sx; };
        // Moving 2000 samples is 40 columns of 50, reported as a scroll of -40: the picture moves
        // left.
        w1->SetScreen(2000, 12000, 2000, 12000);   // 40 columns later
        QCOMPARE(shifted, -40);
        pump(ch);
        TTFView fresh;
        fresh.Set_viewed_wave(w1);
        fresh.SetClientSize(200, 128);
        pump(ch);
        QVERIFY(!fresh.Computing());
        QCOMPARE(scrolled.Image(), fresh.Image());
        // And back: the picture moves the other way, still equal to a replot.
        w1->SetScreen(1000, 11000, 1000, 11000);
        QCOMPARE(shifted, -20);
        pump(ch);
        // Setting the size again makes the fresh view replot at the new screen.
        fresh.SetClientSize(200, 128);
        pump(ch);
        QCOMPARE(scrolled.Image(), fresh.Image());
    }

    // Checks that a spectrum window's time-frequency cursor is drawn as an inverted row across its
    // time span, and that it goes when the window closes.
    void tfCursorOfASpectrumWindowIsDrawnInverted()
    {
        TMultiCh ch;
        TWaveObj* w1 = loadCodes(ch, tone(16000.0, 1500.0, 16000, 400.0), 1.0 / 16.0);
        TTFView tf;
        tf.Set_viewed_wave(w1);
        tf.SetClientSize(300, 256);
        pump(ch);
        EWaveView spectrum;   // a window that sets the time-frequency cursor
        // The cursor comes only from an open view that sets it.
        w1->OpenViewEx(&spectrum, 1);
        w1->SetTFTime(4000, 8000);
        w1->SetTFFreq(48, 9);   // bin 48 of a 2^9 FFT: display row 96, 1.5 kHz
        int row = 0, x0 = 0, x1 = 0;
        QVERIFY(tf.TFCursor(row, x0, x1));
        // Rows count down from the top of the 256-row image, so display row 96 from the bottom is
        // row 159.
        QCOMPARE(row, 255 - 96);
        QCOMPARE(x0, tf.WavePix().XPix(4000));
        QCOMPARE(x1, tf.WavePix().XPix(8000));
        QImage shot(300, 256, QImage::Format_RGB32);
        QPainter p(&shot);
        tf.Compose(p, shot.rect());
        p.end();
        const QImage plain = tf.Image().convertToFormat(QImage::Format_RGB32);
        const int mid = (x0 + x1) / 2;
        // On the cursor row the grey level is inverted against the plain image.
        QCOMPARE(qGray(shot.pixel(mid, row)), 255 - qGray(plain.pixel(mid, row)));
        // Three rows away the picture is unchanged.
        QCOMPARE(shot.pixel(mid, row - 3), plain.pixel(mid, row - 3));
        w1->CloseView(&spectrum);
        QVERIFY(!tf.TFCursor(row, x0, x1));
    }

    // Checks that a 1.5 kHz tone darkens a narrow band centred on row 96 in three columns.
    void tfToneLandsOnItsRow()
    {
        TMultiCh ch;
        const double fs = 16000.0;
        TWaveObj* w1 = loadCodes(ch, tone(fs, 1500.0, 16000, 400.0), 1000.0 / fs);   // about -32 dB: inside the scale
        TTFView tf;
        tf.Set_viewed_wave(w1);
        tf.SetClientSize(300, 256);
        pump(ch);
        // 2^10 x 1/16 ms = 64 rows per kHz: 1.5 kHz is row 96 from the bottom.
        QCOMPARE(tf.Engine().Get_analysis_nt(), 64.0);
        const QImage img = tf.Image();
        for (int x : {50, 150, 250}) {
            // The centre of the darkest rows (a loud tone saturates a few).
            int shade = 256, sum = 0, count = 0;
            // The darkest index over rows 1..255 is found first, since a loud tone can saturate
            // several rows to the same shade.
            for (int r = 1; r < 256; ++r)
                shade = std::min(shade, img.pixelIndex(x, 255 - r));
            for (int r = 1; r < 256; ++r)
                if (r % 64 != 0 && img.pixelIndex(x, 255 - r) == shade)
                    sum += r, ++count;
            const double centre = double(sum) / count;
            QVERIFY2(std::abs(centre - 96) <= 1.0, qPrintable(QString::number(centre)));
            QVERIFY2(count < 16, qPrintable(QString::number(count)));   // a narrow band, not a smear
            QVERIFY(shade < 128);                          // the tone is dark ...
            // Row 200 from the bottom is 200 / 64, about 3.1 kHz.
            QVERIFY(img.pixelIndex(x, 255 - 200) > 150);   // ... and 3.1 kHz nearly white
        }
    }

    // Checks settings made before any recording, a client taller than the bitmap, and floors up to
    // the float extremes.
    void tfSettersBeforeLoadAndExtremes()
    {
        TMultiCh ch;
        TTFView tf;
        tf.Set_BW(150.0f);   // before any recording
        // 800 rows is taller than the 512-row bitmap, so the top 288 rows are outside it.
        tf.SetClientSize(200, 800);   // taller than the 512-row bitmap
        TWaveObj* w1 = loadCodes(ch, tone(16000.0, 1000.0, 8000), 1.0 / 16.0);
        tf.Set_viewed_wave(w1);
        QCOMPARE(tf.Engine().Get_nn(), 107);   // round(1000 / 150 / (1/16))
        loadCodes(ch, tone(8000.0, 1000.0, 4000), 1.0 / 8.0);   // a new recording at another rate
        // At 8 kHz, 1000 / 150 / (1/8) = 53.3, which rounds to 53.
        QCOMPARE(tf.Engine().Get_nn(), 53);
        pump(ch);
        QCOMPARE(tf.Engine().Get_my(), 512);
        QImage img = tf.Image();
        QCOMPARE(img.height(), 800);
        // Row 100 lies above the bitmap, which starts at row 288.
        QCOMPARE(img.pixelIndex(10, 100), 255);   // above the bitmap: grey

        // The forms' floor -440 then range 64: the top stays, the floor moves to -456.
        tf.Set_dB_floor(-440.0f);
        tf.Set_dB_range(64.0f);
        QCOMPARE(tf.Get_dB_floor(), -456.0f);
        // For every floor, including values near the float limits, each sampled index must stay
        // within 64..191.
        for (float floor : {-456.0f, -1.0e6f, 1.0e6f, -3.0e38f, 3.0e38f, 0.0f}) {
            tf.Set_dB_floor(floor);
            pump(ch);
            img = tf.Image();
            for (int x = 0; x < 200; x += 7)
                for (int y = 800 - 512; y < 800; y += 3) {
                    const int v = img.pixelIndex(x, y);
                    QVERIFY2(v >= 64 && v <= 191, qPrintable(QStringLiteral("floor %1: %2").arg(double(floor)).arg(v)));
                }
        }
    }

    // Computes F0 from a glide from 120 to 240 Hz and checks the folded maximum and the olive
    // stroke at five times along it.
    void f0PlotDrawsGlideWhereExpected()
    {
        TMultiCh ch;
        const double fs = 16000.0;
        TWaveObj* w1 = loadCodes(ch, glide(fs, 120.0, 240.0, 1.0), 1000.0 / fs);
        F0Pane f0(ch, 280, 100);
        pump(ch);
        QCOMPARE(f0.wave->Get_color(), TF0View::kColorComputed);
        QVERIFY(f0.view->IsComputed());
        // Samples of the primary wave, used to turn a time into a column.
        const int msamp = w1->Get_primary_msamp();   // 1.4 s
        const QImage img = compose(f0.wnd);
        const QRgb olive = TWaveWnd::WaveColor(TF0View::kColorComputed).rgb();
        for (double t : {0.3, 0.5, 0.7, 0.9, 1.1}) {
            // The glide starts at 0.2 s and rises 120 Hz per second: at 0.5 s it is 156 Hz.
            const double want = 120.0 + 120.0 * (t - 0.2);
            // At t 0.5 with 22400 samples: 8000 x 280 / 22400 = column 100.
            const int x = static_cast<int>(t * fs * 280 / msamp);
            int lo = 0, hi = 0;
            f0.wnd.ColumnMinMax(x, lo, hi);
            // The column's maximum code, converted to Hz, must be within 4% of the glide.
            QVERIFY2(std::abs(F0Track::toHz(static_cast<int16_t>(hi)) - want) < 0.04 * want,
                     qPrintable(QStringLiteral("t %1: %2 Hz").arg(t).arg(F0Track::toHz(static_cast<int16_t>(hi)))));
            // Drawn in olive on its row: 500 Hz over the 100 rows, 0 Hz at the bottom.
            const int row = 99 - static_cast<int>(std::lround(want / 5.0));
            bool drawn = false;
            for (int y = std::max(row - 3, 0); y <= std::min(row + 3, 99); ++y)
                drawn = drawn || img.pixel(x, y) == olive;
            QVERIFY2(drawn, qPrintable(QStringLiteral("t %1 row %2").arg(t).arg(row)));
        }
        // Silence before the voice is unvoiced: on the bottom row.
        int lo = 0, hi = 0;
        // Column 10 lies at about 0.05 s, before the voice starts.
        f0.wnd.ColumnMinMax(10, lo, hi);
        QCOMPARE(hi, -32768);
    }

    // Checks the endpoint readout at both cursors and the statistics readout over a selection
    // reaching into silence.
    void f0ReadoutsGiveHertzAtTheCursorsAndOverTheSelection()
    {
        TMultiCh ch;
        const double fs = 16000.0;
        TWaveObj* w1 = loadCodes(ch, glide(fs, 120.0, 240.0, 1.0), 1000.0 / fs);
        F0Pane f0(ch, 280, 100);
        pump(ch);
        // The voice starts at 0.2 s: 0.4 s is 144 Hz, 0.8 s is 192 Hz.
        w1->Set_icur(static_cast<int>(0.4 * fs));
        w1->Set_fcur(static_cast<int>(0.8 * fs));
        // Answers the number after the named field in the readout text, or -1 when the field or
        // the number is absent.
        auto number = [&](const QString& field) {
            const QStringList parts = f0.wnd.Text().split(u' ', Qt::SkipEmptyParts);
            const qsizetype at = parts.indexOf(field);
            return at >= 0 && at + 1 < parts.size() ? parts[at + 1].toDouble() : -1.0;
        };
        f0.view->Set_readout_name("endpoints");
        // Starting a readout turn at once, rather than waiting for the timer, lets pump compute
        // it.
        f0.wnd.InitReadoutUpdate();
        pump(ch);
        QVERIFY2(f0.wnd.Text().startsWith(QStringLiteral("F0: Initl ")), qPrintable(f0.wnd.Text()));
        QVERIFY2(std::abs(number(QStringLiteral("Initl")) - 144.0) < 4.0, qPrintable(f0.wnd.Text()));
        QVERIFY2(std::abs(number(QStringLiteral("Final")) - 192.0) < 5.0, qPrintable(f0.wnd.Text()));
        QVERIFY(f0.wnd.Text().endsWith(QStringLiteral(" Hz")));

        // Statistics over a selection reaching into the silence: voiced values only, and their share.
        w1->Set_icur(static_cast<int>(0.1 * fs));
        f0.view->Set_readout_name("stats");
        f0.wnd.InitReadoutUpdate();
        pump(ch);
        QVERIFY2(std::abs(number(QStringLiteral("Mean")) - 156.0) < 5.0, qPrintable(f0.wnd.Text()));   // 120..192 Hz
        QVERIFY2(number(QStringLiteral("Min")) > 110.0, qPrintable(f0.wnd.Text()));
        // The share of voiced frames is the first token after the first "Hz". A selection of
        // 0.1..0.8 s with voice from 0.2 s gives 0.6 / 0.7, about 86%.
        const double active = f0.wnd.Text().section(QStringLiteral("Hz"), 1).split(u' ', Qt::SkipEmptyParts).value(0).toDouble();
        QVERIFY2(active > 80.0 && active < 92.0, qPrintable(f0.wnd.Text()));   // 0.6 of 0.7 s voiced

        // An empty name removes the readout and clears its text.
        f0.view->Set_readout_name("");
        QVERIFY(!f0.wave->Get_readout());
        QVERIFY(f0.wnd.Text().isEmpty());
    }

    // Checks the channel dialog's readout buttons and number fields, that Cancel restores the
    // earlier state, and that OK with a bad number keeps the dialog open.
    void channelDialogSetsReadoutGridAndTargetAndCancelPutsThemBack()
    {
        // The subclass collects complaints instead of showing them, so the test can read them.
        struct Dlg final : TMeasDlg {
            using TMeasDlg::TMeasDlg;
            QStringList complaints;
            void Complain(const QString& text) override { complaints << text; }
        };
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("t.wav"));
        QVERIFY(writeWav(file, tone(16000.0, 200.0, 16000), 16000));
        TWavePlot plot;
        plot.resize(400, 200);
        plot.show();
        QVERIFY(plot.SetFileName(file));
        TWaveChan* chan = plot.ChannelWindow(1);
        chan->Set_readout(QStringLiteral("stats"));
        QCOMPARE(chan->Get_readout(), QStringLiteral("stats"));
        // The next recording keeps the channel's readout.
        QVERIFY(plot.SetFileName(QString()));
        QVERIFY(plot.SetFileName(file));
        chan = plot.ChannelWindow(1);
        QCOMPARE(chan->Get_readout(), QStringLiteral("stats"));
        // "peak" is not a kind the channel takes, and its readout ends up empty.
        chan->Set_readout(QStringLiteral("peak"));
        QCOMPARE(chan->Get_readout(), QString());

        TWaveObj* wave = chan->Get_wave();
        wave->Set_ytic(0.5f);
        {
            Dlg d(&plot, 1);
            QCOMPARE(d.windowTitle(), QStringLiteral("Wave plot"));
            QCOMPARE(d.eYTic->text(), QStringLiteral("0.500"));
            d.rbStats->click();
            QCOMPARE(chan->Get_readout(), QStringLiteral("stats"));
            d.rbRMSdB->click();
            QCOMPARE(chan->Get_readout(), QStringLiteral("RMS_dB"));
            QVERIFY(!d.rbStats->isChecked());
            // Clicking the attached kind a second time turns the readout off.
            d.rbRMSdB->click();   // clicking the attached kind again removes it
            QCOMPARE(chan->Get_readout(), QString());
            d.rbEndpoints->click();

            // Each bad entry is refused by Apply with its own complaint.
            for (const auto& [text, complaint] : {std::pair{QStringLiteral("abc"), QStringLiteral("ytic must be a numeric value")},
                                                  std::pair{QStringLiteral("-1"), QStringLiteral("YTic must be non-negative")}}) {
                d.eYTic->setText(text);
                // QLineEdit::setText does not emit textEdited, so the signal is sent by hand as a
                // user's edit would send it.
                emit d.eYTic->textEdited(text);
                QVERIFY(!d.Apply());
                QCOMPARE(d.complaints.last(), complaint);
            }
            d.eYTic->setText(QStringLiteral("0.25"));
            emit d.eYTic->textEdited(QStringLiteral("0.25"));
            d.cbYCur->click();
            d.eYCur->setText(QStringLiteral("0.1"));
            emit d.eYCur->textEdited(QStringLiteral("0.1"));
            QVERIFY(d.Apply());
            QCOMPARE(wave->Get_ytic(), 0.25f);
            QCOMPARE(wave->Get_ycur(), 0.1f);
            QVERIFY(wave->YCurEnabled());
            // After a successful Apply there is nothing left to apply.
            QVERIFY(!d.bApply->isEnabled());
            d.cbShowWave->click();
            QVERIFY(!plot.isVisible());
            // Cancel puts back the tick, the target, the readout and the shown plot.
            d.reject();
        }
        QCOMPARE(wave->Get_ytic(), 0.5f);
        QCOMPARE(wave->Get_ycur(), 0.0f);
        QVERIFY(!wave->YCurEnabled());
        QCOMPARE(chan->Get_readout(), QString());
        QVERIFY(plot.isVisible());

        // OK keeps what was chosen; a refused number keeps the dialog open.
        Dlg d(&plot, 1);
        d.rbEndpoints->click();
        d.eYCur->setText(QStringLiteral("x"));
        emit d.eYCur->textEdited(QStringLiteral("x"));
        // With a non-numeric target, accept complains and leaves the result at its default,
        // Rejected.
        d.accept();
        QCOMPARE(d.result(), int(QDialog::Rejected));   // not closed with OK
        QCOMPARE(d.complaints, QStringList{QStringLiteral("target must be a numeric value")});
        d.eYCur->setText(QStringLiteral("0.2"));
        emit d.eYCur->textEdited(QStringLiteral("0.2"));
        d.accept();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(chan->Get_readout(), QStringLiteral("endpoints"));
        QCOMPARE(wave->Get_ycur(), 0.2f);
    }

    // Computes F0 over 30 s with one lane and then with three, and checks that both tracks are
    // identical and that more than a third is voiced.
    void f0PipeInLanesDrawsTheOnePassTrack()
    {
        // 30 s of gliding syllables: three lanes, worked on by two workers and
        // the window thread's turns; the image must hold the one-pass track.
        const double fs = 16000.0;
        std::vector<int16_t> codes;
        // Syllables of varying range and length are appended until at least 30 s of samples.
        for (int k = 0; codes.size() < static_cast<size_t>(30 * fs); ++k) {
            const auto g = glide(fs, 100.0 + 20.0 * (k % 6), 180.0 + 15.0 * (k % 4), 0.3 + 0.05 * (k % 3));
            codes.insert(codes.end(), g.begin(), g.end());
        }
        std::vector<int16_t> got[2];
        for (int lanes : {1, 3}) {
            // The lane count is shared by every F0 pipe, so it is reset to 0 after the loop.
            TF0Pipe::lanes_wanted = lanes;
            TMultiCh ch;
            loadCodes(ch, codes, 1000.0 / fs);
            F0Pane f0(ch, 600, 100);
            Ref<IWaveImgR> img;
            f0.wave->GetWaveImgI(img);
            QVERIFY(img);
            int turns = 0;
            // One turn at a time until the track is complete, capped at 200000 turns.
            while (img->Get_nsamp() < img->Get_msamp() && turns < 200000) {
                pump(ch, 1);
                ++turns;
            }
            pump(ch);
            QCOMPARE(img->Get_nsamp(), img->Get_msamp());
            auto& c = got[lanes == 1 ? 0 : 1];
            c.resize(static_cast<size_t>(img->Get_nsamp()));
            img->GetSmallintLst(c.data(), 1, 0, img->Get_nsamp());
        }
        TF0Pipe::lanes_wanted = 0;
        // Three lanes must give exactly the codes of one lane.
        QVERIFY(got[0] == got[1]);
        long long voiced = 0;
        for (auto c : got[0]) voiced += c != F0Track::kUnvoiced;
        QVERIFY(voiced > static_cast<long long>(got[0].size()) / 3);
    }

    void f0PitchFilesKeepCaseAndUnnamedNeverLoads()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The unnamed recording's pitch file is found in the working directory, so the test moves
        // into the temporary directory and moves back at the end.
        const QString old_cwd = QDir::currentPath();
        QDir::setCurrent(dir.path());
        // A stale pitch file of the unnamed recording.
        {
            QFile f(QStringLiteral("Wevo.f0"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("0.000\t300.000\r\n");
        }
        {
            TMultiCh ch;
            loadCodes(ch, glide(16000.0, 150.0, 150.0, 0.5), 1.0 / 16.0);
            F0Pane f0(ch, 100, 50);
            pump(ch);
            // Despite the file, the unnamed recording's track is computed.
            QVERIFY(f0.view->IsComputed());
            QCOMPARE(f0.wave->Get_color(), TF0View::kColorComputed);
        }
        // A named recording with a pitch file in mixed case: read, and the name kept.
        const QString wav = dir.filePath(QStringLiteral("Speaker01.wav"));
        QVERIFY(writeWav(wav, glide(16000.0, 150.0, 150.0, 0.5), 16000));
        {
            QFile f(dir.filePath(QStringLiteral("Speaker01.f0")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // A mixed-case name beside the named recording is read, not computed.
            f.write("0.000\t0.000\r\n100.000\t250.000\r\n");
        }
        TWavePlot plot;
        QVERIFY(plot.SetFileName(wav));
        TF0Plot f0p;
        f0p.resize(200, 100);
        f0p.SetWavePlot(&plot);
        pump(plot.Channels());
        QCOMPARE(QString::fromStdString(f0p.View()->Get_F0_fname()), dir.filePath(QStringLiteral("Speaker01.f0")));
        QVERIFY(!f0p.View()->IsComputed());
        QCOMPARE(f0p.AnalyserWave()->Get_color(), TF0View::kColorLoaded);
        QCOMPARE(f0p.Get_chan(), 1);
        // The loaded track is drawn from channel 1 at exponent 12.
        QCOMPARE(f0p.Get_yexp(), 12);
        // Saving writes the name as it is, not upper-cased.
        QVERIFY(f0p.View()->SaveF0());
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("Speaker01.f0"))));
        // The file is saved under its own case, not upper-cased.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("SPEAKER01.F0"))));
        QDir::setCurrent(old_cwd);
    }

    // Very high and very low sample rates must load and finish.
    void f0OddRatesLoadAndFinish_data()
    {
        QTest::addColumn<double>("rate");
        QTest::newRow("192 kHz") << 192000.0;
        QTest::newRow("176.4 kHz") << 176400.0;
        QTest::newRow("1 kHz") << 1000.0;
        QTest::newRow("500 Hz") << 500.0;
    }

    void f0OddRatesLoadAndFinish()
    {
        QFETCH(double, rate);
        TMultiCh ch;
        // 0.6 s of a 150 Hz tone at each rate.
        TWaveObj* w1 = loadCodes(ch, tone(rate, 150.0, static_cast<int>(rate * 0.6), 4000.0), 1000.0 / rate);
        F0Pane f0(ch, 200, 50);
        const int turns = pump(ch, 20000);
        // Finishing below the cap shows the computation stops by itself.
        QVERIFY(turns < 20000);
        Ref<IWaveImgR> img;
        f0.wave->GetWaveImgI(img);
        QCOMPARE(img->Get_nsamp(), img->Get_msamp());
        QVERIFY(img->Get_msamp() > 0);
        QCOMPARE(w1->Get_primary_msamp(), static_cast<int>(rate * 0.6));
    }

    // Marks a period and zeroes a stretch, then checks when replacing the recording asks to save
    // the edits.
    void f0MarkZeroAndTheSavePrompt()
    {
        TMultiCh ch;
        TWaveObj* w1 = loadCodes(ch, glide(16000.0, 120.0, 120.0, 0.6), 1.0 / 16.0);
        F0Pane f0(ch, 200, 50);
        pump(ch);
        std::vector<std::string> asked;
        AskAnswer answer = AskAnswer::Cancel;
        // Each prompt is recorded as "caption: text" and answered with answer.
        f0.view->SetAsk([&](const std::string& text, const std::string& caption, AskButtons) {
            asked.push_back(caption + ": " + text);
            return answer;
        });
        // A 5 ms selection taken as one period: 200 Hz between the cursors.
        w1->Set_icur(8000);
        w1->Set_fcur(8080);
        QVERIFY(f0.view->MarkF0());
        QVERIFY(f0.view->IsModified());
        QVERIFY(!f0.view->IsComputed());
        QCOMPARE(f0.wave->Get_color(), TF0View::kColorLoaded);
        // The initial cursor moves to the old final cursor, ready to mark the next period.
        QCOMPARE(w1->Get_icur(), 8080);   // ready for the next period
        Ref<IWaveImgR> img;
        f0.wave->GetWaveImgI(img);
        // r turns a 16 kHz sample index into a track index.
        const double r = 1.0 / 16.0 / img->Get_sample_ms();
        std::vector<int16_t> track(static_cast<size_t>(img->Get_nsamp()));
        img->GetSmallintLst(track.data(), 1, 0, img->Get_nsamp());
        // The selection's midpoint 8040 must hold 200 Hz to within one code step.
        QVERIFY(std::abs(F0Track::toHz(track[static_cast<size_t>(std::lround(8040 * r))]) - 200.0) < 0.031);   // one code step
        QVERIFY(std::abs(F0Track::toHz(track[static_cast<size_t>(std::lround(6000 * r))]) - 120.0) < 6.0);
        // Zero a stretch: unvoiced.
        w1->Set_fcur(8400);
        QVERIFY(f0.view->ZeroF0());
        f0.wave->GetWaveImgI(img);
        img->GetSmallintLst(track.data(), 1, 0, img->Get_nsamp());
        QCOMPARE(track[static_cast<size_t>(std::lround(8200 * r))], F0Track::kUnvoiced);

        // Replacing an edited recording asks first (an unnamed one never does).
        QCOMPARE(w1->ViewsOpen(true), 0);
        QVERIFY(asked.empty());
        QVERIFY(!f0.view->IsModified());   // the unnamed recording's edits went with it
        w1->SetFName("/nonexistent/rec.wav");
        QVERIFY(f0.view->MarkF0());
        // A rename alone keeps the edits.
        w1->SetFName("/nonexistent/rec2.wav");   // a rename keeps the edits
        QVERIFY(f0.view->IsModified());
        f0.view->Set_F0_fname("/nonexistent/rec.f0");
        answer = AskAnswer::Cancel;
        // Cancel at the save prompt refuses the change and keeps the edits.
        QVERIFY(w1->ViewsOpen(true) != 0);
        QCOMPARE(asked.size(), size_t(1));
        QCOMPARE(asked[0], std::string("Pitch trace: Save /nonexistent/rec.f0?"));
        QVERIFY(f0.view->IsModified());
        // Yes with a save that fails, and Cancel at "Unable to write": still refused.
        answer = AskAnswer::Yes;
        f0.view->SetAsk([&](const std::string& text, const std::string& caption, AskButtons) {
            asked.push_back(caption + ": " + text);
            // The save prompt is the second entry and gets Yes; the "Unable to write" prompt that
            // follows gets Cancel.
            return asked.size() == 2 ? AskAnswer::Yes : AskAnswer::Cancel;
        });
        QVERIFY(w1->ViewsOpen(true) != 0);
        QCOMPARE(asked.back(), std::string("Pitch trace: Unable to write /nonexistent/rec.f0"));
        // No: the edits are dropped and the change goes ahead.
        f0.view->SetAsk([](const std::string&, const std::string&, AskButtons) { return AskAnswer::No; });
        // No drops the edits and lets the change go ahead.
        QCOMPARE(w1->ViewsOpen(true), 0);
        QVERIFY(!f0.view->IsModified());
    }
};

// QTEST_MAIN creates the application object and runs every private slot as a test.
QTEST_MAIN(SignalWidgetsTest)
#include "tst_signal_widgets.moc"
