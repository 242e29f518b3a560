#pragma once
// A program folder with one segmented site whose entries are recorded with
// synthetic syllables of known tone (for the tone-value tests and benchmark).
// Each word is transcribed with one tone and spoken with another (the same
// unless a slip is planted).

#include "base/comm/RecordingPaths.h"
#include "phonology/C_CheckCutSYD.h"
#include "signal/analysis/SynthTones.h"
#include "store/ShippedDatabase.h"
#include "store/SiteRegister.h"
#include "store/Transaction.h"
#include "store/SqlText.h"
#include "store/Unit_DataModelAllUse.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <vector>

namespace lirra::phonology::testing {

struct ToneWord {
    ToneWord() = default;
    ToneWord(int id, QString ph, QString gloss, std::string spoken, double shift_t = 0, double dur_s = 0.30,
             std::string second = {})
        : id(id), ph(std::move(ph)), gloss(std::move(gloss)), spoken(std::move(spoken)), shift_t(shift_t), dur_s(dur_s),
          second(std::move(second))
    {
    }

    int id = 0;
    QString ph;          // the transcription, e.g. "ta⁵⁵" or "ta55 ma21"
    QString gloss;
    std::string spoken;  // the numeral of the first syllable's recording; empty: no recording
    double shift_t = 0;  // speaker jitter, T-units
    double dur_s = 0.30;
    std::string second;  // a second syllable's numeral, after a short pause
    QString source;      // a WAV file to copy as the recording instead (spoken is then ignored)
};

struct ToneSiteOptions {
    double fs = 16000;
    double total_s = 2.0;
    double snr_db = 20;
    sig::synth::ToneVoice voice;
};

// Adds the words to an existing site, writes their recordings under the
// program folder `home` and segments the site; false on failure.
inline bool fillToneSite(store::TDataModuleAllUse& dm, const QString& home, const QString& site,
                         const std::vector<ToneWord>& words, const ToneSiteOptions& o = {})
{
    store::Transaction tx(dm.database());
    for (const ToneWord& w : words) {
        if (!dm.exec(QStringLiteral("INSERT INTO %1 (ID, RecNo, Phrase, Notes, PH) VALUES (?, ?, ?, ?, ?)")
                         .arg(store::quoteIdent(site)),
                     {w.id, w.id, w.gloss, w.gloss, w.ph}))
            return false;
        if (!w.source.isEmpty()) {
            const auto path = comm::MakeRecName(home, site, w.gloss, w.id);
            if (!path || !QDir().mkpath(QFileInfo(*path).path()) || !QFile::copy(w.source, *path))
                return false;
            continue;
        }
        if (w.spoken.empty())
            continue;
        sig::synth::ToneVoice v = o.voice;
        v.shift_t = w.shift_t;
        const double firstEnd = w.second.empty() ? o.total_s : 0.5 + w.dur_s + 0.12;
        auto x = sig::synth::toneSyllable(o.fs, w.spoken, v, 0.5, w.dur_s, firstEnd, o.snr_db, unsigned(w.id));
        if (!w.second.empty()) {
            const auto y = sig::synth::toneSyllable(o.fs, w.second, v, 0, w.dur_s, o.total_s - firstEnd, o.snr_db,
                                                    unsigned(w.id) + 7919);
            x.insert(x.end(), y.begin(), y.end());
        }
        const auto path = comm::MakeRecName(home, site, w.gloss, w.id);
        if (!path || !QDir().mkpath(QFileInfo(*path).path()))
            return false;
        if (!sig::synth::writeToneWav(path->toStdString(), x, o.fs))
            return false;
    }
    if (!tx.commit())
        return false;
    CheckCutSYD cut(dm, site);
    return cut.prepare() && cut.segmentSite();
}

// Creates the survey database in folder with the site, registered, and fills it.
inline bool makeToneSite(store::TDataModuleAllUse& dm, const QString& folder, const QString& site,
                         const std::vector<ToneWord>& words, const ToneSiteOptions& o = {})
{
    QDir().mkpath(folder);
    const QString db = QDir(folder).filePath(store::kDatabaseFileName);
    if (!store::createShippedDatabase(db, {}) || !dm.open(db) || !dm.createWordTable(site))
        return false;
    {
        store::Transaction tx(dm.database());
        store::SiteRegister reg(dm);
        const auto siteId = reg.nextSiteId();
        if (!siteId || !reg.add(*siteId, site, {}) || !tx.commit())
            return false;
    }
    const QString home = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return fillToneSite(dm, home, site, words, o);
}

} // namespace lirra::phonology::testing
