// Converting the sites of an old database, through tables held in memory:
// register layouts, the entry rules, the names refused before any write, and
// that a failure part-way leaves the database, the folders and the current site
// as they were.

#include "store/SiteRegister.h"
#include "sites/tests/SitesFixture.h"

#include "sites/SiteConversion.h"
#include "store/SqlText.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace lirra;
using namespace lirra::sites;
using lirra::testing::SitesFixture;

namespace {

// The old table's columns, in an order and case that differ from the new word table's.
const QStringList kWordColumns = {QStringLiteral("id"),     QStringLiteral("zx"),    QStringLiteral("phrase"),
                                  QStringLiteral("ph"),     QStringLiteral("BeiZhu"), QStringLiteral("RecNo"),
                                  QStringLiteral("notes"),  QStringLiteral("IsRec"), QStringLiteral("IsConfirm")};

// id, zx, item, transcription, remark, RecNo, gloss, IsRec, IsConfirm (Access yes = -1).
QList<QVariantList> words()
{
    // Row 1 has padded text and -1 for IsRec, and row 2 has a blank gloss and a null remark. Row 3
    // has neither item nor gloss, so it is skipped. Row 4 has id 5 after a gap, the one-character
    // item 多 and null flags. Three rows import and one is skipped.
    return {
        {1, QStringLiteral(" z "), QStringLiteral(" 天 "), QStringLiteral("tʰin⁵⁵"), QStringLiteral(" 备 "), 1,
         QStringLiteral(" 天空 "), -1, 0},
        {2, QString(), QStringLiteral("地"), QStringLiteral("ti²¹"), QVariant(), 2, QStringLiteral("  "), 0, -1},
        {3, QString(), QString(), QString(), QString(), 3, QString(), 0, 0},
        {5, QString(), QStringLiteral("多"), QStringLiteral("to"), QString(), 4, QStringLiteral("多少"), QVariant(), QVariant()},
    };
}

// An old database with the given sites, its register in the later release's
// layout (long) or the first release's (short).
std::unique_ptr<MemoryOldDatabase> oldDatabase(bool shortNames, const QStringList& sites)
{
    // Register ids count from 1 in the order the sites are given, and every site gets a word table
    // with the same four rows.
    auto db = std::make_unique<MemoryOldDatabase>();
    QList<QVariantList> reg;
    int id = 1;
    for (const QString& s : sites)
        reg.append(shortNames ? QVariantList{id++, s, QStringLiteral("李四"), QStringLiteral("1950/2/3"), QStringLiteral("教师"),
                                             QStringLiteral("中专"), QStringLiteral("客家话"), QStringLiteral("备注")}
                              : QVariantList{id++, s, QStringLiteral("王五"), QStringLiteral("1961/7/8"), QStringLiteral("农民"),
                                             QStringLiteral("小学"), QStringLiteral("粤语"), QString(), QStringLiteral("男"),
                                             QStringLiteral("0201"), -1, QStringLiteral("广东省")});
    // The short layout has eight columns and the long one twelve, matching the register rows built
    // above.
    db->addTable(QStringLiteral("YUYANDIAN"),
                 shortNames ? QStringList{"ID", "yyd", "fyr", "csrq", "zy", "whcd", "syyy", "bz"}
                            : QStringList{"ID", "YYDName", "FYRName", "Birthday", "Job", "Education", "UseLanguage",
                                          "Notes", "Sex", "Tel", "BoolNonePt", "GISProvince"},
                 reg);
    for (const QString& s : sites)
        db->addTable(s, kWordColumns, words());
    return db;
}

// A snapshot of everything a conversion may touch. Equal snapshots before and after show that a
// refused or failed run changed nothing.
struct State {
    QStringList registered;
    QStringList tables;
    QStringList dataFolders;
    QStringList homeFiles;
    QString current;
    bool operator==(const State&) const = default;
};

State stateOf(SitesFixture& f)
{
    State s;
    s.registered = *f.core->siteNames();
    s.tables = f.core->data().tableNames();
    // Sorted, since only which tables exist matters.
    s.tables.sort();
    s.dataFolders = QDir(f.home() + QStringLiteral("data")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // Hidden files are listed too, so a hidden file left in the program folder would make the
    // snapshots differ.
    s.homeFiles = QDir(f.home()).entryList(QDir::Files | QDir::Hidden);
    s.current = f.core->state().CurrentSiteName;
    return s;
}

} // namespace

class ConversionTest : public QObject {
    Q_OBJECT

private slots:
    // All three register names are listed, in order, yet only 甲村 is reported movable. A database
    // without a YUYANDIAN table yields kNoRegistry.
    void listsByTheRegistersNameColumn()
    {
        auto longDb = oldDatabase(false, {QStringLiteral("甲村"), QStringLiteral("3村"), QStringLiteral("¹村")});
        auto l = listOldSites(*longDb);
        QVERIFY(l);
        QVERIFY(!l->shortNames);
        QCOMPARE(l->sites, (QStringList{QStringLiteral("甲村"), QStringLiteral("3村"), QStringLiteral("¹村")}));
        QCOMPARE(l->movable, QStringList{QStringLiteral("甲村")});
        auto shortDb = oldDatabase(true, {QStringLiteral("乙村")});
        l = listOldSites(*shortDb);
        QVERIFY(l);
        QVERIFY(l->shortNames);
        QCOMPARE(l->sites, QStringList{QStringLiteral("乙村")});
        MemoryOldDatabase none;
        none.addTable(QStringLiteral("other"), {QStringLiteral("a")}, {});
        QCOMPARE(QString::fromStdString(listOldSites(none).error()), convert_text::kNoRegistry);
    }

    void convertsEntriesByTheImportRules()
    {
        SitesFixture f;
        // Because this site is registered first, 甲村 and 乙村 get ids 2 and 3.
        f.create(QStringLiteral("本点"));
        auto old = oldDatabase(false, {QStringLiteral("甲村"), QStringLiteral("乙村")});
        QStringList texts;
        auto r = convertSites(*f.core, *old, {QStringLiteral("甲村"), QStringLiteral("乙村")},
                              [&](const QString& t, int p) {
                                  // Every progress value must lie within 0..100.
                                  QVERIFY(p >= 0 && p <= 100);
                                  texts << t;
                              });
        QVERIFY2(r, r ? "" : r.error().c_str());
        QCOMPARE(r->size(), 2);
        QCOMPARE(r->at(0).imported, 3);
        QCOMPARE(r->at(0).skipped, 1);
        QVERIFY(texts.contains(convert_text::converting(QStringLiteral("乙村"))));
        // The last converted site becomes the current one.
        QCOMPARE(f.core->state().CurrentSiteName, QStringLiteral("乙村"));
        QVERIFY(f.core->state().BoolNewWordList);
        QCOMPARE(*f.core->siteNames(), (QStringList{QStringLiteral("本点"), QStringLiteral("甲村"), QStringLiteral("乙村")}));
        QCOMPARE(*store::SiteRegister(f.core->data()).siteId(QStringLiteral("乙村")), 3);
        QVERIFY(QFileInfo(f.home() + QStringLiteral("data/甲村")).isDir());
        QVERIFY(QFileInfo(f.home() + QStringLiteral("甲村.xlsx")).isFile());

        auto reg = store::SiteRegister(f.core->data()).row(QStringLiteral("甲村"));
        QCOMPARE((*reg)->value(QStringLiteral("FYRName")).toString(), QStringLiteral("王五"));
        QCOMPARE((*reg)->value(QStringLiteral("Birthday")).toString(), QStringLiteral("1961/7/8"));
        QCOMPARE((*reg)->value(QStringLiteral("sex")).toString(), QStringLiteral("男"));
        // The old register's -1 becomes 1.
        QCOMPARE((*reg)->value(QStringLiteral("BoolNonePt")).toInt(), 1);
        QCOMPARE((*reg)->value(QStringLiteral("GISProvince")).toString(), QStringLiteral("广东省"));

        auto q = f.core->data().query(QStringLiteral(
            "SELECT ID, Phrase, Notes, PH, zx, BeiZhu, RecNo, IsRec, IsConfirm, YXNum, sel, MidIni IS NULL "
            "FROM \"甲村\" ORDER BY rowid"));
        QVERIFY(q);
        QList<QVariantList> rows;
        while (q->next()) {
            QVariantList row;
            for (int c = 0; c < 12; ++c)
                row << q->value(c);
            rows << row;
        }
        QCOMPARE(rows.size(), 3);
        // The padding is trimmed, superscript tone digits become plain digits, and the -1 of IsRec
        // becomes 1. 天 is not in the representative list, so it keeps 99999, and MidIni is NULL.
        QCOMPARE(rows[0], (QVariantList{1, QStringLiteral("天"), QStringLiteral("天空"), QStringLiteral("tʰin55"),
                                        QStringLiteral("z"), QStringLiteral("备"), 1, 1, 0, 99999, 0, 1}));
        // A blank gloss takes the item; the Access "yes" of IsConfirm is 1.
        QCOMPARE(rows[1].mid(0, 4), (QVariantList{2, QStringLiteral("地"), QStringLiteral("地"), QStringLiteral("ti21")}));
        QCOMPARE(rows[1].at(8), QVariant(1));
        // The row without item and gloss is gone; a one-character item gets its representative number.
        QCOMPARE(rows[2].at(0), QVariant(5));
        // 多 appears with ids 1 and 3 in the fixture's list, and the first row's 1 is used.
        QCOMPARE(rows[2].at(9), QVariant(1));

        // The remark column is a memo until the site is next opened.
        QCOMPARE(f.core->data().declaredType(QStringLiteral("甲村"), QStringLiteral("BeiZhu")), QStringLiteral("Memo"));
        QVERIFY(f.core->switchSite(QStringLiteral("甲村")));
        QCOMPARE(f.core->data().declaredType(QStringLiteral("甲村"), QStringLiteral("BeiZhu")).toUpper(), QStringLiteral("TEXT(255)"));
    }

    void theFirstReleasesRegisterMapsItsShortNames()
    {
        SitesFixture f;
        auto old = oldDatabase(true, {QStringLiteral("丙村")});
        QVERIFY(convertSites(*f.core, *old, {QStringLiteral("丙村")}));
        auto reg = store::SiteRegister(f.core->data()).row(QStringLiteral("丙村"));
        QCOMPARE((*reg)->value(QStringLiteral("FYRName")).toString(), QStringLiteral("李四"));
        QCOMPARE((*reg)->value(QStringLiteral("Birthday")).toString(), QStringLiteral("1950/2/3"));
        QCOMPARE((*reg)->value(QStringLiteral("UseLanguage")).toString(), QStringLiteral("客家话"));
        QCOMPARE((*reg)->value(QStringLiteral("Notes")).toString(), QStringLiteral("备注"));
        QCOMPARE((*reg)->value(QStringLiteral("BoolNonePt")).toInt(), 0);
        QCOMPARE(f.core->state().CurrentSiteName, QStringLiteral("丙村"));
    }

    // Each row pairs the names to convert with the exact message expected. In several rows a
    // convertible 甲村 comes first, so the refusal must come before 甲村 is written.
    void refusedBeforeAnyWrite_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("message");
        QTest::newRow("none") << QStringList() << convert_text::kNothingToConvert;
        // BENDIAN differs only in case from the registered bendian.
        QTest::newRow("registered, in another case") << QStringList{QStringLiteral("甲村"), QStringLiteral("BENDIAN")}
                                                     << convert_text::exists(QStringLiteral("BENDIAN"));
        QTest::newRow("twice") << QStringList{QStringLiteral("甲村"), QStringLiteral("甲村")}
                               << convert_text::exists(QStringLiteral("甲村"));
        QTest::newRow("invalid") << QStringList{QStringLiteral("甲村"), QStringLiteral("a/b")}
                                 << QStringLiteral("语言点名称不能包含字符 / 以及 / | \\ * ? < > \" : 、换行、制表符，请修改命名！");
        QTest::newRow("missing column") << QStringList{QStringLiteral("甲村"), QStringLiteral("缺列")}
                                        << convert_text::missingColumn(QStringLiteral("缺列"), QStringLiteral("IsRec"));
        // sy甲村 is the name of the syllable table that goes with site 甲村, so the two cannot both be
        // converted.
        QTest::newRow("a site and its syllable table's name") << QStringList{QStringLiteral("sy甲村"), QStringLiteral("甲村")}
                                                              << convert_text::syllableTableClash(QStringLiteral("甲村"), QStringLiteral("sy甲村"));
        QTest::newRow("no word table") << QStringList{QStringLiteral("无表")} << convert_text::missingTable(QStringLiteral("无表"));
        // 他村 has no row in the old register.
        QTest::newRow("not in the old register") << QStringList{QStringLiteral("他村")}
                                                 << store::unknownSiteMessage(QStringLiteral("他村"));
    }
    void refusedBeforeAnyWrite()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, message);
        SitesFixture f;
        f.create(QStringLiteral("bendian"));
        auto old = oldDatabase(false, {QStringLiteral("甲村"), QStringLiteral("bendian"), QStringLiteral("a/b"),
                                       QStringLiteral("缺列"), QStringLiteral("无表"), QStringLiteral("sy甲村")});
        // Rebuild two tables: one without IsRec, one absent.
        auto broken = std::make_unique<MemoryOldDatabase>();
        // Copies every table except 无表, whose register row is then left without a word table. For
        // 缺列, IsRec is removed from the header and from each row at the same index.
        for (const QString& t : old->tables()) {
            if (t == QStringLiteral("无表"))
                continue;
            auto table = *old->table(t);
            if (t == QStringLiteral("缺列")) {
                const int c = table.column(QStringLiteral("IsRec"));
                table.columns.removeAt(c);
                for (auto& row : table.rows)
                    row.removeAt(c);
            }
            broken->addTable(t, table.columns, table.rows);
        }
        // Taken after the fixture's own site exists, so only the conversion's effect is compared.
        const State before = stateOf(f);
        auto r = convertSites(*f.core, *broken, names);
        QVERIFY(!r);
        QCOMPARE(QString::fromStdString(r.error()), message);
        QVERIFY(stateOf(f) == before);
    }

    void aFailureInTheSecondSiteUndoesTheFirst()
    {
        SitesFixture f;
        f.create(QStringLiteral("本点"));
        // The second site's data folder cannot be made: a file holds its name.
        QFile blocker(f.home() + QStringLiteral("data/乙村"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A workbook left by an earlier conversion of that name is replaced, never removed.
        QFile earlier(f.home() + QStringLiteral("甲村.xlsx"));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.close();
        // Taken while the blocker and the earlier workbook exist, so an equal snapshot afterwards
        // shows the earlier 甲村.xlsx survived the failed run.
        const State before = stateOf(f);
        auto old = oldDatabase(false, {QStringLiteral("甲村"), QStringLiteral("乙村")});
        auto r = convertSites(*f.core, *old, {QStringLiteral("甲村"), QStringLiteral("乙村")});
        QVERIFY(!r);
        QCOMPARE(QString::fromStdString(r.error()), convert_text::folderFailed(QStringLiteral("乙村")));
        QVERIFY(stateOf(f) == before);
        // The database stays bound to the site that was current before.
        QCOMPARE(f.core->data().currentSite(), QStringLiteral("本点"));
        // 甲村's table, written before 乙村 failed, is gone.
        QVERIFY(!f.core->data().tablePresent(QStringLiteral("甲村")));
    }
};

int runConversionTests(int argc, char** argv)
{
    ConversionTest t;
    // qExec's result, zero when every test passes, is added into main's sum.
    return QTest::qExec(&t, argc, argv);
}

#include "tst_conversion.moc"
