/*
 * One dialog serves both to delete and to rename a site, chosen by the mode given at construction.
 * The mode picks the titles and prompts and hides the new-name field for deletion. It also routes
 * the confirm button to deleteSelected or renameSelected. The list is filled once with the site
 * names in name order, and confirming stays disabled until a non-blank item is current. Each path
 * reports its outcome through the app's dialogs and accepts only on success, so a caller can tell
 * from exec() whether the site list changed.
 */
#include "sites/windows/TFormDeletYYD.h"

#include "base/comm/Unit_Comm.h"
#include "sites/SiteAdmin.h"
#include "sites/SiteNames.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirra::sites {

TFormDeletYYD::TFormDeletYYD(app::AppContext& context, Mode mode, QWidget* parent)
    : QDialog(parent), ctx_(context), mode_(mode)
{
    const bool del = mode == Mode::Delete;
    setObjectName(QStringLiteral("TFormDeletYYD"));
    setWindowTitle(del ? QStringLiteral("Lirra_Quennet     删除语言点") : QStringLiteral("Lirra_Quennet     重命名语言点"));
    auto* layout = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(del ? QStringLiteral("删除语言点") : QStringLiteral("重命名语言点"), this);
    auto* inner = new QVBoxLayout(GroupBox1);
    LabelYYDOldName = new QLabel(del ? QStringLiteral("请选择要删除的语言点：") : QStringLiteral("请选择要重命名的语言点："),
                                 GroupBox1);
    ListBoxYYD = new QListWidget(GroupBox1);
    ListBoxYYD->setObjectName(QStringLiteral("ListBoxYYD"));
    LabelYYDNewName = new QLabel(QStringLiteral("该语言点新名称："), GroupBox1);
    EditYYDNewName = new QLineEdit(GroupBox1);
    EditYYDNewName->setObjectName(QStringLiteral("EditYYDNewName"));
    LabelYYDNewName->setVisible(!del);
    EditYYDNewName->setVisible(!del);
    inner->addWidget(LabelYYDOldName);
    inner->addWidget(ListBoxYYD, 1);
    inner->addWidget(LabelYYDNewName);
    inner->addWidget(EditYYDNewName);
    layout->addWidget(GroupBox1);

    // If the names cannot be read, the list stays empty and the dialog can only be cancelled.
    if (auto names = ctx_.core.siteNames(store::SiteOrder::Name); names)
        ListBoxYYD->addItems(*names);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    BtnDelOK = new QPushButton(QStringLiteral("确 定"), this);
    BtnDelOK->setObjectName(QStringLiteral("BtnDelOK"));
    BtnDelOK->setEnabled(false);
    BtnDelCancel = new QPushButton(QStringLiteral("取 消"), this);
    BtnDelCancel->setObjectName(QStringLiteral("BtnDelCancel"));
    row->addWidget(BtnDelOK);
    row->addWidget(BtnDelCancel);
    layout->addLayout(row);
    // This is the only place that enables the button. A list filled without a selection therefore
    // starts with it disabled, and a blank item disables it again.
    connect(ListBoxYYD, &QListWidget::currentTextChanged, this,
            [this](const QString& t) { BtnDelOK->setEnabled(!comm::IsBlankText(t)); });
    connect(BtnDelOK, &QPushButton::clicked, this, [this] { BtnDelOKClick(); });
    connect(BtnDelCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(380, 420);
}

void TFormDeletYYD::BtnDelOKClick()
{
    // Guards a direct call made while nothing is selected.
    if (!ListBoxYYD->currentItem())
        return;
    const QString site = ListBoxYYD->currentItem()->text();
    if (mode_ == Mode::Delete)
        deleteSelected(site);
    else
        renameSelected(site);
}

void TFormDeletYYD::deleteSelected(const QString& site)
{
    // The comparison ignores case, so with "ABC" current, a selected "abc" is refused as well.
    if (site.compare(ctx_.core.state().CurrentSiteName, Qt::CaseInsensitive) == 0) {
        ctx_.dialogs.information(this, site_text::kDeleteCurrent);
        return;
    }
    // Declining the confirmation closes the whole dialog rather than returning to the list.
    if (!ctx_.dialogs.confirm(this, site_text::deleteQuestion(site))) {
        reject();
        return;
    }
    auto kept = deleteSite(ctx_.core, site);
    if (!kept) {
        ctx_.dialogs.error(this, QString::fromStdString(kept.error()));
        return;
    }
    // A non-empty text from deleteSite selects the message that names it beside the site; an empty
    // one gives the plain deleted message.
    ctx_.dialogs.information(this, kept->isEmpty() ? site_text::deleted(site)
                                                   : site_text::deletedKeepingFolder(site, *kept));
    accept();
}

void TFormDeletYYD::renameSelected(const QString& site)
{
    if (app::WarnIfBlank(ctx_.dialogs, this, EditYYDNewName->text(), site_text::kRenameBlank))
        return;
    // The normalized name is written back into the edit before renaming. The user thus sees the
    // name actually tried, and after a failure it stays there to correct.
    EditYYDNewName->setText(normalizeRenamedSiteName(EditYYDNewName->text()));
    auto r = renameSite(ctx_.core, site, EditYYDNewName->text());
    if (!r) {
        // Rename errors are shown as information and keep the dialog open for another name.
        ctx_.dialogs.information(this, QString::fromStdString(r.error()));
        return;
    }
    // renameSite returns the name it finally used, which the message reports beside the old one.
    ctx_.dialogs.information(this, site_text::renamed(site, *r));
    accept();
}

} // namespace lirra::sites
