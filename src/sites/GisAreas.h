#pragma once
// The administrative areas a site is placed in: the fixed province list and
// the city and county cascades read from GIS_Table.

#include "common/Result.h"
#include "store/Unit_DataModelAllUse.h"

#include <QStringList>

namespace lirra::sites {

// The 31 provinces as the new-site window lists them, in its order. Chongqing
// is listed as the municipality it is, so that it matches the area table.
const QStringList& provinceNames();

struct Area {
    QString id;     // Area_ID
    QString name;   // Area_Name
    QString code;   // Area_Code
};

// The first area of that name (under `parentId` when given); an empty Area
// when there is none.
Result<Area> findArea(store::TDataModuleAllUse& data, const QString& name, const QString& parentId = QString());
// The areas whose parent is `parentId`, in table order; none for an empty id.
Result<QList<Area>> childAreas(store::TDataModuleAllUse& data, const QString& parentId);

} // namespace lirra::sites
