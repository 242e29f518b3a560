#pragma once
// The rhyme group (攝) of a Middle Chinese rhyme, and the values an entry of a
// word list receives from the reference table.
//
// The common section of the reference table leaves the rhyme group empty, yet
// the group follows from the rhyme alone: each of the rhymes belongs to exactly
// one of the sixteen groups 通江止遇蟹臻山效果假宕梗曾流深咸. The rhyme → group
// map is learnt once, on first use (thread-safe), from the table's own rows that
// carry a group; a rhyme that never carries one falls back to the standard
// assignment. The reference table itself is not changed: `FindMiddleChineseRow`
// and `MiddleChineseValues` still answer its rows as they stand.

#include "refdata/MiddleChineseTable.h"

#include <QString>

#include <optional>

namespace lirra::refdata {

// The group of `rhyme` (a rhyme name as the table writes it, e.g. 東, 先, 屋),
// or "" for a text that is no rhyme.
QString RhymeGroupOfRhyme(const QString& rhyme);

// The group the rhyme tables assign to `rhyme`, without looking at the
// reference table ("" for a text that is no rhyme): the fallback above.
QString StandardRhymeGroup(const QString& rhyme);

// What an entry whose item is `text` is filled with: the values of the first
// matching row (as `MiddleChineseValues(text)`), with the rhyme group taken
// from the rhyme where that row leaves it empty. nullopt when no row matches.
std::optional<MidValues> MiddleChineseFillValues(const QString& text);

} // namespace lirra::refdata
