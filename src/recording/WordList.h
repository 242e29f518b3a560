#pragma once
// The current site's word list as the recording window edits it: the rows
// shown in the list (entries with ID > 0, in survey order or representative
// characters first, optionally filtered), single-field edits, the search, the
// Middle Chinese fill, deleting an entry and the spreadsheet backup.
//
// Rows are addressed by their rowid: entry numbers (ID) are not enforced
// unique, and an imported workbook may repeat them. Every value is a bound
// parameter; the site name reaches SQL only through store::quoteIdent.

#include "common/Result.h"
#include "store/Unit_DataModelAllUse.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>

namespace lirra::recording {

// The six Middle Chinese columns, in the order of the list and of the fill.
inline constexpr std::array<const char*, 6> kMidColumns = {"MidIni", "MidYun", "MidDiao",
                                                           "MidShe", "MidKaiHe", "MidDeng"};

struct Entry {
    qint64 rowid = 0;
    qint64 id = 0;
    qint64 recNo = 0;
    QString phrase;   // 字项
    QString notes;    // 义项, the gloss that names the recording
    QString ph;       // 读音, the transcription
    QString beizhu;   // 备注
    QString zx;       // 民族文字
    bool isConfirm = false;
    bool isRec = false;
    std::array<QString, 6> mid;   // kMidColumns
};

enum class ListFilter { None, NeedConfirm, NotRecorded };

struct ListOptions {
    ListFilter filter = ListFilter::None;
    bool representativeFirst = false;   // "音系代表字提前排序": YXNum, then RecNo
    // The filter chosen from a column title: only entries whose column holds
    // exactly this value (an empty value matches empty and missing ones).
    QString columnFilter;               // a word-table column name; empty: none
    QString columnFilterValue;
};

// The columns a title filter may use, and the values it offers for one of
// them (distinct, sorted, at most `limit`), over the entries the list shows.
bool isFilterableColumn(const QString& column);
Result<QStringList> distinctColumnValues(store::TDataModuleAllUse& db, const QString& site, const QString& column,
                                         int limit = 500);

Result<QList<Entry>> loadEntries(store::TDataModuleAllUse& db, const QString& site, const ListOptions& options = {});
Result<Entry> loadEntry(store::TDataModuleAllUse& db, const QString& site, qint64 rowid);

// Columns the window may write, one at a time.
enum class Field { Notes, PH, BeiZhu, Zx, IsConfirm, MidIni, MidYun, MidDiao, MidShe, MidKaiHe, MidDeng };
QString fieldColumn(Field f);
Result<void> setField(store::TDataModuleAllUse& db, const QString& site, qint64 rowid, Field f, const QVariant& value);

// The search kinds of the chooser, in its order: "词项", "序号", "读音", "备注", "义项".
enum class SearchKind { Phrase, Id, Transcription, Remark, Gloss };
QStringList searchKindNames();
// Entry numbers whose column contains the key as plain text (no wildcards),
// in table order. Entries with ID <= 0 are included, as the list query is not
// the search's source.
Result<QList<qint64>> searchEntries(store::TDataModuleAllUse& db, const QString& site, SearchKind kind,
                                    const QString& key);

// Sets the six Middle Chinese columns of every entry from the first reference
// row whose character equals the entry's item, the rhyme group filled from the
// rhyme where that row has none; entries without a row get single spaces. One transaction; `progress` receives 0..100. Answers the number of
// entries that matched.
Result<int> fillMiddleChinese(store::TDataModuleAllUse& db, const QString& site,
                              const std::function<void(int percent)>& progress = {});

// Deletes one entry's row (by rowid) and its syllable rows (by ID) when the
// syllable table exists. Recording files are the caller's (deleteRecordingFiles).
Result<void> deleteEntry(store::TDataModuleAllUse& db, const QString& site, qint64 rowid);

// Writes every column of the word table, one row per entry in table order,
// with a bold caption row, to folder + "/" + site + ".xlsx". Answers the path.
Result<QString> backupWordList(store::TDataModuleAllUse& db, const QString& site, const QString& folder);

} // namespace lirra::recording
