/*
 * Runs the tone-value analysis for one site and shows its `ToneReport`. `analyse` stores the
 * report in `report_` and calls `fill`, which writes the summary label and the two tables.
 * `ChartView` holds references to `report_`, `highlight_` and `outlier_`, so a plain `update()`
 * repaints it with whatever those members hold now. A click in the suspect table goes through
 * `chooseOutlier`, which sets the two indexes, repaints and passes the recording on. The first
 * analysis is started from `showEvent`.
 */
#include "phonology/windows/TToneValuePage.h"

#include "base/ui/Fonts.h"
#include "base/ui/ToolButton.h"
#include "phonology/ToneChart.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace lirra::phonology {

namespace {

// Paints the page's report with drawToneChart.
class ChartView final : public QWidget {
public:
    // Holds references, not copies, to the page's members. The view is a child of the page's
    // splitter, so it is destroyed with the page and never reads freed members.
    ChartView(const std::optional<ToneReport>& report, const int& highlight, const int& outlier, QWidget* parent)
        : QWidget(parent), report_(report), highlight_(highlight), outlier_(outlier)
    {
        setMinimumSize(360, 220);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        // With no report, because nothing has been measured yet or the last run failed, the
        // placeholder text is drawn instead.
        if (report_)
            drawToneChart(p, rect(), *report_, highlight_, outlier_);
        else
            p.drawText(rect(), Qt::AlignCenter, QStringLiteral("尚未测量"));
    }

private:
    const std::optional<ToneReport>& report_;
    const int& highlight_;
    const int& outlier_;
};

// Builds a read-only table that selects one whole row at a time. Its column count is the number of
// headers, and row numbers are hidden.
QTableWidget* table(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* t = new QTableWidget(0, int(headers.size()), parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setHorizontalHeaderLabels(headers);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    t->setFont(app::ipaFont(12));
    return t;
}

// Rows must already exist: callers set the row count before filling rows.
void setRow(QTableWidget* t, int row, const QStringList& cells)
{
    for (int c = 0; c < cells.size(); ++c)
        t->setItem(row, c, new QTableWidgetItem(cells[c]));
}

} // namespace

TToneValuePage::TToneValuePage(app::AppContext& context, QString site, QWidget* parent)
    : QWidget(parent), ctx_(context), site_(std::move(site))
{
    setObjectName(QStringLiteral("TToneValuePage"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    auto* row = new QHBoxLayout;
    BtnMeasure = app::toolButton(this, row, QStringLiteral("重新测量"), "BtnMeasure");
    LabelSummary = new QLabel(this);
    LabelSummary->setObjectName(QStringLiteral("LabelSummary"));
    LabelSummary->setFont(app::chineseFont());
    row->addWidget(LabelSummary, 1);
    root->addLayout(row);

    auto* split = new QSplitter(Qt::Horizontal, this);
    // Wired to the members before any report exists; it paints the placeholder until `analyse`
    // succeeds.
    Chart = new ChartView(report_, highlight_, outlier_, split);
    Chart->setObjectName(QStringLiteral("ToneChart"));
    PageLists = new QTabWidget(split);
    PageLists->setFont(app::chineseFont());
    GridOutliers = table(PageLists, "GridOutliers",
                         {QStringLiteral("ID"), QStringLiteral("词"), QStringLiteral("记音"), QStringLiteral("记为"),
                          QStringLiteral("像")});
    GridUnusable = table(PageLists, "GridUnusable", {QStringLiteral("ID"), QStringLiteral("记为"), QStringLiteral("原因")});
    PageLists->addTab(GridOutliers, QStringLiteral("可疑词条"));
    PageLists->addTab(GridUnusable, QStringLiteral("不可用音节"));
    split->addWidget(Chart);
    split->addWidget(PageLists);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    root->addWidget(split, 1);

    connect(BtnMeasure, &QPushButton::clicked, this, &TToneValuePage::analyse);
    // Only suspect rows react to clicks; the unusable list has no action.
    connect(GridOutliers, &QTableWidget::cellClicked, this, [this](int r, int) { chooseOutlier(r); });
}

void TToneValuePage::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Measured once the page is first seen, after it has painted.
    if (!measured_) {
        // Set before the timer is queued, so showing the page again never queues a second run. A
        // zero-delay timer runs after control returns to the event loop, which lets the page paint
        // first.
        measured_ = true;
        QTimer::singleShot(0, this, &TToneValuePage::analyse);
    }
}

bool TToneValuePage::analyse()
{
    // Also set here, so a run started by "重新测量" before the first showing stops the automatic one.
    measured_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    LabelSummary->setText(QStringLiteral("正在测量调值…"));
    // `repaint` draws at once. `update` would wait for the event loop, which the analysis blocks
    // while it runs on this thread.
    LabelSummary->repaint();
    ToneOptions options;
    options.progress = [this](int percent) {
        LabelSummary->setText(QStringLiteral("正在测量调值… %1%").arg(percent));
        LabelSummary->repaint();
    };
    auto r = ToneValues(ctx_.core.data(), ctx_.core.state().ProgramFolder, site_).analyse(options);
    QApplication::restoreOverrideCursor();
    // On failure the old report is dropped and both tables are emptied. `fill` then returns
    // without touching the label, so the error text written next stays in it.
    if (!r) {
        report_.reset();
        fill();
        LabelSummary->setText(QString::fromStdString(r.error()));
        ctx_.dialogs.information(this, QString::fromStdString(r.error()));
        return false;
    }
    report_ = std::move(*r);
    // The old indexes pointed into the previous report, so both are cleared.
    highlight_ = outlier_ = -1;
    fill();
    return true;
}

void TToneValuePage::fill()
{
    GridOutliers->setRowCount(0);
    GridUnusable->setRowCount(0);
    if (!report_) {
        Chart->update();
        return;
    }
    const ToneReport& r = *report_;
    int agree = 0;
    // Adds up each category's `transcribedAgrees` to get the "与记音相同" count.
    for (const ToneCategory& c : r.categories)
        agree += c.transcribedAgrees;
    // The range is rounded for display: lo_hz 98.6 and hi_hz 251.4 read "音域 99–251 Hz".
    LabelSummary->setText(QStringLiteral("音域 %1–%2 Hz，%3 个调类中 %4 个与记音相同；可疑 %5 个，不可用 %6 个（新测 %7，缓存 %8）")
                              .arg(qRound(r.range.lo_hz))
                              .arg(qRound(r.range.hi_hz))
                              .arg(r.categories.size())
                              .arg(agree)
                              .arg(r.outliers.size())
                              .arg(r.unusable.size())
                              .arg(r.measured)
                              .arg(r.cached));
    GridOutliers->setRowCount(int(r.outliers.size()));
    for (int i = 0; i < r.outliers.size(); ++i) {
        const ToneOutlierEntry& o = r.outliers[i];
        setRow(GridOutliers, i, {QString::number(o.id), o.phrase, o.ph, o.tone, o.closerTo});
    }
    GridUnusable->setRowCount(int(r.unusable.size()));
    for (int i = 0; i < r.unusable.size(); ++i) {
        const UnusableSyllable& u = r.unusable[i];
        setRow(GridUnusable, i, {QString::number(u.id), u.tone, u.reason});
    }
    // The tab titles carry the counts, e.g. "可疑词条 (3)".
    PageLists->setTabText(0, QStringLiteral("可疑词条 (%1)").arg(r.outliers.size()));
    PageLists->setTabText(1, QStringLiteral("不可用音节 (%1)").arg(r.unusable.size()));
    GridOutliers->resizeColumnsToContents();
    GridUnusable->resizeColumnsToContents();
    Chart->update();
}

void TToneValuePage::chooseOutlier(int row)
{
    // Ignores rows outside the current report, such as -1 or a click after a failed run.
    if (!report_ || row < 0 || row >= report_->outliers.size())
        return;
    const ToneOutlierEntry& o = report_->outliers[row];
    GridOutliers->selectRow(row);
    outlier_ = row;
    highlight_ = -1;
    // Picks the category with the same tone and `firstOfMany` flag. If several match, the last one
    // wins; if none does, `highlight_` stays -1 and nothing is drawn bold.
    for (int i = 0; i < report_->categories.size(); ++i)
        if (report_->categories[i].tone == o.tone && report_->categories[i].firstOfMany == o.firstOfMany)
            highlight_ = i;
    Chart->update();
    // Passing on the recording is optional; without a callback only the chart changes.
    if (showRecording)
        showRecording(o.recording);
}

} // namespace lirra::phonology
