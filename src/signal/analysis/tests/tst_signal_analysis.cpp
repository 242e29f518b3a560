// Tests of the speech analyses on signals of known truth.
#include <QTemporaryDir>
#include <QtTest>

#include "signal/analysis/F0ACF.h"
#include "signal/analysis/F0Lanes.h"
#include "signal/analysis/F0WholeTrack.h"
#include "signal/analysis/FFT.h"
#include "signal/analysis/HPF.h"
#include "signal/analysis/PitchFile.h"
#include "signal/analysis/Synth.h"
#include "signal/analysis/TFAnalysis.h"

#include <complex>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#include <fstream>
#include <random>

using namespace lirra::sig;

namespace {

SampleSource floats(const std::vector<float>& x, double fs, bool complete = true)
{
    SampleSource s;
    s.values = x.data();
    s.nsamp = int(x.size());
    s.complete = complete;
    s.sample_ms = 1000.0 / fs;
    s.range = 2.0;   // full scale +-1
    return s;
}

// Hz of the track at time t_ms.
double hzAt(const std::vector<std::int16_t>& tr, double track_ms, double t_ms)
{
    const long long i = (long long)(t_ms / track_ms);
    if (i < 0 || i >= (long long)tr.size()) return 0.0;
    return F0Track::toHz(tr[size_t(i)]);
}

double voicedShare(const std::vector<std::int16_t>& tr)
{
    if (tr.empty()) return 0.0;
    long long v = 0;
    for (auto c : tr) v += c != F0Track::kUnvoiced;
    return double(v) / double(tr.size());
}

// The track in one pass of the filter and the tracker (capacity: the track
// length of cap_samples source samples).
std::vector<std::int16_t> onePass(const SampleSource& s, int cap_samples)
{
    THPF hp(40.0);
    hp.InitWaveImage(s.sample_ms);
    std::vector<float> y(size_t(s.nsamp));
    hp.Apply(s, y.data(), s.nsamp);
    SampleSource hs = s;
    hs.values = y.data();
    TF0ACF f0;
    f0.InitF0(s.sample_ms, s.range);
    const int cap = f0.OutputCapacity(cap_samples);
    std::vector<std::int16_t> tr(size_t(cap), 1234);
    f0.Apply(hs, tr.data(), cap, cap);
    return tr;
}

// Syllables gliding up and down with pauses, in noise; the second half is
// quieter by 12 dB and of inverted polarity (the tracker's level floor and
// epoch polarity vote carry over from one part to the next).
std::vector<float> glideSyllables(double fs, int count)
{
    std::vector<float> x;
    for (int k = 0; k < count; ++k) {
        const double base = 100.0 + 25.0 * (k % 5);
        const auto v = synth::voice(fs, 0.08, 0.32, 0.06,
                                    [&](double t) { return k % 2 ? base * (1.0 + 1.5 * t) : base * (1.6 - 1.5 * t); },
                                    synth::vowelA());
        x.insert(x.end(), v.begin(), v.end());
    }
    synth::addNoise(x, 0, (long long)x.size(), 25.0, 7);
    for (size_t i = x.size() / 2; i < x.size(); ++i) x[i] *= -0.25f;
    return x;
}

} // namespace

class TstSignalAnalysis : public QObject {
    Q_OBJECT
private slots:
    void trackerSetupPerRate_data();
    void trackerSetupPerRate();
    void hpfEqualsDirectComputationInAnyChunking();
    void knownTruthSignals_data();
    void knownTruthSignals();
    void trackDoesNotDependOnPullSizes();
    void framesReadNothingPastTheirEnd_data();
    void framesReadNothingPastTheirEnd();
    void lanesGiveTheOnePassTrack_data();
    void lanesGiveTheOnePassTrack();
    void noisyVoiceStaysVoicedAndAccurate();
    void fieldNoise_data();
    void fieldNoise();
    void ratesOutsideTheBuffersNeverOverrunOrLoop_data();
    void ratesOutsideTheBuffersNeverOverrunOrLoop();
    void voicingThresholdAndOctavePreference();
    void epochsFollowThePeriods();
    void pitchFileExactTextAndRoundTrip();
    void pitchFileSaveChecksEveryWrite();
    void pitchFileNamesKeepTheirCase();
    void markAndZero();
    void fftMatchesNaiveDft();
    void tfSettings();
    void tfToneRowAndSilence();
    void tfExtremeFloorsNeverGiveNaNShades();
    void tfTallScreenStaysInsideTheBitmap();
    void tfShiftThenComputeEqualsFullCompute();
    void tfInterpolatedFirstPassCloseToDirect();
};

void TstSignalAnalysis::trackerSetupPerRate_data()
{
    QTest::addColumn<double>("fs");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("dsmp");
    QTest::addColumn<int>("n_ds");
    QTest::addColumn<int>("n1");
    QTest::addColumn<int>("n2");
    QTest::addColumn<int>("order");
    QTest::newRow("44.1 kHz") << 44100.0 << true << 2 << 728 << 6 << 551 << 26;
    QTest::newRow("16 kHz") << 16000.0 << true << 1 << 528 << 4 << 400 << 20;
    QTest::newRow("8 kHz") << 8000.0 << true << 1 << 264 << 2 << 200 << 12;
    QTest::newRow("48 kHz") << 48000.0 << true << 2 << 792 << 6 << 600 << 28;
    QTest::newRow("22.05 kHz") << 22050.0 << true << 2 << 364 << 3 << 276 << 15;
    QTest::newRow("96 kHz") << 96000.0 << true << 2 << 1584 << 13 << 1200 << 52;
    // Beyond the buffers with a factor of 2: decimated by 3.
    QTest::newRow("176.4 kHz") << 176400.0 << true << 3 << 1940 << 15 << 1470 << 63;
    QTest::newRow("192 kHz") << 192000.0 << true << 3 << 2000 << 17 << 1600 << 68;
    QTest::newRow("1 kHz") << 1000.0 << false << 1 << 0 << 0 << 0 << -1;
}

void TstSignalAnalysis::trackerSetupPerRate()
{
    QFETCH(double, fs);
    QFETCH(bool, valid);
    QFETCH(int, dsmp);
    QFETCH(int, n_ds);
    QFETCH(int, n1);
    QFETCH(int, n2);
    QFETCH(int, order);
    TF0ACF f;
    f.InitF0(1000.0 / fs, 20.0);
    QCOMPARE(f.Valid(), valid);
    QCOMPARE(f.Get_dsmp(), dsmp);
    QCOMPARE(f.Get_n_ds(), n_ds);
    QCOMPARE(f.Get_n1(), n1);
    QCOMPARE(f.Get_n2(), n2);
    QCOMPARE(f.Get_ncoef() - 1, order);
    if (valid) QCOMPARE(f.Get_ncor(), n_ds - n2);
}

void TstSignalAnalysis::hpfEqualsDirectComputationInAnyChunking()
{
    const double fs = 11025.0;
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    std::vector<float> x(30000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = u(gen) + 0.3f + 0.2f * float(std::sin(2 * M_PI * 10.0 * i / fs));   // offset and drift
    THPF ref(40.0);
    ref.InitWaveImage(1000.0 / fs);
    const int M = ref.Get_mval();
    QCOMPARE(M, 220);   // round(220.5), ties to even
    const int N = 2 * M + 1;
    std::vector<double> w(static_cast<size_t>(N));
    for (int k = -M; k <= M; ++k)
        w[size_t(k + M)] = 1 + 2 * 0.989 * std::cos(2 * M_PI * k / N) + 2 * 0.69 * std::cos(4 * M_PI * k / N)
                           + 2 * 0.09 * std::cos(6 * M_PI * k / N);
    auto direct = [&](long long n) {
        double s = 0;
        for (int k = -M; k <= M; ++k) {
            const long long j = n + k;
            if (j >= 0 && j < (long long)x.size()) s += w[size_t(k + M)] * x[size_t(j)];
        }
        return x[size_t(n)] - s / N;
    };
    // Growing source, pulled in random chunks.
    THPF hp(40.0);
    hp.InitWaveImage(1000.0 / fs);
    std::vector<float> y(x.size());
    std::uniform_int_distribution<int> chunk(1, 3000);
    int have = 0, out = 0;
    while (have < (int)x.size()) {
        have = std::min<int>(have + chunk(gen), int(x.size()));
        SampleSource s = floats(x, fs, have == (int)x.size());
        s.nsamp = have;
        const int got = hp.Apply(s, y.data(), int(x.size()));
        QVERIFY(got >= out);
        QVERIFY(got <= have);
        if (have < (int)x.size()) QVERIFY(got <= have - M);
        out = got;
    }
    QCOMPARE(out, int(x.size()));
    double maxErr = 0, mean = 0;
    for (long long n = 0; n < (long long)x.size(); n += 7) maxErr = std::max(maxErr, std::fabs(y[size_t(n)] - direct(n)));
    for (size_t n = size_t(N); n < x.size() - size_t(N); ++n) mean += y[n];
    mean /= double(x.size() - 2 * size_t(N));
    QVERIFY2(maxErr < 1e-5, qPrintable(QString::number(maxErr)));
    QVERIFY(std::fabs(mean) < 0.01);   // the offset of 0.3 is gone
}

void TstSignalAnalysis::knownTruthSignals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("fs");
    QTest::addColumn<double>("f0a");
    QTest::addColumn<double>("f0b");
    QTest::newRow("steady 100 Hz") << "voice" << 44100.0 << 100.0 << 100.0;
    QTest::newRow("steady 200 Hz") << "voice" << 44100.0 << 200.0 << 200.0;
    QTest::newRow("steady 300 Hz at 16 kHz") << "voice" << 16000.0 << 300.0 << 300.0;
    QTest::newRow("glide 90 to 300 Hz") << "voice" << 22050.0 << 90.0 << 300.0;
    QTest::newRow("silence") << "silence" << 44100.0 << 0.0 << 0.0;
    QTest::newRow("white noise") << "noise" << 44100.0 << 0.0 << 0.0;
    QTest::newRow("3 kHz tone") << "tone" << 44100.0 << 0.0 << 0.0;
}

void TstSignalAnalysis::knownTruthSignals()
{
    QFETCH(QString, kind);
    QFETCH(double, fs);
    QFETCH(double, f0a);
    QFETCH(double, f0b);
    std::vector<float> x;
    const double dur = 1.0;
    if (kind == "voice") {
        x = synth::voice(fs, 0.2, dur, 0.2, [&](double t) { return f0a + (f0b - f0a) * t / dur; },
                         synth::vowelA());
    } else {
        x.assign(size_t(fs * 1.4), 0.0f);
        std::mt19937 gen(3);
        std::normal_distribution<float> nd(0.0f, 0.2f);
        for (size_t i = 0; i < x.size(); ++i) {
            if (kind == "noise") x[i] = nd(gen);
            if (kind == "tone") x[i] = 0.5f * float(std::sin(2 * M_PI * 3000.0 * i / fs));   // crossings above 2200 Hz
        }
    }
    double tms = 0;
    const auto tr = ComputeF0Track(floats(x, fs), tms);
    QCOMPARE(int(tr.size()), int(x.size()) / (fs > 16000 ? 2 : 1));
    if (kind != "voice") {
        QVERIFY2(voicedShare(tr) < 0.02, qPrintable(QString::number(voicedShare(tr))));
        return;
    }
    // Leading silence and the onset frame unvoiced; the voice within 2 %.
    QCOMPARE(hzAt(tr, tms, 100.0), 0.0);
    QCOMPARE(hzAt(tr, tms, 1300.0), 0.0);
    int checked = 0;
    for (double t = 250.0; t <= 1150.0; t += 10.0) {
        const double truth = f0a + (f0b - f0a) * (t - 200.0) / 1000.0;
        const double got = hzAt(tr, tms, t);
        QVERIFY2(std::fabs(got - truth) <= 0.02 * truth,
                 qPrintable(QString("t=%1 truth=%2 got=%3").arg(t).arg(truth).arg(got)));
        ++checked;
    }
    QVERIFY(checked > 80);
}

void TstSignalAnalysis::trackDoesNotDependOnPullSizes()
{
    const double fs = 44100.0;
    const auto x = synth::voice(fs, 0.1, 0.8, 0.1, [](double t) { return 120.0 + 60.0 * t; }, synth::vowelA());
    double tms = 0;
    const auto whole = ComputeF0Track(floats(x, fs), tms);
    // The filter chain pulled as a display pulls it: the source grows, the track is asked in pieces.
    THPF hp(40.0);
    hp.InitWaveImage(1000.0 / fs);
    TF0ACF f0;
    f0.InitF0(1000.0 / fs, 2.0);
    const int cap = f0.OutputCapacity(int(x.size()));
    std::vector<float> y(x.size());
    std::vector<std::int16_t> tr(size_t(cap), 1234);
    std::mt19937 gen(11);
    std::uniform_int_distribution<int> chunk(1, 5000);
    int have = 0, hpOut = 0, final_ = 0, asked = 0;
    for (int guard = 0; guard < 100000 && final_ < cap; ++guard) {
        have = std::min<int>(have + chunk(gen), int(x.size()));
        SampleSource s = floats(x, fs, have == (int)x.size());
        s.nsamp = have;
        hpOut = hp.Apply(s, y.data(), int(x.size()));
        SampleSource hs = floats(y, fs, hpOut == (int)x.size());
        hs.nsamp = hpOut;
        asked = std::min(cap, asked + chunk(gen));
        const int got = f0.Apply(hs, tr.data(), asked, cap);
        QVERIFY(got >= final_);
        final_ = got;
    }
    QCOMPARE(final_, cap);
    QVERIFY(tr == whole);
}

void TstSignalAnalysis::framesReadNothingPastTheirEnd_data()
{
    QTest::addColumn<double>("f0_from");
    QTest::addColumn<double>("f0_to");
    QTest::newRow("120-170 Hz") << 120.0 << 170.0;
    // Periods so long that the fine period search spans the whole frame.
    QTest::newRow("creak 46-52 Hz") << 46.0 << 52.0;
}

// A frame analysed while the source ends just after it (a recording in
// progress, a lane's window) comes out as on the complete source.
void TstSignalAnalysis::framesReadNothingPastTheirEnd()
{
    QFETCH(double, f0_from);
    QFETCH(double, f0_to);
    const double fs = 44100.0;
    const auto x = synth::voice(fs, 0.1, 0.8, 0.1, [&](double t) { return f0_from + (f0_to - f0_from) * t / 0.8; },
                                synth::vowelA());
    THPF hp(40.0);
    hp.InitWaveImage(1000.0 / fs);
    std::vector<float> y(x.size());
    hp.Apply(floats(x, fs), y.data(), int(y.size()));
    const SampleSource whole = floats(y, fs);
    TF0ACF a, b;
    a.InitF0(whole.sample_ms, whole.range);
    b.InitF0(whole.sample_ms, whole.range);
    F0Frame fa, fb;
    F0State sa, sb;
    int voiced = 0;
    while (a.NextFrame(whole, fa, sa)) {
        SampleSource cut = whole;
        cut.complete = false;
        cut.nsamp = int(std::min<long long>(whole.nsamp, sa.ds_pos * a.Get_dsmp() + a.Get_n_hp()));
        b.SetState(sa);
        if (cut.nsamp < whole.nsamp) {
            QVERIFY(b.NextFrame(cut, fb, sb));
            QCOMPARE(fb.period, fa.period);
            QVERIFY2(fb.f0 == fa.f0 && fb.zcr == fa.zcr,
                     qPrintable(QString("frame at %1: %2 Hz, not %3").arg(sa.ds_pos).arg(fb.f0, 0, 'g', 12).arg(fa.f0, 0, 'g', 12)));
        }
        voiced += fa.period > 0;
    }
    QVERIFY(voiced > 20);
}

void TstSignalAnalysis::lanesGiveTheOnePassTrack_data()
{
    QTest::addColumn<int>("lanes");
    QTest::addColumn<int>("warm_up");   // source samples
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("extra");     // samples planned beyond the end (a recording that stops early)
    // Over it all: 50 Hz hum at 0 dB (frames judged hum by the lanes), or
    // pink noise at 10 dB (the final stage unvoices, re-voices and corrects frames).
    QTest::addColumn<QString>("noise");
    QTest::newRow("2 lanes, 1.5 s warm-up") << 2 << 66150 << 2 << 0 << "";
    QTest::newRow("3 lanes, no warm-up") << 3 << 0 << 2 << 0 << "";
    QTest::newRow("5 lanes, 50 ms warm-up, 3 threads") << 5 << 2205 << 3 << 0 << "";
    QTest::newRow("7 lanes, 0.5 s warm-up, 1 thread") << 7 << 22050 << 1 << 0 << "";
    QTest::newRow("4 lanes, recording stops early") << 4 << 22050 << 2 << 150000 << "";
    QTest::newRow("5 lanes in mains hum") << 5 << 2205 << 2 << 0 << "hum";
    QTest::newRow("5 lanes in pink noise") << 5 << 2205 << 2 << 0 << "pink";
    QTest::newRow("3 lanes in pink noise, stops early") << 3 << 22050 << 2 << 30000 << "pink";
}

void TstSignalAnalysis::lanesGiveTheOnePassTrack()
{
    QFETCH(int, lanes);
    QFETCH(int, warm_up);
    QFETCH(int, threads);
    QFETCH(int, extra);
    QFETCH(QString, noise);
    const double fs = 44100.0;
    auto x = glideSyllables(fs, 14);   // 6.7 s
    const bool hum = noise == "hum";
    if (hum) synth::addHum(x, fs, 0, (long long)x.size(), 0.0, 50.0, true);
    if (noise == "pink") synth::addPinkNoise(x, 0, (long long)x.size(), 10.0, 9);
    const SampleSource s = floats(x, fs);
    const auto ref = onePass(s, s.nsamp + extra);
    QVERIFY(voicedShare(ref) > (hum ? 0.2 : 0.4));

    TF0Lanes eng;
    eng.Init(s.sample_ms, s.range, s.nsamp + extra, lanes, 1, warm_up);
    QCOMPARE(eng.Lanes(), lanes);
    if (threads > 1) eng.StartWorkers(threads - 1, 20000);
    // The source arrives in pieces, as a display reads it; the track grows
    // only by final samples.
    SampleSource part = s;
    int final_ = 0;
    for (int have = 0, guard = 0; !eng.Finished() && guard < 1000000; ++guard) {
        if (have < s.nsamp && guard % 3 == 0) {
            have = std::min(s.nsamp, have + 50000);
            part.nsamp = have;
            part.complete = have == s.nsamp && extra == 0;
            if (have == s.nsamp) part.complete = true;
            eng.Publish(part);
        }
        if (!eng.Advance(20000)) eng.WaitForProgress(1);
        QVERIFY(eng.Final() >= final_);
        for (int i = final_; i < eng.Final(); ++i)
            if (eng.Track()[size_t(i)] != ref[size_t(i)]) QFAIL(qPrintable(QString("differs at %1").arg(i)));
        final_ = eng.Final();
    }
    QVERIFY(eng.Finished());
    QVERIFY(eng.Track() == ref);

    // The whole-recording function, on as many threads as asked.
    double tms = 0;
    QVERIFY(ComputeF0Track(s, tms, threads) == onePass(s, s.nsamp));
}

void TstSignalAnalysis::noisyVoiceStaysVoicedAndAccurate()
{
    // A 180 Hz voice in white noise at 10 dB SNR (noise also in the pauses).
    const double fs = 44100.0;
    auto x = synth::voice(fs, 0.3, 1.0, 0.3, [](double) { return 180.0; }, synth::vowelA());
    synth::addNoise(x, (long long)(0.3 * fs), (long long)(1.3 * fs), 10.0, 4);
    double tms = 0;
    const auto tr = ComputeF0Track(floats(x, fs), tms);
    int voiced = 0, total = 0, off = 0;
    double worst = 0;
    for (double t = 350; t <= 1250; t += 10, ++total) {
        const double hz = hzAt(tr, tms, t);
        if (hz > 0) {
            ++voiced;
            worst = std::max(worst, std::fabs(1200 * std::log2(hz / 180.0)));
        }
    }
    for (double t = 20; t <= 250; t += 10) off += hzAt(tr, tms, t) > 0;
    QVERIFY2(voiced >= total * 95 / 100, qPrintable(QString("%1 of %2").arg(voiced).arg(total)));
    QVERIFY2(worst < 50.0, qPrintable(QString::number(worst)));   // cents
    QCOMPARE(off, 0);
    // The classic zero-crossing rule calls most of these frames frication.
    TF0ACF classic;
    classic.zc_lowpass_hz = 0;
    classic.fine_source_rate = false;
    THPF hp(40.0);
    hp.InitWaveImage(1000.0 / fs);
    std::vector<float> y(x.size());
    hp.Apply(floats(x, fs), y.data(), int(x.size()));
    classic.InitF0(1000.0 / fs, 2.0);
    std::vector<std::int16_t> ct(size_t(classic.OutputCapacity(int(x.size()))));
    classic.Apply(floats(y, fs), ct.data(), int(ct.size()), int(ct.size()));
    int classicVoiced = 0;
    for (double t = 350; t <= 1250; t += 10) classicVoiced += hzAt(ct, classic.Get_sample_ms(), t) > 0;
    QVERIFY(classicVoiced < voiced / 2);
}

void TstSignalAnalysis::fieldNoise_data()
{
    // A steady voice between pauses of 0.3 s, with noise over the whole
    // recording at an SNR against the voice. "voice": the share of its
    // frames that must come out voiced within 5 % (0 = the voice is not judged;
    // the pauses are unvoiced in every case).
    QTest::addColumn<QString>("noise");
    QTest::addColumn<double>("snr");
    QTest::addColumn<double>("f0");
    QTest::addColumn<double>("voice");
    QTest::newRow("50 Hz hum, pause") << "hum50" << 0.0 << 110.0 << 0.0;
    QTest::newRow("60 Hz hum, pause") << "hum60" << 0.0 << 110.0 << 0.0;
    QTest::newRow("50 Hz hum with harmonics, pause") << "hum50h" << 0.0 << 210.0 << 0.0;
    QTest::newRow("60 Hz hum with harmonics, pause") << "hum60h" << 0.0 << 210.0 << 0.0;
    QTest::newRow("voice in 50 Hz hum with harmonics") << "hum50h" << 10.0 << 110.0 << 0.9;
    QTest::newRow("voice in 60 Hz hum") << "hum60" << 10.0 << 110.0 << 0.9;
    QTest::newRow("voice at twice the mains frequency") << "hum60" << 10.0 << 120.0 << 0.9;
    QTest::newRow("rumble below 40 Hz") << "rumble" << 0.0 << 110.0 << 0.9;
    QTest::newRow("child at 10 dB") << "white" << 10.0 << 330.0 << 0.9;
    QTest::newRow("man in pink noise at 10 dB") << "pink" << 10.0 << 110.0 << 0.95;
    QTest::newRow("woman in pink noise at 10 dB") << "pink" << 10.0 << 210.0 << 0.95;
    QTest::newRow("child in pink noise at 10 dB") << "pink" << 10.0 << 330.0 << 0.9;
    QTest::newRow("child in 50 Hz hum with harmonics at 10 dB") << "hum50h" << 10.0 << 330.0 << 0.95;
    QTest::newRow("child in 60 Hz hum at 10 dB") << "hum60" << 10.0 << 330.0 << 0.95;
    QTest::newRow("creak at 49 Hz") << "none" << 0.0 << 49.0 << 0.9;
    QTest::newRow("creak at 50 Hz in white noise at 20 dB") << "white" << 20.0 << 50.0 << 0.9;
}

// Hum and rumble in a pause are no voice; a voice in them keeps its own F0;
// creak at the mains period is still voice.
void TstSignalAnalysis::fieldNoise()
{
    QFETCH(QString, noise);
    QFETCH(double, snr);
    QFETCH(double, f0);
    QFETCH(double, voice);
    const double fs = 44100.0, lead = 0.3, dur = 0.8;
    auto x = synth::voice(fs, lead, dur, lead, [&](double) { return f0; }, synth::vowelA(f0 > 250 ? 1.3 : 1.0));
    const long long a = (long long)(lead * fs), b = (long long)((lead + dur) * fs);
    if (noise == "white") synth::addNoise(x, a, b, snr, 5);
    if (noise == "pink") synth::addPinkNoise(x, a, b, snr, 5);
    if (noise.startsWith("hum"))
        synth::addHum(x, fs, a, b, snr, noise.startsWith("hum50") ? 50.0 : 60.0, noise.endsWith('h'));
    if (noise == "rumble") synth::addRumble(x, fs, a, b, snr, 5);
    double tms = 0;
    const auto tr = ComputeF0Track(floats(x, fs), tms);
    QString pauseVoiced;
    for (double t = 10; t < 1000 * (2 * lead + dur) - 10; t += 5) {
        const bool inPause = t < 1000 * lead - 40 || t > 1000 * (lead + dur) + 40;
        if (inPause && hzAt(tr, tms, t) > 0) pauseVoiced += QString(" %1 ms: %2 Hz").arg(t).arg(hzAt(tr, tms, t));
    }
    QVERIFY2(pauseVoiced.isEmpty(), qPrintable(pauseVoiced.left(300)));
    if (voice <= 0) return;
    int good = 0, total = 0;
    for (double t = 1000 * lead + 50; t <= 1000 * (lead + dur) - 50; t += 5, ++total)
        good += std::fabs(hzAt(tr, tms, t) - f0) <= 0.05 * f0;
    QVERIFY2(good >= voice * total, qPrintable(QString("%1 of %2 frames at %3 Hz").arg(good).arg(total).arg(f0)));
}

void TstSignalAnalysis::ratesOutsideTheBuffersNeverOverrunOrLoop_data()
{
    QTest::addColumn<double>("fs");
    QTest::addColumn<bool>("voiced");
    QTest::newRow("176.4 kHz") << 176400.0 << true;
    QTest::newRow("192 kHz") << 192000.0 << true;
    QTest::newRow("384 kHz") << 384000.0 << false;
    QTest::newRow("1 kHz") << 1000.0 << false;
    QTest::newRow("100 Hz") << 100.0 << false;
}

void TstSignalAnalysis::ratesOutsideTheBuffersNeverOverrunOrLoop()
{
    QFETCH(double, fs);
    QFETCH(bool, voiced);
    const auto x = synth::voice(fs, 0.1, 0.6, 0.1, [](double) { return 150.0; },
                                fs > 8000 ? synth::vowelA() : std::vector<synth::Formant>{});
    double tms = 0;
    const auto tr = ComputeF0Track(floats(x, fs), tms);   // terminates; ASan builds check the buffers
    QVERIFY(!tr.empty() || x.size() < 4);
    if (voiced) {
        QVERIFY(std::fabs(hzAt(tr, tms, 400.0) - 150.0) < 3.0);
    } else {
        QCOMPARE(voicedShare(tr), 0.0);
    }
}

void TstSignalAnalysis::voicingThresholdAndOctavePreference()
{
    // rho tables over lags 0..40, n1 = 2, n2 = 40.
    auto table = [](std::vector<std::pair<int, double>> peaks) {
        std::vector<double> r(41, -0.1);
        r[2] = 0.5;
        r[3] = 0.1;
        for (auto [k, v] : peaks) {
            r[size_t(k)] = v;
            r[size_t(k - 1)] = v - 0.05;
            r[size_t(k + 1)] = v - 0.05;
        }
        return r;
    };
    std::vector<double> q(41, 1.0);
    double lag = 0;
    auto r1 = table({{20, 0.69}});
    QCOMPARE(TF0ACF::PickPeak(r1.data(), q.data(), 2, 40, 0.7, lag), 0);
    auto r2 = table({{20, 0.70}});
    QCOMPARE(TF0ACF::PickPeak(r2.data(), q.data(), 2, 40, 0.7, lag), 20);
    QCOMPARE(lag, 20.0);
    // The shorter period wins when its peak exceeds half the best one ...
    auto r3 = table({{10, 0.75}, {20, 0.9}});
    QCOMPARE(TF0ACF::PickPeak(r3.data(), q.data(), 2, 40, 0.7, lag), 10);
    // ... and not when it is weaker.
    auto r4 = table({{10, 0.44}, {20, 0.9}});
    QCOMPARE(TF0ACF::PickPeak(r4.data(), q.data(), 2, 40, 0.7, lag), 20);
    // Continuity: after a frame of period 10, a peak there nearly half as
    // strong (0.8 of the rule) keeps the track from jumping an octave down;
    // not after another period, not when too weak. Voicing is judged on the
    // rule's choice either way.
    auto r6 = table({{10, 0.45}, {20, 0.95}});
    for (auto [prev, want] : {std::pair{10, 10}, std::pair{0, 20}, std::pair{13, 20}})
        QCOMPARE(TF0ACF::PickPeak(r6.data(), q.data(), 2, 40, 0.7, lag, prev), want);
    auto r7 = table({{10, 0.35}, {20, 0.95}});
    QCOMPARE(TF0ACF::PickPeak(r7.data(), q.data(), 2, 40, 0.7, lag, 10), 20);
    auto r8 = table({{10, 0.45}, {20, 0.6}});
    QCOMPARE(TF0ACF::PickPeak(r8.data(), q.data(), 2, 40, 0.7, lag, 10), 0);
    // Peaks before the first non-positive value do not count; none at all: unvoiced.
    std::vector<double> r5(41, 0.5);
    QCOMPARE(TF0ACF::PickPeak(r5.data(), q.data(), 2, 40, 0.7, lag), 0);
}

void TstSignalAnalysis::epochsFollowThePeriods()
{
    const double fs = 16000.0;
    const auto x = synth::voice(fs, 0.1, 0.5, 0.1, [](double) { return 125.0; }, synth::vowelA());
    SampleSource s = floats(x, fs);
    TF0ACF f0;
    f0.InitF0(s.sample_ms, s.range);
    int i = 0, l = 0, voicedN = 0, last = -1;
    std::vector<int> lengths;
    while (f0.NextEpoch(s, i, l)) {
        QVERIFY(i >= last);   // epochs advance
        last = i;
        if (l > 0 && i > 3000 && i < 9000) lengths.push_back(l);
        voicedN += l > 0;
    }
    QVERIFY(f0.NoMoreEpochs(s));
    QVERIFY(voicedN > 40);
    for (int len : lengths) QVERIFY2(std::abs(len - 128) <= 3, qPrintable(QString::number(len)));   // 8 ms periods
}

void TstSignalAnalysis::pitchFileExactTextAndRoundTrip()
{
    // Unvoiced, 150 Hz from 100 ms, unvoiced from 250 ms; 1 ms per sample (150 Hz
    // is stored as the nearest code, 149.994 Hz).
    std::vector<std::int16_t> tr(400, F0Track::kUnvoiced);
    for (int i = 100; i < 250; ++i) tr[size_t(i)] = F0Track::toCode(150.0);
    const std::string text = FormatPitchFile(tr.data(), int(tr.size()), 1.0);
    QCOMPARE(QByteArray::fromStdString(text), QByteArray("0.000\t0.000\r\n100.000\t149.994\r\n250.000\t0.000\r\n"));
    // Read back as a track of a quarter of a 2000-sample, 0.2 ms recording (0.8 ms per sample).
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/Take 1.f0").toStdString();
    QVERIFY(SaveF0(path, tr.data(), int(tr.size()), 1.0).ok());
    TGetF0 pipe(path, 2000, 0.2);
    QVERIFY(pipe.FileOpen());
    std::vector<std::int16_t> back;
    while (pipe.UpdateSamp(back, 37)) {}
    QCOMPARE(int(back.size()), 500);
    QCOMPARE(F0Track::toHz(back[124]), 0.0);          // 99.2 ms
    QCOMPARE(F0Track::toHz(back[125]), F0Track::toHz(F0Track::toCode(149.994)));   // 100 ms
    QCOMPARE(back[311], back[125]);                  // 248.8 ms
    QCOMPARE(F0Track::toHz(back[312]), 0.0);          // 249.6 ms: 250 / 0.8 truncated
    // A reader that keeps only each call's samples (as the pane's pipe does)
    // gets the same track piece by piece, not earlier indices again.
    TGetF0 pieces(path, 2000, 0.2);
    std::vector<std::int16_t> joined, piece;
    for (bool more = true; more;) {
        piece.clear();
        more = pieces.UpdateSamp(piece, 37);
        QVERIFY(piece.size() <= 37);
        joined.insert(joined.end(), piece.begin(), piece.end());
    }
    QCOMPARE(joined, back);
    // LF files read as well; a malformed line ends the file; the last value holds.
    const auto lines = ParsePitchFile("0.000\t120.500\n50.000\t130.000\nbad line\n90\t1\n");
    QCOMPARE(int(lines.size()), 2);
    QCOMPARE(lines[1].hz, 130.0);
    std::ofstream(path, std::ios::binary) << "10.000\t200.000\r\n";
    TGetF0 held(path, 400, 1.0);
    std::vector<std::int16_t> h;
    while (held.UpdateSamp(h, 1000)) {}
    QCOMPARE(F0Track::toHz(h[1]), 0.0);
    QCOMPARE(h[99], F0Track::toCode(200.0));
    QVERIFY(!TGetF0(path + ".missing", 400, 1.0).FileOpen());
}

void TstSignalAnalysis::pitchFileSaveChecksEveryWrite()
{
    std::vector<std::int16_t> tr(50, F0Track::toCode(100.0));
    QTemporaryDir dir;
    // A write that fails part-way (a file size limit stands in for a full disk):
    // reported, and no partial file is left.
    {
        std::vector<std::int16_t> alt(4000);
        for (size_t i = 0; i < alt.size(); ++i) alt[i] = F0Track::toCode(100.0 + double(i % 2));
        struct sigaction ign {}, old {};
        ign.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ign, &old);
        rlimit lim {}, saved {};
        getrlimit(RLIMIT_FSIZE, &saved);
        lim = saved;
        lim.rlim_cur = 1000;
        setrlimit(RLIMIT_FSIZE, &lim);
        const auto r = SaveF0((dir.path() + "/big.f0").toStdString(), alt.data(), int(alt.size()), 1.0);
        setrlimit(RLIMIT_FSIZE, &saved);
        sigaction(SIGXFSZ, &old, nullptr);
        QVERIFY(!r.ok());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
    }
    // A target that is not a regular file is never replaced.
    QVERIFY(QDir(dir.path()).mkdir("folder.f0"));
    QVERIFY(!SaveF0((dir.path() + "/folder.f0").toStdString(), tr.data(), 50, 1.0).ok());
    QVERIFY(QFileInfo(dir.path() + "/folder.f0").isDir());
    // A folder that cannot be written: reported, nothing left behind, the old file intact.
    const QString target = dir.path() + "/a.f0";
    QVERIFY(SaveF0(target.toStdString(), tr.data(), 50, 1.0).ok());
    const QByteArray before = [&] { QFile f(target); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    std::vector<std::int16_t> other(50, F0Track::toCode(300.0));
    const auto r = SaveF0(target.toStdString(), other.data(), 50, 1.0);
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (::geteuid() != 0) {
        QVERIFY(!r.ok());
        QCOMPARE(QString::fromStdString(r.error()), "Unable to write " + target);
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
    // Nothing to write succeeds without a file.
    QVERIFY(SaveF0((dir.path() + "/none.f0").toStdString(), tr.data(), 0, 1.0).ok());
    QVERIFY(!QFile::exists(dir.path() + "/none.f0"));
}

void TstSignalAnalysis::pitchFileNamesKeepTheirCase()
{
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    QVERIFY(QDir(dir.path()).mkpath("Site/wav"));
    QVERIFY(QDir(dir.path()).mkpath("Site/f0"));
    QCOMPARE(NewF0Fname("", "", ""), std::string("Wevo.f0"));
    QCOMPARE(NewF0Fname(d + "/Site/wav/Tone 35.wav", "", ""), d + "/Site/wav/Tone 35.f0");
    // Same folder as before: the file's name with the pitch file's extension, case kept.
    QCOMPARE(NewF0Fname(d + "/Site/wav/B.wav", d + "/Site/wav/A.wav", d + "/Site/wav/A.F0"), d + "/Site/wav/B.F0");
    // Another folder: the pitch file's folder.
    QCOMPARE(NewF0Fname(d + "/Other/B.wav", d + "/Site/wav/A.wav", d + "/Site/f0/A.f0"), d + "/Site/f0/B.f0");
    // An existing pitch file is found whatever the case of its name.
    std::ofstream(d + "/Site/wav/TONE 35.F0") << "0.000\t0.000\r\n";
    QCOMPARE(FindFileNoCase(d + "/Site/wav/Tone 35.f0"), d + "/Site/wav/TONE 35.F0");
    QCOMPARE(FindFileNoCase(d + "/Site/wav/none.f0"), std::string());
}

void TstSignalAnalysis::markAndZero()
{
    // Track at 4 x 0.05 ms; a 5 ms selection of the 20 kHz recording is 200 Hz.
    std::vector<std::int16_t> tr(1000, F0Track::kUnvoiced);
    QVERIFY(MarkF0(tr, 0.2, 100, 200, 0.05));
    QCOMPARE(tr[25], F0Track::toCode(200.0));
    QCOMPARE(tr[50], F0Track::toCode(200.0));
    QCOMPARE(tr[24], F0Track::kUnvoiced);
    QCOMPARE(tr[51], F0Track::kUnvoiced);
    QVERIFY(!MarkF0(tr, 0.2, 200, 200, 0.05));   // icur >= fcur: nothing
    QVERIFY(ZeroF0(tr, 0.2, 100, 150, 0.05));
    QCOMPARE(tr[30], F0Track::kUnvoiced);
    QCOMPARE(tr[40], F0Track::toCode(200.0));
    QCOMPARE(F0Track::toCode(2500.0), std::int16_t(32767));   // above the code range: the top code
}

void TstSignalAnalysis::fftMatchesNaiveDft()
{
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int m : {1, 2, 3, 8, 10, 12}) {
        const int n = 1 << m;
        std::vector<float> x(static_cast<size_t>(n)), re(static_cast<size_t>(n / 2 + 1)), im(static_cast<size_t>(n / 2 + 1));
        for (float& v : x) v = u(gen);
        RealFFT fft(m);
        fft.forward(x.data(), re.data(), im.data());
        double maxErr = 0;
        for (int k = 0; k <= n / 2; ++k) {
            std::complex<double> s = 0;
            for (int i = 0; i < n; ++i) s += double(x[size_t(i)]) * std::polar(1.0, -2 * M_PI * double(k) * i / n);
            maxErr = std::max(maxErr, std::abs(s - std::complex<double>(re[size_t(k)], im[size_t(k)])));
        }
        QVERIFY2(maxErr < 1e-4 * std::sqrt(double(n)) * m, qPrintable(QString("m=%1 err=%2").arg(m).arg(maxErr)));
    }
}

namespace {
std::vector<long long> instants(long long first, int width, double spc)
{
    std::vector<long long> c(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) c[size_t(x)] = first + (long long)std::floor(x * spc);
    return c;
}
} // namespace

void TstSignalAnalysis::tfSettings()
{
    TFAnalysis tf;
    tf.Set_BW(300);   // before any image: the half window follows once the image is known
    tf.SetImage(1000.0 / 44100.0);
    tf.SetScreen(400, 170, instants(0, 400, 10.0), 10.0);
    QCOMPARE(tf.Get_nn(), 147);
    QCOMPARE(tf.Get_mexp_1(), 8);
    QCOMPARE(tf.Get_mexp_2(), 10);
    QCOMPARE(tf.Get_ymax(), 170);
    QVERIFY(std::fabs(tf.Get_kHz_range() - 170 / (1024 / 44.1)) < 1e-9);   // about 7.3 kHz
    QCOMPARE(tf.Get_dB_floor(), -72.0f);
    tf.Set_dB_range(64);
    QCOMPARE(tf.Get_dB_floor(), -88.0f);
    QCOMPARE(tf.Get_npix_3dB(), 6);
    TFAnalysis odd;
    odd.Set_dB_floor(-440);
    odd.Set_dB_range(64);
    QCOMPARE(odd.Get_dB_floor(), -456.0f);
    tf.Set_FFT_exp(13);
    QCOMPARE(tf.Get_FFT_exp(), 10);
    tf.Set_FFT_exp(12);
    QCOMPARE(tf.Get_mexp_2(), 11);
    // Averaging: a column of 30 half windows averages 10 spectra with the last one whole.
    tf.SetScreen(100, 100, instants(0, 100, 147 * 30.0), 147 * 30.0);
    QCOMPARE(tf.Get_nav(), 10);
    QCOMPARE(tf.Get_cav(), 1.0f);
    // No period: one-sample half window, no frequency range.
    TFAnalysis none;
    none.SetImage(0.0);
    none.SetScreen(10, 10, instants(0, 10, 1.0), 1.0);
    QCOMPARE(none.Get_nn(), 1);
    QCOMPARE(none.Get_kHz_range(), 0.0);
    none.RunToIdle(SampleSource{});
}

void TstSignalAnalysis::tfToneRowAndSilence()
{
    const double fs = 44100.0;
    // A 1 kHz sinusoid whose RMS relative to half the range is at the top of the
    // scale (floor -72 + range 48 = -24 dB): amplitude sqrt 2 * 2^(-4) of full scale.
    std::vector<float> x(44100);
    const double amp = std::sqrt(2.0) * std::pow(2.0, -24.0 / 6.0);
    for (size_t i = 0; i < x.size(); ++i) x[i] = float(amp * std::sin(2 * M_PI * 1000.0 * i / fs));
    TFAnalysis tf;
    tf.Set_preem(false);
    tf.SetImage(1000.0 / fs);
    tf.SetScreen(50, 200, instants(5000, 50, 100.0), 100.0);
    tf.RunToIdle(floats(x, fs));
    QCOMPARE(tf.Get_update_mode(), 0);
    // 1 kHz on row 23 (43.07 Hz per row): the darkest shade, moved 16 by the kHz mark.
    QVERIFY(std::abs(int(tf.pixel(23, 25)) - (64 + 16)) <= 1);
    QVERIFY(tf.pixel(24, 25) <= 66);   // 1033 Hz, inside the main lobe
    for (int r = 0; r < 200; ++r)    // outside the main lobe of the 6.7 ms window: light
        if (r < 15 || r > 32) QVERIFY2(tf.pixel(r, 25) > 150, qPrintable(QString::number(r)));
    // A column asked for on its own is the screen's finished column.
    const auto col = tf.Column(floats(x, fs), 5000 + 25 * 100);
    QCOMPARE(int(col.size()), 200);
    for (int r = 0; r < 200; ++r) QCOMPARE(col[size_t(r)], tf.pixel(r, 25));
    // Silence: white with the kHz marks 16 shades darker; above the analysed range 128.
    std::vector<float> z(44100, 0.0f);
    TFAnalysis s;
    s.SetImage(1000.0 / fs);
    s.SetScreen(20, 520, instants(0, 20, 100.0), 100.0);
    s.RunToIdle(floats(z, fs));
    QCOMPARE(s.Get_my(), 512);
    QCOMPARE(int(s.pixel(10, 3)), 191);
    QCOMPARE(int(s.pixel(23, 3)), 175);
    QCOMPARE(int(s.pixel(46, 3)), 175);
    QCOMPARE(int(s.pixel(70, 3)), 175);
    TFAnalysis low;   // a plot taller than the rows of a 2^8 FFT
    low.Set_FFT_exp(8);
    low.SetImage(1000.0 / fs);
    low.SetScreen(20, 300, instants(0, 20, 100.0), 100.0);
    low.RunToIdle(floats(z, fs));
    QCOMPARE(int(low.pixel(200, 3)), 128);
}

void TstSignalAnalysis::tfExtremeFloorsNeverGiveNaNShades()
{
    const double fs = 16000.0;
    const auto x = synth::voice(fs, 0.0, 0.5, 0.0, [](double) { return 150.0; }, synth::vowelA());
    for (float floor : {-440.0f, -1.0e6f, -3.0e38f, 200.0f, 3.0e38f, std::numeric_limits<float>::quiet_NaN()}) {
        TFAnalysis tf;
        tf.Set_dB_floor(floor);
        tf.SetImage(1000.0 / fs);
        tf.SetScreen(40, 128, instants(0, 40, 200.0), 200.0);
        tf.RunToIdle(floats(x, fs));
        for (int x0 = 0; x0 < 40; ++x0)
            for (int r = 0; r < 128; ++r) {
                const int v = tf.pixel(r, x0);
                QVERIFY2(v >= 64 && v <= 191, qPrintable(QString("floor %1 shade %2").arg(floor).arg(v)));
            }
        if (floor == -440.0f) QCOMPARE(int(tf.pixel(5, 20)), 64);   // every audible component black
    }
}

void TstSignalAnalysis::tfTallScreenStaysInsideTheBitmap()
{
    const double fs = 44100.0;
    const auto x = synth::voice(fs, 0.0, 0.3, 0.0, [](double) { return 200.0; }, synth::vowelA());
    TFAnalysis tf;
    tf.Set_FFT_exp(12);
    tf.SetImage(1000.0 / fs);
    tf.SetScreen(3000, 5000, instants(0, 3000, 4.0), 4.0);
    QCOMPARE(tf.Get_mx(), 1280);
    QCOMPARE(tf.Get_my(), 512);
    QCOMPARE(tf.Get_ymax(), 512);
    tf.RunToIdle(floats(x, fs));   // address sanitizer builds catch any write past the bitmap
    QCOMPARE(tf.Get_update_mode(), 0);
}

void TstSignalAnalysis::tfShiftThenComputeEqualsFullCompute()
{
    const double fs = 22050.0;
    const auto x = synth::voice(fs, 0.05, 1.5, 0.05, [](double t) { return 100.0 + 100.0 * t; }, synth::vowelA());
    const SampleSource s = floats(x, fs);
    const double spc = 20.0;
    for (int dx : {37, -53, 300}) {
        const long long start0 = 4000, start1 = start0 + (long long)std::floor(dx * spc);
        TFAnalysis a;
        a.SetImage(1000.0 / fs);
        a.SetScreen(200, 150, instants(start0, 200, spc), spc);
        a.RunToIdle(s);
        a.Shift(dx, instants(start1, 200, spc));
        QCOMPARE(a.Get_fwd(), dx > 0);
        a.RunToIdle(s);
        TFAnalysis b;
        b.SetImage(1000.0 / fs);
        b.SetScreen(200, 150, instants(start1, 200, spc), spc);
        b.RunToIdle(s);
        for (int c = 0; c < 200; ++c)
            for (int r = 0; r < 150; ++r)
                QVERIFY2(a.pixel(r, c) == b.pixel(r, c), qPrintable(QString("dx %1 column %2 row %3").arg(dx).arg(c).arg(r)));
    }
}

void TstSignalAnalysis::tfInterpolatedFirstPassCloseToDirect()
{
    // 96 kHz, 100 Hz bandwidth: a half window of 960 samples, first pass at 2^11;
    // zoomed in so that several columns share one half window.
    const double fs = 96000.0;
    const auto x = synth::voice(fs, 0.0, 0.4, 0.0, [](double) { return 180.0; }, synth::vowelA());
    const SampleSource s = floats(x, fs);
    const double spc = 200.0;
    TFAnalysis tf;
    tf.Set_BW(100);
    tf.SetImage(1000.0 / fs);
    tf.SetScreen(100, 256, instants(8000, 100, spc), spc);
    tf.SetScreen(100, 256, instants(8000, 100, spc), spc);   // the second change sees mexp_1
    QCOMPARE(tf.Get_nti(), 4);
    QCOMPARE(tf.Get_update_mode(), 1);
    while (tf.Get_update_mode() == 1) QVERIFY(tf.Slice(s) || tf.Get_update_mode() != 1);
    std::vector<int> first(100 * 256);
    for (int c = 0; c < 100; ++c)
        for (int r = 0; r < 256; ++r) first[size_t(c * 256 + r)] = tf.pixel(r, c);
    tf.RunToIdle(s);
    // The refinement uses the same FFT size here, so it shows the direct spectra.
    QCOMPARE(tf.Get_mexp_1(), tf.Get_mexp_2());
    double sum = 0;
    int n = 0;
    for (int c = 0; c < 100; ++c)
        for (int r = 0; r < 120; ++r) {
            sum += std::abs(first[size_t(c * 256 + r)] - int(tf.pixel(r, c)));
            ++n;
        }
    QVERIFY2(sum / n < 3.0, qPrintable(QString::number(sum / n)));
}

QTEST_GUILESS_MAIN(TstSignalAnalysis)
#include "tst_signal_analysis.moc"
