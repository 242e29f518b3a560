// lirra-cli search: its lines, its refusals and its usage errors, on three
// sites (甲 and Tai segmented, 丙 not).

#include "cli/QueryCommands.h"
#include "phonology/C_CheckCutSYD.h"
#include "sites/tests/SitesFixture.h"
#include "store/SqlText.h"

#include <QtTest>

using namespace lirra;

// Runs the search command in process over the fixture's home. The sites are built once and shared
// by every data row.
class QueryCommandsTest : public QObject {
    Q_OBJECT

    testing::SitesFixture f_;

    // Creates site and inserts one entry per row as ID, Phrase, Notes and PH, with RecNo set to
    // the ID. The site name is quoted because it can be any text, such as 甲. With segment set, the
    // site is then segmented, which the advanced fields need.
    void addEntries(const QString& site, const QList<QStringList>& rows, bool segment)
    {
        f_.create(site);
        for (const QStringList& r : rows)
            QVERIFY(f_.core->data().exec(QStringLiteral("INSERT INTO %1 (ID, RecNo, Phrase, Notes, PH) VALUES (?, ?, ?, ?, ?)")
                                             .arg(store::quoteIdent(site)),
                                         {r[0].toInt(), r[0].toInt(), r[1], r[2], r[3]}));
        if (segment) {
            phonology::CheckCutSYD cut(f_.core->data(), site);
            QVERIFY(cut.prepare());
            QVERIFY(cut.segmentSite());
        }
    }

private slots:
    // Sites are created in the order 甲, 丙, Tai, and the first row expects its results in that
    // register order. 甲 and Tai are segmented and 丙 is not; 甲's entry 2 has a quote in its notes.
    void initTestCase()
    {
        addEntries(QStringLiteral("甲"), {{"1", "阿", "阿姨", "a33"}, {"2", "爸爸", "爸\"爸", "pa55 pa55"}}, true);
        addEntries(QStringLiteral("丙"), {{"1", "阿", "阿姨", "a44"}}, false);
        addEntries(QStringLiteral("Tai"), {{"3", "他", "他", "tʰa55"}}, true);
    }

    void runs_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("stderrText");

        // Each expected line is one JSON object per result, with its keys in a fixed order. On a
        // simple search the four segment columns stay empty, even for segmented 甲.
        const QString a1 = QStringLiteral("{\"ID\":1,\"字项\":\"阿\",\"义项\":\"阿姨\",\"读音\":\"a33\",\"备注\":\"\","
                                          "\"地区\":\"甲\",\"声母\":\"\",\"韵母\":\"\",\"声调\":\"\",\"音节\":\"\"}");
        const QString a2 = QStringLiteral("{\"ID\":1,\"字项\":\"阿\",\"义项\":\"阿姨\",\"读音\":\"a44\",\"备注\":\"\","
                                          "\"地区\":\"丙\",\"声母\":\"\",\"韵母\":\"\",\"声调\":\"\",\"音节\":\"\"}");
        // The quote in the notes appears escaped in the JSON line.
        const QString pa1 = QStringLiteral("{\"ID\":2,\"字项\":\"爸爸\",\"义项\":\"爸\\\"爸\",\"读音\":\"pa55 pa55\","
                                           "\"备注\":\"\",\"地区\":\"甲\",\"声母\":\"p\",\"韵母\":\"a\",\"声调\":\"55 \","
                                           "\"音节\":\"pa55 \"}");
        // The first syllable of "pa55 pa55" is stored with the blank that followed it, as "55 "
        // and "pa55 "; the second syllable has no trailing blank.
        const QString pa2 = QString(pa1).replace(QStringLiteral("55 \",\"音节\":\"pa55 \""),
                                                  QStringLiteral("55\",\"音节\":\"pa55\""));
        const QString ta = QStringLiteral("{\"ID\":3,\"字项\":\"他\",\"义项\":\"他\",\"读音\":\"tʰa55\",\"备注\":\"\","
                                          "\"地区\":\"Tai\",\"声母\":\"tʰ\",\"韵母\":\"a\",\"声调\":\"55\",\"音节\":\"tʰa55\"}");

        // Without --site every site is searched, and unsegmented 丙 still answers a simple field.
        QTest::newRow("every site, in register order")
            << QStringList{"--field", "Phrase", "--op", "exact", "阿"} << 0 << QStringList{a1, a2} << QString();
        // Field names are matched without regard to case.
        QTest::newRow("checked sites")
            << QStringList{"--field", "phrase", "--op", "exact", "阿", "--site", "丙"} << 0 << QStringList{a2} << QString();
        // PT matches per syllable, so entry 2 gives one line for each of its two 55 syllables.
        QTest::newRow("an advanced field: one row per syllable, the stored blank shown")
            << QStringList{"--field", "PT", "--op", "exact", "55", "--single", "甲"} << 0 << QStringList{pa1, pa2}
            << QString();
        // tʰ occurs only in Tai, which is written as tai here and shown as Tai in the result.
        QTest::newRow("site names ignore case; the register's spelling shows")
            << QStringList{"--field", "Ini", "--op", "fuzzy", "tʰ", "--site", "tai", "--site", "甲"} << 0
            << QStringList{ta} << QString();
        // --advanced turns the simple Notes search into one line per syllable. Checking 丙 beside 甲
        // does not refuse the run.
        QTest::newRow("--advanced with a simple field; a quote matches")
            << QStringList{"--advanced", "--field", "Notes", "--op", "exact", "爸\"爸", "--site", "甲", "--site", "丙"}
            << 0 << QStringList{pa1, pa2} << QString();
        // No match still exits 0, with the message on standard error.
        QTest::newRow("nothing found")
            << QStringList{"--field", "Phrase", "--op", "exact", "无"} << 0 << QStringList{}
            << QStringLiteral("没有搜索到任何结果！\n");
        QTest::newRow("unknown site")
            << QStringList{"--field", "Phrase", "--op", "exact", "阿", "--site", "丁"} << 1 << QStringList{}
            << QStringLiteral("找不到语言点“丁”。\n");
        // An advanced field on a lone unsegmented site is refused with exit 1.
        QTest::newRow("advanced on one unsegmented site")
            << QStringList{"--field", "Fn", "--op", "exact", "a", "--single", "丙"} << 1 << QStringList{}
            << QStringLiteral("有语言点还没有切分，请先点击“声韵调校验”—>“检查、切分声韵调”。\n");
        // An empty value counts as no condition at all.
        QTest::newRow("only empty values")
            << QStringList{"--field", "Phrase", "--op", "exact", ""} << 1 << QStringList{}
            << QStringLiteral("请至少输入一个查询条件！\n");
        // Usage errors, exit 2: Tone is not a field, like is not an op, the value is missing, the
        // ID contains a letter, --site is used together with --single, and --field is absent.
        for (const auto& [name, args] : std::initializer_list<std::pair<const char*, QStringList>>{
                 {"unknown field", {"--field", "Tone", "--op", "exact", "55"}},
                 {"unknown op", {"--field", "Pt", "--op", "like", "55"}},
                 {"missing value", {"--field", "Pt", "--op", "exact"}},
                 {"ID not digits", {"--field", "ID", "--op", "exact", "1a"}},
                 {"--site with --single", {"--field", "ID", "--op", "exact", "1", "--site", "甲", "--single", "甲"}},
                 {"no --field", {"--site", "甲"}}})
            QTest::newRow(name) << args << 2 << QStringList{} << QString();
    }

    void runs()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QStringList, lines);
        QFETCH(QString, stderrText);
        QString out, err;
        QTextStream o(&out), e(&err);
        // The dispatcher is given the whole command line, with the command name first.
        args.prepend(QStringLiteral("search"));
        QCOMPARE(cli::dispatchQueryCommand(f_.home(), args, o, e), std::optional<int>(exitCode));
        // QTextStream buffers its writes, so both streams are flushed before their strings are
        // read.
        o.flush();
        e.flush();
        // Empty parts are dropped, so the trailing newline adds no line and no output compares
        // equal to an empty list.
        QCOMPARE(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), lines);
        // Usage errors are checked only by their opening words. Every other exit must match
        // standard error exactly, or leave it empty where no text is expected.
        if (exitCode == 2)
            QVERIFY(err.startsWith(QStringLiteral("usage: lirra-cli")) || err.startsWith(QStringLiteral("lirra-cli search")));
        else
            QCOMPARE(err, stderrText);
    }
};

QTEST_GUILESS_MAIN(QueryCommandsTest)
#include "tst_query_commands.moc"
