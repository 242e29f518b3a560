// The formant analysis: predictor, root finder, log-area ratios, picking,
// frames from epochs, the entry list and its index, fbw files, smoothing,
// tracking and the readout.
#include <QTemporaryDir>
#include <QtTest>

#include "signal/analysis/FFBList.h"
#include "signal/analysis/Synth.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>

using namespace lirra::sig;

namespace {

// Wraps the vector as a SampleSource without copying it: values points into the vector's buffer,
// so the vector must outlive every image built from the source. sample_ms is the sample period in
// ms, e.g. fs 16000 gives 0.0625.
SampleSource floats(const std::vector<float>& x, double fs)
{
    SampleSource s;
    s.values = x.data();
    s.nsamp = int(x.size());
    s.sample_ms = 1000.0 / fs;
    s.range = 2.0;
    return s;
}

// Polynomial coefficients (a[0] = 1) of the product of the given factors
// z^2 + p z + q and linear factors z - r.
std::vector<double> polyFrom(const std::vector<SosFactor>& quads, const std::vector<double>& reals)
{
    std::vector<double> a{1.0};
    // Convolves the running coefficients with one factor, so the degree grows by the factor's
    // degree. Example: {1} times {1, p, q} gives {1, p, q}, and that times {1, -r} gives {1, p -
    // r, q - p r, -q r}.
    const auto mul = [&](std::vector<double> f) {
        std::vector<double> r(a.size() + f.size() - 1, 0.0);
        for (size_t i = 0; i < a.size(); ++i)
            for (size_t j = 0; j < f.size(); ++j) r[i + j] += a[i] * f[j];
        a = r;
    };
    for (const auto& q : quads) mul({1.0, q.p, q.q});
    for (double r : reals) mul({1.0, -r});
    return a;
}

// Builds the factor z^2 + p z + q whose conjugate roots have radius exp(-pi bw T) and angle 2 pi
// khz T, with khz and bw in kHz and T in ms so the products have no unit. Example: 0.5 kHz, bw
// 0.1, T 1/16 gives an angle of about 0.196 rad and a radius of about 0.981.
SosFactor pole(double khz, double bw, double T)
{
    const double r = std::exp(-std::numbers::pi * bw * T), th = 2 * std::numbers::pi * khz * T;
    return {-2 * r * std::cos(th), r * r};
}

// Epochs from a script.
class ScriptEpochs : public IEpochSource {
public:
    // Replays the scripted (start, length) pairs in order; a length of 0 stands for an unvoiced
    // epoch in the rows below.
    explicit ScriptEpochs(std::vector<std::pair<int, int>> e) : ep(std::move(e)) {}
    // Once the script is used up, returns false and leaves both outputs unchanged.
    bool NextEpoch(int& i, int& l) override
    {
        if (k >= ep.size()) return false;
        i = ep[k].first;
        l = ep[k].second;
        ++k;
        return true;
    }
    bool NoMoreEpochs() override { return k >= ep.size(); }

private:
    std::vector<std::pair<int, int>> ep;
    size_t k = 0;
};

// Frames with hand-made candidates: (iframe, lframe, pairs).
struct ScriptFrame {
    int iframe, lframe;
    std::vector<float> pairs;
};
class ScriptFrames : public TFFBSequence {
public:
    // Serves scripted frames: NextFrame copies the next iframe and lframe, and GetFFB answers for
    // the frame NextFrame last returned.
    explicit ScriptFrames(std::vector<ScriptFrame> f, double T) : fr(std::move(f)), T(T) {}
    bool NextFrame() override
    {
        if (k >= fr.size()) return false;
        iframe = fr[k].iframe;
        lframe = fr[k].lframe;
        ++k;
        return true;
    }
    bool NoMoreFrames() override { return k >= fr.size(); }
    // Reads fr[k - 1], so it is only meaningful after a successful NextFrame. A marker (lframe
    // below 1) has no predictor. Otherwise the pairs are copied as candidates, half as many
    // candidates as floats, at a fixed -20 dB.
    bool GetFFB(factored_predictor& fp, float& dB) override
    {
        if (lframe < 1) return false;
        fp = factored_predictor{};
        fp.ms = T;
        const auto& p = fr[k - 1].pairs;
        fp.nffb = int(p.size() / 2);
        std::copy(p.begin(), p.end(), fp.c);
        dB = -20;
        return true;
    }

private:
    std::vector<ScriptFrame> fr;
    double T;
    size_t k = 0;
};

std::vector<float> zeros(int n) { return std::vector<float>(size_t(n), 0.0f); }

// Reads in binary mode so the \r\n line ends of fbw text reach the comparisons unchanged; a file
// that cannot be opened gives an empty string.
std::string readFile(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const QString& path, const std::string& text)
{
    std::ofstream out(path.toStdString(), std::ios::binary);
    out << text;
}

// Formants of a man's vowel, scaled (by about 1.15 for a woman).
std::vector<synth::Formant> vowel(char v, double scale = 1.0)
{
    // 'i' and 'u' have their own tables; any other letter falls back to synth::vowelA(). The scale
    // multiplies every formant frequency, not the bandwidths.
    std::vector<synth::Formant> f = v == 'i'   ? std::vector<synth::Formant>{{280, 60}, {2250, 100}, {2900, 120}, {3500, 200}}
                                    : v == 'u' ? std::vector<synth::Formant>{{310, 60}, {870, 80}, {2250, 100}, {3300, 200}}
                                               : synth::vowelA();
    for (auto& x : f) x.hz *= scale;
    return f;
}

struct Errors {
    // Both start at 1, the same 100 % error that a missing formant counts as.
    double f1 = 1, f2 = 1;
};

// Median relative error of F1 and F2 over the frames inside the voiced part
// (40 ms from its edges); a missing formant is 100 % off.
Errors medianErrors(const TFFBList& l, const std::vector<synth::Formant>& truth, double T, double v0_ms, double v1_ms)
{
    // A frame's time is iframe * T in ms. Markers (lframe 0) and frames within 40 ms of either
    // voiced edge are skipped. Formants are stored in kHz, hence the factor 1000: F1 0.72 kHz
    // against a true 700 Hz is an error of about 0.029.
    std::vector<double> e1, e2;
    for (const ffb_entryT* e = l.FirstEntry(); e; e = l.NextEntry(e)) {
        const double t = e->iframe * T;
        if (t < v0_ms + 40 || t > v1_ms - 40 || e->lframe <= 0) continue;
        e1.push_back(std::abs(e->formant.f[0] * 1000 - truth[0].hz) / truth[0].hz);
        e2.push_back(std::abs(e->formant.f[1] * 1000 - truth[1].hz) / truth[1].hz);
    }
    // nth_element takes the upper of the two middle values for an even count; no frames counts as
    // 100 % off.
    const auto med = [](std::vector<double> v) {
        if (v.empty()) return 1.0;
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    return {med(e1), med(e2)};
}

} // namespace

// Each private slot is one Qt test; a slot named with _data supplies the rows that the slot of the
// same base name fetches with QFETCH.
class TstFormants : public QObject {
    Q_OBJECT
private slots:
    void rootFinder_data();
    void rootFinder();
    void laguerreFailsWithoutDividingByZero();
    void predictorMatchesLeastSquares();
    void logAreaRoundTrip();
    void picking_data();
    void picking();
    void framesFromEpochs_data();
    void framesFromEpochs();
    void plotSpans_data();
    void plotSpans();
    void exactLookupOfShortSpans();
    void chunkedUpdatesEqualOnePull();
    void vowelsAcrossRates_data();
    void vowelsAcrossRates();
    void unvoicedRecordingGivesMarkers();
    void fbwRoundTrip();
    void fbwLenientReading_data();
    void fbwLenientReading();
    void fileEntriesAtTheEndAreAveraged();
    void saveRefusesNonRegularTargets();
    void tracking();
    void smoothing();
    void readout();
};

void TstFormants::rootFinder_data()
{
    QTest::addColumn<int>("pairs");
    QTest::addColumn<int>("reals");
    QTest::addColumn<bool>("repeated");
    QTest::newRow("order 10") << 5 << 0 << false;
    QTest::newRow("order 18") << 9 << 0 << false;
    QTest::newRow("order 26") << 13 << 0 << false;
    QTest::newRow("order 12 with real roots") << 5 << 2 << false;
    QTest::newRow("order 11 with a lone real root") << 5 << 1 << false;
    QTest::newRow("order 14 with a repeated pair") << 7 << 0 << true;
}

// Builds a polynomial from known pole pairs and real roots, factors it with lpc::Factor, and
// checks that each pair comes back as (frequency, bandwidth) and each real root as itself.
void TstFormants::rootFinder()
{
    QFETCH(int, pairs);
    QFETCH(int, reals);
    QFETCH(bool, repeated);
    const double T = 1.0 / 16.0;   // 16 kHz
    std::vector<std::pair<double, double>> truth;
    std::vector<SosFactor> quads;
    for (int k = 0; k < pairs; ++k) {
        // Frequencies step evenly from 0.3 kHz across 7.4 kHz, staying below the 8 kHz Nyquist
        // limit: 5 pairs give 0.3, 1.78, 3.26, 4.74 and 6.22 kHz. Bandwidths grow by 0.02 kHz from
        // 0.05.
        double f = 0.3 + k * 7.4 / pairs, bw = 0.05 + 0.02 * k;
        if (repeated && k == pairs - 1) {
            // The last pair copies the first one, so the polynomial has a double pair of roots.
            f = truth[0].first;
            bw = truth[0].second;
        }
        truth.push_back({f, bw});
        quads.push_back(pole(f, bw, T));
    }
    std::vector<double> rr;
    // Real roots alternate between 0.7 and -0.5, so the two-root row has one of each.
    for (int k = 0; k < reals; ++k) rr.push_back(k % 2 ? -0.5 : 0.7);
    const auto a = polyFrom(quads, rr);
    // The degree is two per pair plus one per real root, e.g. 5 pairs and 2 reals give 12.
    const int n = int(a.size()) - 1;
    RealFFT fft(8);
    factored_predictor fp;
    lpc::Factor(a.data(), n, T, fft, fp);
    // Sorting by frequency makes truth[k] line up with the k-th pair of fp.c, so the check expects
    // the pairs in rising frequency.
    std::sort(truth.begin(), truth.end());
    QCOMPARE(fp.nffb, pairs);
    QCOMPARE(fp.nrp, reals);
    QCOMPARE(fp.nlpc, 0);
    // Repeated roots are found less precisely (the polynomial is flat there).
    const double tol = repeated ? 2e-3 : 1e-5;
    // Bandwidths are allowed ten times the frequency tolerance.
    for (int k = 0; k < pairs; ++k) {
        QVERIFY2(std::abs(fp.c[2 * k] - truth[k].first) < tol, qPrintable(QString::number(fp.c[2 * k])));
        QVERIFY2(std::abs(fp.c[2 * k + 1] - truth[k].second) < tol * 10, qPrintable(QString::number(fp.c[2 * k + 1])));
    }
    // The real roots follow the 2 * pairs pair values in fp.c; both sides are sorted because their
    // order is not checked.
    std::vector<double> got(fp.c + 2 * pairs, fp.c + 2 * pairs + reals);
    std::sort(got.begin(), got.end());
    std::sort(rr.begin(), rr.end());
    for (int k = 0; k < reals; ++k) QVERIFY(std::abs(got[k] - rr[k]) < 1e-6);
}

void TstFormants::laguerreFailsWithoutDividingByZero()
{
    RealFFT fft(8);
    // A silent frame's predictor (z^n) and order 256: no NaN, no candidate
    // out of nothing, and nothing written beyond the order.
    for (int n : {10, 26, 255, 256}) {
        // Coefficients 1, 0, ..., 0 make a polynomial whose roots all sit at zero, as from a
        // silent frame: no pair may be reported, and every value written must be finite.
        std::vector<double> a(size_t(n) + 1, 0.0);
        a[0] = 1.0;
        factored_predictor fp;
        lpc::Factor(a.data(), n, 0.0625, fft, fp);
        QCOMPARE(fp.nffb, 0);
        QVERIFY(fp.used() <= n);
        for (int k = 0; k < fp.used(); ++k) QVERIFY(std::isfinite(fp.c[k]));
    }
    // z^m at 0 itself.
    std::vector<std::complex<double>> c{1.0, 0.0, 0.0, 0.0};
    // Starting the iteration exactly at the polynomial's zero root must end in Failed rather than
    // in a division by zero.
    std::complex<double> x = 0.0;
    QVERIFY(lpc::Laguerre(c.data(), 3, x, 20) == lpc::LaguerreResult::Failed);
    // Order 256 from 128 known pairs: folded seed spectrum, every value finite.
    std::vector<SosFactor> quads;
    // 128 narrow pairs spread from 0.05 kHz to just under 8 kHz at 16 kHz give an order of 256; at
    // least one pair must be found and every value must stay finite.
    for (int k = 0; k < 128; ++k) quads.push_back(pole(0.05 + k * 7.9 / 128, 0.08, 1.0 / 16.0));
    const auto a = polyFrom(quads, {});
    factored_predictor fp;
    lpc::Factor(a.data(), 256, 1.0 / 16.0, fft, fp);
    QVERIFY(fp.used() <= 256);
    QVERIFY(fp.nffb > 0);
    for (int k = 0; k < fp.used(); ++k) QVERIFY(std::isfinite(fp.c[k]));
}

// Checks lpc::WeightedCovariance against normal equations formed and solved directly in long
// double, over several orders and frame lengths.
void TstFormants::predictorMatchesLeastSquares()
{
    std::mt19937 gen(7);
    std::normal_distribution<double> nd;
    for (int n : {2, 10, 26}) {
        for (int L : {5, 64, 301}) {
            // The signal holds n history samples before the L samples that get weights. The
            // recursion 1.6 d[i-1] - 0.9 d[i-2] adds a resonance with pole radius sqrt(0.9), about
            // 0.95.
            std::vector<double> d(size_t(n + L));
            // A resonant signal so that the system is well posed.
            for (size_t i = 0; i < d.size(); ++i)
                d[i] = nd(gen) + (i >= 2 ? 1.6 * d[i - 1] - 0.9 * d[i - 2] : 0.0);
            // Weights stepping as over several periods: 17 on a part of each.
            std::vector<double> w(static_cast<size_t>(L), 1.0);
            // Within each 23-sample stretch, positions 8 to 16 weigh 17 and the rest 1, so the
            // weights step the way they would over repeated periods.
            for (int j = 0; j < L; ++j)
                if (j % 23 >= 8 && j % 23 <= 16) w[size_t(j)] = 17.0;
            const auto a = lpc::WeightedCovariance(d.data(), n, w.data(), L, n);
            // Reference: normal equations formed directly, Gauss elimination in long double.
            std::vector<std::vector<long double>> M(size_t(n), std::vector<long double>(size_t(n) + 1, 0));
            // Weighted sum over the L frame samples of the signal delayed by i times the signal
            // delayed by k; d[n + j - i] stays in range for 0 <= i <= n.
            const auto phi = [&](int i, int k) {
                long double s = 0;
                for (int j = 0; j < L; ++j)
                    s += w[size_t(j)] * (long double)d[size_t(n + j - i)] * d[size_t(n + j - k)];
                return s;
            };
            // The reference loads the diagonal with a thousandth of the zero-lag energy, so the
            // check expects WeightedCovariance to apply the same loading.
            const long double load = phi(0, 0) / 1000;
            // Row i is sum over k of phi(i, k) a_k = -phi(i, 0) for lags 1..n, plus the load on
            // the diagonal.
            for (int i = 0; i < n; ++i) {
                for (int k = 0; k < n; ++k) M[i][k] = phi(i + 1, k + 1) + (i == k ? load : 0);
                M[i][n] = -phi(i + 1, 0);
            }
            // Forward elimination without pivoting: with positive weights and a positive load the
            // matrix is positive definite, so the pivots are never zero.
            for (int c = 0; c < n; ++c)
                for (int r = c + 1; r < n; ++r) {
                    const long double f = M[r][c] / M[c][c];
                    for (int k = c; k <= n; ++k) M[r][k] -= f * M[c][k];
                }
            std::vector<long double> x(static_cast<size_t>(n), 0.0L);
            for (int i = n - 1; i >= 0; --i) {
                long double s = M[i][n];
                for (int k = i + 1; k < n; ++k) s -= M[i][k] * x[k];
                x[i] = s / M[i][i];
            }
            // a[0] is the leading 1, so a[k + 1] is compared with x[k]; the tolerance scales with
            // the size of the coefficient.
            for (int k = 0; k < n; ++k)
                QVERIFY2(std::abs(a[k + 1] - double(x[k])) < 1e-7 * (1 + std::abs(double(x[k]))),
                         qPrintable(QStringLiteral("n %1 L %2 k %3: %4 vs %5").arg(n).arg(L).arg(k).arg(a[k + 1]).arg(double(x[k]))));
        }
    }
    // No energy: 1, 0, ..., 0.
    std::vector<double> z(40, 0.0), w(30, 1.0);
    // An all-zero signal has no energy and a zero load, yet the result must be exactly 1 followed
    // by zeros.
    const auto a0 = lpc::WeightedCovariance(z.data(), 10, w.data(), 30, 10);
    QCOMPARE(a0[0], 1.0);
    for (int k = 1; k <= 10; ++k) QCOMPARE(a0[k], 0.0);
}

void TstFormants::logAreaRoundTrip()
{
    std::mt19937 gen(3);
    for (int n : {1, 2, 10, 26, 256}) {
        // A predictor from reflection coefficients: step up. (At order 256
        // the step down loses the precision to recover coefficients near 1.)
        std::uniform_real_distribution<double> ud(n > 30 ? -0.2 : -0.98, n > 30 ? 0.2 : 0.98);
        // Random reflection coefficients are turned into log-area ratios log2((1 + k) / (1 - k)),
        // e.g. k = 0.5 gives log2(3), about 1.585. FromLogAreaRatios turns these into a predictor,
        // and ToLogAreaRatios must recover them.
        std::vector<double> ks(size_t(n) + 1), a(size_t(n) + 1, 0.0);
        for (int i = 1; i <= n; ++i) ks[i] = ud(gen);
        std::vector<double> g(size_t(n) + 1);
        for (int i = 1; i <= n; ++i) g[i] = std::log2((1 + ks[i]) / (1 - ks[i]));
        a = g;
        lpc::FromLogAreaRatios(a.data(), n);
        std::vector<double> b = a;
        QVERIFY(lpc::ToLogAreaRatios(b.data(), n));
        // Order 256 draws coefficients only within ±0.2 and gets a looser tolerance.
        const double tol = n > 30 ? 1e-5 : 1e-6;
        for (int i = 1; i <= n; ++i)
            QVERIFY2(std::abs(b[i] - g[i]) < tol, qPrintable(QStringLiteral("%1: %2").arg(i).arg(b[i] - g[i])));
        // Converting back must also reproduce the predictor, including a[0].
        lpc::FromLogAreaRatios(b.data(), n);
        for (int i = 0; i <= n; ++i) QVERIFY(std::abs(b[i] - a[i]) < tol);
    }
    // A reflection coefficient at 0.999 or beyond: refused.
    for (double k : {0.9995, -0.9995, 1.0, std::nan("")}) {
        // The last coefficient of this order-2 predictor carries its last reflection coefficient,
        // so each value puts it at or past the limit, and NaN must be refused as well.
        std::vector<double> a{1.0, 0.2, k};
        QVERIFY(!lpc::ToLogAreaRatios(a.data(), 2));
    }
}

void TstFormants::picking_data()
{
    QTest::addColumn<QList<float>>("pairs");
    QTest::addColumn<QList<float>>("formants");
    // Each row lists (frequency, bandwidth) candidates in kHz and the expected F1, F2 and F3. As
    // the rows show, a bandwidth of 0.6 is admitted, 0.7 and 0.9 are skipped, and a lone 4.5 kHz
    // candidate gives nothing.
    QTest::newRow("stopping candidate passed") << QList<float>{0.3f, 0.1f, 1.2f, 0.9f, 3.5f, 0.1f, 4.0f, 0.1f}
                                               << QList<float>{0.3f, 0.0f, 4.0f};
    QTest::newRow("wide ones skipped") << QList<float>{0.2f, 0.7f, 0.5f, 0.1f, 1.5f, 0.1f, 2.5f, 0.2f}
                                       << QList<float>{0.5f, 1.5f, 2.5f};
    QTest::newRow("bandwidth 0.6 is narrow") << QList<float>{0.5f, 0.6f, 1.0f, 0.1f} << QList<float>{0.5f, 1.0f, 0.0f};
    QTest::newRow("none") << QList<float>{} << QList<float>{0.0f, 0.0f, 0.0f};
    QTest::newRow("all above the limits") << QList<float>{4.5f, 0.1f} << QList<float>{0.0f, 0.0f, 0.0f};
}

void TstFormants::picking()
{
    QFETCH(QList<float>, pairs);
    QFETCH(QList<float>, formants);
    // The candidate count is half the number of floats.
    const formantT ff = PickFormants(pairs.data(), int(pairs.size() / 2));
    for (int n = 0; n < 3; ++n) QCOMPARE(ff.f[n], formants[n]);
}

using Frames = QList<QPair<int, int>>;

void TstFormants::framesFromEpochs_data()
{
    QTest::addColumn<Frames>("epochs");
    QTest::addColumn<Frames>("frames");   // (iframe, lframe)
    // Epochs are (start, length) in samples at 1 kHz. The expected frames start a quarter period
    // (integer division) before each epoch: 100 - 50 / 4 = 88 and 200 - 40 / 4 = 190. At 240 the
    // shorter period of 40 is kept, and a last frame 285 = 240 + 60 - 15 follows the final epoch.
    QTest::newRow("voiced run, shorter period kept")
        << Frames{{100, 50}, {150, 50}, {200, 40}, {240, 60}}
        << Frames{{88, 50}, {138, 50}, {190, 40}, {230, 40}, {240 + 60 - 15, 60}};
    QTest::newRow("unvoiced after voicing moved one period on")
        << Frames{{100, 40}, {170, 0}, {180, 0}, {190, 0}, {200, 0}}
        << Frames{{90, 40}, {140 - 10, 40}, {200, 0}};
    QTest::newRow("every third unvoiced, the first at once")
        << Frames{{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {50, 0}, {60, 0}}
        << Frames{{0, 0}, {30, 0}, {60, 0}};
    QTest::newRow("voicing after markers, last frame")
        << Frames{{0, 0}, {10, 0}, {400, 50}} << Frames{{0, 0}, {400 - 12, 50}, {400 + 50 - 12, 50}};
}

// The image is 2000 zero samples at 1 kHz, so sample numbers equal ms; the frame positions depend
// only on the scripted epochs.
void TstFormants::framesFromEpochs()
{
    QFETCH(Frames, epochs);
    QFETCH(Frames, frames);
    std::vector<std::pair<int, int>> ep;
    for (const auto& e : epochs) ep.push_back({e.first, e.second});
    const auto x = zeros(2000);
    auto img = std::make_shared<TFixedImage>(floats(x, 1000.0));
    TFFBCompute src(img, 10, std::make_unique<ScriptEpochs>(ep));
    Frames got;
    while (src.NextFrame()) got.push_back({src.Get_iframe(), src.Get_lframe()});
    QCOMPARE(got, frames);
    QVERIFY(src.NoMoreFrames());
}

void TstFormants::plotSpans_data()
{
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("ifplot");
    // 1 ms a sample: the previous span ends at 118.
    QTest::newRow("25 ms: from the end") << 25 << 118;
    // The expected ifplot is 118 for gaps of 25 and 30 ms and iframe - 10 for 40 ms, e.g. gap 40
    // gives iframe 158 and ifplot 148.
    QTest::newRow("30 ms: from the end") << 30 << 118;
    QTest::newRow("40 ms: 10 ms before the frame") << 40 << 118 + 30;
}

void TstFormants::plotSpans()
{
    QFETCH(int, gap);
    QFETCH(int, ifplot);
    const auto x = zeros(1000);
    TFFBList l;
    l.AttachAnalysed(std::make_shared<TFixedImage>(floats(x, 1000.0)));
    // Frame 98..108, moved frame 108..118, then a voiced frame gap ms later.
    const int e = 118 + gap + 2;
    l.ComputeFFBList(4, std::make_unique<ScriptEpochs>(std::vector<std::pair<int, int>>{{100, 10}, {105, 0}, {e, 10}}));
    // UpdateSamp returns true while more remains to be pulled, so the empty loop runs until the
    // list is complete.
    while (l.UpdateSamp(1000)) {
    }
    const ffb_entryT* a = l.FirstEntry();
    QVERIFY(a);
    QCOMPARE(a->ifplot, 88);   // 98 ms from the start: its last 10 ms
    const ffb_entryT* b = l.NextEntry(a);
    QCOMPARE(b->ifplot, 108);
    QCOMPARE(b->lfplot, 10);
    const ffb_entryT* c = l.NextEntry(b);
    QCOMPARE(c->iframe, 118 + gap);
    QCOMPARE(c->ifplot, ifplot);
    // Whatever the plot span's start, it always ends where its frame ends.
    QCOMPARE(c->ifplot + c->lfplot, c->iframe + c->lframe);
    QCOMPARE(l.FindEntry(ifplot), c);
    // When the span starts at 118, sample 117 falls in the previous span, which ends at 118;
    // otherwise the sample just before it lies in the gap and finds nothing.
    QCOMPARE(l.FindEntry(ifplot - 1), ifplot == 118 ? b : nullptr);
}

void TstFormants::exactLookupOfShortSpans()
{
    // 10 kHz, periods of 4 samples (0.4 ms, shorter than a bucket).
    const auto x = zeros(4000);
    // Epochs every 4 samples from 100 to 2996 cover about 2900 samples. Every sample that
    // FindEntry resolves must lie inside that entry's plot span, and nearly all covered samples
    // must resolve.
    TFFBList l;
    l.AttachAnalysed(std::make_shared<TFixedImage>(floats(x, 10000.0)));
    std::vector<std::pair<int, int>> ep;
    for (int i = 100; i < 3000; i += 4) ep.push_back({i, 4});
    l.ComputeFFBList(2, std::make_unique<ScriptEpochs>(ep));
    while (l.UpdateSamp(500)) {
    }
    int found = 0;
    for (int s = 0; s < 4000; ++s) {
        const ffb_entryT* e = l.FindEntry(s);
        if (!e) continue;
        QVERIFY(s >= e->ifplot && s < e->ifplot + e->lfplot);
        ++found;
    }
    QVERIFY(found >= 2900);
}

// Analyses the same source once in a single large pull and once in random chunks of 1 to 3000; the
// entries must match exactly, candidates included.
void TstFormants::chunkedUpdatesEqualOnePull()
{
    const double fs = 16000;
    const auto x = synth::voice(fs, 0.1, 0.6, 0.1, [](double t) { return 110 + 60 * t; }, synth::vowelA());
    const SampleSource s = floats(x, fs);
    TFFBList one, chunked;
    one.AttachWaveImg(s);
    chunked.AttachWaveImg(s);
    one.ComputeFFBList(18);
    chunked.ComputeFFBList(18);
    while (one.UpdateSamp(1 << 30)) {
    }
    std::mt19937 gen(5);
    std::uniform_int_distribution<int> ud(1, 3000);
    int turns = 0;
    while (chunked.UpdateSamp(ud(gen))) ++turns;
    QVERIFY(turns > 5);
    QCOMPARE(chunked.Get_nsamp(), one.Get_nsamp());
    const ffb_entryT* a = one.FirstEntry();
    const ffb_entryT* b = chunked.FirstEntry();
    int n = 0;
    for (; a && b; a = one.NextEntry(a), b = chunked.NextEntry(b), ++n) {
        QCOMPARE(a->iframe, b->iframe);
        QCOMPARE(a->lframe, b->lframe);
        QCOMPARE(a->nffb, b->nffb);
        for (int k = 0; k < 3; ++k) QCOMPARE(a->formant.f[k], b->formant.f[k]);
        for (int k = 0; k < 2 * a->nffb; ++k) QCOMPARE(a->c()[k], b->c()[k]);
    }
    // Both lists must end together, with the same entry count.
    QVERIFY(!a && !b);
    QVERIFY(n > 60);
}

void TstFormants::vowelsAcrossRates_data()
{
    QTest::addColumn<double>("fs");
    QTest::addColumn<char>("v");
    QTest::addColumn<double>("f0");
    QTest::addColumn<double>("scale");   // of the formants
    QTest::addColumn<double>("snr");     // dB of white noise over the voice; 0: none
    QTest::addColumn<bool>("accurate");
    // Rows marked accurate must keep the median F1 and F2 errors within 5 %. The 400 Hz row only
    // checks that markers come out.
    QTest::newRow("400 Hz") << 400.0 << 'a' << 120.0 << 1.0 << 0.0 << false;
    QTest::newRow("8 kHz a") << 8000.0 << 'a' << 120.0 << 1.0 << 0.0 << true;
    QTest::newRow("16 kHz i") << 16000.0 << 'i' << 150.0 << 1.0 << 0.0 << true;
    QTest::newRow("16 kHz u") << 16000.0 << 'u' << 100.0 << 1.0 << 0.0 << true;
    QTest::newRow("22.05 kHz a") << 22050.0 << 'a' << 150.0 << 1.0 << 0.0 << true;
    QTest::newRow("44.1 kHz a") << 44100.0 << 'a' << 120.0 << 1.0 << 0.0 << true;
    QTest::newRow("96 kHz i") << 96000.0 << 'i' << 120.0 << 1.0 << 0.0 << true;
    QTest::newRow("192 kHz a") << 192000.0 << 'a' << 120.0 << 1.0 << 0.0 << true;
    // Noise above the formant band drew every pole of a full-rate analysis.
    QTest::newRow("44.1 kHz a, 20 dB") << 44100.0 << 'a' << 120.0 << 1.0 << 20.0 << true;
    QTest::newRow("48 kHz i, 20 dB") << 48000.0 << 'i' << 200.0 << 1.0 << 20.0 << true;
    // F1 10 % high: the weighted part of the period reached into the
    // opening of the glottis.
    QTest::newRow("44.1 kHz i, woman") << 44100.0 << 'i' << 210.0 << 1.15 << 0.0 << true;
    // F2 23 % off: one period of /u/ with the noise lifted by the first
    // difference widened F2 past the picking's bandwidth limit.
    QTest::newRow("44.1 kHz u, 20 dB") << 44100.0 << 'u' << 110.0 << 1.0 << 20.0 << true;
}

void TstFormants::vowelsAcrossRates()
{
    QFETCH(double, fs);
    QFETCH(char, v);
    QFETCH(double, f0);
    QFETCH(double, scale);
    QFETCH(double, snr);
    QFETCH(bool, accurate);
    const auto truth = vowel(v, scale);
    auto x = synth::voice(fs, 0.1, 0.5, 0.1, [&](double) { return f0; }, truth);
    // The noise spans samples 0.1 fs to 0.6 fs, the voiced stretch of this signal.
    if (snr > 0) synth::addNoise(x, (long long)(0.1 * fs), (long long)(0.6 * fs), snr, 7);
    TFFBList l;
    l.AttachWaveImg(floats(x, fs));
    // The order comes from DefaultFormantOrder, given the sample period in ms.
    l.ComputeFFBList(DefaultFormantOrder(1000.0 / fs));
    while (l.UpdateSamp(16384)) {
    }
    QCOMPARE(l.Get_nsamp() <= int(x.size()), true);
    int entries = 0;
    for (const ffb_entryT* e = l.FirstEntry(); e; e = l.NextEntry(e), ++entries) {
        for (int k = 0; k < 2 * e->nffb; ++k) QVERIFY(std::isfinite(e->c()[k]));
        QVERIFY(std::isfinite(e->RMS_dB));
        // A marker entry (lframe 0) must carry exactly -100 dB.
        if (e->lframe == 0) QCOMPARE(e->RMS_dB, -100.0f);
    }
    QVERIFY(entries > 0);
    if (fs < 1000) {
        // A rate the tracker cannot take: markers only.
        for (const ffb_entryT* e = l.FirstEntry(); e; e = l.NextEntry(e)) QCOMPARE(e->lframe, 0);
        return;
    }
    // The voice runs from 100 to 600 ms, so medianErrors scores frames from 140 to 560 ms.
    const Errors err = medianErrors(l, truth, l.Get_ms(), 100, 600);
    if (accurate) {
        QVERIFY2(err.f1 <= 0.05, qPrintable(QString::number(err.f1)));
        QVERIFY2(err.f2 <= 0.05, qPrintable(QString::number(err.f2)));
    }
}

// FormatFFBList is called without any UpdateSamp, and must still produce at least 10 marker lines
// for a second of silence.
void TstFormants::unvoicedRecordingGivesMarkers()
{
    const auto x = zeros(16000);
    TFFBList l;
    l.AttachWaveImg(floats(x, 16000));
    l.ComputeFFBList(18);
    const std::string text = l.FormatFFBList();
    QVERIFY(!text.empty());
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        // getline strips the \n, so each line must still end in the \r of a \r\n pair. Only the
        // first line carries the order (18) in its last field; the others carry 0.
        QVERIFY(line.ends_with('\r'));
        const std::string tail = n == 0 ? "\t0.000\t0.000\t0.000\t-100.0\t0.000\t18\r" : "\t0.000\t0.000\t0.000\t-100.0\t0.000\t0\r";
        QVERIFY2(line.ends_with(tail), line.c_str());
        ++n;
    }
    QVERIFY(n >= 10);
}

// Saves a computed list, reloads it into a second list, and saves again; both files must be
// byte-identical.
void TstFormants::fbwRoundTrip()
{
    QTemporaryDir dir;
    const double fs = 16000;
    const auto x = synth::voice(fs, 0.1, 0.4, 0.1, [](double) { return 130.0; }, synth::vowelA());
    TFFBList l;
    l.AttachWaveImg(floats(x, fs));
    l.ComputeFFBList(20);
    const QString p1 = dir.filePath("a.fbw"), p2 = dir.filePath("b.fbw");
    QVERIFY(l.SaveFFBList(p1.toStdString()).ok());
    const std::string t1 = readFile(p1);
    // The order 20 appears as a last field, and no comma appears anywhere, so numbers are written
    // with decimal points.
    QVERIFY(t1.find("\t20\r\n") != std::string::npos);
    QVERIFY(t1.find(',') == std::string::npos);
    TFFBList m;
    m.AttachWaveImg(floats(x, fs));
    int n = 26;
    // n goes in as 26 and must come back as the order written in the file.
    QVERIFY(m.OpenFFBList(p1.toStdString(), n));
    QCOMPARE(n, 20);
    QVERIFY(m.SaveFFBList(p2.toStdString()).ok());
    QCOMPARE(readFile(p2), t1);
    // Entries from the file have their candidates back (averaged predictors).
    int withCandidates = 0;
    // Entries loaded from the file must have candidates again, not only formants.
    for (const ffb_entryT* e = m.FirstEntry(); e; e = m.NextEntry(e)) withCandidates += e->nffb > 0;
    QVERIFY(withCandidates > 20);
    // A missing file leaves the list as it was.
    QVERIFY(!m.OpenFFBList(dir.filePath("none.fbw").toStdString(), n));
    QVERIFY(m.FirstEntry());
}

void TstFormants::fbwLenientReading_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("ncoef");
    QTest::addColumn<QStringList>("entries");   // "iframe lframe F1 F2 F3 dB mavg"
    // Expected entries read "iframe lframe F1 F2 F3 dB mavg". File fields run start, F1, F2, F3,
    // dB, length, last field; missing ones become 0, except dB, which becomes -100.
    QTest::newRow("short lines") << QByteArray("10.000\t0.500\r\n20.000\r\n30\t0.5\t1.5\t2.5\t-20.0\r\n") << 26
                                 << QStringList{"10 0 0.5 0 0 -100 0", "20 0 0 0 0 -100 0", "30 0 0.5 1.5 2.5 -20 0"};
    // A first-line last field of 12 sets the order; later lines give their last field as mavg, so
    // the 3 becomes mavg 3.
    QTest::newRow("order on the first line") << QByteArray("10\t0\t0\t0\t-100\t0\t12\r\n20\t0\t0\t0\t-100\t0\t3\r\n") << 12
                                             << QStringList{"10 0 0 0 0 -100 0", "20 0 0 0 0 -100 3"};
    // Orders of 300 and 1 are rejected: ncoef stays 26 and mavg stays 0.
    QTest::newRow("order beyond 256 kept out") << QByteArray("10\t0\t0\t0\t-100\t0\t300\n") << 26
                                               << QStringList{"10 0 0 0 0 -100 0"};
    QTest::newRow("order 1 kept out") << QByteArray("10\t0\t0\t0\t-100\t0\t1\n") << 26 << QStringList{"10 0 0 0 0 -100 0"};
    // A negative last field on the first line is taken as mavg -1, not as an order.
    QTest::newRow("first line negative last field is an mavg")
        << QByteArray("10\t0\t0\t0\t-100\t5\t-1\n") << 26 << QStringList{"10 5 0 0 0 -100 -1"};
    // Reading stops at the first unparseable line and keeps only the entries before it; a falling
    // start, a start of 1e300 or a start of 999 in a 1000-sample image stop it the same way.
    QTest::newRow("garbled start ends the reading") << QByteArray("10\r\nabc\t1\r\n30\r\n") << 26 << QStringList{"10 0 0 0 0 -100 0"};
    QTest::newRow("decreasing start ends the reading") << QByteArray("10\n20\n15\n30\n") << 26
                                                       << QStringList{"10 0 0 0 0 -100 0", "20 0 0 0 0 -100 0"};
    // NaN and infinite formants become 0 and dB -100, and a negative length becomes 0. Huge values
    // are limited: a length of 1e300 becomes 1000 and an F1 of 1e300 becomes 1e+06.
    QTest::newRow("non-finite and negative values")
        << QByteArray("10\t-0.5\tnan\tinf\tnan\t-5\t0\n20\t1e300\t0.5\t0.6\t-inf\t1e300\t2\n") << 26
        << QStringList{"10 0 0 0 0 -100 0", "20 1000 1e+06 0.5 0.6 -100 2"};
    QTest::newRow("huge start ends the reading") << QByteArray("10\n1e300\n") << 26 << QStringList{"10 0 0 0 0 -100 0"};
    QTest::newRow("past the image ends the reading") << QByteArray("10\n998\n999\n") << 26 << QStringList{"10 0 0 0 0 -100 0", "998 0 0 0 0 -100 0"};
    // An empty file opens successfully, gives no entries and leaves ncoef at 26.
    QTest::newRow("empty file") << QByteArray("") << 26 << QStringList{};
}

void TstFormants::fbwLenientReading()
{
    QFETCH(QByteArray, text);
    QFETCH(int, ncoef);
    QFETCH(QStringList, entries);
    QTemporaryDir dir;
    const QString p = dir.filePath("f.fbw");
    writeFile(p, text.toStdString());
    const auto x = zeros(1000);
    TFFBList l;
    // A 1000-sample image at 1 kHz: starts read from the file are in samples, equal to ms here.
    l.AttachAnalysed(std::make_shared<TFixedImage>(floats(x, 1000.0)));
    int n = 26;
    QVERIFY(l.OpenFFBList(p.toStdString(), n));
    QCOMPARE(n, ncoef);
    QCOMPARE(l.Get_ncoef(), ncoef);
    while (l.UpdateSamp(100)) {
    }
    QStringList got;
    for (const ffb_entryT* e = l.FirstEntry(); e; e = l.NextEntry(e))
        got << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                   .arg(e->iframe)
                   .arg(e->lframe)
                   .arg(double(e->formant.f[0]))
                   .arg(double(e->formant.f[1]))
                   .arg(double(e->formant.f[2]))
                   .arg(double(e->RMS_dB))
                   .arg(e->mavg);
    QCOMPARE(got, entries);
}

void TstFormants::fileEntriesAtTheEndAreAveraged()
{
    // The last entries name more successors than the file holds: they are
    // averaged over what exists and saved again, not dropped.
    QTemporaryDir dir;
    // Ten lines, starting at 100 and 8 samples apart, each with length 8. The first line's 18 sets
    // the order; the later lines ask for mavg 3, so the last ones name successors the file does
    // not hold.
    const double fs = 16000;
    const auto x = synth::voice(fs, 0.05, 0.3, 0.05, [](double) { return 125.0; }, synth::vowelA());
    const QString p = dir.filePath("f.fbw");
    std::string text;
    for (int k = 0; k < 10; ++k)
        text += std::to_string(100 + 8 * k) + ".000\t0.700\t1.200\t2.600\t-20.0\t8.000\t" + (k == 0 ? "18" : "3") + "\r\n";
    writeFile(p, text);
    TFFBList l;
    l.AttachWaveImg(floats(x, fs));
    int n = 26;
    QVERIFY(l.OpenFFBList(p.toStdString(), n));
    int entries = 0, withCandidates = 0;
    while (l.UpdateSamp(100000)) {
    }
    for (const ffb_entryT* e = l.FirstEntry(); e; e = l.NextEntry(e), ++entries) withCandidates += e->nffb > 0;
    // All ten entries survive with candidates, and formatting reproduces the input text exactly.
    QCOMPARE(entries, 10);
    QCOMPARE(withCandidates, 10);
    QCOMPARE(l.FormatFFBList(), text);
}

// A directory, or a path inside a missing directory, cannot be saved to; a failed save must report
// "Unable to write " plus the path and leave the directory in place.
void TstFormants::saveRefusesNonRegularTargets()
{
    QTemporaryDir dir;
    const auto x = synth::voice(16000, 0.05, 0.2, 0.05, [](double) { return 125.0; }, synth::vowelA());
    TFFBList l;
    l.AttachWaveImg(floats(x, 16000));
    l.ComputeFFBList(18);
    const std::string sub = dir.filePath("sub").toStdString();
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    const auto r = l.SaveFFBList(sub);
    QVERIFY(!r.ok());
    QCOMPARE(r.error(), "Unable to write " + sub);
    QVERIFY(QFileInfo(QString::fromStdString(sub)).isDir());
    QVERIFY(!l.SaveFFBList(dir.filePath("missing/x.fbw").toStdString()).ok());
    QVERIFY(l.SaveFFBList(dir.filePath("x.fbw").toStdString()).ok());
    // Counting hidden files too, x.fbw must be the only file, so the failed saves left nothing
    // behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"x.fbw"});
    // Without an image there is nothing to save.
    TFFBList empty;
    // A list with no image attached has nothing to save and reports failure.
    QVERIFY(!empty.SaveFFBList(dir.filePath("y.fbw").toStdString()).ok());
}

void TstFormants::tracking()
{
    const double T = 1.0;   // 1 ms a sample
    const auto x = zeros(1000);
    const std::vector<float> good{0.5f, 0.05f, 1.5f, 0.05f, 2.5f, 0.05f};
    const std::vector<float> spurious{0.3f, 0.6f, 0.5f, 0.05f, 1.5f, 0.05f, 2.5f, 0.05f};
    // T is 1 ms a sample. The spurious frame puts a 0.3 kHz candidate with bandwidth 0.6 before
    // the good three; picking admits a bandwidth of 0.6, so picking alone would take it as F1.
    std::vector<ScriptFrame> fr{
        {100, 10, good}, {110, 10, spurious}, {120, 10, good},
        {130, 0, {}},                           // marker
        {140, 10, good}, {250, 10, good},       // 110 ms on: a new path
        {400, 10, {}},                          // no admitted candidate
    };
    TFFBList l;
    l.AttachAnalysed(std::make_shared<TFixedImage>(floats(x, 1000.0)));
    l.StartFrom(std::make_unique<ScriptFrames>(fr, T), 10);
    while (l.UpdateSamp(1000)) {
    }
    // Picking takes the spurious 0.3 kHz candidate as F1.
    QCOMPARE(l.FindEntry(112)->formant.f[0], 0.3f);
    // Tracking over the whole image must restore F1 to F3 at 0.5, 1.5 and 2.5 kHz on the spurious
    // frame by leaving the wide candidate out.
    l.ApplyTrack(0, 999);
    std::vector<const ffb_entryT*> e;
    for (const ffb_entryT* p = l.FirstEntry(); p; p = l.NextEntry(p)) e.push_back(p);
    QCOMPARE(int(e.size()), 7);
    const auto F = [&](int i) {
        return QList<float>{e[i]->formant.f[0], e[i]->formant.f[1], e[i]->formant.f[2]};
    };
    const QList<float> abc{0.5f, 1.5f, 2.5f}, none{0.0f, 0.0f, 0.0f};
    QCOMPARE(F(0), abc);
    QCOMPARE(F(1), abc);   // tracking leaves the wide one out (pattern 13)
    // state[i] holds pattern i + 1, so state[12] is pattern 13 and state[0] is pattern 1.
    QCOMPARE(e[1]->state[12].prev_state, 9);
    QCOMPARE(F(2), abc);
    QCOMPARE(F(3), none);   // the marker keeps its formants
    QCOMPARE(F(4), abc);
    // A path starting after a marker, or 110 ms after the previous frame, has prev_state 0.
    QCOMPARE(e[4]->state[8].prev_state, 0);   // after the marker
    QCOMPARE(F(5), abc);
    QCOMPARE(e[5]->state[8].prev_state, 0);   // 110 ms later
    QCOMPARE(F(6), none);                     // pattern 1, cost 3
    // The frame with no admitted candidate can only take pattern 1, at cost 3; state[1] carries
    // 1e30 as unreachable.
    QCOMPARE(e[6]->state[0].cost, 3.0f);
    QCOMPARE(e[6]->state[1].cost, 1e30f);
    // A range without entries changes nothing.
    l.ApplyTrack(600, 900);
    QCOMPARE(F(5), abc);
    // Editing through the lookup.
    formantT ff;
    // SetEntryFormants finds its entry through the same lookup as FindEntry and returns false
    // where FindEntry finds nothing, as at 900.
    ff.f[1] = 1.7f;
    QVERIFY(l.SetEntryFormants(131, ff));
    QCOMPARE(l.FindEntry(131)->formant.f[1], 1.7f);
    QVERIFY(!l.SetEntryFormants(900, ff));
}

// At a steady 125 Hz the periods are 8 ms, so a frame comes about every 8 ms. Voiced frames
// between 200 and 500 ms are averaged over their own first and last frames.
void TstFormants::smoothing()
{
    const double fs = 16000;
    const auto x = synth::voice(fs, 0.1, 0.5, 0.1, [](double) { return 125.0; }, synth::vowelA());
    TFFBList l;
    l.AttachWaveImg(floats(x, fs));
    l.ComputeFFBList(18);
    while (l.UpdateSamp(1 << 20)) {
    }
    const double T = l.Get_ms();
    std::vector<const ffb_entryT*> v;
    for (const ffb_entryT* e = l.FirstEntry(); e; e = l.NextEntry(e))
        if (e->lframe > 0 && e->iframe * T > 200 && e->iframe * T < 500) v.push_back(e);
    QVERIFY(v.size() > 20);
    const int isamp = v.front()->iframe, fsamp = v.back()->iframe;
    l.ApplyAverage(isamp, fsamp);
    QCOMPARE(v.front()->mavg, 0);
    QCOMPARE(v.back()->mavg, 0);
    int inner = 0;
    for (size_t k = 0; k < v.size(); ++k) {
        const ffb_entryT* e = v[k];
        // h is the largest half-window allowed: the distance to the nearer end of the range,
        // capped at 25 ms. Example: 16 ms from the start gives h = 16, so at most 2 frames on each
        // side at 8 ms.
        const double h = std::min({(fsamp - e->iframe) * T, (e->iframe - isamp) * T, 25.0});
        // As many on each side, none further than h ms away.
        QVERIFY(int(k) >= e->mavg && int(v.size() - 1 - k) >= e->mavg);
        // The window is symmetric: mavg frames on each side, with both outermost frames within h.
        QVERIFY((e->iframe - v[k - e->mavg]->iframe) * T <= h + 1e-9);
        QVERIFY((v[k + e->mavg]->iframe - e->iframe) * T <= h + 1e-9);
        // With the full 25 ms available, frames at 8, 16 and 24 ms fit on each side, so mavg is at
        // least 2, and the averaged formants must lie near 0.7 and 1.22 kHz.
        if (h >= 25.0) {
            QVERIFY(e->mavg >= 2);   // 8 ms periods: 3 frames within 25 ms
            ++inner;
            QVERIFY(std::abs(e->formant.f[0] - 0.7) < 0.07);
            QVERIFY(std::abs(e->formant.f[1] - 1.22) < 0.1);
        }
    }
    QVERIFY(inner > 10);
}

void TstFormants::readout()
{
    formantT a, b;
    a.f[0] = 0.5f;
    b.f[0] = 0.52f;
    a.f[1] = 1.5f;
    b.f[1] = 1.25f;
    // Formants in kHz are printed as whole Hz, with the difference taken as final minus initial:
    // 500 to 520 gives 20, 1500 to 1250 gives -250, and F3 stays 0.
    QCOMPARE(FormatFormantReadout(a, b),
             std::string("F (Hz)\tInitl\tFinal\tDif:\r\nF1=\t 500\t 520\t   20\r\nF2=\t1500\t1250\t -250\r\nF3=\t   0\t   0\t    0"));
    // Through the list: the cursors' entries, and waiting for the data.
    const auto x = zeros(1000);
    TFFBList l;
    l.AttachAnalysed(std::make_shared<TFixedImage>(floats(x, 1000.0)));
    // Two scripted frames at 100 and 300, each with a single narrow candidate of 0.5 and 0.52 kHz.
    l.StartFrom(std::make_unique<ScriptFrames>(std::vector<ScriptFrame>{{100, 10, {0.5f, 0.05f}}, {300, 10, {0.52f, 0.05f}}}, 1.0), 4);
    // The readout must not be ready before the list has data up to the second cursor's frame;
    // after a single pull of 50 the list has not passed sample 304.
    l.ReadoutInit(0, 999, 52, 152, 2.0);   // primary cursors at half the rate
    std::string text;
    QVERIFY(!l.ReadoutUpdate(text));
    l.UpdateSamp(50);
    QVERIFY(l.Get_nsamp() <= 304);
    QVERIFY(!l.ReadoutUpdate(text));
    while (l.UpdateSamp(100)) {
    }
    // Once the list is complete, the readout is ready and holds both frames' F1 and their
    // difference.
    QVERIFY(l.ReadoutUpdate(text));
    QVERIFY(text.find("F1=\t 500\t 520\t   20") != std::string::npos);
}

// Runs the tests without creating a QApplication.
QTEST_APPLESS_MAIN(TstFormants)
#include "tst_formants.moc"
