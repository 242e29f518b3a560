// Word-list import: column matching, numbering, normalisation, look-ups, and
// that a list which cannot be imported leaves the site as it was.

#include "sites/tests/SitesFixture.h"

#include "sites/BuiltinLists.h"
#include "sites/ReferenceData.h"
#include "sites/WordListImport.h"

#include <QtTest>

using namespace lirra;
using namespace lirra::sites;
using lirra::testing::SitesFixture;

namespace {

SourceTable table(const QStringList& header, const QList<QStringList>& rows)
{
    return SourceTable{header, rows};
}

QStringList mcLookup(const QString& item)
{
    if (item == QStringLiteral("東"))
        return {QStringLiteral("端"), QStringLiteral("合"), QStringLiteral("東"), QString(), QStringLiteral("平"),
                QStringLiteral("一")};
    return {};
}

// One site row read back: the columns selected in entries(), in the same order.
struct Row {
    qint64 id;
    QString phrase, notes, ph;
    qint64 recNo;
    int yx;
    QString midIni;
};

// Reads table "site" ordered by rowid, so the rows come back in insertion order.
QList<Row> entries(SitesFixture& f)
{
    QList<Row> out;
    auto q = f.core->data().query(QStringLiteral("SELECT ID, Phrase, Notes, PH, RecNo, YXNum, MidIni FROM site ORDER BY rowid"));
    while (q->next())
        out.append({q->value(0).toLongLong(), q->value(1).toString(), q->value(2).toString(), q->value(3).toString(),
                    q->value(4).toLongLong(), q->value(5).toInt(), q->value(6).toString()});
    return out;
}

} // namespace

class ImportTest : public QObject {
    Q_OBJECT

private slots:
    void importsRowsAsTheListSays()
    {
        SitesFixture f;
        f.create(QStringLiteral("site"));
        // The columns end up in Phrase, Notes and PH, and the third row has every cell blank.
        const SourceTable t = table({QStringLiteral("ID"), QStringLiteral("字项"), QStringLiteral("义项"), QStringLiteral("读音")},
                                    {{"1", "多", "多少", "to\t⁵⁵"},
                                     {"2", "東", "東西", "tuŋ⁵⁵"},
                                     {"3", "", "", ""},             // skipped, but takes a number
                                     {"4", "东西", "", "pha⁵⁵"}});
        // With autoNumber on, ids follow the row positions 1 to 4, the skipped blank row included.
        ImportOptions o;
        o.autoNumber = true;
        o.middleChinese = mcLookup;
        QList<int> progress;
        o.progress = [&](int p) { progress << p; };
        auto r = importWordList(*f.core, t, o);
        QVERIFY2(r, r ? "" : r.error().c_str());
        QCOMPARE(r->imported, 3);
        QCOMPARE(r->skipped, 1);
        const QList<Row> rows = entries(f);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].id, qint64(1));
        // The tab is dropped and the superscript digits ⁵⁵ become plain 55.
        QCOMPARE(rows[0].ph, QStringLiteral("to55"));
        QCOMPARE(rows[0].yx, 1);           // first YinXiZi row of 多
        QCOMPARE(rows[1].yx, 2);
        // MidIni is the first value mcLookup gives for 東.
        QCOMPARE(rows[1].midIni, QStringLiteral("端"));
        QCOMPARE(rows[2].id, qint64(4));   // the gap of the skipped row
        QCOMPARE(rows[2].recNo, qint64(4));
        QCOMPARE(rows[2].notes, QStringLiteral("东西"));   // gloss falls back to the item
        QCOMPARE(rows[2].yx, 99999);
        // The h after p is turned into ʰ: "pha⁵⁵" is stored as "pʰa55".
        QCOMPARE(rows[2].ph, QStringLiteral("pʰa55"));
        QCOMPARE(progress.last(), 100);
        // A successful import sets BoolNewWordList and stores every imported row with PtNeedCheck
        // 1 and IsRec 0.
        QVERIFY(f.core->state().BoolNewWordList);
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM site WHERE PtNeedCheck = 1 AND IsRec = 0")), 3);
    }

    // A list with only a gloss column fills Phrase from it; one with only an item column fills
    // Notes; the second import's row is the first row read back.
    void glossOnlyOrItemOnlyColumns()
    {
        SitesFixture f;
        f.create(QStringLiteral("site"));
        ImportOptions o;
        QVERIFY(importWordList(*f.core, table({QStringLiteral("义项")}, {{"太阳"}}), o));
        QCOMPARE(entries(f).value(0).phrase, QStringLiteral("太阳"));
        QVERIFY(importWordList(*f.core, table({QStringLiteral("字项")}, {{"月亮"}}), o));
        QCOMPARE(entries(f).value(0).notes, QStringLiteral("月亮"));
    }

    void givenMiddleChineseValuesAreKept()
    {
        SitesFixture f;
        f.create(QStringLiteral("site"));
        // The MidHu column is stored in MidKaiHe.
        const SourceTable t = table({"Phrase", "MidIni", "MidYun", "MidDeng", "MidHu", "MidDiao", "MidShe"},
                                    {{"東", "甲", "乙", "丙", "丁", "戊", "己"}, {"東", "甲", "", "", "", "", ""}});
        ImportOptions o;
        o.middleChinese = mcLookup;
        // Row 1 gives all six values and keeps them; row 2 gives only MidIni, and its stored
        // MidIni is the look-up's 端, not the given 甲.
        QVERIFY(importWordList(*f.core, t, o));
        QCOMPARE(f.core->data().scalar(QStringLiteral("SELECT MidKaiHe FROM site WHERE ID = 1"))->toString(), QStringLiteral("丁"));
        QCOMPARE(f.core->data().scalar(QStringLiteral("SELECT MidIni FROM site WHERE ID = 2"))->toString(), QStringLiteral("端"));
    }

    // Common characters meet their first reading in the table's section
    // without rhyme groups: the group comes from the rhyme.
    void lookedUpEntriesGetTheirRhymeGroup()
    {
        SitesFixture f;
        f.create(QStringLiteral("site"));
        ImportOptions o;
        o.middleChinese = middleChineseLookup();
        QVERIFY(importWordList(*f.core, table({"Phrase"}, {{"東"}, {"天"}, {"多"}, {"行"}, {"东西"}}), o));
        QStringList groups;
        auto q = f.core->data().query(QStringLiteral("SELECT MidYun, MidShe FROM site ORDER BY ID"));
        while (q->next())
            groups << q->value(0).toString() + q->value(1).toString();
        // The two-character item 东西 gets no group, so its MidYun and MidShe join to an empty
        // string.
        QCOMPARE(groups, (QStringList{"東通", "先山", "歌果", "庚梗", ""}));
    }

    // The first data row is always {"7", "y"}; the numbers in the messages count the header as row
    // 1, so the second data row is row 3.
    void refusedListsLeaveTheSiteAsItWas_data()
    {
        QTest::addColumn<QStringList>("header");
        QTest::addColumn<QStringList>("secondRow");
        QTest::addColumn<QString>("message");
        // Neither "id" nor "PH" is taken as an item or gloss column.
        QTest::newRow("no item or gloss column") << QStringList{"id", "PH"} << QStringList{"2", "x"}
                                                 << import_text::kNoItemColumn;
        QTest::newRow("id not a number") << QStringList{"id", "Phrase"} << QStringList{"a1", "x"} << "第 3 行";
        QTest::newRow("duplicate id") << QStringList{"id", "Phrase"} << QStringList{"7", "x"} << "第 2 行和第 3 行";
    }
    void refusedListsLeaveTheSiteAsItWas()
    {
        QFETCH(QStringList, header);
        QFETCH(QStringList, secondRow);
        QFETCH(QString, message);
        SitesFixture f;
        f.create(QStringLiteral("site"));
        ImportOptions o;
        // Before the refused import the site holds one imported row and a sysite table, and both
        // must survive it.
        QVERIFY(importWordList(*f.core, table({"Phrase", "PH"}, {{"天", "tʰin55"}}), o));
        QVERIFY(f.core->data().exec(QStringLiteral("CREATE TABLE sysite (ID INTEGER)")));
        // With autoNumber off the id column is checked instead of being replaced.
        o.autoNumber = false;
        auto r = importWordList(*f.core, table(header, {QStringList{"7", "y"}, secondRow}), o);
        QVERIFY(!r);
        QVERIFY2(QString::fromStdString(r.error()).contains(message), r.error().c_str());
        QCOMPARE(entries(f).size(), 1);
        QCOMPARE(entries(f).value(0).ph, QStringLiteral("tʰin55"));
        // The refused import did not drop sysite.
        QVERIFY(f.core->data().tablePresent(QStringLiteral("sysite")));
    }

    // A blank RecNo falls back to the row's own ID, 12; a given RecNo, 1, is kept.
    void ownIdsAreUsedWhenNotRunning()
    {
        SitesFixture f;
        f.create(QStringLiteral("site"));
        ImportOptions o;
        o.autoNumber = false;
        QVERIFY(importWordList(*f.core, table({"id", "Phrase", "RecNo"}, {{"12", "天", ""}, {"30", "地", "1"}}), o));
        QCOMPARE(entries(f).value(0).id, qint64(12));
        QCOMPARE(entries(f).value(0).recNo, qint64(12));
        QCOMPARE(entries(f).value(1).recNo, qint64(1));
    }

    // Forced auto-numbering depends only on the id column and its first value.
    void autoNumberChoice_data()
    {
        QTest::addColumn<QStringList>("header");
        QTest::addColumn<QString>("firstId");
        QTest::addColumn<bool>("forced");
        QTest::newRow("number") << QStringList{"id", "Phrase"} << "12" << false;
        QTest::newRow("letters") << QStringList{"id", "Phrase"} << "a1" << true;
        QTest::newRow("blank") << QStringList{"id", "Phrase"} << " " << true;
        QTest::newRow("no id column") << QStringList{"Phrase", "x"} << "12" << true;
    }
    void autoNumberChoice()
    {
        QFETCH(QStringList, header);
        QFETCH(QString, firstId);
        QFETCH(bool, forced);
        // Forced unless there is an id column whose first value is a number: "a1", a blank and a
        // missing column all force it.
        QCOMPARE(autoNumberForced(table(header, {{firstId, "天"}})), forced);
    }

    void builtinTablesAreCreatedOnce()
    {
        SitesFixture f;
        BuiltinListData lists;
        lists.characters = {{QStringLiteral("阿"), QStringLiteral("阿：阿胶，阿弥陀佛")}, {QStringLiteral("多"), QStringLiteral("多：多少")}};
        lists.vocabulary = {{QStringLiteral("人（一般指称）"), QString()}};
        QList<int> progress;
        // The first call builds both tables, reports true and reports progress at 20, 80 and 100.
        QCOMPARE(*ensureBuiltinTables(f.core->data(), lists, [&](int p) { progress << p; }), true);
        QCOMPARE(progress, (QList<int>{20, 80, 100}));
        // A second call finds both tables, reports false and adds no rows.
        QCOMPARE(*ensureBuiltinTables(f.core->data(), lists), false);
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM FangYanDCZB")), 2);
        // A vocabulary table lost by an interrupted run is rebuilt, with both filled once.
        QVERIFY(f.core->data().exec(QStringLiteral("DROP TABLE CiHuiBiao")));
        // Only the missing table is filled again; the character table keeps its 2 rows instead of
        // doubling.
        QCOMPARE(*ensureBuiltinTables(f.core->data(), lists), true);
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM FangYanDCZB")), 2);
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM CiHuiBiao")), 1);

        f.create(QStringLiteral("site"));
        // A built-in table reads back as a SourceTable and imports like any list; its second
        // column becomes Notes.
        const SourceTable chars = *readBuiltinTable(f.core->data(), kCharacterTable);
        QVERIFY(importWordList(*f.core, chars, ImportOptions{}));
        QCOMPARE(entries(f).value(0).notes, QStringLiteral("阿：阿胶，阿弥陀佛"));
        const SourceTable vocab = *readBuiltinTable(f.core->data(), kVocabularyTable);
        QVERIFY(importWordList(*f.core, vocab, ImportOptions{}));
        // The vocabulary row has an empty second column, so Notes falls back to the item.
        QCOMPARE(entries(f).value(0).notes, QStringLiteral("人（一般指称）"));
    }
};

// Runs the import tests and returns qExec's result, zero when all pass.
int runImportTests(int argc, char** argv)
{
    ImportTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_import.moc"
