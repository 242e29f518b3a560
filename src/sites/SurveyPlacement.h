#pragma once
// Where an entry goes in the survey table document: the compiled-in placement
// tables of the standard dialect-survey character table (its 80 tables of
// slots keyed by division, openness, rhyme and tone; its 36 initial rows) and
// the rule that turns an entry's Middle Chinese values into a cell.
//
// Numbers: survey tables 1..80 are document tables 2..81 (table 1 holds the
// site's particulars); a table's rows 1-3 are its heading, rows 4..39 the 36
// column initials; column 1 names the initial, columns 2.. are slots 1...
//
// Usage:
//   const SurveyPlacement p = placeSurveyEntry(values);
//   if (p.placed()) cell(p.documentTable, p.row, p.column) ...; else notes << id + item + p.note;

#include "refdata/MiddleChineseTable.h"

#include <QString>
#include <QStringList>

#include <span>

namespace lirra::sites {

struct SurveySlot {
    QString key;      // division + openness + rhyme + tone, e.g. 一開歌平; division "c" for 三a/三b
    int slotCount = 0;    // slots of its table
    int slot = 0;     // 1-based
    int table = 0;    // 1..80
    // The descriptor as the placement tables write it: "一開歌平4.1-01".
    QString descriptor() const;
};

// The 284 slots in search order (by table, then slot).
std::span<const SurveySlot> surveySlots();
inline constexpr int kSurveyTableCount = 80;
inline constexpr int kSurveyHeadingRows = 3;

// The 36 initials that have a row, in row order, and the ten that share one
// ("娘08": the initial, then its row number in two digits).
const QString& surveyColumnInitials();
const QStringList& surveySharedInitials();
// The simplified character -> traditional partner pairs (digit divisions -> 一二三四).
QChar surveyTraditional(QChar c);

// The initial-row number 1..36 of a column or sharing initial; 0 for any other
// text (the empty text and several characters included).
int surveyInitialRow(const QString& initial);
// Column 1 of initial row r (1..36): the initial with its sharing ones in
// full-width brackets, e.g. 泥（娘）, 照（莊）.
QString surveyRowLabel(int row);

struct SurveyPlacement {
    int documentTable = 0;   // 2..81; 0 when not placed
    int row = 0;             // 4..39
    int column = 0;          // 2..9
    const SurveySlot* slot = nullptr;
    QString note;            // when not placed: "：" + initial + "母" ... + "声"

    bool placed() const { return documentTable > 0; }
};

// Division: the first character to its traditional partner, then 三a/三b -> c.
// The key's third character (the rhyme's first) to its traditional partner.
// Slot: the descriptor whose key equals the key exactly; only when none does and
// the key starts with 三 or 四, the first descriptor whose characters 2-4 equal
// the key's last three (三開支平 -> c開支平). Row: the initial (or its
// traditional partner) among the 36, else among the sharing ten.
SurveyPlacement placeSurveyEntry(const refdata::MidValues& v);

} // namespace lirra::sites
