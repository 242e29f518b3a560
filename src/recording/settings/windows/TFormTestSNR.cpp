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
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lirra::recording {

TFormTestSNR::TFormTestSNR(app::AppContext& context, QWidget* parent) : QDialog(parent), ctx_(context)
{
    setWindowTitle(QStringLiteral("Lirra——Quennet     检查录音是否合格"));
    resize(820, 520);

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
    r->addWidget(BtnGoREC, 0, Qt::AlignLeft);
    auto* snr = new QGroupBox(QStringLiteral("手动调整信噪比水平"), right);
    snr->setMinimumHeight(60);
    r->addWidget(snr);
    auto* failures = new QGroupBox(QStringLiteral("不合格录音列表"), right);
    auto* f = new QVBoxLayout(failures);
    GridFailures = new QTableWidget(0, 2, failures);
    GridFailures->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("义项")});
    GridFailures->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridFailures->verticalHeader()->hide();
    GridFailures->horizontalHeader()->setStretchLastSection(true);
    f->addWidget(GridFailures);
    r->addWidget(failures, 1);

    auto* split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split);

    if (auto names = ctx_.core.siteNames(store::SiteOrder::Name); names)
        ListBoxYYD->addItems(*names);
    else
        ctx_.dialogs.error(this, QString::fromStdString(names.error()));
    // The list of the current site's qualified entries, through its own query.
    if (auto rows = qualifiedEntries(ctx_.core.data(), ctx_.core.state().CurrentSiteName); rows) {
        GridFailures->setRowCount(static_cast<int>(rows->size()));
        for (int i = 0; i < rows->size(); ++i) {
            GridFailures->setItem(i, 0, new QTableWidgetItem(QString::number(rows->at(i).id)));
            GridFailures->setItem(i, 1, new QTableWidgetItem(rows->at(i).notes));
        }
    } else {
        ctx_.dialogs.error(this, QString::fromStdString(rows.error()));
    }

    connect(ListBoxYYD, &QListWidget::itemClicked, this, [this] { ListBoxYYDClick(); });
    connect(BtnOK, &QPushButton::clicked, this, &TFormTestSNR::BtnOKClick);
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormTestSNR::ListBoxYYDClick()
{
    const auto* item = ListBoxYYD->currentItem();
    if (item && !comm::trimBlanks(item->text()).isEmpty())
        BtnOK->setEnabled(true);
}

void TFormTestSNR::BtnOKClick()
{
    ctx_.dialogs.information(this, checkReport(0));
}

bool runAutomaticRecordingCheck(app::AppContext& ctx, QWidget* parent)
{
    app::TFormProgress progress(parent);
    progress.setText(kMsgFindingRecordings);
    progress.show();
    progress.step();
    auto r = FindRecordings(ctx.core.data(), ctx.core.state().ProgramFolder, ctx.core.state().CurrentSiteName,
                            [&, last = -1](int p) mutable {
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
