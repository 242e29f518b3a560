#pragma once
// Bulk correction of a segmented site's transcriptions: one element (an
// initial, a final, an initial+final, a tone sequence or a syllable) replaced
// by a new value in every entry that has it, in the ticked ones or in one
// entry; the whole transcription of one entry replaced; and the undo of the
// last correction. The logic behind the verification window's page "备注·修改"
// and lirra-cli's correct, correct-entry and undo.
//
// How an entry is rewritten: its word-table PH is cut into syllables exactly
// as segmentation cuts it, only the syllables that change are replaced, and the
// entry's rows take the new syllables' parts, its PH and its tone sequence
// (the rows' pt joined by "-"). So re-segmenting the site afterwards changes
// nothing; a value that would not come back the same way is refused. An entry
// whose PH no longer cuts into its stored rows ("out-of-step": edited after
// segmentation) is left alone and reported, and so is one outside the
// representative characters when only those are worked on ("not-representative").
//
// Every correction is one transaction, values bound: a failure (a value wider
// than its column, an engine error) leaves the site as it was. Each writes an
// image of the rows it touched as they were, and a digest of them as they
// became, into the undo journal (tables UndoJournal and UndoRows) inside that
// transaction; undoLast() restores the last one unless one of its entries
// changed since, rewriting only the values that differ.
//
// Nothing here shows anything: refusals are the Result's error text (caption
// by messageCaption()), results are values the window or the command prints.
//
// Usage:
//   Correction c(dataModule, site);
//   auto r = c.modifyElement({.kind = CheckKind::Initial, .from = u"t"_s, .to = u"d"_s,
//                             .scope = CorrectionScope::All});
//   if (!r) dialogs.inform(messageCaption(r.error()), r.error());
//   else dialogs.inform(u"提示"_s, kMsgModifyDone);

#include "common/Result.h"
#include "phonology/DSW_han_CheckSYD.h"

#include <QList>
#include <QString>

namespace lirra::store {
class TDataModuleAllUse;
}

namespace lirra::phonology {

// Messages of a correction (caption "提示" unless messageCaption says otherwise).
inline const QString kMsgModifyDone = QStringLiteral(
    " 修改完毕！为了保证速度，结果并没有立即显示在界面上，如需刷新，请手动点击上面的“刷新声韵调表”。"
    "您可以多次修改完成后再统一刷新。");
inline const QString kMsgInitialHasToneOrVowel = QStringLiteral(" 此处是修改为声母，不能包含声调或韵母，请修改！");
inline const QString kMsgFinalHasTone = QStringLiteral(" 此处是修改为韵母，不能包含声调，请修改！");
inline const QString kMsgIniFnHasTone = QStringLiteral(" 此处是修改为声母+韵母，不能包含声调，请修改！");
inline const QString kMsgToneCountDiffers = QStringLiteral(" 您输入的连调数 和本音节的连调数不符，请重新输入！ ");
inline const QString kMsgToneHasOther =
    QStringLiteral(" 此处是修改为声调，不能包含声母、韵母等其他非\"-\"字符，请修改！");
inline const QString kMsgSingleSyllableOnly = QStringLiteral(
    " 此处只能修改为单音节，您要修改为多音节，请在“修改音段”处修改为所需音节！");
// " 您要修改的记音中包含非记音字符 \"" + c + "\" ，无法替换，请修改！"
QString nonTranscriptionCharacterMessage(QChar c);
// "警告：" + 声母/韵母/声韵/音节 + "\" " + value + " \"无法切分，请检查您的记音是否正确！" (caption "警告错误")
QString cannotSplitMessage(CheckKind kind, const QString& value);
// " 修改完毕！（用时： S 秒）"
QString wholeChangeDoneMessage(qint64 milliseconds);
// "提示", or "警告错误" for the cannot-split warning.
QString messageCaption(const std::string& message);

inline const QString kMsgNothingToUndo = QStringLiteral("无法撤销：没有可撤销的修改。");

// The undo journal's tables (one pair for the whole database).
inline const QString kUndoJournalTable = QStringLiteral("UndoJournal");
inline const QString kUndoRowsTable = QStringLiteral("UndoRows");

// Which rows a "只修改" run reaches: "全部替换", "替换已选择", or neither.
enum class CorrectionScope { All, Ticked, Current };

// An entry, or one syllable of it (syid > 0).
struct CorrectionTarget {
    qint64 id = 0;
    int syid = 0;
};

struct CorrectionRequest {
    CheckKind kind = CheckKind::Initial;
    QString from;                      // O: the chosen element (切音表: the row's syllable)
    QString to;                        // N: the new value
    CorrectionScope scope = CorrectionScope::All;
    // Scope current, and 切音表 in every scope: the chosen row(s). With scope
    // all or ticked they narrow the run to these entries or syllables.
    QList<CorrectionTarget> targets;
    bool onlyRepresentative = false;   // "只切分、校验音系字": YXNum below 153 only
    bool dryRun = false;               // "预览": the change list, nothing written
};

struct ChangedEntry {
    qint64 id = 0;
    QString before;      // PH before
    QString ph;          // PH after
    QString ptList;      // tone sequence after (null: none)
    int rows = 0;        // syllable rows whose parts changed
};

struct SkippedEntry {
    qint64 id = 0;
    QString reason;      // "out-of-step", "not-representative", "not-found"
};

struct CorrectionResult {
    int entries = 0;     // entries rewritten
    int rows = 0;        // syllable rows whose parts changed
    QList<ChangedEntry> changed;
    QList<SkippedEntry> skipped;
    qint64 undo = 0;     // the journal entry, 0 when nothing was written
};

struct WholeChangeResult {
    qint64 id = 0;
    QString before, ph;
    QString ptList;      // null for a blank transcription
    int updated = 0, added = 0, removed = 0;
    qint64 undo = 0;
    qint64 ms = 0;
    QString message;     // wholeChangeDoneMessage(ms)
};

struct UndoResult {
    qint64 undone = 0;   // the journal entry
    QString kind, from, to;
    int entries = 0, rows = 0;
};

// The list row the window goes to after a "只修改" run: with c ticked rows
// processed and p the remembered position, row p − c + 1 when c > 0, else p,
// kept within the list; -1 for an empty list. 0-based rows.
int listRowAfterModify(int remembered, int processedTicked, int rowCount);

class Correction {
public:
    Correction(store::TDataModuleAllUse& db, QString site);

    // "修改" of "只修改".
    Result<CorrectionResult> modifyElement(const CorrectionRequest& request);
    // "修改" of "修改任一音段": the entry's transcription becomes `text`
    // (stored trimmed), its rows are rewritten, added or removed to match.
    Result<WholeChangeResult> modifyWhole(qint64 id, const QString& text, bool dryRun = false);
    // "撤销修改": restores the rows of the site's last correction.
    Result<UndoResult> undoLast();

private:
    store::TDataModuleAllUse& db_;
    QString site_;
};

// Undo journal upkeep for the site operations: a deleted or re-imported site
// (and a full segmentation) loses its journal, a renamed one takes it along.
Result<void> clearUndoJournal(store::TDataModuleAllUse& db, const QString& site);
Result<void> renameUndoJournal(store::TDataModuleAllUse& db, const QString& from, const QString& to);

} // namespace lirra::phonology
