/*
 * Lists the sites by name and makes the chosen one current when OK is clicked or a name is
 * double-clicked, closing only if the switch succeeds. Every way out, accept or reject, passes
 * through the overridden done, so the LastYYD setting is written even after a cancel. The window
 * flags keep only a title bar.
 */
#include "sites/windows/TFormOpenYYD.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirra::sites {

TFormOpenYYD::TFormOpenYYD(app::AppContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ctx_(context)
{
    setObjectName(QStringLiteral("TFormOpenYYD"));
    setWindowTitle(QStringLiteral("Lirra——Quennet     打开语言点"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("语言点列表"), this);
    auto* inner = new QVBoxLayout(group);
    ListSites = new QListWidget(group);
    ListSites->setObjectName(QStringLiteral("ListSites"));
    inner->addWidget(ListSites);
    layout->addWidget(group);
    // If the name query fails, the list is left empty.
    if (auto names = ctx_.core.siteNames(store::SiteOrder::Name); names)
        ListSites->addItems(*names);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    BtnOK = new QPushButton(QStringLiteral("确定"), this);
    BtnCancel = new QPushButton(QStringLiteral("取消"), this);
    row->addWidget(BtnOK);
    row->addWidget(BtnCancel);
    layout->addLayout(row);
    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    connect(ListSites, &QListWidget::itemDoubleClicked, this, [this] { BtnOKClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(360, 420);
}

void TFormOpenYYD::BtnOKClick()
{
    // With no current item the name is empty, and the blank check turns that into a warning
    // instead of a switch attempt.
    const QString site = ListSites->currentItem() ? ListSites->currentItem()->text() : QString();
    if (app::WarnIfBlank(ctx_.dialogs, this, site, QStringLiteral("请选择一个要打开的语言点")))
        return;
    // A failed switch shows its error and leaves the dialog open for another choice.
    if (auto r = ctx_.core.switchSite(site); !r) {
        ctx_.dialogs.error(this, QString::fromStdString(r.error()));
        return;
    }
    accept();
}

void TFormOpenYYD::done(int result)
{
    // Writes whatever LastSitePosition holds at close, whether or not a switch happened.
    ctx_.core.settings().writeInt(QStringLiteral("LastYYD"), ctx_.core.state().LastSitePosition);
    QDialog::done(result);
}

} // namespace lirra::sites
