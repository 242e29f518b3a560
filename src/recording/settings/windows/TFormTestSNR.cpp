/*
 * Builds a dialog that lists the sites, checks the recordings of the chosen site on a std::thread,
 * and lists the entries that fail in a three-column table. BtnOKClick starts the worker. The
 * worker posts progress percentages and then the whole SiteCheck back to this object as queued
 * calls, and finishCheck joins the thread, keeps the result in last_ and fills the table and the
 * floor label. BtnGoRECClick passes the selected entry to onGoToRecording, then checks that entry
 * again against last_'s noise floor and updates or removes its row. isChecking is true exactly
 * while worker_ is joinable, so each path that ends a check joins it; stopCheck does that for
 * reject and the destructor. runAutomaticRecordingCheck is separate: it runs FindRecordings
 * synchronously behind a progress window.
 */
#include "recording/settings/windows/TFormTestSNR.h"

#include "base/comm/Unit_Comm.h"
#include "base/ui/TFormProgress.h"
#include "recording/settings/RecordingCheck.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

namespace lirra::recording {

// The left pane holds the site list, the progress bar and the start and exit buttons. The right
// pane holds the go-to-recording button, the floor text and the failure table. A splitter joins
// the two panes, and its stretch factor gives the right pane the larger share of extra width.
TFormTestSNR::TFormTestSNR(app::AppContext& context, QWidget* parent) : QDialog(parent), ctx_(context)
{
    setWindowTitle(QStringLiteral("Lirra——Quennet     检查录音是否合格"));
    resize(900, 520);

    auto* left = new QWidget(this);
    auto* l = new QVBoxLayout(left);
    l->addWidget(new QLabel(QStringLiteral("请选取要检查的语言点："), left));
    ListBoxYYD = new QListWidget(left);
    l->addWidget(ListBoxYYD, 1);
    ProgressBar1 = new QProgressBar(left);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    l->addWidget(ProgressBar1);
    auto* buttons = new QHBoxLayout;
    BtnOK = new QPushButton(QStringLiteral("开始检查"), left);
    BtnOK->setEnabled(false);
    BtnExit = new QPushButton(QStringLiteral("退   出"), left);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnExit);
    l->addLayout(buttons);

    auto* right = new QWidget(this);
    auto* r = new QVBoxLayout(right);
    BtnGoREC = new QPushButton(QStringLiteral("去录音界面"), right);
    BtnGoREC->setEnabled(false);
    r->addWidget(BtnGoREC, 0, Qt::AlignLeft);
    auto* snr = new QGroupBox(QStringLiteral("手动调整信噪比水平"), right);
    auto* s = new QVBoxLayout(snr);
    LabelFloor = new QLabel(snr);
    LabelFloor->setWordWrap(true);
    s->addWidget(LabelFloor);
    r->addWidget(snr);
    auto* failures = new QGroupBox(QStringLiteral("不合格录音列表"), right);
    auto* f = new QVBoxLayout(failures);
    GridFailures = new QTableWidget(0, 3, failures);
    GridFailures->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("义项"), QStringLiteral("问题")});
    GridFailures->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridFailures->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridFailures->setSelectionMode(QAbstractItemView::SingleSelection);
    GridFailures->verticalHeader()->hide();
    GridFailures->horizontalHeader()->setStretchLastSection(true);
    f->addWidget(GridFailures);
    r->addWidget(failures, 1);

    auto* split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split);

    // If the site names cannot be read, the error is shown and the list stays empty, so BtnOK can
    // never be enabled; the dialog is still built.
    if (auto names = ctx_.core.siteNames(store::SiteOrder::Name); names)
        ListBoxYYD->addItems(*names);
    else
        ctx_.dialogs.error(this, QString::fromStdString(names.error()));

    connect(ListBoxYYD, &QListWidget::itemClicked, this, [this] { ListBoxYYDClick(); });
    connect(BtnOK, &QPushButton::clicked, this, &TFormTestSNR::BtnOKClick);
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnGoREC, &QPushButton::clicked, this, &TFormTestSNR::BtnGoRECClick);
    // BtnGoREC depends on a selected table row, so each selection change recomputes the enabled
    // state of all the buttons.
    connect(GridFailures, &QTableWidget::itemSelectionChanged, this, &TFormTestSNR::updateButtons);
    // The row is selected first because BtnGoRECClick reads the row from currentRow, not from this
    // argument.
    connect(GridFailures, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        GridFailures->selectRow(row);
        BtnGoRECClick();
    });
}

TFormTestSNR::~TFormTestSNR()
{
    // The worker captures this, so it must be joined before the members go away. stopCheck raises
    // cancel_, which checkRecordings receives, and then waits for the worker.
    stopCheck();
}

void TFormTestSNR::ListBoxYYDClick()
{
    const auto* item = ListBoxYYD->currentItem();
    // This only ever enables BtnOK: not while a check runs, and not for an item whose text is
    // blank after trimming. Disabling is left to updateButtons.
    if (item && !comm::trimBlanks(item->text()).isEmpty() && !isChecking())
        BtnOK->setEnabled(true);
}

void TFormTestSNR::BtnOKClick()
{
    const auto* item = ListBoxYYD->currentItem();
    if (!item || isChecking())
        return;
    // The entry list is read on the GUI thread before any state is reset. If it fails, the table,
    // label and bar keep the last results and no thread starts.
    auto entries = siteEntries(ctx_.core.data(), item->text());
    if (!entries) {
        ctx_.dialogs.error(this, QString::fromStdString(entries.error()));
        return;
    }
    // Recorded per run, so BtnGoRECClick and its recheck use the site that was checked even if
    // another list item is selected afterwards.
    checkedSite_ = item->text();
    GridFailures->setRowCount(0);
    LabelFloor->clear();
    ProgressBar1->setValue(0);
    // Cleared for each run, so a cancel_ left set by an earlier stopCheck does not stop this one
    // at once.
    cancel_ = false;
    const QString folder = ctx_.core.state().ProgramFolder;
    // The files are read on worker threads; progress and the result come back
    // to this window's thread as queued calls, dropped if the window is gone.
    worker_ = std::thread([this, entries = std::move(*entries), folder] {
        // shown holds the last percent posted, and starts at -1 so that the first 0 is posted too.
        // With 400 entries, done = 1..3 all give 0 and done = 4 gives 1, so at most one queued
        // call is made per percent. A total of 0 reports 100.
        int shown = -1;
        auto progress = [this, &shown](int done, int total) {
            const int percent = total > 0 ? done * 100 / total : 100;
            if (percent == shown)
                return;
            shown = percent;
            QMetaObject::invokeMethod(this, [this, percent] { ProgressBar1->setValue(percent); }, Qt::QueuedConnection);
        };
        // The result travels to the GUI thread inside a shared_ptr captured by the queued call.
        auto result = std::make_shared<SiteCheck>(checkRecordings(entries, folder, 0, progress, &cancel_));
        QMetaObject::invokeMethod(this, [this, result] { finishCheck(*result); }, Qt::QueuedConnection);
    });
    // worker_ is joinable now, so the list, BtnOK and BtnGoREC become disabled.
    updateButtons();
}

void TFormTestSNR::finishCheck(const SiteCheck& result)
{
    // The worker posts this call as its last action, so the join returns promptly. It must come
    // before updateButtons so that isChecking is already false.
    if (worker_.joinable())
        worker_.join();
    // last_ is replaced even for a cancelled run. A cancelled run then returns with the table left
    // empty from BtnOKClick and shows no report.
    last_ = result;
    updateButtons();
    if (result.cancelled)
        return;
    ProgressBar1->setValue(100);
    GridFailures->setRowCount(static_cast<int>(result.failures.size()));
    // Table row i shows last_.failures[i]. rowOfEntry and BtnGoRECClick rely on this one-to-one
    // order.
    for (int i = 0; i < result.failures.size(); ++i)
        showFailure(i, result.failures[i]);
    GridFailures->resizeColumnToContents(0);
    // The floor is shown with one decimal. The silence margin, low-peak limit and minimum SNR come
    // from the level constants, not from the result.
    LabelFloor->setText(QStringLiteral("检查了 %1 个有录音的词条。本点噪声基底 %2 dBFS：最响处不超过基底 %3 dB "
                                       "的录音算作无声；峰值低于 %4 dBFS 为音量过低，信噪比低于 %5 dB 为信噪比过低。")
                            .arg(result.checked)
                            .arg(QString::number(result.noiseFloorDbfs, 'f', 1))
                            .arg(level::kSilenceMarginDb)
                            .arg(level::kTooQuietPeakDbfs)
                            .arg(level::kMinSnrDb));
    ctx_.dialogs.information(this, checkReport(static_cast<int>(result.failures.size())));
}

void TFormTestSNR::BtnGoRECClick()
{
    const int row = GridFailures->currentRow();
    const QTableWidgetItem* id = row >= 0 ? GridFailures->item(row, 0) : nullptr;
    // Does nothing with no selected row, during a check, or when no onGoToRecording callback is
    // set.
    if (!id || isChecking() || !onGoToRecording)
        return;
    // The id is read from the UserRole data that showFailure stored, not from the shown text.
    const qint64 entry = id->data(Qt::UserRole).toLongLong();
    onGoToRecording(checkedSite_, entry);
    // Back from recording: the entry is judged again, and leaves the list when it passes.
    auto again = recheckEntry(ctx_.core.data(), ctx_.core.state().ProgramFolder, checkedSite_, entry,
                              last_.noiseFloorDbfs);
    // If the recheck fails, the error is shown and the row stays as it was.
    if (!again) {
        ctx_.dialogs.error(this, QString::fromStdString(again.error()));
        return;
    }
    // The row is found again by id, because the table may have changed. If the entry is not among
    // last_.failures, nothing is updated.
    const int at = rowOfEntry(entry);
    if (at < 0)
        return;
    // No problems means the entry now passes. Its row and its last_ element are removed together,
    // which keeps the indices aligned.
    if (again->verdict.problems == 0) {
        GridFailures->removeRow(at);
        last_.failures.removeAt(at);
    } else {
        last_.failures[at] = *again;
        showFailure(at, *again);
    }
    updateButtons();
}

// Linear scan of last_.failures that returns the first index whose id matches, or -1.
int TFormTestSNR::rowOfEntry(qint64 id) const
{
    for (int i = 0; i < last_.failures.size(); ++i)
        if (last_.failures[i].id == id)
            return i;
    return -1;
}

void TFormTestSNR::showFailure(int row, const CheckedRecording& c)
{
    auto* id = new QTableWidgetItem(QString::number(c.id));
    // The id is stored as a number under UserRole, so BtnGoRECClick does not need to parse the
    // cell text.
    id->setData(Qt::UserRole, c.id);
    GridFailures->setItem(row, 0, id);
    GridFailures->setItem(row, 1, new QTableWidgetItem(c.notes));
    auto* reasons = new QTableWidgetItem(describeProblems(c.verdict));
    // Hovering over the problem cell shows the recording's file path.
    reasons->setToolTip(c.file);
    GridFailures->setItem(row, 2, reasons);
}

void TFormTestSNR::updateButtons()
{
    const bool busy = isChecking();
    ListBoxYYD->setEnabled(!busy);
    // BtnOK needs no running check and a current list item whose trimmed text is not empty.
    BtnOK->setEnabled(!busy && ListBoxYYD->currentItem()
                      && !comm::trimBlanks(ListBoxYYD->currentItem()->text()).isEmpty());
    // BtnGoREC also needs a selected table row and an onGoToRecording callback.
    BtnGoREC->setEnabled(!busy && GridFailures->currentRow() >= 0 && static_cast<bool>(onGoToRecording));
}

void TFormTestSNR::stopCheck()
{
    // cancel_ stays set after this call; BtnOKClick clears it before the next run.
    cancel_ = true;
    if (worker_.joinable())
        worker_.join();
}

void TFormTestSNR::reject()
{
    // The worker is stopped and joined before the dialog closes.
    stopCheck();
    QDialog::reject();
}

// Returns false and shows the error if FindRecordings fails. Otherwise it shows the done message
// and returns true; the progress window is hidden in both cases.
bool runAutomaticRecordingCheck(app::AppContext& ctx, QWidget* parent)
{
    app::TFormProgress progress(parent);
    progress.setText(kMsgFindingRecordings);
    progress.show();
    progress.step();
    auto r = FindRecordings(ctx.core.data(), ctx.core.state().ProgramFolder, ctx.core.state().CurrentSiteName,
                            [&, last = -1](int p) mutable {
                                // last starts at -1, so the first report, even 0, updates the
                                // window, and repeated percents are skipped.
                                if (p == last)
                                    return;   // repaint only when the bar moves
                                last = p;
                                progress.setPercent(p);
                                progress.step();
                            });
    progress.hide();
    if (!r) {
        ctx.dialogs.error(parent, QString::fromStdString(r.error()));
        return false;
    }
    ctx.dialogs.information(parent, kMsgCheckDone);
    return true;
}

} // namespace lirra::recording
