/*
 * Stores one map position per register site number. place checks the coordinates, turns the name
 * into a number through SiteRegister, then creates the table if it is missing and writes the
 * point, all in one transaction. all joins the points with the register to get names in register
 * order, and forget deletes by number. A missing table reads as no points, and forget then
 * succeeds.
 */
#include "store/SiteMapPoints.h"

#include "store/SiteRegister.h"
#include "store/Transaction.h"
#include "store/Unit_DataModelAllUse.h"

#include <cmath>

namespace lirra::store {

Result<void> SiteMapPoints::place(const QString& site, double lon, double lat)
{
    // Rejects NaN and infinities, and the bounds are inclusive: lon 180 with lat -90 passes, while
    // lon 180.5 is refused.
    if (!std::isfinite(lon) || !std::isfinite(lat) || lon < -180 || lon > 180 || lat < -90 || lat > 90)
        return fail("经纬度超出范围");
    SiteRegister reg(data_);
    auto name = reg.resolve(site);
    if (!name)
        return fail(name.error());
    auto id = reg.siteId(*name);
    if (!id)
        return fail(id.error());
    Transaction tx(data_.database());
    if (!tx.started())
        return fail(tx.error().toStdString());
    // The table is created inside the same transaction, so a failed first placing leaves neither
    // the table nor the point.
    if (!data_.tablePresent(kSiteMapPointTable)) {
        if (auto r = data_.exec(QStringLiteral("CREATE TABLE %1 (SiteID INTEGER PRIMARY KEY, Lon REAL NOT NULL, "
                                               "Lat REAL NOT NULL)")
                                    .arg(kSiteMapPointTable));
            !r)
            return r;
    }
    // SiteID is the primary key, so INSERT OR REPLACE swaps out any earlier point of the same
    // site.
    if (auto r = data_.exec(QStringLiteral("INSERT OR REPLACE INTO %1 (SiteID, Lon, Lat) VALUES (?, ?, ?)")
                                .arg(kSiteMapPointTable),
                            {*id, lon, lat});
        !r)
        return r;
    return tx.commit();
}

Result<QList<SiteMapPoint>> SiteMapPoints::all()
{
    QList<SiteMapPoint> points;
    if (!data_.tablePresent(kSiteMapPointTable))
        return points;
    // The inner join leaves out points whose site number is not in the register.
    auto q = data_.query(QStringLiteral("SELECT p.SiteID, y.YYDName, p.Lon, p.Lat FROM %1 p "
                                        "JOIN yuyandian y ON y.ID = p.SiteID ORDER BY y.rowid")
                             .arg(kSiteMapPointTable));
    if (!q)
        return fail(q.error());
    while (q->next())
        points.append({q->value(0).toInt(), q->value(1).toString(), q->value(2).toDouble(), q->value(3).toDouble()});
    return points;
}

Result<void> SiteMapPoints::forget(int siteId)
{
    if (!data_.tablePresent(kSiteMapPointTable))
        return {};
    return data_.exec(QStringLiteral("DELETE FROM %1 WHERE SiteID = ?").arg(kSiteMapPointTable), {siteId});
}

} // namespace lirra::store
