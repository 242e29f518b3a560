#pragma once
// What the site benchmarks share: lap timers in wall and process CPU time
// (on a shared machine the wall time is mostly waiting for a core), resident
// memory, and a fresh program folder with sites made as a user makes them.

#include "base/core/AppCore.h"
#include "base/core/Startup.h"
#include "cli/ShippedData.h"
#include "sites/SiteAdmin.h"
#include "store/ShippedDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <ctime>
#include <memory>

namespace lirra::bench {

// Process CPU time in ms since the last call.
inline double lapCpuMs()
{
    static std::clock_t last = std::clock();
    const std::clock_t now = std::clock();
    const double v = double(now - last) * 1000.0 / CLOCKS_PER_SEC;
    last = now;
    return v;
}

// Wall time in ms since the timer's last (re)start; restarts it.
inline double lapMs(QElapsedTimer& t)
{
    const double v = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    return v;
}

// Resident memory now, in kB (/proc/self/status VmRSS); −1 when unreadable.
inline long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// A site's particulars with every required field filled.
inline sites::SpeakerData speaker(const QString& name)
{
    sites::SpeakerData d;
    d.siteName = name;
    d.speaker = d.job = d.education = d.languages = QStringLiteral("x");
    d.tel = QStringLiteral("1");
    d.province = d.city = d.county = QStringLiteral("x");
    return d;
}

// A new program folder at `home` (ending in '/') with the shipped database
// and reference data, started as the program starts; null when that failed.
inline std::unique_ptr<app::AppCore> freshHome(const QString& home)
{
    QDir().mkpath(home);
    if (!store::createShippedDatabase(home + store::kDatabaseFileName, cli::shippedReferenceData()))
        return nullptr;
    auto core = std::make_unique<app::AppCore>(home);
    if (app::runStartup(*core).exitProgram)
        return nullptr;
    return core;
}

} // namespace lirra::bench
