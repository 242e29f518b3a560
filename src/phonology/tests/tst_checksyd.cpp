// The sound system of a segmented site: inventories, entry lists, marks and
// remarks, and the minimal-pair comparison, on the fixture site of
// CheckSydFixture.h.

#include "phonology/DSW_han_CheckSYD.h"
#include "phonology/MinimalPairs.h"
#include "phonology/PhoneticTables.h"
#include "phonology/SyllableTable.h"
#include "phonology/tests/CheckSydFixture.h"

#include "store/SqlText.h"
#include "store/Unit_DataModelAllUse.h"

#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

using namespace lirra::phonology;
using namespace Qt::StringLiterals;
using lirra::store::quoteIdent;
using lirra::store::TDataModuleAllUse;

// Registering both enums lets QTest::addColumn and QFETCH carry CheckKind and CompareField values
// in the data-driven tests below.
Q_DECLARE_METATYPE(CheckKind)
Q_DECLARE_METATYPE(CompareField)

namespace {

// Every test builds its fixture under this one site name, so the syllable table that
// addSyllableRow writes is always "sy" followed by it.
const QString kSite = QStringLiteral("村");

QStringList values(const QList<InventoryItem>& items)
{
    // Keeps the inventory's own order, so a comparison against a QStringList checks the sort as
    // well as the members.
    QStringList out;
    for (const InventoryItem& i : items)
        out << i.value;
    return out;
}

// "id/syid" of each listed row.
QStringList ids(const QList<EntryRow>& rows)
{
    // Rows listed for a tone come from the word table and show syid 0 in the expected data, such
    // as "5/0" for entry 5's sequence.
    QStringList out;
    for (const EntryRow& r : rows)
        out << QStringLiteral("%1/%2").arg(r.id).arg(r.syid);
    return out;
}

} // namespace

class CheckSydTest : public QObject {
    Q_OBJECT

private:
    // Each test's database file lives here and is removed with the directory when the test object
    // is destroyed.
    QTemporaryDir dir_;
    // Pre-incremented in open, so the files are s1.db, s2.db and so on, and no two tests share a
    // database.
    int files_ = 0;

    // A fresh fixture site, built.
    void open(TDataModuleAllUse& dm, CheckSYD& check)
    {
        // The site is built in a new file on each call, so marks, remarks and edits made by one
        // test never reach another.
        QVERIFY(testing::makeFixtureSite(dm, dir_.filePath(QStringLiteral("s%1.db").arg(++files_)), kSite));
        QVERIFY(check.build());
    }

    // Static and value-returning, so QVERIFY cannot be used here; a failed query aborts the whole
    // run with qFatal instead of yielding a default value.
    static QVariant sqlValue(TDataModuleAllUse& dm, const QString& sql, const QVariantList& v = {})
    {
        auto r = dm.scalar(sql, v);
        if (!r)
            qFatal("%s", r.error().c_str());
        return *r;
    }

private slots:
    // A rebuild leaves working tables alone only when they already hold what
    // it would write: a changed site, or a NULL where "" belongs, is rewritten.
    void workingTablesFollowTheSite()
    {
        TDataModuleAllUse dm(QStringLiteral("work"));
        CheckSYD check(dm, kSite);
        open(dm, check);
        // NULL cells are written as "∅null", so a NULL and an empty string produce different
        // lines; the NULL-versus-"" step below depends on this.
        auto dump = [&dm](const QString& table) {
            QStringList out;
            auto q = dm.query(u"SELECT * FROM %1 ORDER BY rowid"_s.arg(table));
            while (q && q->next()) {
                QStringList cells;
                for (int i = 0; i < q->record().count(); ++i)
                    cells << (q->value(i).isNull() ? u"∅null"_s : q->value(i).toString());
                out << cells.join(u'|');
            }
            return out;
        };
        // Prefixing ";" makes the first row also follow a ";", so ";|" finds a row whose first
        // column is empty (the zero initial), and "g|g|" finds a row whose first two columns are
        // both g.
        const QStringList ini = dump(u"CurIniTb"_s), fn = dump(u"CurFnTb"_s);
        // The fixture has the unknown initial g and the zero initial ("" in its first column).
        QVERIFY2(ini.join(u';').contains(u"g|g|"_s) && (u";"_s + ini.join(u';')).contains(u";|"_s), qPrintable(ini.join(u';')));
        // A second build on an unchanged site must leave both tables line for line as they were.
        QVERIFY(check.build());
        QCOMPARE(dump(u"CurIniTb"_s), ini);
        QCOMPARE(dump(u"CurFnTb"_s), fn);

        // Only a rebuild that rewrites the NULL back to "" makes the dump match the snapshot
        // again.
        QVERIFY(dm.exec(u"UPDATE CurIniTb SET ini = NULL WHERE ini = ''"_s));
        QVERIFY(check.build());
        QCOMPARE(dump(u"CurIniTb"_s), ini);

        // Renaming the unknown initial in the syllable table changes the initials, so the initial
        // table must be rewritten while the final table stays as it was.
        QVERIFY(dm.exec(u"UPDATE %1 SET ini = 'b', BasicIni = 'b', inifn = 'b' || fn WHERE ini = 'g'"_s
                            .arg(quoteIdent(check.syllableTable()))));
        QVERIFY(check.build());
        const QString now = dump(u"CurIniTb"_s).join(u';');
        QVERIFY2(now.contains(u"b|b|"_s) && !now.contains(u"g|g|"_s), qPrintable(now));
        QCOMPARE(dump(u"CurFnTb"_s), fn);
    }

    void inventoriesOfTheSite()
    {
        TDataModuleAllUse dm(QStringLiteral("inv"));
        CheckSYD check(dm, kSite);
        open(dm, check);
        const Inventories& inv = check.inventories();

        // g is not in the initial table (−3) and goes first; the zero initial
        // has the empty table row's place; the unfilled row of 你 gives none.
        QCOMPARE(values(inv.initials).first(), QStringLiteral("g"));
        // mid(1, 1) takes the second initial alone: a one-element list holding the zero initial's
        // empty value.
        QCOMPARE(values(inv.initials).mid(1, 1), QStringList{QString()});
        const QStringList initials = values(inv.initials);
        // Compared as a set because only the first two places are fixed here; the size check below
        // then rules out duplicates, including any value from the unfilled row.
        QCOMPARE(QSet<QString>(initials.begin(), initials.end()),
                 (QSet<QString>{u"g"_s, u""_s, u"p"_s, u"pʰ"_s, u"t"_s, u"k"_s}));
        QCOMPARE(inv.initials.size(), 6);
        // Entries 1, 3, 4, 10, 13, 17 and 18 start with p; pʰ of entry 2 is a separate initial.
        QCOMPARE(inv.rowsOf(CheckKind::Initial, u"p"_s), 7);
        // The zero-initial rows are those of entries 7, 11 and 12.
        QCOMPARE(inv.rowsOf(CheckKind::Initial, QString()), 3);
        QVERIFY(sqlValue(dm, QStringLiteral("SELECT SortNo FROM CurIniTb WHERE ini = 'g'")).toInt() == kSortNoUnknown);

        QCOMPARE(values(inv.finals), (QStringList{u"a"_s, u"an"_s, u"aː"_s, u"ian"_s, u"o"_s, u"ua"_s}));
        // The final is glide + main + after + tail, so the 12 rows are entries 1, 2, 3, 6, 7, 8,
        // 14, 15, 17, 18 and both rows of entry 5; entry 13's stored fn is aː.
        QCOMPARE(inv.rowsOf(CheckKind::Final, u"a"_s), 12);
        // Row 1 is "+"; then the keys in order with their labels.
        const QList<QStringList> chart = {
            {u""_s, u""_s, u"a"_s, u"o"_s},
            {u"-"_s, u"-"_s, u"a"_s, u"o"_s},
            {u"u~"_s, u"-"_s, u"ua"_s, u""_s},
            {u"-"_s, u"~n"_s, u"an"_s, u""_s},
            {u"i~"_s, u"~n"_s, u"ian"_s, u""_s},
        };
        // The first two columns label the glide and the tail; finalAt indexes the same grid, so
        // row 4 column 2 is ian, and row 2 column 3 is an empty cell that yields a null string.
        QCOMPARE(inv.chart.texts(), chart);
        // Entry 13 is split with main vowel a but stores fn aː, so it fits no cell and is listed
        // apart.
        QCOMPARE(inv.chart.unplaced, QStringList{u"aː"_s});
        QCOMPARE(inv.chart.finalAt(4, 2), u"ian"_s);
        QCOMPARE(inv.chart.finalAt(2, 3), QString());

        // The 11 distinct initial+final pairs are pa, pʰa, po, ta, ka, a, ga, pian, an, ua and
        // paː.
        QCOMPARE(inv.count(CheckKind::IniFn), 11);
        const QList<QStringList> table = inv.iniFnTable();
        // One header row and then one row per final; the header's cells after the first are the
        // initials in inventory order.
        QCOMPARE(table.size(), 1 + 6);
        QCOMPARE(table[0].mid(1), values(inv.initials));
        const qsizetype p = table[0].indexOf(u"p"_s), ph = table[0].indexOf(u"pʰ"_s);
        // Row 5 is o, since the finals sort a, an, aː, ian, o, ua after the header; "+" marks po
        // as present, and pʰo is absent so its cell is empty.
        QCOMPARE(table[5][0], u"o"_s);
        QCOMPARE(table[5][p], QStringLiteral("+"));
        QCOMPARE(table[5][ph], QString());

        // Keys without blanks: "⁵⁵ -³¹" is "⁵⁵-³¹", "ta⁵⁵ " is "ta⁵⁵"; six
        // syllables are in no list, a sequence of an entry without rows neither.
        QCOMPARE(values(inv.tones[0]), (QStringList{u""_s, u"³³"_s, u"³¹"_s, u"⁵⁵"_s}));
        // The list index is the number of dashes in the key, so entry 5 alone fills list 1 and
        // list 2 stays empty.
        QCOMPARE(values(inv.tones[1]), QStringList{u"⁵⁵-³¹"_s});
        QCOMPARE(values(inv.tones[2]), QStringList());
        QCOMPARE(values(inv.tones[3]), QStringList{u"⁵⁵-³¹-³³-³¹-⁵⁵"_s});
        // Tones are counted on the word table's ptList: entries 1, 2, 6, 7, 8, 10, 12 and 13 have
        // exactly ⁵⁵, while entries 5 and 15 count under their sequences.
        QCOMPARE(inv.rowsOf(CheckKind::Tone, u"⁵⁵"_s), 8);
        // Sixteen distinct keys; ta⁵⁵ covers both 5/1 (stored with a trailing blank) and 6/1.
        QCOMPARE(inv.syllables.size(), 16);
        QCOMPARE(inv.rowsOf(CheckKind::Syllable, u"ta⁵⁵"_s), 2);
        QVERIFY(!values(inv.syllables).contains(u"ta⁵⁵ "_s));
        // The 17 filled rows plus the unfilled row of 你 make 18.
        QCOMPARE(inv.syllableRows, 18);

        // The count text is built from the number passed in: 4 single tones, 1 pair and 1 longer
        // sequence give 6.
        QCOMPARE(countPaneText(CheckKind::Initial, inv.count(CheckKind::Initial)), u"声母 共有 6 个"_s);
        QCOMPARE(countPaneText(CheckKind::Tone, inv.count(CheckKind::Tone)), u"声调 共有 6 个"_s);
        QCOMPARE(countPaneText(CheckKind::Syllable, 16), u"音节共有 16 个"_s);
        QCOMPARE(countPaneText(CheckKind::SyllableRow, 18), u"切分成单音节后共有 18 条"_s);
        // The count is an argument, so the text shows 8 even though the inventory holds 7 rows for
        // p.
        QCOMPARE(elementCountText(CheckKind::Initial, u"p"_s, 8), u"声母 p 共有 8 个"_s);
    }

    // Three and four dashes both map to list 3; five dashes (six syllables) map to -1, which is no
    // list at all.
    void toneListsByDashes_data()
    {
        QTest::addColumn<QString>("ptList");
        QTest::addColumn<int>("list");
        QTest::newRow("none") << u"⁵⁵"_s << 0;
        QTest::newRow("one") << u"⁵⁵-³¹"_s << 1;
        QTest::newRow("two") << u"⁵⁵-³¹-³³"_s << 2;
        QTest::newRow("three") << u"⁵⁵-³¹-³³-¹"_s << 3;
        QTest::newRow("four") << u"⁵-³-³-¹-²"_s << 3;
        QTest::newRow("five") << u"⁵-³-³-¹-²-⁴"_s << -1;
    }
    void toneListsByDashes()
    {
        QFETCH(QString, ptList);
        QFETCH(int, list);
        QCOMPARE(toneListOf(ptList), list);
    }

    // Only an and ian occur, yet the row of plain finals stays in place with an empty cell.
    void chartWithoutPlainFinalKeepsRowOneForPlus()
    {
        TDataModuleAllUse dm(QStringLiteral("noplus"));
        QVERIFY(lirra::store::createShippedDatabase(dir_.filePath(QStringLiteral("np.db")), {}));
        QVERIFY(dm.open(dir_.filePath(QStringLiteral("np.db"))));
        QVERIFY(dm.createWordTable(kSite));
        QVERIFY(testing::addWordRow(dm, kSite, 1, u"an⁵⁵ ian⁵⁵"_s, u"⁵⁵ -⁵⁵"_s));
        CheckCutSYD cut(dm, kSite);
        QVERIFY(cut.prepare());
        const QString e = QStringLiteral("");
        QVERIFY(testing::addSyllableRow(dm, kSite, {1, 1, u"an⁵⁵ "_s, e, e, u"a"_s, e, u"n"_s, u"⁵⁵ "_s}));
        QVERIFY(testing::addSyllableRow(dm, kSite, {1, 2, u"ian⁵⁵"_s, e, u"i"_s, u"a"_s, e, u"n"_s, u"⁵⁵"_s}));
        CheckSYD check(dm, kSite);
        QVERIFY(check.build());
        const QList<QStringList> chart = {
            {u""_s, u""_s, u"a"_s},
            {u"-"_s, u"-"_s, u""_s},
            {u"-"_s, u"~n"_s, u"an"_s},
            {u"i~"_s, u"~n"_s, u"ian"_s},
        };
        QCOMPARE(check.inventories().chart.texts(), chart);
    }

    // A tone value selects whole entries with syid 0; a sequence of an entry without rows (²¹⁴)
    // and a value that is no final both give an empty list, not a failure.
    void entriesOfAnElement_data()
    {
        QTest::addColumn<CheckKind>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("initial") << CheckKind::Initial << u"t"_s << QStringList{u"5/1"_s, u"6/1"_s};
        QTest::newRow("zero initial") << CheckKind::Initial << QString() << QStringList{u"7/1"_s, u"11/1"_s, u"12/1"_s};
        QTest::newRow("final") << CheckKind::Final << u"o"_s << QStringList{u"4/1"_s};
        QTest::newRow("ini-fn") << CheckKind::IniFn << u"ka"_s << QStringList{u"14/1"_s, u"15/1"_s, u"5/2"_s};
        QTest::newRow("syllable by key") << CheckKind::Syllable << u"ta⁵⁵"_s << QStringList{u"5/1"_s, u"6/1"_s};
        QTest::newRow("tone sequence") << CheckKind::Tone << u"⁵⁵-³¹"_s << QStringList{u"5/0"_s};
        QTest::newRow("empty tone") << CheckKind::Tone << QString() << QStringList{u"17/0"_s};
        QTest::newRow("no rows, no tone") << CheckKind::Tone << u"²¹⁴"_s << QStringList{};
        QTest::newRow("chart cell without final") << CheckKind::Final << u"12345"_s << QStringList{};
    }
    void entriesOfAnElement()
    {
        QFETCH(CheckKind, kind);
        QFETCH(QString, value);
        QFETCH(QStringList, rows);
        TDataModuleAllUse dm(QStringLiteral("entries"));
        CheckSYD check(dm, kSite);
        open(dm, check);
        auto listed = check.entries(kind, value);
        QVERIFY(listed);
        QCOMPARE(ids(*listed), rows);
    }

    // A null message column marks a case that must succeed, and an empty found column marks one
    // that must fail.
    void searchOfTheWindow_data()
    {
        QTest::addColumn<CheckKind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found");   // the element; for 切音表 "id/syid" of the row
        QTest::addColumn<QString>("message");
        QTest::newRow("initial") << CheckKind::Initial << u"pʰ"_s << u"pʰ"_s << QString();
        QTest::newRow("initial missing") << CheckKind::Initial << u"b"_s << QString() << kMsgInitialNotFound;
        // The typed trailing blank is dropped: the search returns the key, not the stored
        // syllable.
        QTest::newRow("syllable with blank") << CheckKind::Syllable << u"ta⁵⁵ "_s << u"ta⁵⁵"_s << QString();
        QTest::newRow("syllable missing") << CheckKind::Syllable << u"bo"_s << QString() << kMsgSyllableNotFound;
        QTest::newRow("row not a number") << CheckKind::SyllableRow << u"abc"_s << QString() << kMsgIdNotNumber;
        QTest::newRow("row: first of the entry") << CheckKind::SyllableRow << u"5"_s << u"5/1"_s << QString();
        QTest::newRow("row missing") << CheckKind::SyllableRow << u"99"_s << QString() << kMsgEntryNotFound;
    }
    void searchOfTheWindow()
    {
        QFETCH(CheckKind, kind);
        QFETCH(QString, text);
        QFETCH(QString, found);
        QFETCH(QString, message);
        TDataModuleAllUse dm(QStringLiteral("search"));
        CheckSYD check(dm, kSite);
        open(dm, check);
        auto r = check.search(kind, text);
        // For 切音表 the returned value is a row key, so it is checked by listing that row rather
        // than comparing the text.
        if (!message.isNull()) {
            QVERIFY(!r);
            QCOMPARE(QString::fromStdString(r.error()), message);
            return;
        }
        QVERIFY(r);
        if (kind == CheckKind::SyllableRow) {
            auto row = check.entries(kind, *r);
            QVERIFY(row);
            QCOMPARE(ids(*row), QStringList{found});
        } else {
            QCOMPARE(*r, found);
        }
    }

    // Marks land on the word table's entry and on the listed syllable row, or
    // on every row of the entry for tones; select goes to the word table for tones.
    void marksOfAKind_data()
    {
        // For each kind, confirming also marks entry 5 in the word table, while selecting does
        // not; for a tone, selection goes to the word table alone, and confirmation also reaches
        // both syllable rows.
        QTest::addColumn<CheckKind>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("confirm");        // else select
        QTest::addColumn<int>("wordRows");        // word rows of entry 5 marked
        QTest::addColumn<QStringList>("syRows");  // its syllable rows marked (syid)
        for (bool confirm : {true, false}) {
            const char* what = confirm ? "confirm" : "select";
            QTest::addRow("initial %s", what) << CheckKind::Initial << u"k"_s << confirm << (confirm ? 1 : 0)
                                              << QStringList{u"2"_s};
            QTest::addRow("syllable %s", what) << CheckKind::Syllable << u"ka³¹"_s << confirm << (confirm ? 1 : 0)
                                               << QStringList{u"2"_s};
            QTest::addRow("row %s", what) << CheckKind::SyllableRow << QString() << confirm << (confirm ? 1 : 0)
                                          << QStringList{u"2"_s};
            QTest::addRow("tone %s", what) << CheckKind::Tone << u"⁵⁵-³¹"_s << confirm << 1
                                           << (confirm ? QStringList{u"1"_s, u"2"_s} : QStringList{});
        }
    }
    void marksOfAKind()
    {
        QFETCH(CheckKind, kind);
        QFETCH(QString, value);
        QFETCH(bool, confirm);
        QFETCH(int, wordRows);
        QFETCH(QStringList, syRows);
        TDataModuleAllUse dm(QStringLiteral("marks"));
        CheckSYD check(dm, kSite);
        open(dm, check);
        if (kind == CheckKind::SyllableRow) {
            // Entry 5's two rows are written one after the other in the fixture, so the record
            // after its first row is its second, the ka³¹ row.
            auto first = check.firstRowOfEntry(5);
            QVERIFY(first && *first);
            value = QString::number((*first)->syRecNo + 1);   // entry 5's second row
        }
        auto listed = check.entries(kind, value);
        QVERIFY(listed);
        // Several entries can share the element; the mark is set on entry 5's row only.
        const auto it = std::find_if(listed->begin(), listed->end(), [](const EntryRow& r) { return r.id == 5; });
        QVERIFY(it != listed->end());
        auto after = confirm ? check.setConfirm(kind, *it, true) : check.setSelected(kind, *it, true);
        QVERIFY(after);
        QCOMPARE(confirm ? after->isConfirm : after->sel, true);
        const QString column = confirm ? QStringLiteral("IsConfirm") : QStringLiteral("sel");
        // Counts the marked word rows across the whole table, so a mark that spread to another
        // entry would raise the number.
        QCOMPARE(sqlValue(dm, QStringLiteral("SELECT count(*) FROM %1 WHERE %2 <> 0").arg(quoteIdent(kSite), column)).toInt(),
                 wordRows);
        auto marked = dm.query(QStringLiteral("SELECT ID, syid FROM %1 WHERE %2 <> 0 ORDER BY syid")
                                   .arg(quoteIdent(syllableTableName(kSite)), column));
        QStringList got;
        // Each marked syllable row must belong to entry 5, and the collected syids are compared in
        // syid order.
        while (marked->next()) {
            QCOMPARE(marked->value(0).toInt(), 5);
            got << marked->value(1).toString();
        }
        QCOMPARE(got, syRows);
        // Unticking takes it back.
        auto undone = confirm ? check.setConfirm(kind, *after, false) : check.setSelected(kind, *after, false);
        QVERIFY(undone);
        QCOMPARE(confirm ? undone->isConfirm : undone->sel, false);
    }

    // "  全选" ticks the listed rows and nothing else: for 切音表 the one row,
    // not every row of its syllable.
    void selectAllTicksExactlyTheListedRows_data()
    {
        // The table column names where the ticks land, because a tone's rows are word entries.
        QTest::addColumn<CheckKind>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("table");   // "sy" or "word"
        QTest::addColumn<int>("rows");
        QTest::newRow("initial") << CheckKind::Initial << u"t"_s << u"sy"_s << 2;
        QTest::newRow("syllable") << CheckKind::Syllable << u"ta⁵⁵"_s << u"sy"_s << 2;
        QTest::newRow("row") << CheckKind::SyllableRow << u"6"_s << u"sy"_s << 1;
        QTest::newRow("tone") << CheckKind::Tone << u"³³"_s << u"word"_s << 3;
    }
    void selectAllTicksExactlyTheListedRows()
    {
        QFETCH(CheckKind, kind);
        QFETCH(QString, value);
        QFETCH(QString, table);
        QFETCH(int, rows);
        TDataModuleAllUse dm(QStringLiteral("all"));
        CheckSYD check(dm, kSite);
        open(dm, check);
        if (kind == CheckKind::SyllableRow)
            value = *check.search(kind, value);
        const QString t = quoteIdent(table == u"sy"_s ? syllableTableName(kSite) : kSite);
        auto n = check.selectAll(kind, value, true);
        QVERIFY(n);
        QCOMPARE(*n, rows);
        // Counting the whole table checks that nothing beyond the listed rows was ticked: 5/1 and
        // 6/1 for t, entries 4, 11 and 18 for ³³.
        QCOMPARE(sqlValue(dm, QStringLiteral("SELECT count(*) FROM %1 WHERE sel <> 0").arg(t)).toInt(), rows);
        auto listed = check.entries(kind, value);
        QVERIFY(std::all_of(listed->begin(), listed->end(), [](const EntryRow& r) { return r.sel; }));
        QVERIFY(check.selectAll(kind, value, false));
        QCOMPARE(sqlValue(dm, QStringLiteral("SELECT count(*) FROM %1 WHERE sel <> 0").arg(t)).toInt(), 0);
    }

    // The remark shown and written is the word table's; writing one marks 需核对.
    void remarks_data()
    {
        // A remark of blanks only keeps the old text and leaves 需核对 unset; other text is trimmed
        // of ordinary blanks and quoted as typed, but U+3000 is not trimmed.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("blanks change nothing") << u" \t "_s << u"旧备注"_s << false;
        QTest::newRow("text trimmed") << u"  声调存疑 "_s << u"声调存疑"_s << true;
        QTest::newRow("quotes verbatim") << u"\"ph\" 'x'"_s << u"\"ph\" 'x'"_s << true;
        QTest::newRow("ideographic blank kept") << u"\u3000注"_s << u"\u3000注"_s << true;
    }
    void remarks()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, confirmed);
        TDataModuleAllUse dm(QStringLiteral("remarks"));
        CheckSYD check(dm, kSite);
        open(dm, check);
        // A known remark is placed on entry 4 (the only o) before listing, so the listed row can
        // be checked for it.
        QVERIFY(dm.exec(QStringLiteral("UPDATE %1 SET BeiZhu = '旧备注' WHERE ID = 4").arg(quoteIdent(kSite))));
        auto listed = check.entries(CheckKind::Final, u"o"_s);
        QVERIFY(listed && listed->size() == 1);
        QCOMPARE(listed->first().beiZhu, u"旧备注"_s);
        auto after = check.setRemark(CheckKind::Final, listed->first(), typed);
        QVERIFY(after);
        QCOMPARE(after->beiZhu, stored);
        QCOMPARE(after->isConfirm, confirmed);
        QCOMPARE(sqlValue(dm, QStringLiteral("SELECT IsConfirm FROM %1 WHERE ID = 4").arg(quoteIdent(kSite))).toBool(),
                 confirmed);
        // A 256-character remark is refused.
        QVERIFY(!check.setRemark(CheckKind::Final, listed->first(), QString(256, QLatin1Char('x'))));
    }

    void middleChineseEditReachesBothTables()
    {
        TDataModuleAllUse dm(QStringLiteral("mc"));
        CheckSYD check(dm, kSite);
        open(dm, check);
        // The value goes to the entry and to each of its syllable rows, which makes three rows
        // written for entry 5.
        auto n = check.setMiddleChinese(5, QStringLiteral("MidShe"), u"果"_s);
        QVERIFY(n);
        QCOMPARE(*n, 3);   // the entry and its two syllables
        auto rows = check.entries(CheckKind::IniFn, u"ta"_s);
        // Index 3 of middleChinese holds the MidShe value on the listed row, so the edit reaches
        // what entries() reads as well as the word table.
        QCOMPARE(rows->first().middleChinese[3], u"果"_s);
        QCOMPARE(sqlValue(dm, QStringLiteral("SELECT MidShe FROM %1 WHERE ID = 5").arg(quoteIdent(kSite))).toString(), u"果"_s);
        // An unknown entry and the non-Middle Chinese column ph are both refused.
        QVERIFY(!check.setMiddleChinese(99, QStringLiteral("MidShe"), u"果"_s));
        QVERIFY(!check.setMiddleChinese(5, QStringLiteral("ph"), u"x"_s));
    }

    void olderSyllableTableGetsRecordNumbers()
    {
        TDataModuleAllUse dm(QStringLiteral("old"));
        CheckSYD check(dm, kSite);
        open(dm, check);
        const QString sy = quoteIdent(syllableTableName(kSite));
        // An earlier release's table: the same rows without syRecNo.
        QVERIFY(dm.exec(QStringLiteral("CREATE TABLE tmp AS SELECT ID, syid, syllable, ini, fn, MainGlideA, GlideBefore, "
                                       "MainVowel, GlideAfter, tailVowel, BasicIni, TailGlideB, pt, inifn, phrase, "
                                       "Notes, ph FROM %1 ORDER BY syRecNo")
                            .arg(sy)));
        // CREATE TABLE AS copies only the named columns, so the rebuilt table lacks syRecNo and
        // the other columns left out of the list.
        QVERIFY(dm.exec(QStringLiteral("DROP TABLE %1").arg(sy)));
        QVERIFY(dm.exec(QStringLiteral("ALTER TABLE tmp RENAME TO %1").arg(sy)));
        QVERIFY(!dm.fieldPresent(syllableTableName(kSite), QStringLiteral("syRecNo")));
        // Taken before the rebuild from the earlier build, so the comparison shows that
        // renumbering changes no inventory.
        const Inventories before = check.inventories();
        QVERIFY(check.build());
        QVERIFY(dm.fieldPresent(syllableTableName(kSite), QStringLiteral("syRecNo")));
        QVERIFY(dm.indexPresent(syllableTableName(kSite), QStringLiteral("syllable")));
        QCOMPARE(check.inventories().chart.texts(), before.chart.texts());
        QCOMPARE(values(check.inventories().syllables), values(before.syllables));
        auto first = check.firstRowOfEntry(1);
        // Numbers follow the copied order by the old syRecNo, so entry 1's first row is numbered 1
        // again.
        QCOMPARE((*first)->syRecNo, 1);
    }

    void pairSearch_data()
    {
        QTest::addColumn<CompareField>("field");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QStringList>("withA");
        QTest::addColumn<QStringList>("pairs");
        // withA lists the syllables holding a; each becomes a pair only when replacing a by b
        // gives a syllable of the site, so pa³³ → pʰa³³ is dropped and pa⁵⁵ → pʰa⁵⁵ is kept.
        QTest::newRow("initials") << CompareField::Ini << u"p"_s << u"pʰ"_s << QStringList{u"pa³³"_s, u"pa⁵⁵"_s}
                                  << QStringList{u"pa⁵⁵；pʰa⁵⁵"_s};
        // Only the first occurrence is replaced: papa gives popa, not popo.
        QTest::newRow("finals, first occurrence") << CompareField::Fn << u"a"_s << u"o"_s
                                                  << QStringList{u"pa³³"_s, u"papa"_s}
                                                  << QStringList{u"pa³³；po³³"_s, u"papa；popa"_s};
        QTest::newRow("single tones") << CompareField::Pt << u"⁵⁵"_s << u"³¹"_s << QStringList{u"pa⁵⁵"_s, u"pʰa⁵⁵"_s}
                                      << QStringList{u"pa⁵⁵；pa³¹"_s};
        QTest::newRow("tone sequences: no search") << CompareField::Pt << u"⁵⁵-³¹"_s << u"³³-³¹"_s
                                                   << QStringList{u"ta⁵⁵-³¹"_s} << QStringList{};
        QTest::newRow("syllables: no search") << CompareField::Syllable << u"pa⁵⁵"_s << u"pa³³"_s
                                              << QStringList{u"pa⁵⁵"_s} << QStringList{};
        QTest::newRow("a = b is no pair") << CompareField::Ini << u"p"_s << u"p"_s << QStringList{u"pa³³"_s, u"pa⁵⁵"_s}
                                          << QStringList{};
        // % is matched as text, not as a pattern, so it finds nothing.
        QTest::newRow("wildcards are text") << CompareField::Ini << u"%"_s << u"p"_s << QStringList{} << QStringList{};
    }
    void pairSearch()
    {
        QFETCH(CompareField, field);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QStringList, withA);
        QFETCH(QStringList, pairs);
        const QStringList site = {u"pa⁵⁵"_s, u"pʰa⁵⁵"_s, u"pa³³"_s, u"po³³"_s, u"papa"_s, u"popa"_s, u"pa³¹"_s, u"ta⁵⁵-³¹"_s};
        QStringList got;
        // The site set is what a replaced syllable is looked up in; pairs come out in the order of
        // withA and are joined with a full-width semicolon.
        for (const SyllablePair& p : findPairs(field, a, b, withA, QSet<QString>(site.begin(), site.end())))
            got << p.text();
        QCOMPARE(got, pairs);
    }

    void comparisonOnTheSite_data()
    {
        QTest::addColumn<CompareField>("field");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QStringList>("pairs");
        QTest::addColumn<QStringList>("list1");
        QTest::addColumn<QStringList>("list2");
        QTest::addColumn<QString>("status");
        QTest::newRow("p / pʰ") << CompareField::Ini << u"p"_s << u"pʰ"_s << QStringList{u"pa⁵⁵；pʰa⁵⁵"_s}
                                << QStringList{u"1/1"_s} << QStringList{u"2/1"_s} << kStatusPairsFound;
        // ka⁵⁵ is stored "ka⁵⁵ ": it pairs by its key.
        QTest::newRow("⁵⁵ / ³¹ across blanks")
            << CompareField::Pt << u"⁵⁵"_s << u"³¹"_s << QStringList{u"ka⁵⁵；ka³¹"_s, u"pa⁵⁵；pa³¹"_s}
            << QStringList{u"15/1"_s} << QStringList{u"5/2"_s} << kStatusTonePairsFound;
        QTest::newRow("a / o") << CompareField::Fn << u"a"_s << u"o"_s << QStringList{u"pa³³；po³³"_s}
                               << QStringList{u"18/1"_s} << QStringList{u"4/1"_s} << kStatusPairsFound;
        // When no pair is found, the two lists hold each element's own rows instead.
        QTest::newRow("no pair: direct lists") << CompareField::Fn << u"ian"_s << u"o"_s << QStringList{}
                                               << QStringList{u"10/1"_s} << QStringList{u"4/1"_s} << kStatusNoPairs;
        QTest::newRow("a = b") << CompareField::Ini << u"pʰ"_s << u"pʰ"_s << QStringList{} << QStringList{u"2/1"_s}
                               << QStringList{u"2/1"_s} << kStatusNoPairs;
        // Tone sequences and transcriptions are compared by entries and leave the status empty.
        QTest::newRow("tone sequences: entries") << CompareField::Pt << u"⁵⁵-³¹"_s << u"⁵⁵-³¹-³³-³¹-⁵⁵"_s
                                                 << QStringList{} << QStringList{u"5/0"_s} << QStringList{u"15/0"_s}
                                                 << QString();
        QTest::newRow("transcriptions") << CompareField::Ph << u"ta⁵⁵ ka³¹"_s << u"ta⁵⁵"_s << QStringList{}
                                        << QStringList{u"5/1"_s, u"5/2"_s} << QStringList{u"6/1"_s} << QString();
    }
    void comparisonOnTheSite()
    {
        QFETCH(CompareField, field);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QStringList, pairs);
        QFETCH(QStringList, list1);
        QFETCH(QStringList, list2);
        QFETCH(QString, status);
        TDataModuleAllUse dm(QStringLiteral("pairs"));
        CheckSYD check(dm, kSite);
        open(dm, check);
        auto c = MinimalPairs(check).compare(field, a, b);
        QVERIFY(c);
        QStringList got;
        for (const SyllablePair& p : c->pairs)
            got << p.text();
        QCOMPARE(got, pairs);
        QCOMPARE(ids(c->list1), list1);
        QCOMPARE(ids(c->list2), list2);
        QCOMPARE(c->status, status);
    }

    void manualComparisonMatchesLiterally_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        // Matches are literal and case-sensitive substrings of the stored syllable: "ia" finds
        // only pian⁵⁵, and % and _ are not wildcards.
        QTest::newRow("substring") << u"ia"_s << 1;
        QTest::newRow("percent") << u"%"_s << 0;
        QTest::newRow("underscore") << u"p_"_s << 0;
        QTest::newRow("case") << u"PA"_s << 0;
        // The trailing blank is part of the stored text, so "⁵⁵ " finds the rows 5/1 and 15/1.
        QTest::newRow("blank kept in stored syllable") << u"⁵⁵ "_s << 2;
    }
    void manualComparisonMatchesLiterally()
    {
        QFETCH(QString, text);
        QFETCH(int, rows);
        TDataModuleAllUse dm(QStringLiteral("manual"));
        CheckSYD check(dm, kSite);
        open(dm, check);
        auto c = MinimalPairs(check).manual(text, u"o"_s);
        QVERIFY(c);
        QCOMPARE(c->list1.size(), rows);
        QCOMPARE(ids(c->list2), QStringList{u"4/1"_s});
    }

    void comparisonListTakesTwo()
    {
        ComparisonList list;
        // A null value means nothing has been chosen, and the add fails with its message.
        auto first = list.add(CheckKind::Initial, QString(), QString());
        QCOMPARE(QString::fromStdString(first.error()), kMsgChooseElementFirst);
        QVERIFY(list.add(CheckKind::Tone, u"⁵⁵"_s, u"pa⁵⁵"_s));
        QVERIFY(!list.canStart());
        QVERIFY(list.add(CheckKind::SyllableRow, u"pa⁵⁵"_s, u"ta⁵⁵ ka³¹"_s));
        QVERIFY(list.canStart());
        // A third item is refused while two are held.
        auto third = list.add(CheckKind::Initial, u"p"_s, QString());
        QCOMPARE(QString::fromStdString(third.error()), kMsgCompareAtMostTwo);
        QCOMPARE(list.items()[0].text(), u"声调: ⁵⁵"_s);
        QCOMPARE(list.items()[1].text(), u"切音表: ta⁵⁵ ka³¹"_s);
        // The first item's kind decides.
        QCOMPARE(list.field(), CompareField::Pt);
        // After the first item is removed, the 切音表 item comes first and decides the field, and one
        // item alone cannot start a comparison.
        list.remove(0);
        QVERIFY(!list.canStart());
        QCOMPARE(list.field(), CompareField::Ph);
        // The zero initial is an element, not "nothing chosen".
        QVERIFY(list.add(CheckKind::Initial, QStringLiteral(""), QString()));
    }
};

// Runs under QCoreApplication without a GUI; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(CheckSydTest)
#include "tst_checksyd.moc"
