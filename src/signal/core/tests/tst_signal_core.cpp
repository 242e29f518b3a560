// Tests of the signal core: wave images and pipes, wave objects and their
// views, the update list, the channel container and WAV files.

#include "WavBytes.h"

#include "signal/core/FileWaveImg.h"
#include "signal/core/MultiCh.h"
#include "signal/core/PositionEstimator.h"
#include "signal/core/WFileIn.h"
#include "signal/core/WFileOut.h"
#include "signal/core/WaveImg.h"
#include "signal/core/WaveObj.h"
#include "signal/core/WaveReadout.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

using namespace lirra::sig;
using namespace wavbytes;

namespace {

// Builds a complete 15-bit image from codes. The default period is one sample at 44.1 kHz.
Ref<TWaveImg> imageOf(const std::vector<int16_t>& codes, double ms = 1000.0 / 44100)
{
    Ref<TWaveImg> img = makeRef<TWaveImg>();
    img->AllocSamp(static_cast<int>(codes.size()));
    img->SetSmallintLst(codes.data(), 1, 0, static_cast<int>(codes.size()));
    img->Set_nsamp(static_cast<int>(codes.size()));
    img->Set_res(15);
    img->Set_sample_ms(ms);
    return img;
}

std::vector<int16_t> codesOf(IWaveImgR* img)
{
    std::vector<int16_t> v(static_cast<size_t>(img->Get_nsamp()));
    img->GetSmallintLst(v.data(), 1, 0, img->Get_nsamp());
    return v;
}

// Pulls an image to completion in requests of random size.
std::vector<int16_t> pullAll(IWaveImgR* img, std::mt19937& rng, int max_request)
{
    // Request sizes run from 0 up to max_request, so a request of 0 only asks whether more will
    // come. The loop ends when the producer says no more and nothing new arrived; the guard caps
    // it at a million turns.
    std::uniform_int_distribution<int> size(0, max_request);
    for (int guard = 0; guard < 1000000; ++guard) {
        const int before = img->Get_nsamp();
        if (!img->UpdateSamp(size(rng)) && img->Get_nsamp() == before)
            break;
    }
    return codesOf(img);
}

// A producer the test feeds by hand: it offers `available` samples of a ramp
// and keeps the image growing until `finished`.
class Trickle final : public IWavePipe {
public:
    // The number of ramp samples the producer shows so far.
    int available = 0;
    bool finished = false;
    void InitWaveImage(int, IWaveImgRW* img) override
    {
        // All 4000 ramp codes (code i at index i) are written at once, but nsamp is set to 0. They
        // stay hidden until UpdateSamp reveals `available` of them. With range 20 and 15 bits,
        // code c reads as c·20/32768; for example, code 10 reads as 0.0061.
        img->AllocSamp(4000);
        img->Set_res(15);
        img->Set_range(20.0);
        img->Set_sample_ms(1.0);
        img->Set_cname("Mic");
        img->Set_uname("V");
        for (int i = 0; i < 4000; ++i) {
            const int16_t c = static_cast<int16_t>(i);
            img->SetSmallintLst(&c, 1, i, 1);
        }
        img->Set_nsamp(0);
    }
    bool UpdateSamp(IWaveImgRW* img, int, int) override
    {
        // Answers "more to come" until `finished` is set, whatever the count.
        img->Set_nsamp(available);
        return !finished;
    }
};

// A calibrated image of physical values (range and offset as given).
Ref<TWaveImg> valuesOf(const std::vector<double>& values, double range, double offset, int res,
                       const std::string& cname, const std::string& uname)
{
    // code = round((value + offset)·2^res/range). For example, 10 V at range 20 and 15 bits gives
    // 16384. For the F0 track, 125 Hz with offset -1000 over 2000 at 16 bits gives -875·32.768 =
    // -28672, and 0 Hz gives exactly -32768.
    Ref<TWaveImg> img = makeRef<TWaveImg>();
    img->AllocSamp(static_cast<int>(values.size()));
    img->Set_res(res);
    img->Set_range(range);
    img->Set_offset(offset);
    img->Set_sample_ms(1.0);
    img->Set_cname(cname);
    img->Set_uname(uname);
    for (size_t i = 0; i < values.size(); ++i) {
        const double code = std::round((values[i] + offset) * std::ldexp(1.0, res) / range);
        const int16_t c = static_cast<int16_t>(std::clamp(code, -32768.0, 32767.0));
        img->SetSmallintLst(&c, 1, static_cast<int>(i), 1);
    }
    img->Set_nsamp(static_cast<int>(values.size()));
    return img;
}

// A causal filter with memory across calls: y[n] = x[n] - x[n-1] (x[-1] = 0),
// output lagging input by one sample until the source ends.
class DiffFilter final : public ISISOFilter {
public:
    void InitWaveImage(int, IWaveImgRW* dst) override { (void)dst; }
    int Apply(IWaveImgR* src, IWaveImgRW* dst, int n) override
    {
        // Resumes at the output's current length, so each call writes only the samples not yet
        // made. Multiplying by 16384/10 maps a value v to v·32768/20, its code on a 15-bit image
        // of range 20.
        int out = dst->Get_nsamp();
        for (; out < n; ++out) {
            const int16_t x = static_cast<int16_t>(src->GetSampVal(out) * 16384 / 10);
            const int16_t p = out > 0 ? static_cast<int16_t>(src->GetSampVal(out - 1) * 16384 / 10) : 0;
            const int16_t y = static_cast<int16_t>(x - p);
            dst->SetSmallintLst(&y, 1, out, 1);
        }
        return out;
    }
};

// Records what a view hears, and can veto or close itself.
class RecordingView final : public EWaveView {
public:
    int ViewChange(IWaveObj*, bool) override { return veto; }
    std::string VetoMessage() const override { return "Still playing"; }
    void ViewNew(IWaveObj*, bool) override { log += "new "; }
    void ViewScreen(IWaveObj*) override { log += "screen "; }
    void ViewPCurSet(IWaveObj*) override { log += "pcur "; }
    // Closing the view from inside the notification checks that the wave object tolerates a view
    // leaving while it tells its views.
    void ViewTrimmed(IWaveObj* w) override
    {
        log += "trimmed ";
        if (close_on_trim)
            w->CloseView(this);
    }
    void UpdateEvent(int id) override { calls.push_back(id); }
    int veto = 0;
    bool close_on_trim = false;
    std::string log;
    std::vector<int> calls;
};

// Each test gets its own temporary folder, removed when the Fixture is destroyed.
struct Fixture {
    QTemporaryDir dir;
    std::string path(const char* name) const { return (dir.path() + "/" + name).toStdString(); }
};

} // namespace

class SignalCoreTest : public QObject {
    Q_OBJECT

private slots:
    // ---- images ----

    void sharedImagesSplitOnlyWhenAsked()
    {
        Ref<TWaveImg> a = imageOf({1, 2, 3, 4, 5});
        Ref<IWaveImgRW> b;
        // With no pipe, the new image shares a's samples, so both report 5.
        a->CreateWaveImgRWI(nullptr, 1, b);
        QVERIFY(a->IsShared());
        QCOMPARE(b->Get_nsamp(), 5);

        // Splitting gives b its own buffer of the same capacity but no present samples, and a is
        // no longer shared.
        b->AllocIfShared();
        QCOMPARE(b->Get_nsamp(), 0);
        QCOMPARE(b->Get_msamp(), 5);
        QVERIFY(!a->IsShared());
        QCOMPARE(codesOf(a.get()), (std::vector<int16_t>{1, 2, 3, 4, 5}));

        // Unshared: nothing happens.
        a->AllocIfShared();
        QCOMPARE(a->Get_nsamp(), 5);
        // Code 5 reads as 5·20/32768.
        QCOMPARE(a->GetSampVal(4), 5.0f * 20 / 32768);
    }

    void readsOutsideThePresentSamplesAreZero()
    {
        Ref<TWaveImg> img = imageOf({16384, -16384, 2, 3, 4});
        img->Set_range(20.0);
        float s[10];
        std::fill(std::begin(s), std::end(s), 99.0f);
        // The span -3..6 covers only indices 0 to 4, so 5 samples count. s[3] is index 0, and
        // 16384 codes read as 10.
        QCOMPARE(img->GetSampLst(s, -3, 10), 5);
        QCOMPARE(s[0], 0.0f);
        QCOMPARE(s[2], 0.0f);
        QCOMPARE(s[3], 10.0f);     // 16384 * 20 / 2^15
        QCOMPARE(s[4], -10.0f);
        QCOMPARE(s[8], 0.0f);
        QCOMPARE(s[9], 0.0f);

        int16_t c[6] = {9, 9, 9, 9, 9, 9};
        // Stride 2 from index 4 for 3 samples: only index 4 exists. The odd slots of c are skipped
        // and keep 9.
        QCOMPARE(img->GetSmallintLst(c, 2, 4, 3), 1);   // interleaved: every second element
        QCOMPARE(c[0], int16_t(4));
        QCOMPARE(c[2], int16_t(0));
        QCOMPARE(c[1], int16_t(9));

        Ref<TWaveImg> hundred = imageOf(std::vector<int16_t>(100, 7));
        int lo = 0, hi = 0;
        // The span is clipped to the 100 present samples. A reversed span (50..40) counts 0 and
        // leaves lo and hi as they were.
        QCOMPARE(hundred->GetMinMax(lo, hi, -10, 1000000), 100);
        QCOMPARE(hi, 7);
        lo = -5, hi = 5;
        QCOMPARE(hundred->GetMinMax(lo, hi, 50, 40), 0);
        QCOMPARE(lo, -5);
        QCOMPARE(hi, 5);
    }

    void settersRoundSaturateAndNeverGrowTheImage()
    {
        Ref<TWaveImg> img = makeRef<TWaveImg>();
        img->AllocSamp(4);
        img->Set_res(15);
        // 10 at 15 bits is code 16384. The span -2..0 writes only index 0, and the span 2..6
        // writes only indices 2 and 3.
        img->SetSampVal(10.0f, -2, 3);      // the part before 0 is dropped: one sample at 0
        img->SetSampVal(100.0f, 1, 1);      // far out of range: saturates
        img->SetSampVal(-100.0f, 2, 5);     // clipped at msamp
        QCOMPARE(img->Get_nsamp(), 0);
        // nsamp is clamped to the capacity of 4.
        img->Set_nsamp(99);
        QCOMPARE(img->Get_nsamp(), 4);
        QCOMPARE(codesOf(img.get()), (std::vector<int16_t>{16384, 32767, -32768, -32768}));
        // A negative size fails and leaves no capacity.
        QVERIFY(!img->AllocSamp(-1));
        QCOMPARE(img->Get_msamp(), 0);
    }

    // Every producer must give the same samples whatever the request sizes.
    void pipesGiveTheSameSamplesWhateverThePullSizes()
    {
        Fixture fx;
        std::vector<int16_t> stereo;
        for (int i = 0; i < 5000; ++i) {
            // Channel 1 runs through all codes in steps of 37, and channel 2 holds -i.
            stereo.push_back(static_cast<int16_t>((i * 37) % 65536 - 32768));
            stereo.push_back(static_cast<int16_t>(-i));
        }
        save(fx.path("s.wav"), wav16(stereo, 2));
        std::vector<int16_t> second;
        for (int i = 0; i < 5000; ++i)
            second.push_back(static_cast<int16_t>(-i >> 1));

        for (int max_request : {1, 7, 1023, 1024, 5000, 100000}) {
            // Seeding with the size makes each run repeatable.
            std::mt19937 rng(max_request);
            Ref<TGetWave> r = makeRef<TGetWave>();
            QVERIFY(r->Open(fx.path("s.wav"), 2).ok());
            Ref<TWaveImg> empty = makeRef<TWaveImg>();
            Ref<IWaveImgRW> img;
            empty->CreateWaveImgRWI(r.get(), 2, img);
            QCOMPARE(pullAll(img.get(), rng, max_request), second);
            QVERIFY(!img->UpdateSamp(1));

            // A filter over a file, both pulled in pieces.
            Ref<TGetWave> r1 = makeRef<TGetWave>();
            QVERIFY(r1->Open(fx.path("s.wav"), 1).ok());
            Ref<IWaveImgRW> src;
            empty->CreateWaveImgRWI(r1.get(), 1, src);
            Ref<TSISOPipe> pipe = makeRef<TSISOPipe>(src.get(), makeRef<DiffFilter>().get());
            Ref<IWaveImgRW> out;
            src->CreateWaveImgRWI(pipe.get(), 0, out);
            // The output gets the source's capacity before pulling, so the filter has room for all
            // 5000 samples.
            out->AllocSamp(src->Get_msamp());
            const auto filtered = pullAll(out.get(), rng, max_request);
            QCOMPARE(int(filtered.size()), 5000);
            const auto x = codesOf(src.get());
            // Checks every 611th sample against the difference of neighbouring source codes.
            for (int i = 1; i < 5000; i += 611)
                QCOMPARE(filtered[i], int16_t(x[i] - x[i - 1]));
        }

        // Silence of the preset's length.
        Ref<TRecPreset> preset = makeRef<TRecPreset>();
        preset->AudioPreset(1);
        preset->Set_ms(1000.0 / 16000);
        preset->Set_bufsec(0.5);
        Ref<TNewWave> silence = makeRef<TNewWave>(preset.get());
        Ref<TWaveImg> base = makeRef<TWaveImg>();
        Ref<IWaveImgRW> quiet;
        base->CreateWaveImgRWI(silence.get(), 1, quiet);
        std::mt19937 rng(3);
        // 0.5 s at 16 kHz is 8000 zero samples.
        QCOMPARE(pullAll(quiet.get(), rng, 999), std::vector<int16_t>(8000, 0));
        QCOMPARE(quiet->Get_uname(), std::string("Volts"));
        QCOMPARE(quiet->Get_res(), 15);
    }

    // ---- readouts ----

    void readoutTexts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("ch");
        QTest::addColumn<bool>("f0");
        QTest::addColumn<int>("image");   // 0 Mic (range 20), 1 dB channel, 2 F0 track, 3 zeros
        QTest::addColumn<int>("icur");
        QTest::addColumn<int>("fcur");
        QTest::addColumn<QString>("text");
        QTest::newRow("endpoints") << "endpoints" << 1 << false << 0 << 1 << 2
                                   << "Ch 1 Mic:\tInitl\t10.000\tFinal\t-10.000\tDif\t-20.000\tV";
        QTest::newRow("endpoints, initial at 0") << "endpoints" << 1 << false << 0 << 0 << 2
                                                 << "Ch 1 Mic:\t\t\tFinal\t-10.000\t\t\tV";
        QTest::newRow("endpoints, final on the last sample") << "endpoints" << 1 << false << 0 << 1 << 3
                                                             << "Ch 1 Mic:\tInitl\t10.000\t\t\t\t\tV";
        QTest::newRow("endpoints, neither") << "endpoints" << 1 << false << 0 << 0 << 3 << "Ch 1 Mic:\t\t\t\t\t\t";
        QTest::newRow("endpoints, equal cursors") << "endpoints" << 1 << false << 0 << 2 << 2 << "Ch 1 Mic:";
        // Values 0, 10, -10 and 5 give mean 1.25 and deviation 7.395, with 3 places because the
        // range is 20.
        QTest::newRow("stats, range 20: 3 decimals") << "stats" << 1 << false << 0 << 0 << 3
                                                     << "Ch 1 Mic:\tMean\t1.250\tMin\t-10.000\tMax\t10.000\r\n\tStd\t7.395\tV";
        // The "dB" name forces one decimal. 100 and 50 give mean 75 and deviation 25, and with ch
        // 0 the label is the name alone.
        QTest::newRow("stats, dB channel: 1 decimal") << "stats" << 0 << false << 1 << 0 << 1
                                                      << "dB:\tMean\t75.0\tMin\t50.0\tMax\t100.0\r\n\tStd\t25.0\tdB";
        QTest::newRow("stats, wrong order") << "stats" << 1 << false << 0 << 3 << 1 << "Ch 1 Mic:";
        // Over samples 0 to 7, the voiced values are 125, 125, 250 and 250. They give mean 187.5
        // and deviation 62.5, and 4 of 8 are active.
        QTest::newRow("F0 stats, half unvoiced") << "stats" << 0 << true << 2 << 0 << 7
                                                 << "F0:\tMean\t187.5\tMin\t125.0\tMax\t250.0\r\n\tStd\t62.5\tHz\t  50.0\t% Active";
        QTest::newRow("F0 stats, all unvoiced") << "stats" << 0 << true << 2 << 0 << 1 << "F0:";
        QTest::newRow("F0 endpoints") << "endpoints" << 0 << true << 2 << 2 << 4
                                      << "F0:\tInitl\t125.0\tFinal\t250.0\tDif\t125.0\tHz";
        // Sample 1 is 0 Hz, so the initial value and Dif stay blank.
        QTest::newRow("F0 endpoints, unvoiced start") << "endpoints" << 0 << true << 2 << 1 << 4
                                                      << "F0:\t\t\tFinal\t250.0\t\t\tHz";
        QTest::newRow("F0 endpoints, final on the last sample") << "endpoints" << 0 << true << 2 << 2 << 7
                                                                << "F0:\tInitl\t125.0\t\t\t\t\tHz";
        // An empty channel name leaves "Ch 2:". A zero rms leaves out the dB field.
        QTest::newRow("RMS of zeros") << "RMS_dB" << 2 << false << 3 << 0 << 3 << "Ch 2:\tRMS\t0.000\tV";
    }
    void readoutTexts()
    {
        QFETCH(QString, kind);
        QFETCH(int, ch);
        QFETCH(bool, f0);
        QFETCH(int, image);
        QFETCH(int, icur);
        QFETCH(int, fcur);
        QFETCH(QString, text);
        // Fresh images for every row, so no readout sees another row's state.
        const Ref<TWaveImg> images[] = {
            valuesOf({0, 10, -10, 5}, 20, 0, 15, "Mic", "V"),
            valuesOf({100, 50}, 200, 0, 15, "dB", "dB"),
            // F0 codes: 16 bits over 2000 Hz from 0 Hz.
            valuesOf({0, 0, 125, 125, 250, 250, 0, 0}, 2000, -1000, 16, "F0", "Hz"),
            valuesOf({0, 0, 0, 0}, 20, 0, 15, "", "V"),
        };
        Ref<IWaveReadout> r = MakeWaveReadout(kind.toStdString(), ch, f0);
        QVERIFY(r);
        QCOMPARE(WaveReadoutName(r.get()), kind.toStdString());
        QCOMPARE(QString::fromStdString(MeasureSelection(*r, images[image].get(), icur, fcur)), text);
    }

    void readoutsMeasureLongSelectionsInChunksAndWaitForAGrowingImage()
    {
        // A sine of half the range's amplitude over 2,048 samples: +3 dB of the range, read in two turns.
        std::vector<double> sine;
        for (int i = 0; i < 2048; ++i)
            sine.push_back(10.0 * std::sin(2 * M_PI * i / 64.0));
        Ref<TWaveImg> img = valuesOf(sine, 20, 0, 15, "Mic", "V");
        Ref<IWaveReadout> rms = MakeWaveReadout("RMS_dB", 1);
        rms->NewWaveImg(img.get());
        // A 1 ms image period matches the 1 ms cursors, so cursor and sample indices are equal.
        rms->Init(0, 2047, 0, 2047, 1.0);
        std::string text;
        int turns = 1;
        while (!rms->Update(text))
            ++turns;
        QCOMPARE(turns, 2);
        QCOMPARE(text, std::string("Ch 1 Mic:\tRMS\t7.071\tV\t3.0\tdB"));
        QVERIFY(!MakeWaveReadout("RMS_dB", 0, true));
        QVERIFY(!MakeWaveReadout("peak", 1));

        // A recording in progress: endpoints wait for the final cursor's sample,
        // statistics take what is there and wait for the rest.
        Ref<Trickle> rec = makeRef<Trickle>();
        Ref<TWaveImg> base = makeRef<TWaveImg>();
        Ref<IWaveImgRW> growing;
        base->CreateWaveImgRWI(rec.get(), 1, growing);
        // Reveals 100 samples while the producer still runs.
        rec->available = 100;
        growing->UpdateSamp(0);
        Ref<IWaveReadout> ends = MakeWaveReadout("endpoints", 1);
        Ref<IWaveReadout> stats = MakeWaveReadout("stats", 1);
        for (const auto& r : {ends, stats}) {
            r->NewWaveImg(growing.get());
            r->Init(0, 3999, 10, 1999, 1.0);
        }
        // The final cursor (1999) lies beyond the 100 samples present, so the endpoints wait.
        QVERIFY(!ends->Update(text));
        // Reads samples 10 to 99 and waits for the rest. Those 90 values stay in the sums because
        // Init is not called again.
        QVERIFY(!stats->Update(text));
        QVERIFY(!stats->Update(text));   // nothing new yet
        rec->available = 4000;
        rec->finished = true;
        growing->UpdateSamp(0);
        // Code 10 at the initial cursor reads as 0.0061, shown as 0.006.
        QVERIFY(ends->Update(text));
        QCOMPARE(QString::fromStdString(text).section(u'\t', 0, 2), QStringLiteral("Ch 1 Mic:\tInitl\t0.006"));
        // The remaining 1900 samples come in chunks of 1024 and 876.
        while (!stats->Update(text)) {
        }
        // Values 10..1999 codes: the mean is code 1004.5.
        QVERIFY2(text.find("\tMean\t0.613\t") != std::string::npos, text.c_str());
    }

    // ---- wave objects ----

    void newImageResetsScreenOnlyWhenGeometryChanges()
    {
        Ref<TWaveObj> w = makeRef<TWaveObj>();
        RecordingView view;
        w->OpenView(&view);
        // Passing true resets the screen to the whole image. A play cursor equal to nsamp (1000)
        // is hidden.
        w->SetWaveImg(imageOf(std::vector<int16_t>(1000)).get(), true);
        QCOMPARE(w->Get_fscn(), 999);
        QCOMPARE(w->Get_pcur(), 1000);   // hidden
        w->SetScreen(100, 500, 200, 300);
        QCOMPARE(w->Get_icur(), 200);

        view.log.clear();
        // The same length and period keep the screen and cursors, and the views hear only "new".
        w->SetWaveImg(imageOf(std::vector<int16_t>(1000)).get(), false);   // same length and period
        QCOMPARE(w->Get_iscn(), 100);
        QCOMPARE(w->Get_fcur(), 300);
        QCOMPARE(view.log, std::string("new "));

        view.log.clear();
        // A different length resets the screen, both cursors and the hidden play cursor to the 50
        // samples, and the views are told each change in turn.
        w->SetWaveImg(imageOf(std::vector<int16_t>(50)).get(), false);     // another length
        QCOMPARE(w->Get_iscn(), 0);
        QCOMPARE(w->Get_fscn(), 49);
        QCOMPARE(w->Get_icur(), 0);
        QCOMPARE(w->Get_fcur(), 49);
        QCOMPARE(w->Get_pcur(), 50);
        QCOMPARE(view.log, std::string("new screen pcur "));
        w->CloseView(&view);
    }

    void aVetoKeepsTheImageAndSaysWhy()
    {
        Ref<TWaveObj> w = makeRef<TWaveObj>();
        w->SetWaveImg(imageOf({1, 2, 3}).get(), true);
        Ref<IWaveImgR> before;
        w->GetWaveImgI(before);
        RecordingView view;
        // A nonzero answer from ViewChange refuses the change.
        view.veto = 1;
        w->OpenView(&view);
        Ref<TRecPreset> preset = makeRef<TRecPreset>();
        preset->AudioPreset(1);
        // The refused pipe leaves the old image in place, and LastVeto carries the view's message.
        QVERIFY(!w->PipeWave(makeRef<TNewWave>(preset.get()).get(), 1));
        QCOMPARE(w->LastVeto(), std::string("Still playing"));
        Ref<IWaveImgR> after;
        w->GetWaveImgI(after);
        QVERIFY(before.get() == after.get());
        view.veto = 0;
        QVERIFY(w->PipeWave(makeRef<TNewWave>(preset.get()).get(), 1));
        w->CloseView(&view);
    }

    void cursorsAndAttributes()
    {
        Ref<TWaveObj> w = makeRef<TWaveObj>();
        w->SetWaveImg(imageOf(std::vector<int16_t>(1000)).get(), true);
        // Play cursor: enabled while any client wants it.
        w->EnablePCur(1);
        w->EnablePCur(1);
        w->Set_pcur(10);
        w->EnablePCur(0);
        QCOMPARE(w->Get_pcur(), 10);
        w->EnablePCur(0);
        QCOMPARE(w->Get_pcur(), 1000);

        // Cursors on the screen edges stay on the edges; cursors outside move onto them.
        w->SetScreen(0, 999, 0, 400);
        QCOMPARE(w->Get_icur(), 0);
        QCOMPARE(w->Get_fcur(), 400);
        // Cursors at 50 and 700 lie outside the new screen 100..600 and are moved onto its edges.
        w->SetScreen(100, 600, 50, 700);
        QCOMPARE(w->Get_icur(), 100);
        QCOMPARE(w->Get_fcur(), 600);

        w->Set_yexp(2);
        w->Set_yexp(15);
        QCOMPARE(w->Get_yexp(), 12);
        w->Set_yexp(14);
        QCOMPARE(w->Get_yexp(), 14);
    }

    void secondaryFollowsPrimaryAndTrimsTellViews()
    {
        Ref<TWaveObj> p = makeRef<TWaveObj>();
        Ref<TWaveObj> s = makeRef<TWaveObj>();
        p->SetWaveImg(imageOf(std::vector<int16_t>(1000)).get(), true);
        // Twice the period over half the length gives the secondary a sample ratio of 0.5.
        s->SetWaveImg(imageOf(std::vector<int16_t>(500), 2000.0 / 44100).get(), true);
        s->Set_viewed_wave(p.get());
        QCOMPARE(s->Get_sample_ratio(), 0.5);
        // 301·0.5 = 150.5 truncates to 150, and back again 150 maps to 300.
        QCOMPARE(s->wiIdx(301), 150);
        QCOMPARE(s->prIdx(150), 300);

        // The secondary passes its screen to the primary and takes the primary's cursors back.
        s->SetScreen(0, 999, 0, 800);   // forwarded to the primary, copied back
        QCOMPARE(p->Get_fcur(), 800);
        QCOMPARE(s->Get_fcur(), 800);
        s->Set_pcur(42);
        QCOMPARE(p->Get_pcur(), 42);
        QCOMPARE(s->Get_pcur(), 42);

        // A view that closes itself while the wave is trimmed.
        Ref<TWaveImg> part = imageOf(std::vector<int16_t>(1000));
        // The image holds 1000 samples of capacity but only 300 present, so LimitMSamp trims the
        // capacity to 300.
        part->Set_nsamp(300);
        p->SetWaveImg(part.get(), false);
        RecordingView a, b;
        b.close_on_trim = true;
        p->OpenView(&a);
        p->OpenView(&b);
        RecordingView c;
        p->OpenView(&c);
        p->LimitMSamp();
        QCOMPARE(p->Get_primary_msamp(), 300);
        QCOMPARE(p->Get_fscn(), 299);
        QCOMPARE(s->Get_fscn(), 299);
        QVERIFY(a.log.find("trimmed") != std::string::npos);
        QVERIFY(b.log.find("trimmed") != std::string::npos);
        // View c, opened after the view that closes itself, is still told of the trim.
        QVERIFY(c.log.find("trimmed") != std::string::npos);
        p->CloseView(&a);
        p->CloseView(&c);
        s->Set_viewed_wave(nullptr);
        // After a, c and b have closed and the secondary has detached, no views remain.
        QCOMPARE(p->Get_viewN(), 0);
    }

    // ---- update list ----

    void updateListServesOneEntryPerTurnRoundRobin()
    {
        TUpdList upd;
        RecordingView a, b;
        upd.SetUpdate(&a, 1);
        upd.SetUpdate(&b, 2);
        // Six turns make two rounds of three entries: 4 calls for a and 2 for b.
        upd.SetUpdate(&a, 1);   // scheduled twice: called twice per round
        for (int turn = 0; turn < 6; ++turn) {
            const size_t before = a.calls.size() + b.calls.size();
            upd.UpdateCmd();
            QCOMPARE(a.calls.size() + b.calls.size(), before + 1);   // one slice per turn
        }
        QCOMPARE(a.calls.size(), size_t(4));
        QCOMPARE(b.calls.size(), size_t(2));

        // Ending the entry just served keeps the round on the entry after it.
        a.calls.clear();
        b.calls.clear();
        upd.UpdateCmd();                  // serves entry 1 (a)
        upd.EndUpdate(&a, 1);             // removes entry 1; b is now first
        upd.UpdateCmd();
        QCOMPARE(b.calls.size(), size_t(1));
        upd.EndUpdate(&a, 1);
        upd.EndUpdate(&b, 2);
        // The list is empty by now, so the total stays at a's one call and b's one.
        upd.UpdateCmd();
        QCOMPARE(a.calls.size() + b.calls.size(), size_t(2));
        for (int i = 0; i < 70; ++i)
            upd.SetUpdate(&a, i);
        // Further entries beyond the limit are dropped.
        QCOMPARE(upd.Get_nUpdate(), TUpdList::kMaxEntries);
    }

    void tickerTicksOnceASecondWhenIdleAndAtOnceWhenBusy()
    {
        QueuedPoster poster;
        TUpdList upd;
        const auto t0 = std::chrono::steady_clock::now();
        // Setting a poster starts the ticker.
        upd.Set_upd_wH(&poster);
        std::this_thread::sleep_for(std::chrono::milliseconds(1300));
        // One tick in 1.3 s means an idle ticker waits about a second between ticks.
        QCOMPARE(poster.pending(), size_t(1));   // idle: one tick in 1.3 s
        poster.runPending();                      // an empty list does nothing

        RecordingView v;
        upd.SetUpdate(&v, 7);
        // With an entry pending, each run must post the next tick at once. Twenty turns plus the
        // first 1.3 s must stay under 2 s.
        for (int i = 0; i < 20; ++i) {
            const auto w0 = std::chrono::steady_clock::now();
            while (poster.pending() == 0 && std::chrono::steady_clock::now() - w0 < std::chrono::seconds(2))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            poster.runPending();
        }
        QCOMPARE(v.calls.size(), size_t(20));
        QVERIFY(std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(2000));   // no 1 s waits
        upd.EndUpdate(&v, 7);

        const auto u0 = std::chrono::steady_clock::now();
        // Removing the poster must stop the ticker without waiting out its second.
        upd.Set_upd_wH(nullptr);
        QVERIFY(std::chrono::steady_clock::now() - u0 < std::chrono::milliseconds(500));
        // Drains any tick posted before the stop.
        poster.runPending();
    }

    // The cursor estimate settles on the device's latency, whichever side it starts on.
    void positionEstimateConvergesOnTheDeviceLatency()
    {
        for (int latency : {0, 4410, 9000}) {
            PositionEstimator est;
            est.Start(0, 44100.0, 1000);
            // 16,666,667 ns is one refresh at 60 Hz. 400 turns are about 6.7 s of play.
            const int64_t turn = 16'666'667;   // one display refresh
            int64_t t = 0;
            for (int i = 0; i < 400; ++i, t += turn) {
                // The device reports in whole 20 ms buffers, delayed by its latency.
                const int64_t device = std::max<int64_t>(0, (t * 44100 / 1'000'000'000 - latency) / 882 * 882);
                est.Adapt(t, device);
            }
            // The reports lag by the latency plus, on average, half a 882-sample buffer (441). The
            // tolerance is 900 samples.
            QVERIFY2(std::abs(est.est_ndelay - (latency + 441)) < 900, qPrintable(QString::number(est.est_ndelay)));
        }
    }

    // ---- container ----

    void containerReusesAndLimitsChannels()
    {
        // The first channel plus 31 added ones reach the limit of 32. Each added channel views w1.
        TMultiCh mc;
        Ref<IWaveObj> w1 = mc.NewWaveObj();
        QVERIFY(w1);
        for (int i = 2; i <= 32; ++i)
            QVERIFY(mc.AddWaveObj(w1.get()));
        QVERIFY(!mc.AddWaveObj(w1.get()));   // a 33rd channel is refused
        QCOMPARE(mc.Get_nchan(), 32);
        QVERIFY(mc.GetWaveObj(2)->Get_viewed_wave() == w1.get());
        mc.Set_schan(5);
        QCOMPARE(mc.Get_schan(), 5);
        QVERIFY(mc.NewWavePlot());          // one silent channel, surplus trimmed
        QCOMPARE(mc.Get_nchan(), 1);
        QCOMPARE(mc.Get_surplus(), 1);
        QCOMPARE(mc.Get_schan(), 1);
        mc.Set_schan(5);                    // no channel 5 any more
        QCOMPARE(mc.Get_schan(), 1);
        QCOMPARE(mc.GetWaveObj(0)->Get_primary_msamp(), 22050);
    }

    // ---- WAV files ----

    void sixteenBitRoundTripLosesOnlyTheLowestBit()
    {
        Fixture fx;
        save(fx.path("in.wav"), wav16({32767, -1, -32768, 1, 0}));
        TMultiCh mc;
        QVERIFY(mc.OpenWaveFile(fx.path("in.wav")).ok());
        Ref<IWaveImgR> img;
        mc.GetWaveObj(1)->GetWaveImgI(img);
        img->UpdateSamp(100);
        // 16-bit codes are halved to 15 bits: 32767 gives 16383, -1 gives -1, -32768 gives -16384,
        // and 1 gives 0.
        QCOMPARE(codesOf(img.get()), (std::vector<int16_t>{16383, -1, -16384, 0, 0}));
        QCOMPARE(img->Get_cname(), std::string());
        QCOMPARE(img->Get_uname(), std::string("Volts"));

        auto r = SaveWave(mc.Get_multi_wave(), fx.path("out.wav"));
        QVERIFY2(r.ok() && *r, r.ok() ? "" : r.error().c_str());
        // Saving doubles the codes back, so 32767 becomes 32766 and 1 becomes 0: only the lowest
        // bit is lost.
        QCOMPARE(load(fx.path("out.wav")), wav16({32766, -2, -32768, 0, 0}));   // also the 44-byte header, rate 44100

        // Any stereo signal comes back as s & ~1.
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> any(-32768, 32767);
        // 30000 random stereo frames at 48 kHz. The expected result clears the lowest bit of each
        // code.
        std::vector<int16_t> noise(2 * 30000), kept(noise.size());
        for (size_t i = 0; i < noise.size(); ++i) {
            noise[i] = static_cast<int16_t>(any(rng));
            kept[i] = static_cast<int16_t>(noise[i] & ~1);
        }
        save(fx.path("noise.wav"), wav16(noise, 2, 48000));
        QVERIFY(mc.OpenWaveFile(fx.path("noise.wav")).ok());
        r = SaveWave(mc.Get_multi_wave(), fx.path("noise2.wav"));
        QVERIFY(r.ok() && *r);
        QCOMPARE(load(fx.path("noise2.wav")), wav16(kept, 2, 48000));
    }

    void eightBitSamplesScaleToFifteenBits()
    {
        Fixture fx;
        // 8-bit samples are unsigned around 128 and are scaled by 128. 255 gives 127·128 = 16256,
        // 128 gives 0, and 0 gives -16384. 8 kHz is a period of 0.125 ms.
        save(fx.path("b.wav"), riff({chunk("fmt ", fmtBody(1, 1, 8000, 1, 8)), chunk("data", Bytes{255, 128, 0})}));
        TMultiCh mc;
        QVERIFY(mc.OpenWaveFile(fx.path("b.wav")).ok());
        Ref<IWaveImgR> img;
        mc.GetWaveObj(1)->GetWaveImgI(img);
        img->UpdateSamp(10);
        QCOMPARE(codesOf(img.get()), (std::vector<int16_t>{16256, 0, -16384}));
        QCOMPARE(img->Get_sample_ms(), 0.125);
    }

    void malformedFilesAreRefusedOrClamped_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("problem");
        QTest::addColumn<int>("frames");   // when readable
        const Bytes fmt16 = fmtBody(1, 1, 44100, 2, 16);
        const Bytes four = pcm16({1, 2, 3, 4});
        // Turns test bytes into a QByteArray so they fit a data column.
        auto q = [](const Bytes& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size())); };
        const int ok = int(WavProblem::None);

        QTest::newRow("empty file") << q({}) << int(WavProblem::NotRiff) << 0;
        QTest::newRow("11 bytes") << q(Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V'}) << int(WavProblem::NotRiff) << 0;
        QTest::newRow("not WAVE") << q(Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}) << int(WavProblem::NotRiff) << 0;
        QTest::newRow("header only") << q(riff({})) << int(WavProblem::NoFormat) << 0;
        QTest::newRow("truncated chunk head") << q([&] { Bytes b = riff({}); b.insert(b.end(), {'f', 'm', 't'}); return b; }()) << int(WavProblem::NoFormat) << 0;
        QTest::newRow("truncated fmt body") << q([&] { Bytes b = riff({chunk("fmt ", fmt16)}); b.erase(b.end() - 5, b.end()); return b; }()) << int(WavProblem::NoFormat) << 0;
        QTest::newRow("data before fmt") << q(riff({chunk("data", four), chunk("fmt ", fmt16)})) << int(WavProblem::NoData) << 0;
        QTest::newRow("no data") << q(riff({chunk("fmt ", fmt16)})) << int(WavProblem::NoData) << 0;
        QTest::newRow("24-bit") << q(riff({chunk("fmt ", fmtBody(1, 1, 44100, 3, 24)), chunk("data", four)})) << int(WavProblem::UnsupportedFormat) << 0;
        QTest::newRow("32-bit") << q(riff({chunk("fmt ", fmtBody(1, 1, 44100, 4, 32)), chunk("data", four)})) << int(WavProblem::UnsupportedFormat) << 0;
        QTest::newRow("float") << q(riff({chunk("fmt ", fmtBody(3, 1, 44100, 4, 32)), chunk("data", four)})) << int(WavProblem::UnsupportedFormat) << 0;
        QTest::newRow("extensible") << q(riff({chunk("fmt ", fmtBody(0xFFFE, 1, 44100, 2, 16, 24)), chunk("data", four)})) << int(WavProblem::UnsupportedFormat) << 0;
        QTest::newRow("0 channels") << q(riff({chunk("fmt ", fmtBody(1, 0, 44100, 0, 16)), chunk("data", four)})) << int(WavProblem::UnsupportedFormat) << 0;
        QTest::newRow("rate 0") << q(riff({chunk("fmt ", fmtBody(1, 1, 0, 2, 16)), chunk("data", four)})) << int(WavProblem::UnsupportedFormat) << 0;
        QTest::newRow("0 bits") << q(riff({chunk("fmt ", fmtBody(1, 1, 8000, 2, 0)), chunk("data", four)})) << int(WavProblem::UnsupportedFormat) << 0;
        // 14 bytes stop before the bits-per-sample field, so there is no usable format.
        QTest::newRow("fmt of 14 bytes") << q(riff({chunk("fmt ", Bytes(fmt16.begin(), fmt16.begin() + 14)), chunk("data", four)})) << int(WavProblem::NoFormat) << 0;
        QTest::newRow("fmt of 18 bytes") << q(riff({chunk("fmt ", fmtBody(1, 1, 44100, 2, 16, 2)), chunk("data", four)})) << ok << 4;
        // A format that cannot be used is passed over when a later fmt chunk can be.
        QTest::newRow("bad fmt then good fmt") << q(riff({chunk("fmt ", fmtBody(3, 1, 44100, 4, 32)), chunk("fmt ", fmt16), chunk("data", four)})) << ok << 4;
        QTest::newRow("odd unknown chunk skipped") << q(riff({chunk("LIST", Bytes{1, 2, 3}), chunk("fmt ", fmt16), chunk("junk", Bytes(5, 0)), chunk("data", four)})) << ok << 4;
        // An unknown chunk whose size runs past the file end stops the search before any data
        // chunk.
        QTest::newRow("unknown chunk past the end") << q(riff({chunk("fmt ", fmt16), chunk("junk", Bytes(4, 0), 0x7FFFFFF0)})) << int(WavProblem::NoData) << 0;
        // An announced data size larger than the file gives only the 4 frames really there.
        QTest::newRow("data size 0xFFFFFFFF") << q(riff({chunk("fmt ", fmt16), chunk("data", four, 0xFFFFFFFFLL)})) << ok << 4;
        QTest::newRow("data shorter than announced") << q(riff({chunk("fmt ", fmt16), chunk("data", four, 1000)})) << ok << 4;
        // 5 bytes of 16-bit mono hold 2 whole frames; the odd byte is dropped.
        QTest::newRow("odd data size") << q(riff({chunk("fmt ", fmt16), chunk("data", Bytes{1, 0, 2, 0, 3})})) << ok << 2;
        QTest::newRow("empty data") << q(riff({chunk("fmt ", fmt16), chunk("data", {})})) << ok << 0;
        // Rates an int reads as negative, and absurd ones, are refused once here for every reader.
        QTest::newRow("rate 4e9") << q(riff({chunk("fmt ", fmtBody(1, 1, 4000000000u, 2, 16)), chunk("data", four)})) << int(WavProblem::UnsupportedFormat) << 0;
        QTest::newRow("rate 2^31") << q(riff({chunk("fmt ", fmtBody(1, 1, 0x80000000u, 2, 16)), chunk("data", four)})) << int(WavProblem::UnsupportedFormat) << 0;
        QTest::newRow("rate above the highest") << q(riff({chunk("fmt ", fmtBody(1, 1, kMaxSampleRate + 1, 2, 16)), chunk("data", four)})) << int(WavProblem::UnsupportedFormat) << 0;
        QTest::newRow("the highest rate") << q(riff({chunk("fmt ", fmtBody(1, 1, kMaxSampleRate, 2, 16)), chunk("data", four)})) << ok << 4;
        QTest::newRow("12-bit in words") << q(riff({chunk("fmt ", fmtBody(1, 1, 8000, 2, 12)), chunk("data", four)})) << ok << 4;
        // The block align wraps to 65534 in 16 bits, and the file is refused as unsupported.
        QTest::newRow("65535 channels") << q(riff({chunk("fmt ", fmtBody(1, 65535, 8000, 2 * 65535 % 65536, 16)), chunk("data", four)})) << int(WavProblem::UnsupportedFormat) << 0;
    }

    void malformedFilesAreRefusedOrClamped()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, problem);
        QFETCH(int, frames);
        Fixture fx;
        const std::string name = fx.path("m.wav");
        save(name, Bytes(file.begin(), file.end()));

        WavReader reader;
        auto r = reader.Open(name, 1);
        QCOMPARE(int(reader.problem()), problem);
        if (problem != int(WavProblem::None)) {
            QVERIFY(!r);
            // A refused file gives the same message as a missing one.
            QCOMPARE(r.error(), "Unable to open " + name);
            TMultiCh mc;
            QVERIFY(mc.OpenWaveFile(fx.path("none.wav")).error() == "Unable to open " + fx.path("none.wav"));
            QCOMPARE(mc.OpenWaveFile(name).error(), "Unable to open " + name);
            // A failed open leaves the container without channels.
            QCOMPARE(mc.Get_nchan(), 0);   // untouched
            return;
        }
        QVERIFY(r.ok());
        QCOMPARE(int(r->frames), frames);
        // The image is as long as the file really is, and fills completely.
        TMultiCh mc;
        QVERIFY(mc.OpenWaveFile(name).ok());
        Ref<IWaveImgR> img;
        mc.GetWaveObj(1)->GetWaveImgI(img);
        // The image's capacity is the frames really in the file, and pulling in requests of at
        // most 3 fills it completely.
        QCOMPARE(img->Get_msamp(), frames);
        std::mt19937 rng(1);
        QCOMPARE(int(pullAll(img.get(), rng, 3).size()), frames);
    }

    void stereoFilesLoadAsLinkedChannelsAndSaveAsOneFile()
    {
        Fixture fx;
        save(fx.path("st.wav"), wav16({10, -10, 20, -20, 30, -30}, 2, 22050));
        TMultiCh mc;
        QVERIFY(mc.OpenWaveFile(fx.path("st.wav")).ok());
        QCOMPARE(mc.Get_nchan(), 2);
        // Channel 2 views channel 1, so the two channels share cursors and screen.
        QVERIFY(mc.GetWaveObj(2)->Get_viewed_wave() == mc.GetWaveObj(1).get());
        QCOMPARE(mc.Get_fname_pos(), fx.path("st.wav"));
        WavReader missing;
        // The file has only two channels, so asking for a third fails.
        QVERIFY(!missing.Open(fx.path("st.wav"), 3));
        QCOMPARE(int(missing.problem()), int(WavProblem::NoChannel));

        auto r = SaveWave(mc.Get_multi_wave(), fx.path("copy.wav"));
        QVERIFY(r.ok() && *r);
        // Linked channels of the same length are saved as one stereo file, byte for byte the same,
        // and no second file is written.
        QCOMPARE(load(fx.path("copy.wav")), load(fx.path("st.wav")));
        QVERIFY(!QFile::exists(QString::fromStdString(fx.path("copy.wav.2"))));

        // Channels of different lengths go to separate files.
        save(fx.path("mono.wav"), wav16({1, 2, 3, 4}, 1, 22050));
        QVERIFY(mc.AddWaveFile(fx.path("mono.wav")).ok());
        QCOMPARE(mc.Get_nchan(), 3);
        r = SaveWave(mc.Get_multi_wave(), fx.path("g.wav"));
        QVERIFY(r.ok() && *r);
        QCOMPARE(load(fx.path("g.wav")), load(fx.path("st.wav")));
        // The mono channel's length differs, so it goes to a numbered second file. Its codes {1,
        // 2, 3, 4} are halved to {0, 1, 1, 2} on reading and doubled to {0, 2, 2, 4} on saving.
        QCOMPARE(load(fx.path("g.wav.2")), wav16({0, 2, 2, 4}, 1, 22050));
    }

    void longFilesReadInPlaceGiveTheHeldSamples()
    {
        // Stereo, long enough for three blocks of the file image.
        Fixture fx;
        // Two full blocks plus 1234 frames, so the reads cross two block boundaries and end in a
        // partial block.
        const int frames = 2 * TFileWaveImg::kBlockFrames + 1234;
        std::vector<int16_t> s(2 * size_t(frames));
        std::mt19937 rng(7);
        for (auto& v : s)
            v = static_cast<int16_t>(int(rng() % 65536) - 32768);
        save(fx.path("long.wav"), wav16(s, 2, 32000));
        TMultiCh held, in_place;
        QVERIFY(held.OpenWaveFile(fx.path("long.wav")).ok());
        // A limit one frame below the length makes this file read in place rather than held.
        QVERIFY(in_place.OpenWaveFile(fx.path("long.wav"), frames - 1).ok());
        QCOMPARE(in_place.Get_nchan(), 2);
        QVERIFY(in_place.GetWaveObj(2)->Get_viewed_wave() == in_place.GetWaveObj(1).get());
        QCOMPARE(in_place.Get_fname_pos(), fx.path("long.wav"));
        const int B = TFileWaveImg::kBlockFrames;
        for (int c = 1; c <= 2; ++c) {
            Ref<IWaveImgR> a, b;
            held.GetWaveObj(c)->GetWaveImgI(a);
            in_place.GetWaveObj(c)->GetWaveImgI(b);
            // Pulls the held image to completion so both images show every sample.
            while (a->UpdateSamp(1 << 16)) {}
            QVERIFY(a->HeldCodes() && !b->HeldCodes());
            QCOMPARE(b->Get_nsamp(), frames);
            QCOMPARE(b->Get_msamp(), a->Get_msamp());
            QCOMPARE(b->Get_sample_ms(), a->Get_sample_ms());
            QCOMPARE(b->Get_range(), a->Get_range());
            QCOMPARE(b->Get_res(), a->Get_res());
            QCOMPARE(b->Get_fname(), a->Get_fname());
            QCOMPARE(b->Get_uname(), a->Get_uname());
            QVERIFY(!b->UpdateSamp(1));
            // Spans within, across and beyond blocks, backwards after forwards (a seek), outside.
            const std::pair<int, int> spans[] = {{0, 10}, {B - 3, B + 3}, {B - 1, 2 * B + 5}, {5, 4},
                                                 {frames - 7, frames + 20}, {-30, 3}, {-9, -1}, {frames, frames + 4},
                                                 {0, frames - 1}, {100, 100}};
            for (const auto& [i1, i2] : spans) {
                int alo = 7, ahi = -7, blo = 7, bhi = -7;
                // Every read, including reversed spans, spans beyond the ends and an in-place seek
                // backwards, must give the same count and the same extremes. lo and hi start at
                // values no real sample can produce.
                QCOMPARE(b->GetMinMax(blo, bhi, i1, i2), a->GetMinMax(alo, ahi, i1, i2));
                QCOMPARE(blo, alo);
                QCOMPARE(bhi, ahi);
                const int n = i2 - i1 + 1;
                // Reversed or empty spans are checked only by GetMinMax.
                if (n <= 0)
                    continue;
                std::vector<int16_t> ca(2 * size_t(n), 99), cb(2 * size_t(n), 99);
                QCOMPARE(b->GetSmallintLst(cb.data(), 2, i1, n), a->GetSmallintLst(ca.data(), 2, i1, n));
                QCOMPARE(cb, ca);
                std::vector<float> fa(size_t(n), 9.0f), fb(size_t(n), 9.0f);
                QCOMPARE(b->GetSampLst(fb.data(), i1, n), a->GetSampLst(fa.data(), i1, n));
                QCOMPARE(fb, fa);
                QCOMPARE(b->GetSampVal(i1), a->GetSampVal(i1));
            }
        }
        // Short files are held whatever the limit says of longer ones.
        TMultiCh short_file;
        save(fx.path("short.wav"), wav16({1, 2, 3}, 1, 8000));
        // A 3-frame file with limit 3 is still held.
        QVERIFY(short_file.OpenWaveFile(fx.path("short.wav"), 3).ok());
        Ref<IWaveImgR> img;
        short_file.GetWaveObj(1)->GetWaveImgI(img);
        QCOMPARE(img->Get_msamp(), 3);
        while (img->UpdateSamp(8)) {}
        QVERIFY(img->HeldCodes() != nullptr);
        // A missing file fails in place too.
        QVERIFY(!in_place.OpenWaveFile(fx.path("none.wav"), 0));
    }

    void savingWritesTheSelectionAndAsksBeforeOverwriting()
    {
        Fixture fx;
        std::vector<int16_t> ramp;
        for (int i = 0; i < 1000; ++i)
            ramp.push_back(static_cast<int16_t>(2 * i));
        save(fx.path("r.wav"), wav16(ramp, 1, 44100));
        TMultiCh mc;
        QVERIFY(mc.OpenWaveFile(fx.path("r.wav")).ok());
        Ref<IWaveObj> w = mc.GetWaveObj(1);

        // Initial cursor on the left edge, final cursor inside: 0..fcur.
        w->SetScreen(100, 900, 100, 300);
        QVERIFY(SaveWave(mc.Get_multi_wave(), fx.path("sel.wav")).ok());
        // Even codes survive halving and doubling, so the ramp comes back unchanged.
        QCOMPARE(load(fx.path("sel.wav")), wav16(std::vector<int16_t>(ramp.begin(), ramp.begin() + 301)));
        // Both cursors inside: icur..fcur.
        w->SetScreen(100, 900, 200, 300);
        QVERIFY(SaveWave(mc.Get_multi_wave(), fx.path("sel.wav")).ok());
        QCOMPARE(load(fx.path("sel.wav")), wav16(std::vector<int16_t>(ramp.begin() + 200, ramp.begin() + 301)));

        // Cancel leaves the file as it was.
        const Bytes before = load(fx.path("sel.wav"));
        w->SetScreen(0, 999, 0, 999);
        std::string asked;
        // The callback receives the question and answering false cancels. The result is still ok,
        // holding false.
        auto r = SaveWave(mc.Get_multi_wave(), fx.path("sel.wav"), 2, [&](const std::string& q) { asked = q; return false; });
        QVERIFY(r.ok() && !*r);
        QCOMPARE(asked, "Overwrite " + fx.path("sel.wav") + "?");
        QCOMPARE(load(fx.path("sel.wav")), before);

        // An empty wave cannot be written.
        TMultiCh empty;
        QVERIFY(empty.NewWaveObj());
        r = SaveWave(empty.Get_multi_wave(), fx.path("e.wav"));
        // A channel with no samples cannot be written, and no file is left behind.
        QCOMPARE(r.error(), "Unable to write " + fx.path("e.wav"));
        QVERIFY(!QFile::exists(QString::fromStdString(fx.path("e.wav"))));
    }

    void failedWritesReportAndKeepTheOldFile()
    {
        Fixture fx;
        save(fx.path("src.wav"), wav16(std::vector<int16_t>(20000, 1000)));
        TMultiCh mc;
        QVERIFY(mc.OpenWaveFile(fx.path("src.wav")).ok());
        const Bytes old = wav16({5, 6, 7});
        save(fx.path("keep.wav"), old);

        // The disk fills up halfway: the file size limit makes write() fail.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        // 20000 samples are about 40000 bytes, well past the 10000-byte limit.
        small.rlim_cur = 10000;
        setrlimit(RLIMIT_FSIZE, &small);
        auto r = SaveWave(mc.Get_multi_wave(), fx.path("keep.wav"));
        setrlimit(RLIMIT_FSIZE, &saved);
        QCOMPARE(r.error(), "Unable to write " + fx.path("keep.wav"));
        QCOMPARE(load(fx.path("keep.wav")), old);
        // Only src.wav and keep.wav remain in the folder.
        QCOMPARE(QDir(fx.dir.path()).entryList(QDir::Files).size(), 2);   // no temporary file left

        // A folder that cannot be written.
        QDir(fx.dir.path()).mkdir("ro");
        ::chmod((fx.dir.path() + "/ro").toLocal8Bit().constData(), 0555);
        // The access check skips this part when the folder is writable despite its mode.
        if (::access((fx.dir.path() + "/ro").toLocal8Bit().constData(), W_OK) != 0) {   // root writes anyway
            r = SaveWave(mc.Get_multi_wave(), fx.path("ro/x.wav"));
            QCOMPARE(r.error(), "Unable to write " + fx.path("ro/x.wav"));
        }
        ::chmod((fx.dir.path() + "/ro").toLocal8Bit().constData(), 0755);
        r = SaveWave(mc.Get_multi_wave(), "/nonexistent-folder/x.wav");
        QCOMPARE(r.error(), std::string("Unable to write /nonexistent-folder/x.wav"));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(SignalCoreTest)
#include "tst_signal_core.moc"
