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

    void siteLifeCycle()
    {
        QTemporaryDir dir;
        const QStringList home = {QStringLiteral("--home"), dir.path()};
        QCOMPARE(cli(home + QStringList{QStringLiteral("init")}).code, 0);
        const QStringList speaker = {QStringLiteral("--province"), QStringLiteral("广东省"), QStringLiteral("--city"),
                                     QStringLiteral("广州市"), QStringLiteral("--county"), QStringLiteral("荔湾区"),
                                     QStringLiteral("--speaker"), QStringLiteral("张三"), QStringLiteral("--job"),
                                     QStringLiteral("农民"), QStringLiteral("--education"), QStringLiteral("小学"),
                                     QStringLiteral("--languages"), QStringLiteral("粤语"), QStringLiteral("--tel"),
                                     QStringLiteral("13800000000"), QStringLiteral("--birthday"), QStringLiteral("1950-02-03")};
        Run r = cli(home + QStringList{QStringLiteral("new-site"), QStringLiteral("西关")} + speaker);
        QCOMPARE(r.code, 0);
        QCOMPARE(json(r.out).value(QStringLiteral("ID")).toInt(), 1);
        r = cli(home + QStringList{QStringLiteral("new-site"), QStringLiteral("3村")} + speaker);
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, QStringLiteral("语言点名称不能以 数字 开头，请修改命名！"));
        r = cli(home + QStringList{QStringLiteral("new-site"), QStringLiteral("x")} + speaker.mid(0, 2));
        QCOMPARE(r.err, QStringLiteral("发音人名称不能为空！"));
        QVERIFY(cli(home + QStringList{QStringLiteral("sites")}).out.contains(QStringLiteral("1950/2/3")));

        r = cli(home + QStringList{QStringLiteral("import"), QStringLiteral("西关"), QStringLiteral("--builtin"), QStringLiteral("survey")});
        QCOMPARE(r.code, 0);
        const int imported = json(r.out).value(QStringLiteral("imported")).toInt();
        QVERIFY(imported > 3000);
        r = cli(home + QStringList{QStringLiteral("entries"), QStringLiteral("西关")});
        QCOMPARE(r.out.count(QLatin1Char('\n')) + 1, imported);
        const QJsonObject first = json(r.out.section(QLatin1Char('\n'), 0, 0));
        QCOMPARE(first.value(QStringLiteral("ID")).toInt(), 1);
        QVERIFY(!first.value(QStringLiteral("MidIni")).toString().isEmpty());

        r = cli(home + QStringList{QStringLiteral("add-entry"), QStringLiteral("西关"), QStringLiteral("--after"), QStringLiteral("1"),
                                   QStringLiteral("--item"), QStringLiteral("云"), QStringLiteral("--gloss"), QStringLiteral("云彩")});
        QCOMPARE(r.code, 0);
        QCOMPARE(json(r.out).value(QStringLiteral("ID")).toInt(), imported + 1);
        QCOMPARE(json(r.out).value(QStringLiteral("RecNo")).toInt(), 2);

        r = cli(home + QStringList{QStringLiteral("rename"), QStringLiteral("西关"), QStringLiteral("西-关")});
        QCOMPARE(r.code, 0);
        QCOMPARE(json(r.out).value(QStringLiteral("new")).toString(), QStringLiteral("西_关"));
        r = cli(home + QStringList{QStringLiteral("delete"), QStringLiteral("西_关")});
        QCOMPARE(r.code, 1);   // the current site
        QCOMPARE(r.err, QStringLiteral("不能删除当前正在处理的语言点！"));
        QCOMPARE(cli(home + QStringList{QStringLiteral("entries"), QStringLiteral("nosuch")}).code, 1);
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
