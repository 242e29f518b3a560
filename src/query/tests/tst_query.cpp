// Searching entries across sites: which rows a request finds, in which order,
// and the requests it refuses. Three fixture sites: 广州 and 梅县 segmented,
// 潮州 not.

#include "phonology/C_CheckCutSYD.h"
#include "query/Search.h"
#include "store/ShippedDatabase.h"
#include "store/SiteRegister.h"
#include "store/SqlText.h"
#include "store/Transaction.h"
#include "store/Unit_DataModelAllUse.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace lirra::query;
using lirra::store::TDataModuleAllUse;

// Lets SearchRequest be a column of the QTest data tables.
Q_DECLARE_METATYPE(SearchRequest)

namespace {

// One word-table row of a fixture site; only beizhu has a default, so most entries give four
// values.
struct Entry {
    int id;
    QString phrase, notes, ph, beizhu = {};
};

QString u(const char16_t* s)
{
    return QString::fromUtf16(s);
}

const QString kGZ = QStringLiteral("广州");
const QString kMX = QStringLiteral("梅县");
const QString kCZ = QStringLiteral("潮州");

// "site#id#ph" for a simple search, "site#id#syllable#pt" for an advanced one.
QStringList brief(const SearchResult& r)
{
    QStringList out;
    for (const SearchRow& row : r.rows) {
        // A simple search leaves the syllable columns empty, so the reading stands in for them.
        QString s = row.site + QLatin1Char('#') + row.id.toString() + QLatin1Char('#');
        s += r.advanced ? row.syllable + QLatin1Char('#') + row.pt : row.ph;
        out << s;
    }
    return out;
}

SearchCondition cond(SearchField f, MatchMode m, const QString& v)
{
    return {f, m, v};
}

// The defaults describe a simple multi-site search over every site; cases name sites and flags
// only when they need them.
SearchRequest req(QList<SearchCondition> conditions, QStringList sites = {}, bool single = false,
                  bool advanced = false)
{
    SearchRequest r;
    r.conditions = std::move(conditions);
    r.sites = std::move(sites);
    r.singleSite = single;
    r.advanced = advanced;
    return r;
}

constexpr auto E = MatchMode::Exact;
constexpr auto F = MatchMode::Fuzzy;

} // namespace

class QueryTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Filled once by initTestCase and then only searched, so every data-driven case sees the same
    // three sites.
    TDataModuleAllUse dm_{QStringLiteral("query-test")};

    // Registers the site under `number`, creates its word table, inserts the entries with RecNo
    // equal to ID and, when `segment` is set, segments the site; a failing QVERIFY returns from
    // this helper only, and the test records the failure.
    void addSite(TDataModuleAllUse& dm, int number, const QString& site, const QList<Entry>& entries, bool segment)
    {
        QVERIFY(lirra::store::SiteRegister(dm).add(number, site, {}));
        QVERIFY(dm.createWordTable(site));
        for (const Entry& e : entries)
            QVERIFY(dm.exec(QStringLiteral("INSERT INTO %1 (ID, RecNo, Phrase, Notes, PH, BeiZhu) VALUES (?, ?, ?, ?, ?, ?)")
                                .arg(lirra::store::quoteIdent(site)),
                            {e.id, e.id, e.phrase, e.notes, e.ph, e.beizhu}));
        // An unsegmented site is what the advanced cases expect to be skipped or refused.
        if (!segment)
            return;
        // prepare() must succeed before segmentSite(); a reading of several syllables becomes one
        // syllable row per syllable, as the 'ha55 ha55 ha55' cases show.
        lirra::phonology::CheckCutSYD cut(dm, site);
        QVERIFY(cut.prepare());
        QVERIFY(cut.segmentSite());
    }

private slots:
    void initTestCase()
    {
        // The database file sits in the temporary directory, which goes away with the test object.
        const QString file = dir_.filePath(QStringLiteral("survey.db"));
        QVERIFY(lirra::store::createShippedDatabase(file, {}));
        QVERIFY(dm_.open(file));
        // 广州 is registered after 梅县: "every site" follows the register, not the name.
        addSite(dm_, 1, kMX,
                {{1, u(u"阿"), u(u"阿姨"), QStringLiteral("a44")},
                 {2, u(u"哈哈哈"), u(u"笑声"), QStringLiteral("ha55 ha55 ha55")},
                 {3, u(u"他"), u(u"他"), u(u"t\u02B0a214")},
                 {5, u(u"爸"), u(u"爸爸"), QStringLiteral("ba55")}},
                true);
        // 广州 has two ID-1 rows that differ only in their gloss; row 4 holds quotes and row 6 holds
        // % and _, so the cases can show that values are bound and never wildcards.
        addSite(dm_, 2, kGZ,
                {{1, u(u"阿"), u(u"阿姨"), QStringLiteral("a33")},
                 {1, u(u"阿"), u(u"阿哥"), QStringLiteral("a33")},
                 {2, u(u"哈哈哈"), u(u"笑声"), QStringLiteral("ha55 ha55 ha55")},
                 {3, u(u"他"), u(u"他"), u(u"t\u02B0a214 t\u02B0a33")},
                 {4, u(u"引号"), u(u"他说\"好\""), QStringLiteral("Ba55"), QStringLiteral("x'y")},
                 {6, u(u"百分"), QStringLiteral("100%"), QStringLiteral("pa55"), QStringLiteral("a_b")},
                 {7, u(u"空"), u(u"空白"), QStringLiteral("kuŋ55")}},
                true);
        // 潮州 stays unsegmented: simple searches read it, and advanced ones cannot.
        addSite(dm_, 3, kCZ, {{1, u(u"阿"), u(u"阿姨"), QStringLiteral("a33")}}, false);
    }

    void finds_data()
    {
        QTest::addColumn<SearchRequest>("request");
        QTest::addColumn<QStringList>("rows");

        // 梅县 comes first because it was registered first, and 潮州 is included because a simple
        // search reads word tables.
        QTest::newRow("exact item, every site: one row per site, in register order")
            << req({cond(SearchField::Phrase, E, u(u"阿"))})
            << QStringList{kMX + u(u"#1#a44"), kGZ + u(u"#1#a33"), kGZ + u(u"#1#a33"), kCZ + u(u"#1#a33")};
        QTest::newRow("checked sites keep their list order")
            << req({cond(SearchField::Phrase, E, u(u"阿"))}, {kCZ, kGZ})
            << QStringList{kCZ + u(u"#1#a33"), kGZ + u(u"#1#a33"), kGZ + u(u"#1#a33")};
        // Fuzzy 'a' matches every reading but kuŋ55 (ID 7); rows sort by ID first, then by the
        // given list order (广州 before 梅县), so IDs 1 to 3 interleave the two sites.
        QTest::newRow("rows order by ID across sites")
            << req({cond(SearchField::PH, F, QStringLiteral("a"))}, {kGZ, kMX})
            << QStringList{kGZ + u(u"#1#a33"), kGZ + u(u"#1#a33"), kMX + u(u"#1#a44"),
                           kGZ + u(u"#2#ha55 ha55 ha55"), kMX + u(u"#2#ha55 ha55 ha55"),
                           kGZ + u(u"#3#t\u02B0a214 t\u02B0a33"), kMX + u(u"#3#t\u02B0a214"),
                           kGZ + u(u"#4#Ba55"), kMX + u(u"#5#ba55"), kGZ + u(u"#6#pa55")};
        QTest::newRow("a double quote matches literally")
            << req({cond(SearchField::Notes, E, u(u"他说\"好\""))}) << QStringList{kGZ + u(u"#4#Ba55")};
        QTest::newRow("a single quote matches literally")
            << req({cond(SearchField::BeiZhu, F, QStringLiteral("'"))}) << QStringList{kGZ + u(u"#4#Ba55")};
        QTest::newRow("% is no wildcard")
            << req({cond(SearchField::Notes, F, QStringLiteral("%"))}) << QStringList{kGZ + u(u"#6#pa55")};
        QTest::newRow("_ is no wildcard")
            << req({cond(SearchField::BeiZhu, F, QStringLiteral("_"))}) << QStringList{kGZ + u(u"#6#pa55")};
        // instr compares case-sensitively, so 'B' finds 广州's Ba55 and not 梅县's ba55.
        QTest::newRow("fuzzy B does not find b")
            << req({cond(SearchField::PH, F, QStringLiteral("B"))}) << QStringList{kGZ + u(u"#4#Ba55")};
        QTest::newRow("exact b does not find B")
            << req({cond(SearchField::PH, E, QStringLiteral("ba55"))}) << QStringList{kMX + u(u"#5#ba55")};
        // '5' is contained only in 梅县's ID 5.
        QTest::newRow("fuzzy ID is contained digits")
            << req({cond(SearchField::ID, F, QStringLiteral("5"))}) << QStringList{kMX + u(u"#5#ba55")};
        QTest::newRow("exact ID")
            << req({cond(SearchField::ID, E, QStringLiteral("3"))}, {kGZ}, true)
            << QStringList{kGZ + u(u"#3#t\u02B0a214 t\u02B0a33")};
        QTest::newRow("conditions join with and")
            << req({cond(SearchField::Phrase, E, u(u"阿")), cond(SearchField::Notes, F, u(u"哥"))})
            << QStringList{kGZ + u(u"#1#a33")};
        // Three conditions joined with and narrow 广州's two ID-1 rows to the one whose gloss
        // contains 哥.
        QTest::newRow("two indexed conditions with an unindexed one")
            << req({cond(SearchField::ID, E, QStringLiteral("1")), cond(SearchField::PH, E, QStringLiteral("a33")),
                    cond(SearchField::Notes, F, u(u"哥"))})
            << QStringList{kGZ + u(u"#1#a33")};
        // With a single site both ID-1 rows come back, since a single site keeps its duplicates.
        QTest::newRow("two indexed conditions keep one site's duplicates")
            << req({cond(SearchField::ID, E, QStringLiteral("1")), cond(SearchField::Phrase, E, u(u"阿"))}, {kGZ}, true)
            << QStringList{kGZ + u(u"#1#a33"), kGZ + u(u"#1#a33")};
        // The empty Phrase value is dropped rather than matched against empty text, so only the PH
        // condition applies.
        QTest::newRow("an empty field adds no condition")
            << req({cond(SearchField::Phrase, E, QString()), cond(SearchField::PH, E, QStringLiteral("a44"))})
            << QStringList{kMX + u(u"#1#a44")};
        // A single blank is a real condition; no reading equals ' ', so the result is empty and
        // not a refusal.
        QTest::newRow("a blank is a value") << req({cond(SearchField::PH, E, QStringLiteral(" "))}) << QStringList{};
        QTest::newRow("nothing found is an empty result")
            << req({cond(SearchField::Phrase, E, u(u"无"))}) << QStringList{};
        QTest::newRow("one site keeps the duplicates of its word table")
            << req({cond(SearchField::Phrase, E, u(u"阿"))}, {kGZ}, true)
            << QStringList{kGZ + u(u"#1#a33"), kGZ + u(u"#1#a33")};

        // Advanced: the syllable tables.
        QTest::newRow("advanced skips the unsegmented site")
            << req({cond(SearchField::Phrase, E, u(u"阿"))}, {}, false, true)
            << QStringList{kMX + u(u"#1#a44#44"), kGZ + u(u"#1#a33#33"), kGZ + u(u"#1#a33#33")};
        // 梅县's one-syllable 他 stores tone '214', while 广州's first syllable of its two-syllable 他
        // stores '214 ' with the blank, and both match exactly.
        QTest::newRow("initial and tone")
            << req({cond(SearchField::Ini, E, u(u"t\u02B0")), cond(SearchField::Pt, E, QStringLiteral("214"))})
            << QStringList{kMX + u(u"#3#t\u02B0a214#214"), kGZ + u(u"#3#t\u02B0a214 #214 ")};
        // 哈哈哈 gives two '55 ' rows and one '55' row, all kept in a single-site search; IDs 4, 6
        // and 7 follow in ID order.
        QTest::newRow("exact tone finds a first syllable, single site ordered by ID")
            << req({cond(SearchField::Pt, E, QStringLiteral("55"))}, {kGZ}, true)
            << QStringList{kGZ + u(u"#2#ha55 #55 "), kGZ + u(u"#2#ha55 #55 "), kGZ + u(u"#2#ha55#55"),
                           kGZ + u(u"#4#Ba55#55"), kGZ + u(u"#6#pa55#55"), kGZ + u(u"#7#kuŋ55#55")};
        QTest::newRow("exact syllable finds a first syllable")
            << req({cond(SearchField::Syllable, E, QStringLiteral("ha55"))}, {kMX}, true)
            << QStringList{kMX + u(u"#2#ha55 #55 "), kMX + u(u"#2#ha55 #55 "), kMX + u(u"#2#ha55#55")};
        // Both sites store the same three syllable rows for 哈哈哈; the two identical '55 ' rows of
        // each site merge into one, and rows of different sites stay apart, which gives four rows
        // with 梅县 first.
        QTest::newRow("reduplication shows once per distinct syllable row and site")
            << req({cond(SearchField::Syllable, E, QStringLiteral("ha55"))})
            << QStringList{kMX + u(u"#2#ha55 #55 "), kMX + u(u"#2#ha55#55"), kGZ + u(u"#2#ha55 #55 "),
                           kGZ + u(u"#2#ha55#55")};
        // All four advanced fields together pick 广州's second syllable of 他, the one without a
        // trailing blank.
        QTest::newRow("initial, final, tone and syllable together")
            << req({cond(SearchField::Ini, E, u(u"t\u02B0")), cond(SearchField::Fn, E, QStringLiteral("a")),
                    cond(SearchField::Pt, E, QStringLiteral("33")), cond(SearchField::Syllable, E, u(u"t\u02B0a33"))})
            << QStringList{kGZ + u(u"#3#t\u02B0a33#33")};
        // '5' equals neither '55' nor '55 ', and only one trailing blank is allowed after the
        // value, so an exact tone never matches as a prefix.
        QTest::newRow("exact tone is not a prefix")
            << req({cond(SearchField::Pt, E, QStringLiteral("5"))}) << QStringList{};
        // Fuzzy means containment: '21' lies only inside 梅县's 214.
        QTest::newRow("fuzzy tone")
            << req({cond(SearchField::Pt, F, QStringLiteral("21"))}, {kMX})
            << QStringList{kMX + u(u"#3#t\u02B0a214#214")};
    }

    void finds()
    {
        QFETCH(SearchRequest, request);
        QFETCH(QStringList, rows);
        auto r = search(dm_, request);
        // The error text is read only when the search failed; *r is dereferenced only after ok()
        // holds.
        QVERIFY2(r.ok(), r.ok() ? "" : r.error().c_str());
        QCOMPARE(brief(*r), rows);
    }

    void refuses_data()
    {
        QTest::addColumn<SearchRequest>("request");
        QTest::addColumn<QString>("message");
        // Single-site mode needs `sites` to hold the chosen site; an empty list is refused with
        // kMsgChooseSite.
        QTest::newRow("single-site mode with no site")
            << req({cond(SearchField::Phrase, E, u(u"阿"))}, {}, true) << kMsgChooseSite;
        // Conditions whose values are all empty count as no condition, the same refusal as an
        // empty list.
        QTest::newRow("every field empty")
            << req({cond(SearchField::Phrase, E, QString()), cond(SearchField::Pt, F, QString())}) << kMsgNoCondition;
        QTest::newRow("no field at all") << req({}, {kGZ}) << kMsgNoCondition;
        // The Pt condition makes the search advanced although `advanced` is false; a single
        // unsegmented site is refused with kMsgNotSegmented.
        QTest::newRow("advanced on one unsegmented site")
            << req({cond(SearchField::Pt, E, QStringLiteral("33"))}, {kCZ}, true) << kMsgNotSegmented;
        // In multi-site mode unsegmented sites are skipped, so when every checked site is
        // unsegmented the search ends with kMsgNoSegmentedSite.
        QTest::newRow("advanced with no segmented site left")
            << req({cond(SearchField::Phrase, E, u(u"阿"))}, {kCZ}, false, true) << kMsgNoSegmentedSite;
    }

    void refuses()
    {
        QFETCH(SearchRequest, request);
        QFETCH(QString, message);
        auto r = search(dm_, request);
        QVERIFY(!r.ok());
        QCOMPARE(QString::fromStdString(r.error()), message);
        // Each refusal must also be classed as a notice, so callers can tell it from an engine
        // error.
        QVERIFY(isSearchNotice(r.error()));
    }

    void engineErrorIsPassedOn()
    {
        // A site with no table reaches the database engine, and its error comes back unchanged: it
        // names the missing table and is not a notice.
        auto r = search(dm_, req({cond(SearchField::Phrase, E, u(u"阿"))}, {QStringLiteral("nosuchsite")}));
        QVERIFY(!r.ok());
        QVERIFY(!isSearchNotice(r.error()));
        QVERIFY(QString::fromStdString(r.error()).contains(QStringLiteral("nosuchsite")));
    }

    void fieldNamesIgnoreCase()
    {
        QCOMPARE(fieldFromName(QStringLiteral("beizhu")), std::optional(SearchField::BeiZhu));
        QCOMPARE(fieldFromName(QStringLiteral("SYLLABLE")), std::optional(SearchField::Syllable));
        // 'tone' is not a field name although Pt holds tones; only the names fieldName gives are
        // accepted, in any letter case.
        QCOMPARE(fieldFromName(QStringLiteral("tone")), std::nullopt);
        QCOMPARE(fieldName(SearchField::PH), QStringLiteral("PH"));
    }

    // A union of one select per site stops at SQLite's 500 compound terms.
    void sixHundredSites()
    {
        // A module of its own, so the 600 sites stay out of the fixture that the other cases
        // share.
        TDataModuleAllUse dm(QStringLiteral("query-600"));
        const QString file = dir_.filePath(QStringLiteral("many.db"));
        QVERIFY(lirra::store::createShippedDatabase(file, {}));
        QVERIFY(dm.open(file));
        {
            // All 600 registrations are committed together before the search runs.
            lirra::store::Transaction tx(dm.database());
            // Site i gets ID i % 7, so the IDs run 0 to 6 over and over.
            for (int i = 1; i <= 600; ++i)
                addSite(dm, i, QStringLiteral("site%1").arg(i), {{i % 7, u(u"阿"), u(u"阿"), QStringLiteral("a33")}},
                        false);
            QVERIFY(tx.commit());
        }
        auto r = search(dm, req({cond(SearchField::Phrase, E, u(u"阿"))}));
        QVERIFY2(r.ok(), r.ok() ? "" : r.error().c_str());
        // Each site holds one matching row and no two rows share a site, so nothing merges.
        QCOMPARE(r->rows.size(), 600);
        QCOMPARE(r->sitesSearched.size(), 600);
        // Ordering by ID puts the ID-0 sites 7, 14, … first; the last row is the last site with ID
        // 6, and 594 = 7 · 84 + 6 is the highest such i up to 600.
        QCOMPARE(r->rows.first().site, QStringLiteral("site7"));    // ID 0 first, then register order
        QCOMPARE(r->rows.at(1).site, QStringLiteral("site14"));
        QCOMPARE(r->rows.last().site, QStringLiteral("site594"));
    }
};

QTEST_GUILESS_MAIN(QueryTest)
#include "tst_query.moc"
