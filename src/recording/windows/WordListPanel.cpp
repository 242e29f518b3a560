/*
 * Builds the list model with a writer that stores each edit in the current site's table, and wraps
 * it in a GuardedSelection whose guard asks hooks_.beforeMove before the current row is left.
 * Programmatic resets set the selection's `bypass` flag, so those moves skip the guard. The filter
 * check boxes, the representative-first order and the column filter from a title menu live in
 * options_, and each change reloads the rows through loadEntries. Search keeps the hit IDs in
 * results_ with a 1-based resultPos_ and moves by ID through goToRow, so every step passes the
 * guard. setSearchButtons mirrors the position on the search button and the four step buttons.
 */
#include "recording/windows/WordListPanel.h"

#include "recording/windows/GuardedSelection.h"
#include "recording/windows/WordListModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

namespace lirra::recording {

WordListPanel::WordListPanel(app::AppContext& ctx, QWidget& host, RecWindowControls& c, Hooks hooks)
    : QObject(&host), ctx_(ctx), host_(host), c_(c), hooks_(std::move(hooks))
{
    // site() is read at each write, so edits go to the site that is current at that moment.
    model_ = new WordListModel(
        [this](qint64 rowid, Field f, const QVariant& v) { return setField(ctx_.core.data(), site(), rowid, f, v); },
        this);
    // The guard receives the row being left; the target row is not passed on.
    selection_ = new GuardedSelection(model_, [this](int from, int) { return hooks_.beforeMove(from); }, this);
}

QItemSelectionModel* WordListPanel::selection() const { return selection_; }

QString WordListPanel::site() const { return ctx_.core.state().CurrentSiteName; }

void WordListPanel::connectControls()
{
    connect(c_.cxGridWordList->horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
            [this](const QPoint& p) { showColumnMenu(p); });
    connect(c_.BtnSearch, &QPushButton::clicked, this, [this] { search(); });
    connect(c_.EditSearchKey, &QLineEdit::returnPressed, this, [this] { search(); });
    connect(c_.BtnEndSearch, &QPushButton::clicked, this, [this] { endSearch(); });
    connect(c_.BtnFirst, &QPushButton::clicked, this, [this] { stepSearch(0); });
    connect(c_.BtnPrior, &QPushButton::clicked, this, [this] { stepSearch(1); });
    connect(c_.BtnNext, &QPushButton::clicked, this, [this] { stepSearch(2); });
    connect(c_.BtnLast, &QPushButton::clicked, this, [this] { stepSearch(3); });
    connect(c_.ChBoxShowPH, &QCheckBox::toggled, this,
            [this](bool on) { c_.cxGridWordList->setColumnHidden(WordListModel::ColPh, !on); });
    connect(c_.ChBoxNeedConfirm, &QCheckBox::clicked, this, [this](bool on) {
        // The two filter boxes share one filter: the one clicked last decides.
        options_.filter = on ? ListFilter::NeedConfirm : ListFilter::None;
        reload();
    });
    connect(c_.ChBoxNotREC, &QCheckBox::clicked, this, [this](bool on) {
        options_.filter = on ? ListFilter::NotRecorded : ListFilter::None;
        reload();
    });
    connect(c_.ChBoxOrderByYX, &QCheckBox::clicked, this, [this](bool on) {
        options_.representativeFirst = on;
        reload();
    });
    // Reads ChBoxEditMid at click time; the model consults the flag in flags() and setData().
    auto midClick = [this] { model_->setMidEditable(c_.ChBoxEditMid->isChecked()); };
    connect(c_.ChBoxEditMid, &QCheckBox::clicked, this, midClick);
    connect(c_.ChBoxAutoPlay, &QCheckBox::clicked, this, midClick);
    // Runs on every change of the current row, whether guarded or bypassed.
    connect(selection_, &QItemSelectionModel::currentRowChanged, this, [this] { hooks_.afterMove(); });
}

const Entry* WordListPanel::current() const
{
    const QModelIndex i = selection_->currentIndex();
    // Also checks that the row still exists, so a stale index after a reset gives nullptr rather
    // than a dangling entry.
    return i.isValid() && i.row() < model_->rowCount() ? &model_->entry(i.row()) : nullptr;
}

// -1 when there is no current index.
int WordListPanel::currentRow() const { return selection_->currentIndex().row(); }

void WordListPanel::showColumnMenu(const QPoint& p)
{
    // logicalIndexAt maps the click position to the model column, even if the sections were moved.
    const int column = c_.cxGridWordList->horizontalHeader()->logicalIndexAt(p);
    const QString name = filterColumnName(column);
    // "中古拟音" and points outside any section give an empty name, so no menu opens.
    if (name.isEmpty())
        return;
    // The values are read fresh from the database each time the menu opens.
    auto values = distinctColumnValues(ctx_.core.data(), site(), name);
    if (!values) {
        ctx_.dialogs.error(&host_, QString::fromStdString(values.error()));
        return;
    }
    QMenu menu(&host_);
    menu.addAction(QStringLiteral("（全部）"), this, [this] { setColumnFilter(-1, QString()); });
    menu.addSeparator();
    for (const QString& v : *values) {
        QAction* a = menu.addAction(v.isEmpty() ? QStringLiteral("（空白）") : v, this,
                                    [this, column, v] { setColumnFilter(column, v); });
        a->setCheckable(true);
        // Ticks the value of the active column filter, matched by database column name.
        a->setChecked(options_.columnFilter == name && options_.columnFilterValue == v);
    }
    // exec runs the menu's own event loop; a chosen action calls setColumnFilter before exec
    // returns.
    menu.exec(c_.cxGridWordList->horizontalHeader()->mapToGlobal(p));
}

QString WordListPanel::filterColumnName(int modelColumn) const
{
    switch (modelColumn) {
    case WordListModel::ColId: return QStringLiteral("ID");
    case WordListModel::ColPhrase: return QStringLiteral("Phrase");
    case WordListModel::ColNotes: return QStringLiteral("Notes");
    case WordListModel::ColPh: return QStringLiteral("PH");
    case WordListModel::ColConfirm: return QStringLiteral("IsConfirm");
    default:
        if (modelColumn >= WordListModel::ColMid0 && modelColumn < WordListModel::ColMid0 + 6)
            return QString::fromLatin1(kMidColumns[static_cast<size_t>(modelColumn - WordListModel::ColMid0)]);
        return {};   // 中古拟音 has no column to filter on
    }
}

void WordListPanel::setColumnFilter(int modelColumn, const QString& value)
{
    // -1, or any column without a name, gives an empty name, and the value is then cleared as
    // well; this is how "（全部）" removes the filter.
    options_.columnFilter = filterColumnName(modelColumn);
    options_.columnFilterValue = options_.columnFilter.isEmpty() ? QString() : value;
    reload();
}

void WordListPanel::reload()
{
    // The rowid is taken before the reload, because the reset replaces the entry that `cur` points
    // to. With no current entry, `keep` is 0.
    const Entry* cur = current();
    const qint64 keep = cur ? cur->rowid : 0;
    // A reload may drop the current row (a filter): settle the take first.
    if (!hooks_.settleTake())
        return;
    auto rows = loadEntries(ctx_.core.data(), site(), options_);
    if (!rows) {
        ctx_.dialogs.error(&host_, QString::fromStdString(rows.error()));
        return;
    }
    // With bypass set, the reset and the reselection skip the before-move guard; the take was
    // already settled above.
    selection_->bypass = true;
    model_->setEntries(*rows);
    // Example: when the new filter hides the kept entry, rowOfRowid gives -1 and row 0 is
    // selected; an empty list leaves -1 and nothing is selected.
    int row = model_->rowOfRowid(keep);
    if (row < 0 && model_->rowCount() > 0)
        row = 0;
    if (row >= 0)
        selection_->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection_->bypass = false;
    // Reapplied after each reload so the PH column matches the check box.
    c_.cxGridWordList->setColumnHidden(WordListModel::ColPh, !c_.ChBoxShowPH->isChecked());
    if (row >= 0)
        c_.cxGridWordList->scrollTo(model_->index(row, 0));
    else
        hooks_.afterMove();   // an empty list: clear the fields and the plot
}

void WordListPanel::showAfterRemoval(qint64 removedRowid)
{
    // The neighbour is chosen before reloading: the row after the removed one, otherwise the one
    // before. Example: removing row 4 of 5 picks row 3. If the removed rowid is not in the model,
    // row is -1 and the first row is picked.
    const int row = model_->rowOfRowid(removedRowid);
    qint64 nextRowid = 0;
    if (row + 1 < model_->rowCount())
        nextRowid = model_->entry(row + 1).rowid;
    else if (row > 0)
        nextRowid = model_->entry(row - 1).rowid;
    auto rows = loadEntries(ctx_.core.data(), site(), options_);
    // A failed load keeps the old rows and shows no message.
    if (!rows)
        return;
    selection_->bypass = true;
    model_->setEntries(*rows);
    const int to = model_->rowOfRowid(nextRowid);
    // If the neighbour is hidden as well, no row is selected, and afterMove then clears the fields
    // and the plot.
    if (to >= 0)
        selection_->setCurrentIndex(model_->index(to, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection_->bypass = false;
    if (to < 0)
        hooks_.afterMove();
}

void WordListPanel::refreshEntry(qint64 rowid)
{
    // When loadEntry fails, the row keeps its old values.
    if (auto e = loadEntry(ctx_.core.data(), site(), rowid))
        model_->updateEntry(*e);
}

bool WordListPanel::goToRow(int row)
{
    if (row < 0 || row >= model_->rowCount())
        return false;
    QTableView* list = c_.cxGridWordList;
    // Keeps the current column, so the cell cursor stays in the same column on the new row.
    selection_->setCurrentIndex(model_->index(row, list->currentIndex().isValid() ? list->currentIndex().column() : 0),
                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The guard may refuse the move. The current index then stays unchanged, and the check against
    // `row` reports it.
    const bool moved = selection_->currentIndex().row() == row;
    if (moved)
        list->scrollTo(selection_->currentIndex());
    return moved;
}

bool WordListPanel::goToId(qint64 id) { return goToRow(model_->rowOfId(id)); }

void WordListPanel::search()
{
    const QString key = c_.EditSearchKey->text();
    // The combo box index is cast straight to SearchKind, so the order of its items has to follow
    // that enum.
    auto found = searchEntries(ctx_.core.data(), site(), static_cast<SearchKind>(c_.ComBoxSearchKind->currentIndex()), key);
    if (!found) {
        ctx_.dialogs.error(&host_, QString::fromStdString(found.error()));
        return;
    }
    if (found->isEmpty()) {
        ctx_.dialogs.information(&host_, QStringLiteral("未 找 到 所 搜 索 词 条 ！"));
        return;
    }
    results_ = *found;
    // resultPos_ counts from 1; 0 means no search is active.
    resultPos_ = 1;
    // The key stays locked until endSearch, so the hits always match the text shown.
    c_.EditSearchKey->setEnabled(false);
    // The move may be refused by the guard, but the buttons are still updated to position 1.
    goToId(results_.first());
    setSearchButtons();
}

void WordListPanel::setSearchButtons()
{
    const int n = results_.size();
    // Example: five hits starting with 121, at position 1, give "121(1/5)". `value` returns 0 for
    // a position outside the list.
    c_.BtnSearch->setText(QString::number(results_.value(resultPos_ - 1)) + QStringLiteral("(")
                          + QString::number(resultPos_) + QStringLiteral("/") + QString::number(n) + QStringLiteral(")"));
    if (n <= 1) {
        for (QPushButton* b : {c_.BtnFirst, c_.BtnPrior, c_.BtnNext, c_.BtnLast})
            b->setEnabled(false);
        return;
    }
    const bool atEnd = resultPos_ >= n, atStart = resultPos_ <= 1;
    c_.BtnNext->setEnabled(!atEnd);
    c_.BtnLast->setEnabled(!atEnd);
    c_.BtnFirst->setEnabled(!atStart);
    c_.BtnPrior->setEnabled(!atStart);
}

void WordListPanel::stepSearch(int which)
{
    if (results_.isEmpty())
        return;
    int pos = resultPos_;
    switch (which) {
    case 0: pos = 1; break;
    // Previous and next clamp to the range 1..n; for example, "previous" at position 1 stays at 1.
    case 1: pos = std::max(1, pos - 1); break;
    case 2: pos = std::min(int(results_.size()), pos + 1); break;
    default: pos = int(results_.size()); break;
    }
    // A result hidden by the list's filter cannot be shown; the step still counts.
    const int row = model_->rowOfId(results_[pos - 1]);
    if (row >= 0 && !goToRow(row))
        return;   // the take could not be saved: stay
    resultPos_ = pos;
    setSearchButtons();
}

void WordListPanel::endSearch()
{
    for (QPushButton* b : {c_.BtnFirst, c_.BtnPrior, c_.BtnNext, c_.BtnLast})
        b->setEnabled(false);
    results_.clear();
    resultPos_ = 0;
    c_.EditSearchKey->setEnabled(true);
    c_.EditSearchKey->setFocus();
    c_.BtnSearch->setText(QStringLiteral("搜 索"));
}

void WordListPanel::copyCell()
{
    // Copies the display text of the view's current cell.
    QApplication::clipboard()->setText(c_.cxGridWordList->currentIndex().data().toString());
}

} // namespace lirra::recording
