#pragma once
// The sound system of a segmented site sent out as spreadsheets (.xlsx): the
// initials, finals and tone sequences with up to five example words each, the
// initial–final table, the syllables with every entry that has them, and the
// whole syllable table. The logic behind the verification window's group
// "导出表" and lirra-cli's export-phonology.
//
// The elements come from a fresh inventory build (CheckSYD::build()), so the
// files show the site as it is now, keys as the window shows them ("∅" for the
// zero initial). Examples of an element are ordered by their first syllable
// number, then entry ID. An element with more than four distinct
// transcriptions shows its first five distinct ones; one with fewer shows its
// first five rows, so a word can appear twice (as the window always did).
//
// A cell holds at most 32,767 characters (the format's limit): a longer
// example list keeps the whole examples that fit and ends in "……"; such cells
// are counted as `cut`. Each file is written to a temporary file beside the
// target and renamed over it (XlsxWriter), so a failure keeps the old file and
// answers "导出失败：" + the file; an export of all six stops there.
//
// Usage:
//   PhonologyExport ex(dataModule, site);
//   auto files = ex.exportAll(folder, [&](int percent, const QString& text) { progress.show(text, percent); });
//   if (!files) dialogs.inform(u"提示"_s, files.error()); else dialogs.inform(u"提示"_s, kMsgExportDone);

#include "common/Result.h"
#include "phonology/DSW_han_CheckSYD.h"

#include <QList>
#include <QString>

#include <memory>
#include <QStringList>

#include <functional>

namespace lirra::store {
class TDataModuleAllUse;
}

namespace lirra::phonology {

inline const QString kMsgExportDone = QStringLiteral("  全部导出成功！  ");
inline const QString kMsgExportFailed = QStringLiteral("导出失败：");
inline const QString kLabelExportFolder = QStringLiteral("请选择导出路径：");
inline const QString kLabelExportAll = QStringLiteral("6个表全部导出");
inline const QString kCaptionExportAll = QStringLiteral("导出全部表");
inline const QString kProgressSyllableTable = QStringLiteral("             正在导出切音表，请稍候... ...");

// Longest text a cell can hold.
inline constexpr int kCellLimit = 32767;

// One sheet as it is written: the caption row, then the rows.
struct PhonologySheet {
    QStringList header;
    QList<QStringList> rows;
    int cut = 0;    // cells whose example list was shortened
};

struct ExportedFile {
    QString table;  // ini, fn, inifn, pt, syllable, row
    QString path;
    int rows = 0;
    int cut = 0;
};

// Progress of an export of all six: (percent, the window's text).
using ExportProgress = std::function<void(int percent, const QString& text)>;

// The example cell of a list of (notes, transcription) pairs: notes + ph + "；"
// each; over `limit` characters, the whole examples that fit and "……".
QString exampleCell(const QList<QPair<QString, QString>>& examples, bool* cut = nullptr, int limit = kCellLimit);

// File names: one table S_声母.xlsx … S_切音表.xlsx; all six S_声母表.xlsx,
// S_韵母表.xlsx, S_声韵配合表.xlsx, S_声调表.xlsx, S_音节表.xlsx, S_切音表.xlsx.
QString singleTableFileName(const QString& site, CheckKind kind);
QString allTablesFileName(const QString& site, CheckKind kind);

class PhonologyExport {
public:
    PhonologyExport(store::TDataModuleAllUse& db, QString site);

    // Builds the inventories anew; the sheet routines below need it first.
    Result<void> prepare();

    Result<PhonologySheet> ExportInitials() const;
    Result<PhonologySheet> ExportFinals() const;
    PhonologySheet ExportIniFnTable() const;
    Result<PhonologySheet> ExportTones() const;
    Result<PhonologySheet> ExportSyllables() const;
    Result<PhonologySheet> ExportSyllableTable() const;
    Result<PhonologySheet> sheet(CheckKind kind) const;

    // One table to the given file (prepare() is called).
    Result<ExportedFile> exportTable(CheckKind kind, const QString& file);
    // All six into the folder, in the window's order, stopping at a failure.
    Result<QList<ExportedFile>> exportAll(const QString& folder, const ExportProgress& progress = {});

private:
    Result<PhonologySheet> examplesSheet(CheckKind kind) const;
    // The syllable table straight to its file; answers the rows written.
    Result<int> writeSyllableTable(const QString& file) const;

    store::TDataModuleAllUse& db_;
    QString site_;
    CheckSYD check_;
    bool prepared_ = false;
    // The syllable rows' examples of initials, finals and syllables, read in
    // one pass when the first of those sheets is made (reset by prepare()).
    struct SyllableExamples;
    mutable std::shared_ptr<const SyllableExamples> examples_;
};

// Writes a sheet to a file; "导出失败：" + file on any failure.
Result<void> writeSheet(const PhonologySheet& sheet, const QString& file, const QString& sheetName);

} // namespace lirra::phonology
