#pragma once
// Segmentation of a whole site: the logic behind the segmentation check
// window. It makes sure the site's syllable table exists, runs the full
// segmentation (every entry of the word table) and the re-run over the listed
// entries, keeps the error list of entries that could not be segmented, and
// offers the edits the window makes on those entries (one transcription, or a
// replace over all of them).
//
// A CheckCutSYD works on the data module it is given (which must outlive it)
// and on one site; it holds only the error list between calls. Every run is
// one transaction: a database failure rolls it back and leaves the data as it
// was. A run never shows anything: it returns counts, the error list and the
// message texts below, and reports progress through a callback.
//
// Usage:
//   CheckCutSYD cut(dataModule, site);
//   if (auto r = cut.prepare(newWordList); !r) return r;
//   auto run = cut.segmentSite({.onlyRepresentative = checked});
//   if (!run) showError(run.error());
//   else if (cut.errors().isEmpty()) inform(kMsgSegmentDone);
//   else { inform(kMsgSegmentErrors); showList(cut.listedEntries()); }

#include "common/Result.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace lirra::store {
class TDataModuleAllUse;
}

namespace lirra::phonology {

// Texts the window shows (caption "提示", information icon).
inline const QString kProgressSegmenting = QStringLiteral("正在切分声、韵、调，请稍候... ...");
inline const QString kMsgSegmentDone = QStringLiteral(" 切分 声韵调 完毕！");
inline const QString kMsgSegmentErrors =
    QStringLiteral(" 切分声韵调 有错误！请修改下列词条中的记音，修改完毕后请点击“只切分错误记音”。 ");
inline const QString kMsgResegmentErrors =
    QStringLiteral(" 切分 声韵调 完毕！有错误，请修改下列词条中的记音。修改完毕后请点击 “只切分错误记音”。 ");
inline const QString kMsgReplaceDone = QStringLiteral(" 修改完毕！");

// Entries whose YXNum is this or more are skipped by the restricted run
// ("只切分、校验音系字": representative characters only).
inline constexpr int kRepresentativeLimit = 153;

// The IDs of the entries that could not be segmented, each once, in the
// order they were found.
class ErrorList {
public:
    void clear() { ids_.clear(); }
    void add(qint64 id);
    bool isEmpty() const { return ids_.isEmpty(); }
    const QList<qint64>& ids() const { return ids_; }
    // "12, 40" — the list as the window's query names it.
    QString joined() const;

private:
    QList<qint64> ids_;
};

struct SegmentOptions {
    bool onlyRepresentative = false;             // the restricted run
    std::function<void(int percent)> progress;   // called when the percentage changes
};

struct RunSummary {
    int entries = 0;     // entries processed
    int rows = 0;        // syllable-table rows written
    int syllables = 0;   // syllables cut
    QList<qint64> errors;
};

// One entry of the error list as the window shows it.
struct ListedEntry {
    qint64 rowid = 0;    // the word-table row (what an edit writes to)
    QVariant id;
    QString phrase, notes, ph;
};

// The recording of a listed entry: under its full gloss, else under the gloss
// cut to 6 characters; an empty path when neither exists. The window plays a
// recording found under the full gloss when the cursor moves to it, and only
// loads one found under the shortened gloss.
struct ListedRecording {
    QString path;
    bool underFullGloss = false;
};
ListedRecording findListedRecording(const QString& programFolder, const QString& site, const ListedEntry& entry);

class CheckCutSYD {
public:
    CheckCutSYD(store::TDataModuleAllUse& db, QString site);

    const QString& site() const { return site_; }
    QString syllableTable() const;

    // On creation: a new word list drops an empty syllable table; a missing one
    // is created with its eight indexes; the data module is bound to it.
    Result<void> prepare(bool newWordList = false);

    // The full run over every entry of the word table in table order.
    Result<RunSummary> segmentSite(const SegmentOptions& options = {});
    // The re-run over the listed entries: their old syllable rows are replaced.
    Result<RunSummary> resegmentListed(const SegmentOptions& options = {});

    const ErrorList& errors() const { return errors_; }
    void setErrors(const QList<qint64>& ids);

    // The listed entries in table order.
    Result<QList<ListedEntry>> listedEntries() const;
    // Stores an edited transcription of a listed entry (the edit removes every
    // carriage-return–line-feed pair first, as the window's edit does).
    Result<void> storeTranscription(qint64 rowid, const QString& ph);
    // Replaces every occurrence of `search` by `replacement` in the transcription
    // of every listed entry (exact, case-sensitive); an empty search text
    // changes nothing. Answers how many entries changed. Nothing is re-segmented.
    Result<int> replaceInListed(const QString& search, const QString& replacement);

private:
    // The word table must exist; the syllable table is made when missing.
    Result<void> ensureTables();

    store::TDataModuleAllUse& db_;
    QString site_;
    ErrorList errors_;
};

} // namespace lirra::phonology
