#pragma once
// A small site segmented by the real segmentation run, for the correction
// tests (logic and command line), and dumps of its two tables to compare
// them row by row. Header-only; the including test links lirra_phonology.
//
//  ID  PH                YXNum  notes
//   1  ta55tʰi33         1      t in syllable 1, tʰ in syllable 2
//   2  nan55 ta33        2      n as initial and as coda; a blank ends syllable 1
//   3  a55               3      the zero initial
//   4  ta55ta55          4      the same syllable twice
//   5  pa55 ka31         5
//   6  pa55              200    outside the representative characters
//   7  tʰa55             7      segmented as ta55, PH edited afterwards: out of step
//   8  pa                8      no tone
//   9  kan33ta55pa31     9      three syllables

#include "phonology/C_CheckCutSYD.h"
#include "store/ShippedDatabase.h"
#include "store/SqlText.h"
#include "store/Unit_DataModelAllUse.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

namespace lirra::phonology::testing {

inline const QString kCorrectionSite = QStringLiteral("村");

inline Result<void> makeCorrectionSite(store::TDataModuleAllUse& dm, const QString& file,
                                       const QString& site = kCorrectionSite)
{
    if (auto r = store::createShippedDatabase(file, {}); !r)
        return r;
    if (auto r = dm.open(file); !r)
        return r;
    if (auto r = dm.createWordTable(site); !r)
        return r;
    const struct {
        int id;
        const char16_t* ph;
        int yx;
    } words[] = {
        {1, u"ta55tʰi33", 1}, {2, u"nan55 ta33", 2}, {3, u"a55", 3},     {4, u"ta55ta55", 4},  {5, u"pa55 ka31", 5},
        {6, u"pa55", 200},    {7, u"ta55", 7},       {8, u"pa", 8},      {9, u"kan33ta55pa31", 9},
    };
    for (const auto& w : words)
        if (auto r = dm.exec(QStringLiteral("INSERT INTO %1 (ID, RecNo, YXNum, Phrase, Notes, PH, MidIni) "
                                            "VALUES (?, ?, ?, ?, ?, ?, '帮')")
                                 .arg(store::quoteIdent(site)),
                             {w.id, w.id, w.yx, QStringLiteral("字%1").arg(w.id), QStringLiteral("义%1").arg(w.id),
                              QString::fromUtf16(w.ph)});
            !r)
            return r;
    CheckCutSYD cut(dm, site);
    if (auto r = cut.prepare(); !r)
        return r;
    if (auto r = cut.segmentSite(); !r)
        return fail(r.error());
    // Entry 7 is edited after segmentation (as the recording window does).
    return dm.exec(QStringLiteral("UPDATE %1 SET PH = 'tʰa55' WHERE ID = 7").arg(store::quoteIdent(site)));
}

// Every row of a table, every column, in a stable order: one line per row.
inline QStringList dumpTable(store::TDataModuleAllUse& dm, const QString& table, const QString& columns,
                             const QString& order, const QString& where = QString())
{
    QStringList out;
    auto q = dm.query(QStringLiteral("SELECT %1 FROM %2 %3 ORDER BY %4")
                          .arg(columns, store::quoteIdent(table), where, order));
    if (!q)
        return {QString::fromStdString(q.error())};
    while (q->next()) {
        QStringList cells;
        for (int i = 0; i < q->record().count(); ++i)
            cells << (q->value(i).isNull() ? QStringLiteral("∅null") : q->value(i).toString());
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Both tables in full (every column), and the syllable table's record counter.
inline QStringList dumpSite(store::TDataModuleAllUse& dm, const QString& site = kCorrectionSite)
{
    QStringList out = dumpTable(dm, site, QStringLiteral("rowid, *"), QStringLiteral("rowid"));
    out += dumpTable(dm, QStringLiteral("sy") + site, QStringLiteral("*"), QStringLiteral("syRecNo"));
    out += dumpTable(dm, QStringLiteral("sqlite_sequence"), QStringLiteral("*"), QStringLiteral("name"),
                     QStringLiteral("WHERE name = '%1'").arg(QStringLiteral("sy") + site));
    return out;
}

// What segmentation decides: the parts of every syllable row and the
// entries' transcriptions and tone sequences (entries listed in `except` left out).
inline QStringList dumpSegmentation(store::TDataModuleAllUse& dm, const QString& except = QStringLiteral("0"),
                                    const QString& site = kCorrectionSite)
{
    const QString where = QStringLiteral("WHERE ID NOT IN (%1)").arg(except);
    QStringList out = dumpTable(dm, site, QStringLiteral("ID, PH, ptList"), QStringLiteral("ID"), where);
    out += dumpTable(dm, QStringLiteral("sy") + site,
                     QStringLiteral("ID, syid, syllable, ini, fn, MainGlideA, GlideBefore, MainVowel, GlideAfter, "
                                    "tailVowel, PreIni, BasicIni, PostIni, TailGlideB, pt, inifn, ph, ptList"),
                     QStringLiteral("ID, syid"), where);
    return out;
}

} // namespace lirra::phonology::testing
