// lirra-cli's transcription-analysis commands: their JSON, refusals and usage errors.

#include "cli/PhonologyCommands.h"
#include "store/ShippedDatabase.h"
#include "store/SiteRegister.h"
#include "store/Unit_DataModelAllUse.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using lirra::cli::dispatchPhonologyCommand;

// Calls the phonology dispatcher in process, with its output and errors captured in strings,
// instead of starting lirra-cli.
class PhonologyCommandsTest : public QObject {
    Q_OBJECT

private:
    // code is empty when the dispatcher does not take the command at all. Otherwise it is 0 for
    // success, 1 for a refusal and 2 for a usage error, as the tests below check.
    struct Output {
        std::optional<int> code;
        QString out, err;
        // Output that is not a JSON object gives an empty object, so the lookups then fail their
        // comparisons instead of crashing.
        QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
    };
    // home is the folder holding the database; commands that read no site are given an empty one.
    static Output run(const QString& home, const QStringList& args)
    {
        Output o;
        QTextStream out(&o.out), err(&o.err);
        o.code = dispatchPhonologyCommand(home, args, out, err);
        return o;
    }

private slots:
    void splitPrintsTheTenParts()
    {
        // The expected parts are the initial tsʰ, the glide u, the main vowel a, the tail n, and
        // the tone written with superscript digits.
        const Output o = run({}, {QStringLiteral("split"), QStringLiteral("ts\u02B0uan\u2075\u00B9")});
        QCOMPARE(o.code, std::optional<int>(0));
        const QJsonObject j = o.json();
        QCOMPARE(j.value("ini").toString(), QStringLiteral("ts\u02B0"));
        QCOMPARE(j.value("BasicIni").toString(), QStringLiteral("ts\u02B0"));
        QCOMPARE(j.value("GlideBefore").toString(), QStringLiteral("u"));
        QCOMPARE(j.value("MainVowel").toString(), QStringLiteral("a"));
        QCOMPARE(j.value("TailVowel").toString(), QStringLiteral("n"));
        QCOMPARE(j.value("pt").toString(), QStringLiteral("\u2075\u00B9"));
        // Exactly ten keys are required: the six checked above and four left unchecked.
        QCOMPARE(j.size(), 10);
    }

    void refusalsAndUsage()
    {
        // ŋ55 has no final, so split refuses it with exit 1 and a message naming the syllable, and
        // writes nothing to standard output.
        Output o = run({}, {QStringLiteral("split"), QStringLiteral("\u014B55")});
        QCOMPARE(o.code, std::optional<int>(1));
        QCOMPARE(o.err.trimmed(), QStringLiteral("请检查此记音，该音节 \u014B55 没有韵母！"));
        QVERIFY(o.out.isEmpty());
        // split without a syllable and segment without a site are usage errors. export is not a
        // phonology command, so the dispatcher leaves it unhandled and returns an empty code.
        QCOMPARE(run({}, {QStringLiteral("split")}).code, std::optional<int>(2));
        QCOMPARE(run({}, {QStringLiteral("segment")}).code, std::optional<int>(2));
        QCOMPARE(run({}, {QStringLiteral("export")}).code, std::optional<int>());
    }

    void segmentTextPrintsRowsAndTones()
    {
        // Two syllables give one row each. The first row keeps the blank that follows it in the
        // text. The second row is numbered 2, its initial is ŋ, and ptList gives the two tones as
        // "55 -33".
        const Output o = run({}, {QStringLiteral("segment-text"), QStringLiteral("ta55 \u014B33")});
        QCOMPARE(o.code, std::optional<int>(0));
        const QJsonObject j = o.json();
        const QJsonArray rows = j.value("rows").toArray();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].toObject().value("syllable").toString(), QStringLiteral("ta55 "));
        QCOMPARE(rows[1].toObject().value("syid").toInt(), 2);
        QCOMPARE(rows[1].toObject().value("ini").toString(), QStringLiteral("\u014B"));
        QCOMPARE(j.value("ptList").toString(), QStringLiteral("55 -33"));
        QCOMPARE(j.value("listed").toBool(), true);
    }

    // Builds a database with one registered site, abc, in a fresh home folder, then runs segment
    // on it under several options.
    void segmentRunsOverASite()
    {
        QTemporaryDir home;
        const QString file = QDir(home.path()).filePath(lirra::store::kDatabaseFileName);
        QVERIFY(lirra::store::createShippedDatabase(file, {}));
        {
            lirra::store::TDataModuleAllUse dm(QStringLiteral("fixture"));
            QVERIFY(dm.open(file));
            QVERIFY(dm.createWordTable(QStringLiteral("abc")));
            QVERIFY(lirra::store::SiteRegister(dm).add(1, QStringLiteral("abc"), {}));   // only registered sites are segmented
            // Entries 1 and 2 have YXNum 1 and entry 3 has 200. Entry 2's PH is ŋ55, bound as a
            // parameter.
            QVERIFY(dm.exec(QStringLiteral("INSERT INTO abc (ID, PH, YXNum) VALUES (1, 'pa55ta33', 1), "
                                           "(2, ?, 1), (3, 'ka55', 200)"),
                            {QStringLiteral("\u014B55")}));
        }
        // With --only-representative, entries 1 and 2 are segmented and entry 3 is not. That gives
        // 2 entries and 2 + 1 = 3 syllables, and errors lists entry 2, whose ŋ55 has no final.
        Output o = run(home.path(), {QStringLiteral("segment"), QStringLiteral("abc"), QStringLiteral("--only-representative")});
        QCOMPARE(o.code, std::optional<int>(0));
        QJsonObject j = o.json();
        QCOMPARE(j.value("entries").toInt(), 2);
        QCOMPARE(j.value("syllables").toInt(), 3);
        QCOMPARE(j.value("errors").toArray(), QJsonArray{2});
        QVERIFY(j.contains("ms"));

        // Entry 2 ("ŋ55") is listed; replacing ŋ by ŋa in listed entries cuts it.
        o = run(home.path(), {QStringLiteral("segment"), QStringLiteral("abc"), QStringLiteral("--replace"),
                              QStringLiteral("\u014B"), QStringLiteral("\u014Ba")});
        QCOMPARE(o.code, std::optional<int>(0));
        j = o.json();
        // listed holds entry 2, replaced counts the one entry changed, and no entry is left with
        // an error.
        QCOMPARE(j.value("listed").toArray(), QJsonArray{2});
        QCOMPARE(j.value("replaced").toInt(), 1);
        QCOMPARE(j.value("errors").toArray(), QJsonArray{});
        // An empty text to replace is a usage error, exit 2.
        QCOMPARE(run(home.path(), {QStringLiteral("segment"), QStringLiteral("abc"), QStringLiteral("--replace"),
                                   QString(), QStringLiteral("x")}).code,
                 std::optional<int>(2));

        // A site that is not registered is refused with a message, exit 1.
        o = run(home.path(), {QStringLiteral("segment"), QStringLiteral("nowhere")});
        QCOMPARE(o.code, std::optional<int>(1));
        QVERIFY(!o.err.isEmpty());
        // A home folder with no database in it is refused as well.
        o = run(QDir(home.path()).filePath("missing"), {QStringLiteral("segment"), QStringLiteral("abc")});
        QCOMPARE(o.code, std::optional<int>(1));
    }
};

QTEST_GUILESS_MAIN(PhonologyCommandsTest)
#include "tst_phonology_commands.moc"
