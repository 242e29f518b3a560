// Tone values: contour measurement, the five-level scale, Chao numerals,
// outliers, and the site analysis with its cache.
#include "phonology/ToneChart.h"
#include "phonology/ToneContourCache.h"
#include "phonology/ToneValues.h"
#include "phonology/tests/ToneSiteFixture.h"
#include "signal/analysis/ToneContour.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <random>

using namespace lirra;
using namespace lirra::phonology;
using lirra::phonology::testing::ToneWord;

namespace {

// Samples a Chao contour at positions 0.05 + 0.9·k/9 of the syllable, so the first point sits at
// 0.05 and the tenth at 0.95. Uniform noise in [-noise, noise] is added from a seeded generator,
// so each seed gives the same contour on every run.
sig::ContourPoints contourOf(const std::string& numeral, double noise = 0, unsigned seed = 1)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> d(-noise, noise);
    sig::ContourPoints t{};
    for (int k = 0; k < sig::kContourPoints; ++k)
        t[size_t(k)] = sig::synth::chaoT(numeral, 0.05 + 0.9 * k / 9.0) + d(gen);
    return t;
}

// Analysis options with two worker threads.
phonology::ToneOptions twoThreads()
{
    phonology::ToneOptions o;
    o.threads = 2;
    return o;
}

// Converts a UTF-16 literal to QString; used for the superscript tone marks and the Chinese
// message fragments.
QString u(const char16_t* s)
{
    return QString::fromUtf16(s);
}

} // namespace

class ToneValuesTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    int homes_ = 0;

    // Each call gives a new folder (home1/, home2/, …) under the run's temporary directory, so
    // sites never share a cache.
    QString newHome() { return dir_.filePath(QStringLiteral("home%1/").arg(++homes_)); }

private slots:
    // Values are on the 0–5 scale, where each whole unit is one Chao level. For example, 0.3 lies
    // in [0, 1) and reads "11", 2.5 lies in [2, 3) and reads "33", and 5.0 is held at level 5.
    void chaoNumeral_data()
    {
        QTest::addColumn<QVector<double>>("t");
        QTest::addColumn<QString>("numeral");
        QTest::addColumn<int>("shape");
        auto flat = [](double v) { return QVector<double>(sig::kContourPoints, v); };
        using S = sig::ToneShape;
        QTest::newRow("level 11") << flat(0.3) << "11" << int(S::Level);
        QTest::newRow("level 22") << flat(1.5) << "22" << int(S::Level);
        QTest::newRow("level 33") << flat(2.5) << "33" << int(S::Level);
        QTest::newRow("level 44") << flat(3.5) << "44" << int(S::Level);
        QTest::newRow("level 55 at the top") << flat(5.0) << "55" << int(S::Level);
        // Every point lies between 2.1 and 2.9, all inside level 3, so the noise still reads as
        // level 33.
        QTest::newRow("level, noisy") << QVector<double>{2.4, 2.9, 2.2, 2.8, 2.3, 2.9, 2.1, 2.7, 2.3, 2.6} << "33" << int(S::Level);
        QTest::newRow("rise 35") << QVector<double>{2.5, 2.6, 2.8, 3.1, 3.4, 3.7, 4.0, 4.3, 4.4, 4.5} << "35" << int(S::Rising);
        // The whole glide stays in [2, 3), yet it is reported as 34 with a rising shape rather
        // than as level 33.
        QTest::newRow("rise inside one level is still a rise") << QVector<double>{2.1, 2.2, 2.3, 2.4, 2.5, 2.6, 2.7, 2.8, 2.85, 2.9} << "34" << int(S::Rising);
        QTest::newRow("fall 51") << QVector<double>{4.6, 4.4, 4.0, 3.4, 2.8, 2.1, 1.5, 1.0, 0.7, 0.5} << "51" << int(S::Falling);
        QTest::newRow("fall 21") << QVector<double>{1.5, 1.45, 1.4, 1.3, 1.2, 1.0, 0.8, 0.7, 0.6, 0.5} << "21" << int(S::Falling);
        QTest::newRow("dip 214") << QVector<double>{1.5, 1.1, 0.7, 0.5, 0.8, 1.5, 2.3, 3.0, 3.4, 3.5} << "214" << int(S::Dipping);
        QTest::newRow("peak 353") << QVector<double>{2.5, 3.2, 3.9, 4.4, 4.5, 4.2, 3.6, 3.0, 2.7, 2.5} << "353" << int(S::Peaking);
        // The dip from 2.5 to 2.2 never leaves level 3, so no low turning point is reported and
        // the contour reads as the rise 35.
        QTest::newRow("shallow dip is a rise") << QVector<double>{2.5, 2.3, 2.2, 2.4, 2.9, 3.4, 3.9, 4.2, 4.4, 4.5} << "35" << int(S::Rising);
        // The low point 1.1 is in the same level, 2, as the start 1.8, so the dip has no level of
        // its own and becomes the rise 24.
        QTest::newRow("dip not on a level of its own") << QVector<double>{1.8, 1.3, 1.1, 1.2, 1.6, 2.2, 2.9, 3.4, 3.6, 3.7} << "24" << int(S::Rising);
    }
    void chaoNumeral()
    {
        QFETCH(QVector<double>, t);
        QFETCH(QString, numeral);
        QFETCH(int, shape);
        sig::ContourPoints c{};
        // Copies the ten data values into the fixed-size contour array.
        std::copy(t.begin(), t.end(), c.begin());
        const sig::ChaoValue v = sig::ChaoNumeral(c);
        QCOMPARE(QString::fromStdString(v.numeral), numeral);
        QCOMPARE(int(v.shape), shape);
    }

    void scaleEnds()
    {
        const sig::SpeakerRange r{100, 200};
        // 100 and 200 Hz are the range ends, so they map to 0 and 5. 141.4 Hz is half an octave
        // above 100, so it lands at 2.5.
        QCOMPARE(sig::TValue(100, r), 0.0);
        QCOMPARE(sig::TValue(200, r), 5.0);
        QVERIFY(qAbs(sig::TValue(std::sqrt(2.0) * 100, r) - 2.5) < 1e-9);   // the middle in semitones, not in Hz
        QCOMPARE(sig::TValue(60, r), 0.0);    // beyond the robust extremes: clamped
        QCOMPARE(sig::TValue(400, r), 5.0);
        // Each unit of T moves up one level. 5.0 stays at level 5 rather than starting a sixth.
        QCOMPARE(sig::ChaoLevel(0.0), 1);
        QCOMPARE(sig::ChaoLevel(0.999), 1);
        QCOMPARE(sig::ChaoLevel(1.0), 2);
        QCOMPARE(sig::ChaoLevel(4.999), 5);
        QCOMPARE(sig::ChaoLevel(5.0), 5);
        // The range is the 5th and 95th percentiles, so a few wild points do not stretch it.
        std::vector<sig::ContourPoints> all(40);
        // i % 20 gives 100, 105, …, 195 Hz twice over. The first two contours are then replaced by
        // 400 and 40 Hz, and the range must still stay near 100–200.
        for (size_t i = 0; i < all.size(); ++i)
            all[i].fill(100.0 + double(i % 20) * 5);
        all[0].fill(400);
        all[1].fill(40);
        const sig::SpeakerRange got = sig::RobustRange(all);
        QVERIFY(got.lo_hz >= 95 && got.lo_hz < 110);
        QVERIFY(got.hi_hz > 185 && got.hi_hz <= 200);
    }

    void contourGaps_data()
    {
        // A 200 ms stretch at 5 ms frames, gliding 100 -> 200 Hz; frames from..to unvoiced.
        QTest::addColumn<int>("gapFrom");
        QTest::addColumn<int>("gapTo");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<QString>("unusable");   // empty: usable
        // Frames gapFrom up to but not including gapTo are unvoiced, at 5 ms each. 15..21 is 6
        // frames (30 ms), 15..25 is 10 frames (50 ms), and 10..26 is 16 frames (80 ms). "too
        // short" keeps only 100–150 ms of the signal.
        QTest::newRow("whole") << 0 << 0 << 0.0 << 200.0 << "";
        QTest::newRow("30 ms gap bridged") << 15 << 21 << 0.0 << 200.0 << "";
        QTest::newRow("50 ms gap bridged") << 15 << 25 << 0.0 << 200.0 << "";
        QTest::newRow("80 ms gap") << 10 << 26 << 0.0 << 200.0 << u(u"中断 80 ms");
        QTest::newRow("long unvoiced end") << 25 << 41 << 0.0 << 200.0 << u(u"中断");
        QTest::newRow("too short") << 0 << 0 << 100.0 << 150.0 << u(u"太短");
        // All 41 frames are set to zero.
        QTest::newRow("nothing voiced") << 0 << 41 << 0.0 << 200.0 << u(u"测不到基频");
    }
    void contourGaps()
    {
        QFETCH(int, gapFrom);
        QFETCH(int, gapTo);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(QString, unusable);
        std::vector<double> hz(41);
        for (size_t i = 0; i < hz.size(); ++i)
            hz[i] = 100.0 * std::pow(2.0, double(i) / 40.0);
        for (int i = gapFrom; i < gapTo; ++i)
            hz[size_t(i)] = 0;
        auto c = sig::MeasureContour(hz, 5.0, from, to);
        if (!unusable.isEmpty()) {
            QVERIFY(!c);
            QVERIFY2(QString::fromStdString(c.error()).contains(unusable), c.error().c_str());
            return;
        }
        QVERIFY2(c, c ? "" : c.error().c_str());
        QCOMPARE(c->duration_ms, to - from);
        // Trimmed by 5 % at each end, bridged on the straight line in log F0: the glide is exact.
        for (int k = 0; k < sig::kContourPoints; ++k) {
            const double t = 10.0 + 180.0 * k / 9.0;
            // t runs from 10 to 190 ms: 5 % trimmed from each end of 200 ms. Point 0 must be
            // 100·2^0.05 ≈ 103.5 Hz and point 9 ≈ 193.2 Hz, each within 0.5 Hz.
            QVERIFY2(qAbs(c->hz[size_t(k)] - 100.0 * std::pow(2.0, t / 200.0)) < 0.5, qPrintable(QString::number(k)));
        }
    }

    void plantedMislabel()
    {
        // Five categories of 12 noisy tokens each; token 7 of "55" is really spoken 51.
        const std::vector<std::string> truth{"55", "35", "21", "214", "51"};
        std::vector<sig::ToneToken> tokens;
        for (int c = 0; c < int(truth.size()); ++c)
            for (int i = 0; i < 12; ++i) {
                const unsigned seed = unsigned(c * 100 + i);
                const bool slip = c == 0 && i == 7;
                // Token index is c·12 + i, so the slip in category 0 at i = 7 is token 7. Each
                // token gets its own seed, c·100 + i. The middle field, 300, is the same for every
                // token.
                tokens.push_back({contourOf(slip ? "51" : truth[size_t(c)], 0.25, seed), 300, c});
            }
        const sig::ToneAnalysis a = sig::AnalyseTones(tokens, int(truth.size()));
        QCOMPARE(a.outliers.size(), size_t(1));
        QCOMPARE(a.outliers[0].token, 7);
        // closer_to is an index into truth, and 4 is the category "51" that the slipped token was
        // spoken as.
        QCOMPARE(a.outliers[0].closer_to, 4);
        for (size_t c = 0; c < truth.size(); ++c)
            QCOMPARE(a.categories[c].chao.numeral, truth[c]);
    }

    void siteAnalysisAndCache()
    {
        // Four tones, five entries each, one planted slip, one multi-syllable entry, one without recording.
        std::vector<ToneWord> words;
        const std::vector<std::pair<QString, std::string>> tones{{u(u"⁵⁵"), "55"}, {u(u"³⁵"), "35"}, {u(u"²¹⁴"), "214"}, {u(u"⁵¹"), "51"}};
        int id = 0;
        for (const auto& [mark, numeral] : tones)
            for (int i = 0; i < 5; ++i) {
                ++id;
                const bool slip = numeral == "55" && i == 2;
                // Ids run from 1 to 20 in tone order. The slip at i == 2 of "55" is id 3, recorded
                // as 214. The last field steps through −0.2, −0.1, 0, 0.1 and 0.2.
                words.push_back({id, u(u"ta") + mark, QStringLiteral("w%1").arg(id), slip ? "214" : numeral, 0.1 * (i - 2)});
            }
        words.push_back({21, u(u"ma⁵⁵ ta²¹"), QStringLiteral("w21"), "55", 0, 0.3, "21"});
        words.push_back({22, u(u"pa⁵⁵"), QStringLiteral("w22"), ""});
        store::TDataModuleAllUse dm(QStringLiteral("tones"));
        const QString home = newHome();
        QVERIFY(testing::makeToneSite(dm, home, QStringLiteral("tv"), words));

        ToneValues tv(dm, home, QStringLiteral("tv"));
        auto r = tv.analyse(twoThreads());
        QVERIFY2(r, r ? "" : r.error().c_str());
        // 21 measurements come from the 20 single-syllable entries plus the first syllable of
        // entry 21. Entry 22 has no recording and is not counted.
        QCOMPARE(r->measured, 21);
        QCOMPARE(r->cached, 0);
        QVERIFY(r->unusable.isEmpty());
        QCOMPARE(r->categories.size(), 5);   // four single-syllable tones, and 55 of the first syllables
        for (const ToneCategory& c : r->categories) {
            QVERIFY2(c.transcribedAgrees, qPrintable(c.tone + QStringLiteral(" → ") + QString::fromStdString(c.value.chao.numeral)));
            // firstOfMany holds exactly when a category has a single token; here that is the
            // category built from entry 21's first syllable.
            QCOMPARE(c.firstOfMany, c.value.tokens == 1);
        }
        QCOMPARE(r->outliers.size(), 1);
        // The outlier is the planted slip, id 3, and closerTo gives the tone mark of 214.
        QCOMPARE(r->outliers[0].id, 3);
        QCOMPARE(r->outliers[0].closerTo, u(u"²¹⁴"));
        QVERIFY(QFile::exists(r->outliers[0].recording));
        QVERIFY(!toneChartImage(*r).isNull());

        // Second run: all from the cache, same answer.
        auto again = tv.analyse();
        QVERIFY(again);
        QCOMPARE(again->measured, 0);
        QCOMPARE(again->cached, 21);
        QCOMPARE(again->outliers.size(), 1);

        // A new take of entry 3, spoken as transcribed: measured again, and no longer an outlier.
        {
            // A fresh "55" syllable is synthesised at 16000 Hz and written over the outlier's
            // recording file.
            const auto x = sig::synth::toneSyllable(16000, "55", {}, 0.5, 0.35, 2.1, 20, 3);
            QVERIFY(sig::synth::writeToneWav(r->outliers[0].recording.toStdString(), x, 16000));
        }
        auto retaken = tv.analyse();
        QVERIFY(retaken);
        // Only the rewritten recording is measured again; the cache still serves the other 20
        // unchanged ones.
        QCOMPARE(retaken->measured, 1);
        QCOMPARE(retaken->cached, 20);
        QVERIFY(retaken->outliers.isEmpty());

        // A damaged cache file is a cold cache, rewritten whole.
        QFile f(tv.cacheFile());
        QVERIFY(f.open(QIODevice::Append));
        // Appends a malformed line to the end of the cache file.
        f.write("garbage\tline\n");
        f.close();
        auto cold = tv.analyse();
        QVERIFY(cold);
        // One bad line discards the whole cache, so all 21 are measured again. The next run then
        // finds all 21 cached, which shows the file was rewritten whole.
        QCOMPARE(cold->measured, 21);
        auto warm = tv.analyse();
        QVERIFY(warm);
        QCOMPARE(warm->cached, 21);
    }

    void unusableAndEmptySites()
    {
        store::TDataModuleAllUse dm(QStringLiteral("tones-empty"));
        const QString home = newHome();
        // One syllable spoken too briefly to carry a contour; one entry without recording.
        QVERIFY(testing::makeToneSite(dm, home, QStringLiteral("tv"),
                                      {{1, u(u"ta⁵⁵"), QStringLiteral("a"), "55"},
                                       {2, u(u"ta³⁵"), QStringLiteral("b"), "35", 0, 0.04},
                                       {3, u(u"ta²¹"), QStringLiteral("c"), ""}}));
        auto r = ToneValues(dm, home, QStringLiteral("tv")).analyse();
        QVERIFY2(r, r ? "" : r.error().c_str());
        // Only entry 2, spoken too briefly, is reported as unusable. Entry 3, which has no
        // recording, is left out silently.
        QCOMPARE(r->unusable.size(), 1);
        QCOMPARE(r->unusable[0].id, 2);
        QVERIFY(!r->unusable[0].reason.isEmpty());

        store::TDataModuleAllUse dm2(QStringLiteral("tones-none"));
        const QString home2 = newHome();
        QVERIFY(testing::makeToneSite(dm2, home2, QStringLiteral("tv"), {{1, u(u"ta⁵⁵"), QStringLiteral("a"), ""}}));
        auto none = ToneValues(dm2, home2, QStringLiteral("tv")).analyse();
        // A site whose only entry has no recording fails with a message instead of giving an empty
        // result.
        QVERIFY(!none);
        QVERIFY(QString::fromStdString(none.error()).contains(u(u"没有带录音的已切分音节")));
    }

    void toneDigitsOfTranscriptions_data()
    {
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QString>("digits");
        QTest::newRow("ascii") << "35" << "35";
        QTest::newRow("superscript") << u(u"²¹⁴") << "214";
        QTest::newRow("tone letters") << u(u"˧˥") << "35";
        // A full-width space carries no tone, so the result is an empty string.
        QTest::newRow("none") << u(u"　") << "";
    }
    void toneDigitsOfTranscriptions()
    {
        QFETCH(QString, tone);
        QFETCH(QString, digits);
        QCOMPARE(toneDigits(tone), digits);
    }
};

QTEST_MAIN(ToneValuesTest)
#include "tst_tone_values.moc"
