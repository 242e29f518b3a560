/*
 * Dialog for checking and segmenting the transcriptions of the current site. It holds a toolbar, a
 * list of entries that could not be segmented, an edit line for the current entry's transcription,
 * and plot panes driven by an entry player. The work itself is done by cut_. The list model writes
 * transcriptions back through cut_.storeTranscription. Text typed in the edit line is stored
 * through storeEdit before each toolbar action and on closing, and through storePh when the
 * current row changes. Segmentation runs pass through withProgress, which disables the list during
 * the run; after a successful run, inventories are marked stale and the list is reloaded.
 */
#include "phonology/windows/TFormCheckCutSYD.h"

#include "base/ui/Fonts.h"
#include "base/ui/ToolButton.h"
#include "base/ui/TFormProgress.h"
#include "phonology/windows/ListedEntriesModel.h"
#include "phonology/windows/TFormReplace.h"
#include "recording/settings/InputMethods.h"
#include "signal/widgets/EntryPlots.h"
#include "signal/widgets/F0Plot.h"
#include "signal/widgets/TFPlot.h"
#include "signal/widgets/WavePlot.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

namespace lirra::phonology {

namespace {

// The timeout handed to the entry player.
constexpr int kWaitMs = 3000;   // longest wait for the player to stop

// Transcriptions typed into the list are written in the IPA font with the IPA input method.
class IpaDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Gives the grid's cell editor the IPA font and binds it to the IPA input method. The base
    // editor may be null, hence the check.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor) {
            editor->setFont(app::ipaFont(12));
            recording::bindIme(editor, [] { return recording::ImeKind::Ipa; });
        }
        return editor;
    }
};

// Alt+C plays the loaded recording, both from the list and from the edit line.
bool isAltC(const QKeyEvent* k)
{
    return k->key() == Qt::Key_C && (k->modifiers() & Qt::AltModifier);
}

} // namespace

// cut_ is bound to the site that is current when the dialog is built.
TFormCheckCutSYD::TFormCheckCutSYD(app::AppContext& context, QWidget* parent)
    : QDialog(parent), ctx_(context), cut_(context.core.data(), context.core.state().CurrentSiteName)
{
    setObjectName(QStringLiteral("TFormCheckCutSYD"));
    setWindowTitle(QStringLiteral("检查/切分声韵调"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(878, 546);
    // Grid edits are written straight through cut_; any refusal comes back through writeFailed and
    // is shown as an error.
    model_ = new ListedEntriesModel(
        [this](qint64 rowid, const QString& ph) { return cut_.storeTranscription(rowid, ph); }, this);
    connect(model_, &ListedEntriesModel::writeFailed, this, [this](const QString& m) { ctx_.dialogs.error(this, m); });
    buildLayout();
}

TFormCheckCutSYD::~TFormCheckCutSYD()
{
    if (WavePlot1 && WavePlot1->Playing())
        WavePlot1->PlayStop();
}

void TFormCheckCutSYD::buildLayout()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 0);
    auto* tools = new QHBoxLayout;
    // Each button is created into the toolbar row and stored into the member pointer passed by
    // reference.
    auto button = [this, tools](QPushButton*& b, const QString& text, const char* name) {
        b = app::toolButton(this, tools, text, name);
    };
    button(BtnCheckSYD, QStringLiteral("只切分错误记音"), "BtnCheckSYD");
    button(BtnCutSYD, QStringLiteral("切分声韵调"), "BtnCutSYD");
    button(BtnVerify, QStringLiteral("声韵调校验"), "BtnVerify");
    button(BtnBackREC, QStringLiteral("回录音界面"), "BtnBackREC");
    button(BtnReplace, QStringLiteral("整体替换"), "BtnReplace");
    tools->addStretch(1);
    root->addLayout(tools);
    // The verification itself is started from the main window.
    BtnVerify->setEnabled(false);

    auto* split = new QSplitter(Qt::Horizontal, this);
    auto* left = new QWidget(split);
    auto* l = new QVBoxLayout(left);
    l->setContentsMargins(0, 0, 0, 0);
    LabelPH = new QLabel(QStringLiteral("修改当前词条读音为："), left);
    LabelPH->setFont(app::chineseFont());
    l->addWidget(LabelPH);
    DBEditPH = new QLineEdit(left);
    DBEditPH->setObjectName(QStringLiteral("DBEditPH"));
    DBEditPH->setFont(app::ipaFont(16));
    LabelPH->setBuddy(DBEditPH);
    recording::bindIme(DBEditPH, [] { return recording::ImeKind::Ipa; });
    DBEditPH->installEventFilter(this);
    l->addWidget(DBEditPH);
    DBGridEhSy = new QTableView(left);
    DBGridEhSy->setObjectName(QStringLiteral("DBGridEhSy"));
    DBGridEhSy->setModel(model_);
    DBGridEhSy->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEhSy->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEhSy->setItemDelegateForColumn(ListedEntriesModel::ColPh, new IpaDelegate(DBGridEhSy));
    DBGridEhSy->verticalHeader()->hide();
    DBGridEhSy->horizontalHeader()->setStretchLastSection(true);
    DBGridEhSy->setColumnWidth(ListedEntriesModel::ColId, 60);
    DBGridEhSy->installEventFilter(this);
    l->addWidget(DBGridEhSy, 1);
    // The edit for the row being left is stored before showEditFor overwrites the line with the
    // new row's text. Otherwise the typing would be lost.
    connect(DBGridEhSy->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now, const QModelIndex& before) {
                // A data-bound edit posts its change when the list moves on.
                if (before.isValid() && DBEditPH->isModified()) {
                    if (auto r = model_->storePh(before.row(), DBEditPH->text()); !r)
                        ctx_.dialogs.error(this, QString::fromStdString(r.error()));
                }
                showEditFor(now.isValid() ? now.row() : -1);
            });
    // A click only loads the recording; playing is left to the keyboard.
    connect(DBGridEhSy, &QTableView::clicked, this, [this] { connectToFile(false); });
    // Refreshes the edit line when the current row's data changes, for example after a grid edit,
    // unless it holds unsaved typing that would otherwise be overwritten.
    connect(model_, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        const int row = currentRow();
        if (row >= from.row() && row <= to.row() && !DBEditPH->isModified())
            showEditFor(row);
    });

    const sig::EntryPlots plots = sig::makeEntryPlots(split, -93);
    PlotPanes = plots.panes;
    WavePlot1 = plots.wave;
    TFPlot1 = plots.tf;
    F0Plot1 = plots.f0;
    player_ = sig::EntryPlayer(plots, kWaitMs);
    PlotPanes->setStretchFactor(0, 2);
    PlotPanes->setStretchFactor(1, 3);
    PlotPanes->setStretchFactor(2, 2);
    split->addWidget(left);
    split->addWidget(PlotPanes);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    split->setChildrenCollapsible(false);
    left->setMinimumWidth(260);
    PlotPanes->setMinimumWidth(300);
    split->setSizes({360, 518});
    PlotPanes->setSizes({160, 200, 150});
    root->addWidget(split, 1);

    // The status line shows the site name as it was when the dialog was built.
    StatusBar1 = new QLabel(QStringLiteral("当前语言点为：") + ctx_.core.state().CurrentSiteName, this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFont(app::chineseFont());
    StatusBar1->setFrameShape(QFrame::StyledPanel);
    root->addWidget(StatusBar1);

    connect(BtnCheckSYD, &QPushButton::clicked, this, &TFormCheckCutSYD::BtnCheckSYDClick);
    connect(BtnCutSYD, &QPushButton::clicked, this, &TFormCheckCutSYD::BtnCutSYDClick);
    connect(BtnBackREC, &QPushButton::clicked, this, &TFormCheckCutSYD::BtnBackRECClick);
    connect(BtnReplace, &QPushButton::clicked, this, &TFormCheckCutSYD::BtnReplaceClick);
}

// cut_.prepare is told whether a new word list was attached. On success that flag is cleared and
// the syllable table name is recorded. Errors are shown over the parent, since the dialog is not
// yet visible.
Result<void> TFormCheckCutSYD::prepare()
{
    app::SharedState& st = ctx_.core.state();
    if (auto r = cut_.prepare(st.BoolNewWordList); !r) {
        ctx_.dialogs.error(parentWidget(), QString::fromStdString(r.error()));
        return r;
    }
    // The table now describes the attached word list.
    st.BoolNewWordList = false;
    st.SyllableTableName = cut_.syllableTable();
    return {};
}

int TFormCheckCutSYD::currentRow() const
{
    const QModelIndex i = DBGridEhSy->selectionModel()->currentIndex();
    // Gives −1 when there is no current index, or when it points past a model that was reset to
    // fewer rows.
    return i.isValid() && i.row() < model_->rowCount() ? i.row() : -1;
}

void TFormCheckCutSYD::setCurrentRow(int row)
{
    if (row < 0 || row >= model_->rowCount())
        return;
    // Keeps the current column; with no current index the column is −1, and std::max makes it 0.
    const QModelIndex at = model_->index(row, std::max(0, DBGridEhSy->currentIndex().column()));
    DBGridEhSy->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    DBGridEhSy->scrollTo(at);
}

void TFormCheckCutSYD::showEditFor(int row)
{
    DBEditPH->setText(row >= 0 ? model_->entry(row).ph : QString());
    // Clearing the modified flag keeps freshly loaded text from being taken for a user edit, and
    // end(false) puts the cursor at the end without selecting.
    DBEditPH->setModified(false);
    DBEditPH->end(false);
}

// Does nothing unless the line was modified. On success the text is reloaded from the model, which
// also clears the flag. On failure the flag stays set, so the typed text survives for another
// attempt.
void TFormCheckCutSYD::storeEdit()
{
    const int row = currentRow();
    if (row < 0 || !DBEditPH->isModified())
        return;
    if (auto r = model_->storePh(row, DBEditPH->text()); !r) {
        ctx_.dialogs.error(this, QString::fromStdString(r.error()));
        return;
    }
    showEditFor(row);
}

void TFormCheckCutSYD::reloadList()
{
    const int keep = currentRow();
    auto entries = cut_.listedEntries();
    if (!entries) {
        ctx_.dialogs.error(this, QString::fromStdString(entries.error()));
        return;
    }
    model_->setEntries(*entries);
    if (model_->rowCount() == 0) {
        showEditFor(-1);
        return;
    }
    // Keeps the selection near where it was. For example, a previous row 7 in a list shrunk to 5
    // rows lands on row 4, and no previous row (−1) lands on row 0.
    setCurrentRow(std::clamp(keep, 0, model_->rowCount() - 1));
    showEditFor(currentRow());
}

void TFormCheckCutSYD::setListEnabled(bool on)
{
    DBGridEhSy->setEnabled(on);
    DBEditPH->setEnabled(on);
}

// The progress dialog is a local that lives only through the run; each percentage reported through
// options.progress updates it. The list and edit line are disabled while run executes and
// re-enabled before the result is returned.
Result<RunSummary> TFormCheckCutSYD::withProgress(QWidget* owner,
                                                  const std::function<Result<RunSummary>(SegmentOptions&)>& run)
{
    app::TFormProgress progress(owner);
    progress.setText(kProgressSegmenting);
    progress.show();
    progress.step();
    SegmentOptions options;
    options.progress = [&](int p) {
        progress.setPercent(p);
        progress.step();
    };
    setListEnabled(false);
    auto result = run(options);
    setListEnabled(true);
    progress.hide();
    return result;
}

void TFormCheckCutSYD::BtnCutSYDClick()
{
    storeEdit();
    app::SharedState& st = ctx_.core.state();
    // Until the window is shown its messages belong to the main window.
    QWidget* owner = isVisible() ? this : parentWidget();
    auto run = withProgress(owner, [&](SegmentOptions& options) {
        // Whether only representative entries are segmented comes from the shared state.
        options.onlyRepresentative = st.OnlyRepresentative;
        return cut_.segmentSite(options);
    });
    if (!run) {
        ctx_.dialogs.error(owner, QString::fromStdString(run.error()));
        return;
    }
    st.InventoriesStale = true;
    // After a whole-site run the syllable table is bound again before the list is reloaded, and
    // the closing message depends on whether cut_ recorded errors.
    ctx_.core.data().bindSyllableTable(cut_.site());
    reloadList();
    ctx_.dialogs.information(owner, cut_.errors().isEmpty() ? kMsgSegmentDone : kMsgSegmentErrors);
}

void TFormCheckCutSYD::BtnCheckSYDClick()
{
    storeEdit();
    // Only the listed entries are segmented again.
    auto run = withProgress(this, [&](SegmentOptions& options) { return cut_.resegmentListed(options); });
    if (!run) {
        ctx_.dialogs.error(this, QString::fromStdString(run.error()));
        return;
    }
    ctx_.core.state().InventoriesStale = true;
    // If errors remain, the dialog stays open on the reloaded list. Otherwise the list is cleared
    // and the dialog is accepted.
    if (!cut_.errors().isEmpty()) {
        ctx_.dialogs.information(this, kMsgResegmentErrors);
        reloadList();
        return;
    }
    ctx_.dialogs.information(this, kMsgSegmentDone);
    model_->setEntries({});
    showEditFor(-1);
    accept();
}

void TFormCheckCutSYD::BtnReplaceClick()
{
    storeEdit();
    TFormReplace replace(this);
    // Capturing replace by reference holds because exec() blocks until that dialog closes.
    replace.onReplaceAll = [this, &replace](const QString& search, const QString& replacement) {
        replaceInListed(search, replacement, &replace);
    };
    replace.exec();
}

// Messages go to owner, the replace dialog when called from it, so they appear above that dialog.
void TFormCheckCutSYD::replaceInListed(const QString& search, const QString& replacement, QWidget* owner)
{
    storeEdit();
    setListEnabled(false);
    auto changed = cut_.replaceInListed(search, replacement);
    setListEnabled(true);
    if (!changed) {
        ctx_.dialogs.error(owner, QString::fromStdString(changed.error()));
        return;
    }
    reloadList();
    ctx_.dialogs.information(owner, kMsgReplaceDone);
}

void TFormCheckCutSYD::BtnBackRECClick()
{
    storeEdit();
    // Records the current entry's id in LastEntryId before closing, then calls onBackToRecording
    // when it is set.
    if (const int row = currentRow(); row >= 0)
        ctx_.core.state().LastEntryId = model_->entry(row).id.toInt();
    close();
    if (onBackToRecording)
        onBackToRecording();
}

void TFormCheckCutSYD::stopPlayback()
{
    player_.stop();
}

void TFormCheckCutSYD::connectToFile(bool playWhenFullGloss)
{
    const int row = currentRow();
    // With no current row an empty ListedRecording is loaded. A recording plays only when asked,
    // when its path is non-empty and when underFullGloss is set.
    const ListedRecording rec = row < 0 ? ListedRecording{}
                                        : findListedRecording(ctx_.core.state().ProgramFolder, cut_.site(),
                                                              model_->entry(row));
    if (auto r = player_.load(rec.path); !r) {
        ctx_.dialogs.warning(this, QString::fromStdString(r.error()));
        return;
    }
    if (!rec.path.isEmpty() && playWhenFullGloss && rec.underFullGloss)
        playLoaded();
}

void TFormCheckCutSYD::playLoaded()
{
    if (auto r = player_.play(); !r)
        ctx_.dialogs.warning(this, QString::fromStdString(r.error()));
}

void TFormCheckCutSYD::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The player is attached to audioSource on each show. A recording is loaded only if the wave
    // plot has no file yet.
    player_.attach(audioSource);
    // The linguist sees the first listed entry's recording without a click.
    if (currentRow() < 0)
        setCurrentRow(0);
    if (WavePlot1->FileName().isEmpty())
        connectToFile(false);
    DBGridEhSy->setFocus();
}

void TFormCheckCutSYD::closeEvent(QCloseEvent* e)
{
    storeEdit();
    stopPlayback();
    QDialog::closeEvent(e);
}

void TFormCheckCutSYD::done(int result)
{
    // Esc ends the dialog without a close event: the edit and the playback
    // are dealt with as on closing.
    storeEdit();
    stopPlayback();
    QDialog::done(result);
}

bool TFormCheckCutSYD::eventFilter(QObject* watched, QEvent* event)
{
    // Keys of the list and the edit line are handled first; anything they do not consume goes on
    // to QDialog.
    if (watched == DBGridEhSy && gridKey(event))
        return true;
    if (watched == DBEditPH && editKey(event))
        return true;
    return QDialog::eventFilter(watched, event);
}

bool TFormCheckCutSYD::gridKey(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (isAltC(k)) {
            playLoaded();
            return true;
        }
        // A release of Enter that ends an edit in the list was pressed in the editor.
        enterPressed_ = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        return false;
    }
    // Up and Down are handled on release, after the view has already moved the current row, and
    // auto-repeated releases are skipped.
    if (event->type() != QEvent::KeyRelease || static_cast<QKeyEvent*>(event)->isAutoRepeat())
        return false;
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: connectToFile(true); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // std::exchange reads and clears the flag at once. A release plays only when the matching
        // press reached the grid too, so Enter that closes a cell edit does not play.
        if (std::exchange(enterPressed_, false))
            playLoaded();
        return true;
    default: return false;
    }
}

// Enter stores the edit, and Up or Down store it and then move one row within bounds, loading
// without playing. Focus and cursor are put back at the end of the line; any other key passes
// through.
bool TFormCheckCutSYD::editKey(QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(event);
    if (isAltC(k)) {
        playLoaded();
        return true;
    }
    switch (k->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        storeEdit();
        break;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        storeEdit();
        // On row 0, Up gives −1 and nothing moves. With no current row, currentRow is −1 and Down
        // gives row 0.
        const int row = currentRow() + (k->key() == Qt::Key_Up ? -1 : 1);
        if (row >= 0 && row < model_->rowCount()) {
            setCurrentRow(row);
            connectToFile(false);
        }
        break;
    }
    default: return false;
    }
    DBEditPH->setFocus();
    DBEditPH->end(false);
    return true;
}

} // namespace lirra::phonology
