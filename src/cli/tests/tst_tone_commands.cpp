// lirra-cli tones: the JSON of a site's measured tone values, the chart as a
// PNG, and the refusals (unknown site, nothing recorded).
#include "phonology/tests/ToneSiteFixture.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace lirra;
using namespace Qt::StringLiterals;
using lirra::phonology::testing::ToneWord;

namespace {

// Exit code and the raw stdout and stderr bytes of one lirra-cli process.
struct Run {
    int code = -1;
    QByteArray out, err;
};

Run cli(const QStringList& args)
{
    QProcess p;
    // No --home is added here; each caller passes it in args.
    p.start(QStringLiteral(LIRRA_CLI_PATH), args);
    // Waits up to 120 s for the process.
    p.waitForFinished(120000);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

} // namespace

class ToneCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void tonesOfASite()
    {
        QTemporaryDir dir;
        const QString home = dir.path() + u"/"_s;
        std::vector<ToneWord> words;
        for (int id = 1; id <= 8; ++id)
            words.push_back({id, id % 2 ? u"ta⁵⁵"_s : u"ta⁵¹"_s, u"w%1"_s.arg(id), id == 3 ? "51" : (id % 2 ? "55" : "51"), 0.05 * (id % 3)});
        // A two-syllable word; its first syllable ³⁵ is expected under first_syllables, not as a
        // tone category.
        words.push_back({9, u"ma³⁵ ta²¹"_s, u"w9"_s, "35", 0, 0.3, "21"});
        {
            // The data module is scoped so that it is closed before the CLI opens the database.
            store::TDataModuleAllUse dm(u"tones-cli"_s);
            QVERIFY(phonology::testing::makeToneSite(dm, home, u"点"_s, words));
        }
        const QString png = home + u"chart.png"_s;
        const Run r = cli({u"--home"_s, home, u"tones"_s, u"点"_s, u"--plot"_s, png});
        QVERIFY2(r.code == 0, r.err.constData());
        // One line, its fields in the documented order.
        QCOMPARE(r.out.count('\n'), 1);
        const QByteArray line = r.out.trimmed();
        // Each key must be found at or after the place where the previous one was found, which
        // checks the order of the fields in the line.
        const QList<QByteArray> keys{"\"site\"", "\"range_hz\"", "\"categories\"", "\"first_syllables\"", "\"outliers\"", "\"unusable\""};
        qsizetype at = 0;
        for (const QByteArray& k : keys) {
            const qsizetype i = line.indexOf(k, at);
            QVERIFY2(i >= at, k.constData());
            at = i;
        }
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        QCOMPARE(o[u"site"_s].toString(), u"点"_s);
        // range_hz holds two values.
        QCOMPARE(o[u"range_hz"_s].toArray().size(), 2);
        const QJsonArray cats = o[u"categories"_s].toArray();
        QCOMPARE(cats.size(), 2);
        for (const QJsonValue& c : cats) {
            // Each category has contour and spread arrays of 10 points.
            QCOMPARE(c[u"contour"_s].toArray().size(), 10);
            QCOMPARE(c[u"spread"_s].toArray().size(), 10);
            QVERIFY(c[u"transcribed_agrees"_s].toBool());
        }
        // ⁵¹ comes first of the two categories.
        QCOMPARE(cats[0][u"tone"_s].toString(), u"⁵¹"_s);
        QCOMPARE(cats[0][u"suggested"_s].toString(), u"51"_s);
        QCOMPARE(cats[0][u"tokens"_s].toInt(), 4);
        QCOMPARE(o[u"first_syllables"_s].toArray().size(), 1);
        QCOMPARE(o[u"first_syllables"_s][0][u"tone"_s].toString(), u"³⁵"_s);
        const QJsonArray outliers = o[u"outliers"_s].toArray();
        QCOMPARE(outliers.size(), 1);
        QCOMPARE(outliers[0][u"ID"_s].toInt(), 3);
        QCOMPARE(outliers[0][u"syid"_s].toInt(), 1);
        QCOMPARE(outliers[0][u"tone"_s].toString(), u"⁵⁵"_s);
        QCOMPARE(outliers[0][u"closer_to"_s].toString(), u"⁵¹"_s);
        QCOMPARE(o[u"unusable"_s].toInt(), 0);
        // The --plot option writes a PNG of 900×520 pixels.
        QCOMPARE(QImage(png).size(), QSize(900, 520));

        // An unknown site exits 1 with the message naming the site.
        const Run unknown = cli({u"--home"_s, home, u"tones"_s, u"无此点"_s});
        QCOMPARE(unknown.code, 1);
        QVERIFY(QString::fromUtf8(unknown.err).contains(u"找不到语言点“无此点”。"_s));
    }

    void siteWithoutRecordings()
    {
        QTemporaryDir dir;
        const QString home = dir.path() + u"/"_s;
        {
            store::TDataModuleAllUse dm(u"tones-cli-empty"_s);
            // A single word whose fourth field is empty, so the site has nothing the command can
            // use: it exits 1 and writes nothing on stdout.
            QVERIFY(phonology::testing::makeToneSite(dm, home, u"空"_s, {{1, u"ta⁵⁵"_s, u"w1"_s, ""}}));
        }
        const Run r = cli({u"--home"_s, home, u"tones"_s, u"空"_s});
        QCOMPARE(r.code, 1);
        QVERIFY(r.out.isEmpty());
        QVERIFY(QString::fromUtf8(r.err).contains(u"没有带录音的已切分音节"_s));
    }
};

QTEST_GUILESS_MAIN(ToneCommandsTest)
#include "tst_tone_commands.moc"
