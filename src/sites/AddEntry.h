#pragma once
// Inserts a new entry into a site's word list directly after another entry in
// survey order. The new entry gets the next free entry number (which names its
// recording file) and the entries after it move one place down. One
// transaction: the order never has a gap.

#include "base/core/AppCore.h"
#include "common/Result.h"

namespace lirra::sites {

struct AddedEntry {
    qint64 id = 0;
    qint64 recNo = 0;
};

// `afterId` 0 inserts at the start of an empty list.
Result<AddedEntry> addEntryAfter(app::AppCore& core, const QString& site, qint64 afterId, const QString& item,
                                 const QString& gloss);

} // namespace lirra::sites
