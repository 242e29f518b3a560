#pragma once
// The recording checks of a site's word table.
//
// FindRecordings ("自动检查录音") marks every entry recorded or not by whether
// one of its candidate recordings exists (full gloss, gloss cut to 6
// characters, legacy bucket). It reads the whole table first and writes all
// IsRec values in one transaction, so a failure leaves the marks as they were.
//
// The after-recording check ("检查录音是否合格") measures every recorded entry
// of a site: those with a candidate recording, and those marked recorded
// (IsRec) whose file is then missing. The files are read on worker threads
// (RecordingMeasure.h says what is measured); the entries with a problem are
// listed worst first. The database is read only on the calling thread.
//
// The site's noise floor is the pause level (RecordingMeasures::pauseDbfs)
// that a tenth of the site's readable takes stay at or below, never below
// level::kNoiseFloorMinDbfs: the background the site's quieter sessions
// achieved, robust to a few noisy or empty takes. A take is silent when no
// frame rises kSilenceMarginDb above it.

#include "common/Result.h"
#include "recording/settings/RecordingMeasure.h"
#include "store/Unit_DataModelAllUse.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>

namespace lirra::recording {

inline const QString kMsgFindingRecordings = QStringLiteral("正在自动对应所有录音，请稍候... ...");
inline const QString kMsgCheckDone = QStringLiteral("检 查 完 毕！");

struct FindRecordingsResult {
    int entries = 0;
    int recorded = 0;
};

// `progress` gets round(row / rows * 100) for each row.
Result<FindRecordingsResult> FindRecordings(store::TDataModuleAllUse& data, const QString& programFolder,
                                            const QString& site, const std::function<void(int)>& progress = {});

// One entry of a site's word table as the check sees it.
struct SiteEntry {
    qint64 id = 0;
    QString notes;              // the gloss, part of the recording's name
    bool markedRecorded = false;
};

struct SiteEntries {
    QString site;               // the name the site's table and folders are stored under
    QList<SiteEntry> rows;      // in table order
};

// Every entry of the site, for checkRecordings.
Result<SiteEntries> siteEntries(store::TDataModuleAllUse& data, const QString& site);

struct CheckedRecording {
    qint64 id = 0;
    QString notes;
    QString file;               // the file read; for a missing one, where it belongs
    RecordingVerdict verdict;
};

struct SiteCheck {
    int entries = 0;            // entries of the word table
    int checked = 0;            // entries with a recording or marked recorded
    double noiseFloorDbfs = level::kNoiseFloorMinDbfs;
    bool cancelled = false;
    QList<CheckedRecording> failures;   // worst first, then in table order
};

// Called from the worker threads (never two at once) with the files done so far.
using CheckProgress = std::function<void(int done, int total)>;

// The site's noise floor from the pause levels of its readable takes.
double siteNoiseFloor(const QList<double>& pauseLevelsDbfs);

// Checks the recordings of the entries on `threads` worker threads (0: one
// per hardware thread). Needs no database, so it may run off the window
// thread; `cancel` stops it between files.
SiteCheck checkRecordings(const SiteEntries& entries, const QString& programFolder, int threads = 0,
                          const CheckProgress& progress = {}, const std::atomic<bool>* cancel = nullptr);

// siteEntries and checkRecordings in one call, blocking.
Result<SiteCheck> checkSite(store::TDataModuleAllUse& data, const QString& programFolder, const QString& site,
                            const CheckProgress& progress = {}, int threads = 0);

// One entry checked again against a known noise floor, after it was recorded
// anew; problems 0 when it now passes (or has neither file nor mark).
Result<CheckedRecording> recheckEntry(store::TDataModuleAllUse& data, const QString& programFolder,
                                      const QString& site, qint64 id, double noiseFloorDbfs);

// "开始检查"'s closing message with the number of entries that failed.
QString checkReport(int failures);

} // namespace lirra::recording
