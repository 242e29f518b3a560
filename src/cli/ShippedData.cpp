/*
 * Copies the compiled-in administrative areas and representative characters, in their listed
 * order, into the reference data that a new survey database is filled from.
 */
#include "cli/ShippedData.h"

#include "refdata/ReferenceLists.h"

namespace lirra::cli {

store::ShippedReferenceData shippedReferenceData()
{
    store::ShippedReferenceData d;
    for (const auto& a : refdata::administrativeAreas())
        d.gis.push_back({a.areaId, a.areaName, a.parentId, a.areaCode});
    for (const auto& y : refdata::representativeCharacters())
        d.yinXiZi.push_back({y.id, y.chr});
    return d;
}

} // namespace lirra::cli
