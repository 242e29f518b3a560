#pragma once
// The sound system of a segmented site, as the verification window, the
// command line, the bulk correction, the table export and the phonological
// description read it: the inventories built from the syllable table (initials,
// finals and their chart, initial–final combinations, tone sequences,
// syllables, the syllable rows), the entry list of one element, the search of
// the verification window, and the marks and remarks written on the listed
// entries.
//
// Values: every inventory item is an element's key, the text with U+0020 and
// U+3000 removed (segmentation keeps the blank that ends a syllable, "ta⁵⁵ " of
// "ta⁵⁵ ka³¹"); entry lists of syllables and tones match by that key. Stored
// values never change. Rows that segmentation left unfilled (NULL parts or
// NULL ptList) give no element; the zero initial and the empty tone are the
// element "" (windows show it as "∅").
//
// A CheckSYD works on the data module it is given (which must outlive it) and
// on one site. build() rebuilds the working tables CurIniTb and CurFnTb in one
// transaction and keeps the inventories until the next build(); entry lists,
// marks and remarks go to the database each time. Nothing here shows anything.
//
// Usage:
//   CheckSYD check(dataModule, site);
//   if (auto r = check.build(); !r) return r;
//   const Inventories& inv = check.inventories();
//   auto rows = check.entries(CheckKind::Initial, inv.initials.first().value);
//   check.setConfirm(CheckKind::Initial, rows->first(), true);

#include "common/Result.h"

#include <QHash>
#include <QVariant>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace lirra::store {
class TDataModuleAllUse;
}

namespace lirra::phonology {

// The kinds of element, in the order of the window's radio group.
enum class CheckKind { Initial, Final, IniFn, Tone, Syllable, SyllableRow };
inline constexpr int kCheckKindCount = 6;

// "声母", "韵母", "声韵", "声调", "音节", "切音表".
QString checkKindName(CheckKind kind);
// The field the kind's elements are values of: ini, fn, IniFn, pt, syllable, syllable.
QString checkKindField(CheckKind kind);
// From the command line's names: ini, fn, inifn, pt, syllable, row.
std::optional<CheckKind> checkKindFromKey(const QString& key);

// Messages (caption "提示", information icon).
inline const QString kMsgNoSyllableTable =
    QStringLiteral("请先点击“检查、切分声韵调”, 再来查看声母表、韵母表、声韵配合表。");
inline const QString kMsgNoSuchEntry = QStringLiteral("找不到该词条。");
inline const QString kMsgInitialNotFound = QStringLiteral(" 未 找 到 所 搜 索 声 母 ！ ");
inline const QString kMsgSyllableNotFound = QStringLiteral(" 未 找 到 所 搜 索 音 节 ！ ");
inline const QString kMsgEntryNotFound = QStringLiteral(" 未 找 到 所 搜 索 词 条 ！ ");
inline const QString kMsgIdNotNumber = QStringLiteral("请在搜索ID处输入数字！");
inline const QString kProgressBuilding = QStringLiteral("正在生成声母表，韵母表，声韵配合表，请稍候... ...");

// The key of a syllable, tone or tone sequence: the text without U+0020 and U+3000.
QString elementKey(const QString& text);
// An element as the window shows it: "∅" for the empty one.
QString shownElement(const QString& element);

// One element of an inventory with the number of rows that hold it (syllable
// rows; word-table entries for tone sequences).
struct InventoryItem {
    QString value;
    int rows = 0;
    friend bool operator==(const InventoryItem&, const InventoryItem&) = default;
};

// The chart of finals: columns are the main-vowel keys (MainGlideA), rows the
// tail–glide keys (TailGlideB, "tail+glide"). Row 0 always stands for "+" (no
// tail and no glide), empty when no final lacks both.
struct FinalsChart {
    struct Row {
        QString key;          // TailGlideB
        QString tail, glide;  // before and after the "+"
        QString tailLabel() const;   // "~" + tail, or "-" when the key starts with "+"
        QString glideLabel() const;  // glide + "~", or "-" when the key ends with "+"
    };
    QStringList columns;
    QList<Row> rows;
    QList<QStringList> cells;  // [row][column]: the final placed there, or ""
    QStringList unplaced;      // finals that fit no cell, in the finals' order

    // The grid as the window shows it: row 0 = "", "", the column keys; then
    // per row its glide label, tail label and cells.
    QList<QStringList> texts() const;
    // The final at a grid position (as texts()), "" when none.
    QString finalAt(int gridRow, int gridColumn) const;
};

// Tone sequences by the number of syllables: 单字调 (no "-"), 双字调 (one),
// 三字调 (two), 多字调 (three or four); longer ones are in no list.
inline constexpr int kToneListCount = 4;
QString toneListName(int list);   // "单字调", "双字调", "三字调", "多字调"
// The list a tone sequence goes to, -1 for none.
int toneListOf(const QString& ptList);

struct Inventories {
    QList<InventoryItem> initials;   // by SortNo of the basic initial, then the initial
    QList<InventoryItem> finals;     // code-point order
    FinalsChart chart;
    QList<InventoryItem> iniFns;     // code-point order
    std::array<QList<InventoryItem>, kToneListCount> tones;  // each in code-point order
    QList<InventoryItem> syllables;  // code-point order
    int syllableRows = 0;            // rows of the syllable table

    // Initial + final combinations that occur (for the initial–final table).
    QSet<QString> combinations;      // initial + U+0001 + final
    bool combines(const QString& initial, const QString& final) const;
    // The initial–final table: row 0 = "" and the initials; then per final its
    // text and per initial "+" or "".
    QList<QStringList> iniFnTable() const;
    // Number of elements of a kind; for 切音表 the rows of the syllable table.
    int count(CheckKind kind) const;
    // Rows that hold an element, 0 when it is none of the kind's.
    int rowsOf(CheckKind kind, const QString& value) const;
    // The kind's elements in order (the four tone lists one after the other).
    QList<InventoryItem> items(CheckKind kind) const;
};

// The status bar's count: "声母 共有 N 个" … "切分成单音节后共有 N 条".
QString countPaneText(CheckKind kind, int count);
// The group's count: kind name + " " + element + " 共有 " + n + " 个".
QString elementCountText(CheckKind kind, const QString& element, int entries);

// One listed entry: a syllable row, or for tone sequences a word-table entry
// (syid 0, no syllable). Marks of syllable rows are the row's; remarks are the
// word table's.
struct EntryRow {
    qint64 syRecNo = 0;   // 0 for a word-table entry
    qint64 id = 0;
    int syid = 0;
    QString phrase, notes, ph, syllable;
    bool isConfirm = false, sel = false;
    QString beiZhu;
    std::array<QString, 6> middleChinese;  // MidIni, MidYun, MidDiao, MidShe, MidKaiHe, MidDeng
};
// Names of the Middle Chinese columns in the list's order.
const std::array<QString, 6>& middleChineseColumns();

class CheckSYD {
public:
    CheckSYD(store::TDataModuleAllUse& db, QString site);

    const QString& site() const { return site_; }
    QString wordTable() const;
    QString syllableTable() const;

    // Whether the site has a syllable table.
    bool segmented() const;
    // Gives a syllable table of an earlier release its syRecNo column (one
    // transaction; rows keep their order). Nothing when the column is there.
    Result<void> ensureRecordNumbers();
    // Rebuilds CurIniTb and CurFnTb and every inventory. `progress` gets the
    // percentages the window shows (30, 60, 80, 90).
    Result<void> build(const std::function<void(int)>& progress = {});
    const Inventories& inventories() const { return inv_; }

    // The entries of an element. For 切音表 `value` names a syllable row by
    // its syRecNo; entriesOfEntry() finds the first row of an entry.
    Result<QList<EntryRow>> entries(CheckKind kind, const QString& value) const;
    // Every row of the syllable table in record order (the page 切音表).
    Result<QList<EntryRow>> syllableRows() const;
    // The first syllable row of an entry (lowest syid); nothing when it has none.
    Result<std::optional<EntryRow>> firstRowOfEntry(qint64 id) const;
    // The search of the window: 声母 and 音节 by the element, 切音表 by an
    // entry's ID (its first row's syRecNo as the value); the message when not found.
    Result<QString> search(CheckKind kind, const QString& text) const;

    // 需核对 and 选择 of a listed entry; the row is read back afterwards.
    Result<EntryRow> setConfirm(CheckKind kind, const EntryRow& row, bool on);
    Result<EntryRow> setSelected(CheckKind kind, const EntryRow& row, bool on);
    // "  全选"/"取消全选": every listed entry of the element; answers how many rows.
    Result<int> selectAll(CheckKind kind, const QString& value, bool on);
    // A remark: blanks trimmed; nothing when empty, else the word table's BeiZhu
    // and 需核对 as setConfirm. More than 255 characters is refused.
    Result<EntryRow> setRemark(CheckKind kind, const EntryRow& row, const QString& remark);
    // A Middle Chinese value of an entry, in its word-table row and all its
    // syllable rows (one transaction); answers the rows changed.
    Result<int> setMiddleChinese(qint64 id, const QString& column, const QString& value);

    // For the comparison of two elements. `field` is one of ini, fn, inifn,
    // pt, syllable (pt and syllable by their keys) or ph. The distinct
    // syllables (keys, code-point order) whose field equals the value; every
    // syllable when the field is empty.
    Result<QStringList> syllablesWhere(const QString& field, const QString& value) const;
    // The syllable rows whose field equals the value, by ID and syid.
    Result<QList<EntryRow>> rowsByField(const QString& field, const QString& value) const;
    // The syllable rows whose syllable holds the text, literally and
    // case-sensitively (never a pattern), by ID and syid.
    Result<QList<EntryRow>> rowsContaining(const QString& text) const;

    // Reads one listed row again (after a change).
    Result<EntryRow> reread(CheckKind kind, const EntryRow& row) const;

private:
    // The stored values of a column that contains blanks to be ignored,
    // grouped by their keys; read once per build (or on first need).
    enum KeyedColumnId { SyllableKeys, PtKeys, ToneSequenceKeys, KeyedColumnCount };
    struct KeyedColumn {
        QList<InventoryItem> items;              // keys in code-point order, rows summed
        QHash<QString, QStringList> stored;      // key → the stored values
    };
    Result<const KeyedColumn*> keyed(KeyedColumnId which) const;
    // "col IN (?, …)" with its values for a key; an empty list when no value has it.
    Result<std::pair<QString, QVariantList>> matchKey(KeyedColumnId which, const QString& column, const QString& key) const;
    // The condition of a comparison field equal to a value, with its values.
    Result<std::pair<QString, QVariantList>> fieldCondition(const QString& field, const QString& value) const;
    Result<QList<EntryRow>> select(const QString& where, const QVariantList& values, bool wordTable) const;
    struct PartsGroup;   // rows of the syllable table with the same parts
    Result<void> buildWorkingTables(const QList<PartsGroup>& groups);
    // Whether `table` exists and holds exactly `rows`, in order.
    bool holds(const QString& table, const QList<QVariantList>& rows) const;

    store::TDataModuleAllUse& db_;
    QString site_;
    Inventories inv_;
    mutable std::array<std::optional<KeyedColumn>, KeyedColumnCount> keyed_;
};

} // namespace lirra::phonology
