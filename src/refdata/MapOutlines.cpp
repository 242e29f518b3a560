/*
 * Parses the embedded map_guangdong.tsv into MapRing values once, on the first call. Column 0 of
 * each row becomes the region, and column 2 holds space-separated "x,y" pairs that become the
 * ring's points in file order.
 */
#include "refdata/MapOutlines.h"

#include "refdata/TsvResource.h"

namespace lirra::refdata {

const std::vector<MapRing>& guangdongMapRings()
{
    // The function-local static runs the lambda only on the first call; every later call returns
    // the same vector.
    static const std::vector<MapRing> rings = [] {
        std::vector<MapRing> out;
        for (const QStringList& f : detail::readTsvResource(QStringLiteral("map_guangdong.tsv"), 3)) {
            MapRing ring;
            ring.region = f[0];
            const QStringList pairs = f[2].split(QLatin1Char(' '), Qt::SkipEmptyParts);
            ring.points.reserve(size_t(pairs.size()));
            for (const QString& p : pairs) {
                const qsizetype comma = p.indexOf(QLatin1Char(','));
                bool okX = false, okY = false;
                const double x = p.left(comma).toDouble(&okX), y = p.mid(comma + 1).toDouble(&okY);
                // Both halves are parsed before the check. A pair with no comma, or with a half
                // that is not a number, stops the program. For example, "113.2,23.1" gives x 113.2
                // and y 23.1.
                if (comma < 0 || !okX || !okY)
                    qFatal("map_guangdong.tsv: bad point %s", qPrintable(p));
                ring.points.emplace_back(x, y);
            }
            out.push_back(std::move(ring));
        }
        return out;
    }();
    return rings;
}

} // namespace lirra::refdata
