/*
 * Builds a temporary program folder holding a newly created shipped database, then starts an
 * AppCore on it. The reference data has three nested areas and a representative-character list in
 * which 多 appears twice. Tests create sites through the core and query its database. A setup
 * failure aborts the test run through qFatal.
 */
#pragma once
// A program folder with a fresh survey database, a few areas, and started.

#include "base/core/Startup.h"
#include "sites/SiteAdmin.h"
#include "store/ShippedDatabase.h"

#include <QTemporaryDir>

#include <memory>

namespace lirra::testing {

struct SitesFixture {
    QTemporaryDir dir;
    std::unique_ptr<app::AppCore> core;

    SitesFixture()
    {
        store::ShippedReferenceData ref;
        ref.gis = {{QStringLiteral("44"), QStringLiteral("广东省"), QString(), QStringLiteral("440000")},
                   {QStringLiteral("4401"), QStringLiteral("广州市"), QStringLiteral("44"), QStringLiteral("440100")},
                   {QStringLiteral("440103"), QStringLiteral("荔湾区"), QStringLiteral("4401"), QStringLiteral("440103")}};
        // 多 appears at ids 1 and 3, so tests can check that a character's first row wins.
        ref.yinXiZi = {{1, QStringLiteral("多")}, {2, QStringLiteral("東")}, {3, QStringLiteral("多")}};
        if (!store::createShippedDatabase(home() + store::kDatabaseFileName, ref))
            qFatal("database");
        core = std::make_unique<app::AppCore>(home());
        if (app::runStartup(*core).exitProgram)
            qFatal("startup");
    }
    // Ends in a slash, so file names can be appended directly.
    QString home() const { return dir.path() + QLatin1Char('/'); }

    // Province, city, county and area code match the area rows above.
    static sites::SpeakerData speaker(const QString& site)
    {
        sites::SpeakerData d;
        d.siteName = site;
        d.speaker = QStringLiteral("张三");
        d.birthday = QStringLiteral("1960/1/1");
        d.job = QStringLiteral("农民");
        d.education = QStringLiteral("小学");
        d.languages = QStringLiteral("粤语");
        d.tel = QStringLiteral("13800000000");
        d.province = QStringLiteral("广东省");
        d.city = QStringLiteral("广州市");
        d.county = QStringLiteral("荔湾区");
        d.areaCode = QStringLiteral("440103");
        return d;
    }
    QString create(const QString& site)
    {
        auto r = sites::createSite(*core, speaker(site));
        if (!r)
            qFatal("create %s: %s", qPrintable(site), r.error().c_str());
        return *r;
    }
    int count(const QString& sql, const QVariantList& values = {})
    {
        auto r = core->data().scalar(sql, values);
        // -1 marks a failed query, which no count can equal.
        return r ? r->toInt() : -1;
    }
};

} // namespace lirra::testing
