#pragma once
// Reading a site's entries outside the recording window: one entry's item and
// gloss by its number (the add-entry window shows the entry a new one
// follows), and the whole list in survey order with its classification
// columns (the command line prints it). `site` names the site's word table.

#include "common/Result.h"
#include "store/Unit_DataModelAllUse.h"

#include <QSqlQuery>
#include <QString>

namespace lirra::sites {

struct EntryText {
    QString phrase;   // 字项
    QString notes;    // 义项
};

// The entry numbered `id`, the first in table order when the number repeats;
// empty texts when there is none.
Result<EntryText> entryText(store::TDataModuleAllUse& data, const QString& site, qint64 id);

// ID, RecNo, Phrase, Notes, PH, YXNum and the six Middle Chinese columns of
// every entry, by RecNo and then table order.
Result<QSqlQuery> entriesInSurveyOrder(store::TDataModuleAllUse& data, const QString& site);

} // namespace lirra::sites
