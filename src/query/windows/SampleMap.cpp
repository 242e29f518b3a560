/*
 * Draws the sample map in map-image coordinates and caches it as a QImage. paths() projects the
 * reference outline rings through mapPixel once and splits them by region into Guangdong and its
 * neighbours, each kept both as a fill path and as separate rings. paint() fills the sea in target
 * pixels, scales the painter to the image frame, fills and outlines the regions, then draws the
 * hotspot box, the site marker and the labels. image() repaints only when asked for a different
 * size.
 */
#include "query/windows/SampleMap.h"

#include "base/ui/Fonts.h"
#include "query/SiteMap.h"
#include "refdata/MapOutlines.h"

#include <QPainter>
#include <QPainterPath>

namespace lirra::query {

namespace {

struct Paths {
    QPainterPath province;     // Guangdong
    QPainterPath neighbours;
    QList<QPolygonF> provinceRings, neighbourRings;
};

// The outlines in map-image pixels, built once.
const Paths& paths()
{
    static const Paths p = [] {
        Paths out;
        // WindingFill keeps overlapping rings of one region filled, where the default odd-even
        // rule would cut holes where they overlap.
        out.province.setFillRule(Qt::WindingFill);
        out.neighbours.setFillRule(Qt::WindingFill);
        for (const refdata::MapRing& ring : refdata::guangdongMapRings()) {
            QPolygonF poly;
            poly.reserve(qsizetype(ring.points.size()));
            for (const QPointF& ll : ring.points)
                poly << mapPixel(ll);
            // Rings tagged CN.GD make up the province, and a ring of any other region counts as a
            // neighbour.
            const bool province = ring.region == QLatin1String("CN.GD");
            (province ? out.province : out.neighbours).addPolygon(poly);
            (province ? out.provinceRings : out.neighbourRings).append(poly);
        }
        return out;
    }();
    return p;
}

} // namespace

void SampleMap::paint(QPainter& p, QSize target)
{
    p.save();
    // The sea is filled before scaling, so it covers `target` exactly in window pixels.
    p.fillRect(QRect(QPoint(0, 0), target), QColor(0xcf, 0xe3, 0xf2));   // the sea
    p.scale(double(target.width()) / kMapWidth, double(target.height()) / kMapHeight);
    const Paths& o = paths();
    const QPen border(QColor(0x70, 0x70, 0x70), 1);
    // Fills without antialiasing (their edges lie under the borders); the
    // borders antialiased, as polylines in window pixels (far cheaper than
    // stroking the scaled paths).
    p.fillPath(o.neighbours, QColor(0xd9, 0xd9, 0xd9));
    p.fillPath(o.province, QColor(0xf6, 0xe7, 0xb8));
    // Keeps the image-to-window scale, so the rings can be mapped by hand once the transform is
    // reset.
    const QTransform toTarget = p.transform();
    p.save();
    p.resetTransform();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(border);
    for (const QPolygonF& ring : o.neighbourRings)
        p.drawPolyline(toTarget.map(ring));
    p.setPen(QPen(QColor(0x8a, 0x5a, 0x2b), 1));
    for (const QPolygonF& ring : o.provinceRings)
        p.drawPolyline(toTarget.map(ring));
    p.restore();

    // The sample area and its site.
    QPen box(QColor(0xc0, 0x30, 0x30), 1.2, Qt::DashLine);
    // A cosmetic pen keeps the dashed box 1.2 window pixels wide at any scale.
    box.setCosmetic(true);
    p.setPen(box);
    p.setBrush(Qt::NoBrush);
    p.drawRect(hotspotRect());
    const QPointF marker = mapPixel({kMarkerLon, kMarkerLat});
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(QColor(0xd0, 0x10, 0x10));
    // The marker's radius and the text offsets are in image pixels, so they grow and shrink with
    // the window.
    p.drawEllipse(marker, 6, 6);
    p.setPen(QColor(0x60, 0x00, 0x00));
    p.setFont(app::chineseFont(11, true));
    p.drawText(marker + QPointF(10, 5), kMarkerName);
    p.setFont(app::chineseFont(16, true));
    p.setPen(QColor(0x8a, 0x5a, 0x2b));
    p.drawText(mapPixel({112.2, 23.3}), QStringLiteral("广 东"));
    // Neighbours and the sea, named where the frame shows enough of them.
    p.setFont(app::chineseFont(13));
    p.setPen(QColor(0x60, 0x60, 0x60));
    const std::pair<QPointF, const char16_t*> names[] = {
        {{109.0, 24.2}, u"广 西"}, {{111.9, 25.75}, u"湖 南"}, {{115.0, 25.75}, u"江 西"},
        {{117.2, 25.0}, u"福 建"}, {{109.6, 20.1}, u"海 南"}, {{114.3, 22.05}, u"香港"},
        {{112.95, 21.95}, u"澳门"}};
    for (const auto& [lonLat, name] : names)
        p.drawText(mapPixel(lonLat), QString::fromUtf16(name));
    p.setPen(QColor(0x4a, 0x78, 0xa0));
    p.setFont(app::chineseFont(16));
    p.drawText(mapPixel({115.2, 21.0}), QStringLiteral("南  海"));
    p.setFont(app::chineseFont(8));
    p.setPen(QColor(0x50, 0x50, 0x50));
    // A strip 20 image pixels high along the bottom edge, ending 8 pixels short of the right edge.
    p.drawText(QRectF(0, kMapHeight - 20, kMapWidth - 8, 18), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("边界：DCW-GMT 2.1.1（LGPL-3+）"));
    p.restore();
}

const QImage& SampleMap::image(QSize size)
{
    if (image_.size() != size) {
        // The new image needs no clearing, because paint() fills the sea over every pixel first.
        image_ = QImage(size, QImage::Format_RGB32);
        QPainter p(&image_);
        paint(p, size);
    }
    return image_;
}

} // namespace lirra::query
