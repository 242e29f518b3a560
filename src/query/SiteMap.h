#pragma once
// Where things are on the sample map of the map window. The map is drawn in
// an image of kMapWidth × kMapHeight pixels and stretched over the window;
// everything here is in that image's pixels, so a window scales it by
// (width / kMapWidth, height / kMapHeight).
//
// Projection: equirectangular around Guangdong, x = (lon − 113.6°) · cos 23.5°,
// y = lat, framed so that the image's aspect keeps one degree of latitude as
// tall as cos 23.5° degrees of longitude are wide.

#include <QPointF>
#include <QRectF>
#include <QString>

namespace lirra::query {

inline constexpr int kMapWidth = 1278;
inline constexpr int kMapHeight = 774;

// The sample site: 韶关市浈江区, and the area whose hint names it.
inline constexpr double kMarkerLon = 113.60, kMarkerLat = 24.80;
inline constexpr double kHotspotWest = 112.9, kHotspotEast = 114.7;
inline constexpr double kHotspotSouth = 23.9, kHotspotNorth = 25.6;
inline const QString kMarkerName = QStringLiteral("韶关市浈江区");
inline const QString kHotspotTip = QStringLiteral("语言点：韶关市浈江区。点击可查看词表。");

// Image pixel of a point given as (longitude, latitude) in degrees.
QPointF mapPixel(QPointF lonLat);
// The (longitude, latitude) of an image pixel: the inverse of mapPixel().
QPointF mapLonLat(QPointF pixel);
// The hint's area in image pixels.
QRectF hotspotRect();

} // namespace lirra::query
