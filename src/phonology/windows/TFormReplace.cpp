/*
 * Builds the replace dialog from two IPA-input line edits, each under its label, and two buttons.
 * "全部替换" hands both texts to `onReplaceAll` and leaves the window open, because nothing here
 * accepts it; "取  消" rejects it.
 */
#include "phonology/windows/TFormReplace.h"

#include "base/ui/Fonts.h"
#include "recording/settings/InputMethods.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirra::phonology {

TFormReplace::TFormReplace(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFormReplace"));
    setWindowTitle(QStringLiteral("查找替换"));
    resize(301, 227);
    auto* root = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    EditOld = new QLineEdit(this);
    EditOld->setObjectName(QStringLiteral("EditOld"));
    EditNew = new QLineEdit(this);
    EditNew->setObjectName(QStringLiteral("EditNew"));
    int row = 0;
    // Each pair takes two grid rows, label above edit, so the rows run 0 to 3. `setBuddy` lets the
    // label's shortcut focus its edit.
    for (auto [label, edit] : {std::pair{QStringLiteral("查找内容："), EditOld}, std::pair{QStringLiteral("替换为："), EditNew}}) {
        auto* l = new QLabel(label, this);
        l->setFont(app::chineseFont());
        l->setBuddy(edit);
        edit->setFont(app::ipaFont(14));
        // The lambda always answers Ipa, so both edits always use the IPA input method.
        recording::bindIme(edit, [] { return recording::ImeKind::Ipa; });
        grid->addWidget(l, row, 0);
        grid->addWidget(edit, row + 1, 0);
        row += 2;
    }
    root->addLayout(grid);
    root->addStretch(1);
    auto* buttons = new QHBoxLayout;
    BtnReplaceAll = new QPushButton(QStringLiteral("全部替换"), this);
    BtnCancel = new QPushButton(QStringLiteral("取  消"), this);
    buttons->addStretch(1);
    buttons->addWidget(BtnReplaceAll);
    buttons->addWidget(BtnCancel);
    root->addLayout(buttons);
    // As the default button, it runs on Enter in either edit.
    BtnReplaceAll->setDefault(true);
    connect(BtnReplaceAll, &QPushButton::clicked, this, [this] {
        // With no owner callback set, the click does nothing.
        if (onReplaceAll)
            onReplaceAll(EditOld->text(), EditNew->text());
    });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace lirra::phonology
