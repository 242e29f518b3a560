#pragma once
// The sample map of the map window: the outlines of Guangdong and of its
// neighbours as closed lon/lat rings (degrees east, degrees north), from
// data/map_guangdong.tsv (made by tools/gen-map.mjs from DCW-GMT).

#include <QPointF>
#include <QString>

#include <vector>

namespace lirra::refdata {

struct MapRing {
    QString region;                // DCW code: "CN.GD" Guangdong, "CN.GX" Guangxi …
    std::vector<QPointF> points;   // x = longitude, y = latitude; the last point repeats the first
};

// Every ring, Guangdong's first; read once.
const std::vector<MapRing>& guangdongMapRings();

} // namespace lirra::refdata
