// Syllable boundaries on generated words of known truth.
#include <QtTest>

#include "signal/analysis/SyllableCuts.h"
#include "signal/analysis/SynthSyllables.h"

using namespace lirra::sig;
using synth::SynthSyllable;

Q_DECLARE_METATYPE(std::vector<lirra::sig::synth::SynthSyllable>)

namespace {

constexpr double kFs = 44100.0;

SampleSource source(const std::vector<float>& x)
{
    SampleSource s;
    s.values = x.data();
    s.nsamp = int(x.size());
    s.sample_ms = 1000.0 / kFs;
    s.range = 2.0;
    return s;
}

} // namespace

class TstSyllableCuts : public QObject {
    Q_OBJECT
private slots:
    void boundariesOfGeneratedWords_data();
    void boundariesOfGeneratedWords();
    void refusals();
};

void TstSyllableCuts::boundariesOfGeneratedWords_data()
{
    QTest::addColumn<std::vector<SynthSyllable>>("syllables");
    QTest::addColumn<double>("snr");
    const SynthSyllable plain{0, 220, 0, 0, 150};
    const SynthSyllable paused{0, 220, 0, 120, 150};
    const SynthSyllable fricative{90, 200, 0, 0, 130};
    const SynthSyllable nasal{0, 180, 80, 0, 170};
    QTest::newRow("two, pause between") << std::vector{paused, plain} << 0.0;
    QTest::newRow("three, no pauses") << std::vector{plain, plain, plain} << 0.0;
    QTest::newRow("voiceless initial, no pause") << std::vector{plain, fricative} << 0.0;
    QTest::newRow("voiceless initial after a pause") << std::vector{paused, fricative, plain} << 0.0;
    QTest::newRow("nasal coda into the next vowel") << std::vector{nasal, plain} << 0.0;
    QTest::newRow("nasal coda into a voiceless initial") << std::vector{nasal, fricative, nasal} << 0.0;
    // A nasal coda's dip and the voiceless initial after it once made two
    // boundaries a few ms apart, and the vowel junction before went unseen.
    QTest::newRow("vowel junction, then nasal coda before a voiceless initial")
        << std::vector{SynthSyllable{0, 229, 0, 0, 150}, SynthSyllable{0, 205, 92, 0, 160}, SynthSyllable{92, 192, 0, 0, 130}}
        << 0.0;
    QTest::newRow("one syllable") << std::vector{fricative} << 0.0;
    QTest::newRow("20 dB noise, no pauses") << std::vector{plain, nasal, plain} << 20.0;
    QTest::newRow("20 dB noise, voiceless initial") << std::vector{paused, fricative} << 20.0;
}

// Every syllable found (none lost or merged), each boundary within 25 ms of
// the truth, each voiced stretch inside its syllable and near the truth.
void TstSyllableCuts::boundariesOfGeneratedWords()
{
    QFETCH(std::vector<SynthSyllable>, syllables);
    QFETCH(double, snr);
    const synth::SynthWord w = synth::word(kFs, syllables, 150, 150, snr);
    const auto cut = CutSyllables(MeasureSpeech(source(w.samples)), int(syllables.size()));
    QVERIFY2(cut, cut ? "" : cut.error().c_str());
    QCOMPARE(cut->size(), w.truth.size());
    auto near = [](double got, double want, double tol) {
        return std::abs(got - want) <= tol;
    };
    for (size_t i = 0; i < w.truth.size(); ++i) {
        const SyllableSpan& g = (*cut)[i];
        const SyllableSpan& t = w.truth[i];
        const QString where = QStringLiteral("syllable %1: got %2-%3 (voiced %4-%5), want %6-%7 (voiced %8-%9)")
                                  .arg(i + 1).arg(g.start_ms).arg(g.end_ms).arg(g.voiced_start_ms).arg(g.voiced_end_ms)
                                  .arg(t.start_ms).arg(t.end_ms).arg(t.voiced_start_ms).arg(t.voiced_end_ms);
        QVERIFY2(near(g.start_ms, t.start_ms, 25) && near(g.end_ms, t.end_ms, 25), qPrintable(where));
        QVERIFY2(g.voiced_start_ms >= g.start_ms && g.voiced_end_ms <= g.end_ms, qPrintable(where));
        QVERIFY2(near(g.voiced_start_ms, t.voiced_start_ms, 40) && near(g.voiced_end_ms, t.voiced_end_ms, 40),
                 qPrintable(where));
        if (i > 0)
            QVERIFY2(g.start_ms >= (*cut)[i - 1].end_ms, qPrintable(where));
    }
}

void TstSyllableCuts::refusals()
{
    // Silence, and speech too short for its syllables.
    const std::vector<float> silence(size_t(kFs), 0.0f);
    QVERIFY(!CutSyllables(MeasureSpeech(source(silence)), 1));
    const synth::SynthWord w = synth::word(kFs, {SynthSyllable{0, 150, 0, 0, 150}, SynthSyllable{0, 150, 0, 0, 150}});
    const auto profile = MeasureSpeech(source(w.samples));
    QVERIFY(CutSyllables(profile, 2));
    const auto tooMany = CutSyllables(profile, 6);
    QVERIFY(!tooMany);
    QVERIFY(tooMany.error().find("6") != std::string::npos);
    QVERIFY(!CutSyllables(profile, 0));
}

QTEST_GUILESS_MAIN(TstSyllableCuts)
#include "tst_syllable_cuts.moc"
