/*
 * Converts between longitude/latitude and map-image pixels with one equirectangular projection:
 * mapPixel scales and shifts, mapLonLat undoes the same steps in reverse order, and hotspotRect
 * runs the hotspot's corners through mapPixel.
 */
#include "query/SiteMap.h"

#include <cmath>
#include <numbers>

namespace lirra::query {

namespace {

constexpr double kCentreLon = 113.6;
constexpr double kSouth = 19.9, kNorth = 26.0;   // the framed latitudes

double xScale()
{
    static const double c = std::cos(23.5 * std::numbers::pi / 180.0);
    return c;
}

} // namespace

QPointF mapPixel(QPointF lonLat)
{
    const double latSpan = kNorth - kSouth;
    // Example: longitude 113.6, latitude 26.0 gives x = 0, so the pixel is (0.5 · 1278, 0) = (639,
    // 0), the top centre.
    const double xSpan = latSpan * kMapWidth / kMapHeight;   // projected units across the image
    const double x = (lonLat.x() - kCentreLon) * xScale();
    return {(x / xSpan + 0.5) * kMapWidth, (kNorth - lonLat.y()) / latSpan * kMapHeight};
}

QPointF mapLonLat(QPointF pixel)
{
    const double latSpan = kNorth - kSouth;
    const double xSpan = latSpan * kMapWidth / kMapHeight;
    const double x = (pixel.x() / kMapWidth - 0.5) * xSpan;
    return {kCentreLon + x / xScale(), kNorth - pixel.y() / kMapHeight * latSpan};
}

QRectF hotspotRect()
{
    return QRectF(mapPixel({kHotspotWest, kHotspotNorth}), mapPixel({kHotspotEast, kHotspotSouth}));
}

} // namespace lirra::query
