/*
 * Dialog that inserts a word entry after a given entry of the current site. On opening it reads
 * that entry's phrase and notes. It shows them read-only as the previous entry and also pre-fills
 * the new entry's fields with them, so the user edits rather than retypes. Confirming hands both
 * fields to addEntryAfter. On success the result is kept for added() and the dialog accepts; on
 * failure the error is shown and the dialog stays open for another try.
 */
#include "sites/windows/TFormAddWord.h"

#include "base/ui/DataMemo.h"
#include "base/ui/Fonts.h"
#include "recording/settings/InputMethods.h"
#include "sites/SiteEntries.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirra::sites {

TFormAddWord::TFormAddWord(app::AppContext& context, qint64 currentId, QWidget* parent)
    : QDialog(parent), ctx_(context), currentId_(currentId)
{
    setObjectName(QStringLiteral("TFormAddWord"));
    setWindowTitle(QStringLiteral("Lirra_Quennet     增加词条"));
    QString phrase, notes;
    // When the entry cannot be read, both texts stay empty and every field opens blank.
    if (auto last = entryText(ctx_.core.data(), ctx_.core.state().CurrentSiteName, currentId); last) {
        phrase = last->phrase;
        notes = last->notes;
    }

    auto* layout = new QVBoxLayout(this);
    auto* last = new QGroupBox(QStringLiteral("上一字信息"), this);
    auto* lastLayout = new QVBoxLayout(last);
    labelLastZX = new QLabel(phrase, last);
    labelLastZX->setFont(app::chineseFont(16, true));
    MemoLastNotes = app::dataMemo(new QPlainTextEdit(notes, last));
    MemoLastNotes->setReadOnly(true);
    MemoLastNotes->setMaximumHeight(60);
    lastLayout->addWidget(labelLastZX);
    lastLayout->addWidget(MemoLastNotes);
    layout->addWidget(last);

    auto* grid = new QGridLayout;
    EditNewZX = new QLineEdit(phrase, this);
    EditNewZX->setObjectName(QStringLiteral("EditNewZX"));
    MemoNewNotes = app::dataMemo(new QPlainTextEdit(notes, this));
    MemoNewNotes->setObjectName(QStringLiteral("MemoNewNotes"));
    MemoNewNotes->setMaximumHeight(70);
    grid->addWidget(new QLabel(QStringLiteral("词项："), this), 0, 0);
    grid->addWidget(EditNewZX, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("义项："), this), 1, 0);
    grid->addWidget(MemoNewNotes, 1, 1);
    layout->addLayout(grid);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    BtnOK = new QPushButton(QStringLiteral("确 定"), this);
    BtnCancel = new QPushButton(QStringLiteral("取 消"), this);
    row->addWidget(BtnOK);
    row->addWidget(BtnCancel);
    layout->addLayout(row);
    // Only the two editable fields switch to the Chinese input method; the read-only notes box is
    // left out.
    for (QWidget* field : std::initializer_list<QWidget*>{EditNewZX, MemoNewNotes})
        recording::bindIme(field, [] { return recording::ImeKind::Chinese; });
    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormAddWord::BtnOKClick()
{
    auto r = addEntryAfter(ctx_.core, ctx_.core.state().CurrentSiteName, currentId_, EditNewZX->text(),
                           MemoNewNotes->toPlainText());
    if (!r) {
        ctx_.dialogs.error(this, QString::fromStdString(r.error()));
        return;
    }
    // added_ is set only here, just before accept(), so a caller sees a value only after a
    // successful confirm.
    added_ = *r;
    accept();
}

} // namespace lirra::sites
