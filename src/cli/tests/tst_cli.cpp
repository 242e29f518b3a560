// lirra-cli as a user runs it: exit codes, JSON output, errors on stderr.

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Run {
    int code = -1;
    QString out;
    QString err;
};

Run cli(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(LIRRA_CLI_PATH), args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(p.readAllStandardError()).trimmed()};
}

QJsonObject json(const QString& line)
{
    return QJsonDocument::fromJson(line.toUtf8()).object();
}

} // namespace

class CliTest : public QObject {
    Q_OBJECT

private slots:
    void initCreatesOnceAndReports()
    {
        QTemporaryDir dir;
        const QString home = dir.filePath(QStringLiteral("lirra"));
        Run r = cli({QStringLiteral("--home"), home, QStringLiteral("init")});
        QCOMPARE(r.code, 0);
        QCOMPARE(json(r.out).value(QStringLiteral("created")).toBool(), true);
        QCOMPARE(json(r.out).value(QStringLiteral("yuyandian")).toInt(), 0);
        r = cli({QStringLiteral("--home"), home, QStringLiteral("init")});
        QCOMPARE(json(r.out).value(QStringLiteral("created")).toBool(), false);
        r = cli({QStringLiteral("--home=") + home, QStringLiteral("sites")});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QString());
    }

    void sitesWithoutDatabaseIsAnError()
    {
        QTemporaryDir dir;
        const Run r = cli({QStringLiteral("--home"), dir.path(), QStringLiteral("sites")});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains(QStringLiteral("语言点数据库不存在")));
    }

    void textCommands()
    {
        QCOMPARE(cli({QStringLiteral("normalize-ipa"), QStringLiteral("pha⁵⁵")}).out, QStringLiteral("pʰa55"));
        const QJsonObject s = json(cli({QStringLiteral("syllables"), QStringLiteral("pa31 ta55")}).out);
        QCOMPARE(s.value(QStringLiteral("count")).toInt(), 2);
        QCOMPARE(s.value(QStringLiteral("first")).toString(), QStringLiteral("pa31 "));
    }

    void recordingPaths()
    {
        QCOMPARE(cli({QStringLiteral("recording-path"), QStringLiteral("abc"), QStringLiteral("天"), QStringLiteral("100")}).out,
                 QStringLiteral("data/abc/abc02/00100天.wav"));
        QCOMPARE(cli({QStringLiteral("recording-path"), QStringLiteral("abc"), QStringLiteral("天"), QStringLiteral("100"),
                      QStringLiteral("--legacy")}).out,
                 QStringLiteral("data/abc/abc01/00100天.wav"));
        const Run bad = cli({QStringLiteral("recording-path"), QStringLiteral(".."), QStringLiteral("天"), QStringLiteral("1")});
        QCOMPARE(bad.code, 1);
        QVERIFY(!bad.err.isEmpty());
        QVERIFY(bad.out.isEmpty());
    }

    void usageErrorsExitTwo_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no command") << QStringList{};
        QTest::newRow("unknown") << QStringList{QStringLiteral("frobnicate")};
        QTest::newRow("missing argument") << QStringList{QStringLiteral("syllables")};
        QTest::newRow("id not a number") << QStringList{QStringLiteral("recording-path"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("x")};
        QTest::newRow("home without folder") << QStringList{QStringLiteral("--home")};
    }
    void usageErrorsExitTwo()
    {
        QFETCH(QStringList, args);
        const Run r = cli(args);
        QCOMPARE(r.code, 2);
        QVERIFY(!r.err.isEmpty());
    }
};

QTEST_GUILESS_MAIN(CliTest)
#include "tst_cli.moc"
