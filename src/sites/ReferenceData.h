#pragma once
// The reference data a site's word list draws on, as the import needs it: the
// compiled-in survey lists and the Middle Chinese look-up.

#include "sites/BuiltinLists.h"
#include "sites/WordListImport.h"

namespace lirra::sites {

// The two compiled-in survey lists (copied on each call: used once per database).
BuiltinListData builtinListData();

// First-match look-up in the Middle Chinese reference table; a row that leaves
// the rhyme group empty has it filled from the rhyme.
MiddleChineseLookup middleChineseLookup();

} // namespace lirra::sites
