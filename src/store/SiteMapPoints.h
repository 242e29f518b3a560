#pragma once
// Where the user put survey sites on the map window's map: one row per site
// in table SiteMapPoint, keyed by the site's number in the register (so a
// rename keeps the point), longitude and latitude in degrees. The register
// removes a site's point with the site, and a new site never inherits the
// point of a deleted one that had its number.
//
// The table is made on the first placing; a database without it has no
// points. Every statement on it is here.

#include "common/Result.h"

#include <QList>
#include <QString>

namespace lirra::store {

class TDataModuleAllUse;

inline const QString kSiteMapPointTable = QStringLiteral("SiteMapPoint");

struct SiteMapPoint {
    int siteId = 0;
    QString site;    // the register's name
    double lon = 0;  // degrees east
    double lat = 0;  // degrees north
};

class SiteMapPoints {
public:
    explicit SiteMapPoints(TDataModuleAllUse& data) : data_(data) {}

    // Puts a registered site (resolved through the register) at lon/lat, replacing its earlier point.
    Result<void> place(const QString& site, double lon, double lat);
    // The placed sites in register order.
    Result<QList<SiteMapPoint>> all();
    // Drops the point of a site number (the register calls this inside its own statements' transaction).
    Result<void> forget(int siteId);

private:
    TDataModuleAllUse& data_;
};

} // namespace lirra::store
