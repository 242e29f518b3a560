#pragma once
// A small segmented site for the verification tests (logic, command line,
// window): its word table and syllable rows are written directly, so every
// part of every row is known. Header-only; the including test links
// lirra_phonology.
//
//  ID  PH                 rows (syllable | ini | G M A T | pt)          ptList
//   1  pa⁵⁵               pa⁵⁵  p  a                                      ⁵⁵
//   2  pʰa⁵⁵              pʰa⁵⁵ pʰ a                                      ⁵⁵
//   3  pa³¹               pa³¹  p  a                                      ³¹
//   4  po³³               po³³  p  o                                      ³³
//   5  ta⁵⁵ ka³¹          "ta⁵⁵ " t a ⁵⁵␠ ; ka³¹ k a                      ⁵⁵␠-³¹
//   6  ta⁵⁵               ta⁵⁵  t  a                                      ⁵⁵
//   7  a⁵⁵                a⁵⁵   "" a (zero initial)                       ⁵⁵
//   8  ga⁵⁵               ga⁵⁵  g  a (g: not in the initial table, −3)    ⁵⁵
//   9  你                 one row left unfilled by segmentation (NULLs)   NULL
//  10  pian⁵⁵             p  i a - n                                      ⁵⁵
//  11  an³³               "" - a - n                                      ³³
//  12  ua⁵⁵               "" u a                                          ⁵⁵
//  13  paː⁵⁵              p  fn aː split as main a: fits no chart cell    ⁵⁵
//  14  pa¹pa²…            ka¹ (one row) — a sequence of six               ¹-²-³-⁴-⁵-⁶
//  15  ka⁵⁵ …             "ka⁵⁵ " k a — a sequence of five                ⁵⁵-³¹-³³-³¹-⁵⁵
//  16  (no rows)          a stale sequence of a restricted run            ²¹⁴
//  17  pa                 pa p a, no tone                                 ""
//  18  pa³³               pa³³ p a                                        ³³

#include "phonology/C_CheckCutSYD.h"
#include "store/ShippedDatabase.h"
#include "store/SqlText.h"
#include "store/Unit_DataModelAllUse.h"

#include <QString>
#include <QVariant>

namespace lirra::phonology::testing {

struct FixtureRow {
    int id;
    QVariant syid;
    QString syllable, ini, glide, main, after, tail, pt;
    QString fn = QString();   // null: glide + main + after + tail
};

inline QVariant textOrNull(const QString& s)
{
    return s.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
}

// Writes one syllable row as segmentation would.
inline Result<void> addSyllableRow(store::TDataModuleAllUse& dm, const QString& site, const FixtureRow& r)
{
    const QString fn = r.fn.isNull() ? r.glide + r.main + r.after + r.tail : r.fn;
    return dm.exec(QStringLiteral("INSERT INTO %1 (ID, syid, syllable, ini, fn, MainGlideA, GlideBefore, MainVowel, "
                                  "GlideAfter, tailVowel, PreIni, BasicIni, PostIni, TailGlideB, pt, inifn, phrase, "
                                  "Notes, ph, MidIni) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', ?, '', ?, ?, ?, "
                                  "(SELECT Phrase FROM %2 WHERE ID = ?), (SELECT Notes FROM %2 WHERE ID = ?), "
                                  "(SELECT PH FROM %2 WHERE ID = ?), '帮')")
                       .arg(store::quoteIdent(QStringLiteral("sy") + site), store::quoteIdent(site)),
                   {r.id, r.syid, r.syllable, r.ini, fn, r.main + r.after, r.glide, r.main, r.after, r.tail, r.ini,
                    r.tail + QStringLiteral("+") + r.glide, r.pt, r.ini + fn, r.id, r.id, r.id});
}

inline Result<void> addWordRow(store::TDataModuleAllUse& dm, const QString& site, int id, const QString& ph,
                               const QString& ptList, const QString& beiZhu = QString())
{
    return dm.exec(QStringLiteral("INSERT INTO %1 (ID, RecNo, Phrase, Notes, PH, ptList, BeiZhu, MidIni) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, '帮')")
                       .arg(store::quoteIdent(site)),
                   {id, id, QStringLiteral("字%1").arg(id), QStringLiteral("义%1").arg(id), ph, textOrNull(ptList),
                    textOrNull(beiZhu)});
}

// Fills the site's empty word table with the entries above and writes its
// syllable table.
inline Result<void> fillFixtureSite(store::TDataModuleAllUse& dm, const QString& site)
{
    const struct {
        int id;
        const char16_t* ph;
        const char16_t* ptList;  // nullptr: NULL
    } words[] = {
        {1, u"pa⁵⁵", u"⁵⁵"},   {2, u"pʰa⁵⁵", u"⁵⁵"},       {3, u"pa³¹", u"³¹"},     {4, u"po³³", u"³³"},
        {5, u"ta⁵⁵ ka³¹", u"⁵⁵ -³¹"}, {6, u"ta⁵⁵", u"⁵⁵"}, {7, u"a⁵⁵", u"⁵⁵"},      {8, u"ga⁵⁵", u"⁵⁵"},
        {9, u"你", nullptr},   {10, u"pian⁵⁵", u"⁵⁵"},     {11, u"an³³", u"³³"},    {12, u"ua⁵⁵", u"⁵⁵"},
        {13, u"paː⁵⁵", u"⁵⁵"}, {14, u"ka¹pa²pa³pa⁴pa⁵pa⁶", u"¹-²-³-⁴-⁵-⁶"},
        {15, u"ka⁵⁵ pa³¹pa³³pa³¹pa⁵⁵", u"⁵⁵-³¹-³³-³¹-⁵⁵"},  {16, u"pa²¹⁴", u"²¹⁴"},  {17, u"pa", u""},
        {18, u"pa³³", u"³³"},
    };
    for (const auto& w : words)
        if (auto r = addWordRow(dm, site, w.id, QString::fromUtf16(w.ph),
                                w.ptList ? QString::fromUtf16(w.ptList) : QString());
            !r)
            return r;
    CheckCutSYD cut(dm, site);
    if (auto r = cut.prepare(); !r)
        return r;
    auto s = [](const char16_t* t) { return QString::fromUtf16(t); };
    const QString e = QStringLiteral("");
    const QList<FixtureRow> rows = {
        {1, 1, s(u"pa⁵⁵"), s(u"p"), e, s(u"a"), e, e, s(u"⁵⁵")},
        {2, 1, s(u"pʰa⁵⁵"), s(u"pʰ"), e, s(u"a"), e, e, s(u"⁵⁵")},
        {3, 1, s(u"pa³¹"), s(u"p"), e, s(u"a"), e, e, s(u"³¹")},
        {4, 1, s(u"po³³"), s(u"p"), e, s(u"o"), e, e, s(u"³³")},
        {5, 1, s(u"ta⁵⁵ "), s(u"t"), e, s(u"a"), e, e, s(u"⁵⁵ ")},
        {5, 2, s(u"ka³¹"), s(u"k"), e, s(u"a"), e, e, s(u"³¹")},
        {6, 1, s(u"ta⁵⁵"), s(u"t"), e, s(u"a"), e, e, s(u"⁵⁵")},
        {7, 1, s(u"a⁵⁵"), e, e, s(u"a"), e, e, s(u"⁵⁵")},
        {8, 1, s(u"ga⁵⁵"), s(u"g"), e, s(u"a"), e, e, s(u"⁵⁵")},
        {10, 1, s(u"pian⁵⁵"), s(u"p"), s(u"i"), s(u"a"), e, s(u"n"), s(u"⁵⁵")},
        {11, 1, s(u"an³³"), e, e, s(u"a"), e, s(u"n"), s(u"³³")},
        {12, 1, s(u"ua⁵⁵"), e, s(u"u"), s(u"a"), e, e, s(u"⁵⁵")},
        {13, 1, s(u"paː⁵⁵"), s(u"p"), e, s(u"a"), e, e, s(u"⁵⁵"), s(u"aː")},
        {14, 1, s(u"ka¹"), s(u"k"), e, s(u"a"), e, e, s(u"¹")},
        {15, 1, s(u"ka⁵⁵ "), s(u"k"), e, s(u"a"), e, e, s(u"⁵⁵ ")},
        {17, 1, s(u"pa"), s(u"p"), e, s(u"a"), e, e, e},
        {18, 1, s(u"pa³³"), s(u"p"), e, s(u"a"), e, e, s(u"³³")},
    };
    for (const FixtureRow& r : rows)
        if (auto x = addSyllableRow(dm, site, r); !x)
            return x;
    // The unfilled row of entry 9: NULL parts, NULL syid.
    if (auto r = dm.exec(QStringLiteral("INSERT INTO %1 (ID, phrase, Notes, ph) VALUES (9, '字9', '义9', '你')")
                             .arg(store::quoteIdent(QStringLiteral("sy") + site)));
        !r)
        return r;
    return {};
}

// The site of the table above in a new database file; `dm` is left open on it.
inline Result<void> makeFixtureSite(store::TDataModuleAllUse& dm, const QString& file, const QString& site)
{
    if (auto r = store::createShippedDatabase(file, {}); !r)
        return r;
    if (auto r = dm.open(file); !r)
        return r;
    if (auto r = dm.createWordTable(site); !r)
        return r;
    return fillFixtureSite(dm, site);
}

} // namespace lirra::phonology::testing
