#pragma once
// The Middle Chinese reference table: the phonological position (initial,
// rhyme, rhyme group, tone, openness, division) of every character reading of
// the Guangyun, in traditional characters, built into the program and loaded
// once on first use (thread-safe). Read-only for the program's whole run.
//
// Row order carries meaning and callers rely on it:
//   1. the common characters, by the alphabetical order of their standard
//      pronunciation, one row per reading, rhyme group EMPTY;
//   2. every character again (common ones included), rhyme group filled;
//   3. simplified forms that are no character of section 2, group filled.
// A look-up returns the FIRST row whose character equals the text, so a
// common character gets the first reading of section 1 and an empty group.
// Entries of a word list are filled through `MiddleChineseFillValues`
// (RhymeGroups.h), which supplies that group from the rhyme.
//
// Usage:
//   if (auto v = refdata::MiddleChineseValues(phrase)) entry.midIni = v->midIni; ...
//
// Row indexes are 0-based positions in middleChineseRows(); the tables of the
// survey (and `lirra-cli mc`) number rows from 1, i.e. index + 1.

#include <QString>

#include <optional>
#include <vector>

namespace lirra::refdata {

struct MiddleChineseRow {
    QString character;   // one code point (two UTF-16 units outside the BMP)
    QString initial;     // 聲母, e.g. 端
    QString rhyme;       // 韻, level-tone rhyme name, or the entering rhyme for 入
    QString group;       // 攝, empty in section 1
    QString tone;        // 平 上 去 入
    QString openness;    // 開 合
    QString division;    // 一 二 三 四 三a 三b
};

// The six values as the word and syllable tables store them.
struct MidValues {
    QString midIni;
    QString midKaiHe;
    QString midYun;
    QString midShe;
    QString midDiao;
    QString midDeng;

    friend bool operator==(const MidValues&, const MidValues&) = default;
};

struct MiddleChineseSections {
    int commonEnd = 0;   // rows [0, commonEnd) are section 1
    int fullEnd = 0;     // rows [commonEnd, fullEnd) section 2, the rest section 3
};

// Every row, in table order.
const std::vector<MiddleChineseRow>& middleChineseRows();
MiddleChineseSections middleChineseSections();

// Index of the first row whose character equals `text` code point by code
// point, or -1. The text is not trimmed: a blank around the character, a word
// of several characters and the empty text all give -1. O(1) (a hash of first
// occurrences built with the table).
int FindMiddleChineseRow(const QString& text);

// The values of row `row` (0-based; must be a valid index).
MidValues MiddleChineseValues(int row);
// The values of the first matching row, or nullopt when no row matches.
std::optional<MidValues> MiddleChineseValues(const QString& text);

} // namespace lirra::refdata
