// lirra-cli mc: one JSON line for a match, nothing and exit 1 without one.

#include "cli/RefdataCommands.h"
#include "refdata/MiddleChineseTable.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cstdio>

namespace {

// Holds the dispatcher's return value and the raw bytes it wrote to each stream.
struct Run {
    std::optional<int> rc;
    QByteArray out;
    QByteArray err;
};

// Flushes and rewinds before reading, so that everything written is read from the start. Closing
// the stream deletes the tmpfile, so f must not be used afterwards.
QByteArray drain(std::FILE* f)
{
    std::fflush(f);
    std::rewind(f);
    QByteArray data;
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        data.append(buf, static_cast<qsizetype>(n));
    std::fclose(f);
    return data;
}

Run run(const QStringList& args)
{
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Run r;
    // The dispatcher writes straight to the C streams it is given, so the output is read back from
    // the temporary files.
    r.rc = lirra::cli::dispatchRefdataCommand(args, out, err);
    r.out = drain(out);
    r.err = drain(err);
    return r;
}

} // namespace

class RefdataCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void matchPrintsThePositionAsOneJsonLine()
    {
        const Run r = run({QStringLiteral("mc"), QStringLiteral("東")});
        QCOMPARE(r.rc, std::optional<int>(0));
        QVERIFY(r.out.endsWith('\n') && r.out.count('\n') == 1);
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(o.value("initial").toString(), QStringLiteral("端"));
        QCOMPARE(o.value("rhyme").toString(), QStringLiteral("東"));
        // 東 has no group value, so an empty string is expected.
        QCOMPARE(o.value("group").toString(), QString());
        QCOMPARE(o.value("tone").toString(), QStringLiteral("平"));
        QCOMPARE(o.value("openness").toString(), QStringLiteral("合"));
        QCOMPARE(o.value("division").toString(), QStringLiteral("一"));
        // The printed row is one-based: an index of n from FindMiddleChineseRow is printed as n +
        // 1.
        QCOMPARE(o.value("row").toInt(), lirra::refdata::FindMiddleChineseRow(QStringLiteral("東")) + 1);
    }

    // A two-character word, a leading blank (which is not trimmed) and a Latin letter all fail to
    // match.
    void noMatchExitsOneSilently_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("word") << QStringLiteral("东西");
        QTest::newRow("blank before") << QStringLiteral(" 東");
        QTest::newRow("not Chinese") << QStringLiteral("x");
    }
    void noMatchExitsOneSilently()
    {
        QFETCH(QString, text);
        const Run r = run({QStringLiteral("mc"), text});
        QCOMPARE(r.rc, std::optional<int>(1));
        QVERIFY(r.out.isEmpty());
        QVERIFY(r.err.isEmpty());
    }

    void usageAndForeignCommands()
    {
        // A missing character is a usage error: exit 2 with a message on stderr.
        const Run missing = run({QStringLiteral("mc")});
        QCOMPARE(missing.rc, std::optional<int>(2));
        QVERIFY(!missing.err.isEmpty());
        // A command this dispatcher does not handle, or no arguments at all, gives an empty
        // optional instead of an exit code.
        QVERIFY(!run({QStringLiteral("sites")}).rc.has_value());
        QVERIFY(!run({}).rc.has_value());
    }
};

QTEST_GUILESS_MAIN(RefdataCommandsTest)
#include "tst_refdata_commands.moc"
