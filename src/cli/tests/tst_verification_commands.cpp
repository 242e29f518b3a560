// lirra-cli's verification commands on the fixture site: their JSON, the
// refusals (exit 1) and the usage errors (exit 2).

#include "cli/VerificationCommands.h"
#include "phonology/tests/CheckSydFixture.h"
#include "store/SiteRegister.h"
#include "store/Unit_DataModelAllUse.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using lirra::cli::dispatchVerificationCommand;
using namespace Qt::StringLiterals;

class VerificationCommandsTest : public QObject {
    Q_OBJECT

private:
    // One temporary home for the whole class; init rebuilds its database before each test.
    QTemporaryDir home_;

    // code is empty when the dispatcher does not handle the command; json() parses the whole
    // output as one object, lines() parses each non-empty line on its own.
    struct Output {
        std::optional<int> code;
        QString out, err;
        QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
        QList<QJsonObject> lines() const
        {
            QList<QJsonObject> l;
            for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                l << QJsonDocument::fromJson(line.toUtf8()).object();
            return l;
        }
    };
    // Runs the dispatcher in-process on home_.
    Output run(const QStringList& args)
    {
        Output o;
        {
            // The streams live in an inner block, so they are flushed into o.out and o.err when
            // destroyed, before o is returned.
            QTextStream out(&o.out), err(&o.err);
            o.code = dispatchVerificationCommand(home_.path(), args, out, err);
        }
        return o;
    }

private slots:
    // Qt Test calls init before each test function.
    void init()
    {
        // A fresh database for every test: the marks change it.
        QFile::remove(QDir(home_.path()).filePath(lirra::store::kDatabaseFileName));
        lirra::store::TDataModuleAllUse dm(QStringLiteral("cli-fixture"));
        QVERIFY(lirra::phonology::testing::makeFixtureSite(
            dm, QDir(home_.path()).filePath(lirra::store::kDatabaseFileName), u"村"_s));
        // 新点 gets a word table but is never segmented, which makes the "not segmented" refusal
        // below.
        QVERIFY(dm.createWordTable(u"新点"_s));
        lirra::store::SiteRegister reg(dm);
        QVERIFY(reg.add(1, u"村"_s, {}));
        QVERIFY(reg.add(2, u"新点"_s, {}));
    }

    void inventories()
    {
        Output o = run({u"inventory"_s, u"村"_s, u"--kind"_s, u"fn"_s});
        QCOMPARE(o.code, std::optional<int>(0));
        QJsonObject j = o.json();
        QCOMPARE(j.value("count").toInt(), 6);
        QCOMPARE(j.value("pane").toString(), u"韵母 共有 6 个"_s);
        QCOMPARE(j.value("items").toArray().first().toObject().value("value").toString(), u"a"_s);
        QCOMPARE(j.value("items").toArray().first().toObject().value("rows").toInt(), 12);
        // The chart's second row, with "-" where a cell is empty.
        QCOMPARE(j.value("chart").toArray()[1].toArray(), (QJsonArray{u"-"_s, u"-"_s, u"a"_s, u"o"_s}));
        // aː is listed as unplaced.
        QCOMPARE(j.value("unplaced").toArray(), QJsonArray{u"aː"_s});

        j = run({u"inventory"_s, u"村"_s, u"--kind"_s, u"pt"_s}).json();
        // The pt kind reports lists instead of items, with the same count.
        QVERIFY(!j.contains("items"));
        QCOMPARE(j.value("lists").toObject().value(u"双字调"_s).toArray().size(), 1);
        QCOMPARE(j.value("count").toInt(), 6);

        j = run({u"inventory"_s, u"村"_s, u"--kind"_s, u"inifn"_s}).json();
        // The inifn table has 7 rows, and its top-left cell is empty.
        QCOMPARE(j.value("table").toArray().size(), 7);
        QCOMPARE(j.value("table").toArray()[0].toArray().first().toString(), QString());
    }

    void elementListsRowsAndRowKindTakesAnEntry()
    {
        // The syllable argument keeps its trailing space; two rows match, and each line begins
        // with the id and syid keys.
        Output o = run({u"element"_s, u"村"_s, u"--kind"_s, u"syllable"_s, u"ta⁵⁵ "_s});
        QCOMPARE(o.code, std::optional<int>(0));
        QCOMPARE(o.lines().size(), 2);
        QVERIFY(o.out.startsWith(u"{\"id\":5,\"syid\":1,"_s));
        QCOMPARE(o.lines().first().value("BeiZhu").toString(), QString());
        QCOMPARE(o.lines().first().value("isconfirm").toBool(), false);
        QCOMPARE(o.lines().first().value("MidIni").toString(), u"帮"_s);

        // The row kind takes an entry ID (5) and reports the syllable of that entry.
        o = run({u"element"_s, u"村"_s, u"--kind"_s, u"row"_s, u"5"_s});
        QCOMPARE(o.lines().size(), 1);
        QCOMPARE(o.lines().first().value("syllable").toString(), u"ta⁵⁵ "_s);
    }

    void marksAndRemarks()
    {
        // The remark is sent with spaces around it and quotes in it; the reply has the spaces
        // trimmed and the quotes escaped.
        Output o = run({u"mark"_s, u"村"_s, u"--kind"_s, u"ini"_s, u"--id"_s, u"5"_s, u"--syid"_s, u"2"_s,
                        u"--select"_s, u"1"_s, u"--remark"_s, u" \"查\" "_s});
        QCOMPARE(o.code, std::optional<int>(0));
        // Compared as exact text, so the key order of the reply is fixed.
        QCOMPARE(o.out.trimmed(), u"{\"ID\":5,\"syid\":2,\"isconfirm\":true,\"sel\":true,\"BeiZhu\":\"\\\"查\\\"\"}"_s);
        // Unticking entry 5 with the pt kind takes no --syid.
        o = run({u"mark"_s, u"村"_s, u"--kind"_s, u"pt"_s, u"--id"_s, u"5"_s, u"--confirm"_s, u"0"_s});
        QCOMPARE(o.json().value("isconfirm").toBool(), false);
        // Both syllable rows of the entry were unticked with it.
        o = run({u"element"_s, u"村"_s, u"--kind"_s, u"inifn"_s, u"ka"_s});
        for (const QJsonObject& line : o.lines())
            QCOMPARE(line.value("isconfirm").toBool(), false);

        // mark-all over the rows of entry 6 reports that it changed 1 row.
        o = run({u"mark-all"_s, u"村"_s, u"--kind"_s, u"row"_s, u"6"_s, u"--select"_s, u"1"_s});
        QCOMPARE(o.json().value("rows").toInt(), 1);
        // set-mc sets MidDeng of entry 5 and reports 3 rows changed.
        o = run({u"set-mc"_s, u"村"_s, u"--id"_s, u"5"_s, u"--column"_s, u"MidDeng"_s, u"一"_s});
        QCOMPARE(o.out.trimmed(), u"{\"ID\":5,\"rows\":3}"_s);
    }

    void minimalPairs()
    {
        Output o = run({u"minimal-pairs"_s, u"村"_s, u"--kind"_s, u"ini"_s, u"p"_s, u"pʰ"_s});
        QCOMPARE(o.code, std::optional<int>(0));
        QJsonObject j = o.json();
        QCOMPARE(j.value("searched").toBool(), true);
        QCOMPARE(j.value("pairs").toArray(), (QJsonArray{QJsonArray{u"pa⁵⁵"_s, u"pʰa⁵⁵"_s}}));
        QCOMPARE(j.value("list2").toArray().first().toObject().value("id").toInt(), 2);
        QVERIFY(j.value("status").toString().startsWith(u"提示：左侧是最小对立列表"_s));

        // With the pt kind and these tone arguments nothing is searched: searched is false, status
        // empty, and the list1 items have no syid key.
        j = run({u"minimal-pairs"_s, u"村"_s, u"--kind"_s, u"pt"_s, u"⁵⁵-³¹"_s, u"³³"_s}).json();
        QCOMPARE(j.value("searched").toBool(), false);
        QCOMPARE(j.value("status").toString(), QString());
        QVERIFY(!j.value("list1").toArray().first().toObject().contains("syid"));

        // The --contains mode with "%" and "ia": list1 is empty and list2 holds one entry.
        j = run({u"minimal-pairs"_s, u"村"_s, u"--contains"_s, u"%"_s, u"ia"_s}).json();
        QCOMPARE(j.value("list1").toArray().size(), 0);
        QCOMPARE(j.value("list2").toArray().size(), 1);
    }

    void refusalsAndUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        // A null message stands for a usage error (exit 2), where stderr only has to be non-empty.
        QTest::addColumn<QString>("message");   // exact stderr line for exit 1
        QTest::newRow("unknown site") << QStringList{u"inventory"_s, u"无"_s, u"--kind"_s, u"ini"_s} << 1
                                      << u"找不到语言点“无”。"_s;
        QTest::newRow("not segmented") << QStringList{u"inventory"_s, u"新点"_s, u"--kind"_s, u"ini"_s} << 1
                                       << u"请先点击“检查、切分声韵调”, 再来查看声母表、韵母表、声韵配合表。"_s;
        QTest::newRow("no such entry") << QStringList{u"element"_s, u"村"_s, u"--kind"_s, u"row"_s, u"99"_s} << 1
                                       << u"找不到该词条。"_s;
        QTest::newRow("mark of no entry")
            << QStringList{u"mark"_s, u"村"_s, u"--kind"_s, u"ini"_s, u"--id"_s, u"99"_s, u"--syid"_s, u"1"_s,
                           u"--confirm"_s, u"1"_s}
            << 1 << u"找不到该词条。"_s;
        QTest::newRow("bad kind") << QStringList{u"inventory"_s, u"村"_s, u"--kind"_s, u"row"_s} << 2 << QString();
        QTest::newRow("syid missing") << QStringList{u"mark"_s, u"村"_s, u"--kind"_s, u"ini"_s, u"--id"_s, u"5"_s}
                                      << 2 << QString();
        QTest::newRow("confirm 2") << QStringList{u"mark"_s, u"村"_s, u"--kind"_s, u"pt"_s, u"--id"_s, u"5"_s,
                                                  u"--confirm"_s, u"2"_s}
                                   << 2 << QString();
        QTest::newRow("remark too long") << QStringList{u"mark"_s, u"村"_s, u"--kind"_s, u"pt"_s, u"--id"_s, u"5"_s,
                                                        u"--remark"_s, QString(256, u'x')}
                                         << 2 << QString();
        QTest::newRow("column") << QStringList{u"set-mc"_s, u"村"_s, u"--id"_s, u"5"_s, u"--column"_s, u"ph"_s, u"x"_s}
                                << 2 << QString();
        QTest::newRow("pairs: both modes")
            << QStringList{u"minimal-pairs"_s, u"村"_s, u"--kind"_s, u"ini"_s, u"--contains"_s, u"a"_s, u"b"_s} << 2
            << QString();
    }
    void refusalsAndUsage()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        const Output o = run(args);
        QCOMPARE(o.code, std::optional<int>(code));
        // No refusal or usage error writes anything on stdout.
        QVERIFY(o.out.isEmpty());
        // isNull, not isEmpty, tells the usage rows (QString()) apart from the rows that give an
        // exact message.
        if (!message.isNull())
            QCOMPARE(o.err.trimmed(), message);
        else
            QVERIFY(!o.err.isEmpty());
    }
};

QTEST_GUILESS_MAIN(VerificationCommandsTest)
#include "tst_verification_commands.moc"
