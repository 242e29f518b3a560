/*
 * Shows one entry's picture scaled into a label and lets the user replace it. showEntry records
 * the site, id and gloss that BtnChangeImgClick needs later, then makes sure the picture folders
 * exist and shows whatever picture it finds. display keeps the shown path in shown_ so that
 * resizeEvent can rescale from the file at the new label size. A replacement is stored through
 * replacePicture, and the stored copy is what gets shown.
 */
#include "recording/settings/windows/TFormImg.h"

#include "recording/settings/EntryPicture.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace lirra::recording {

TFormImg::TFormImg(app::AppContext& context, QWidget* parent) : QDialog(parent), ctx_(context)
{
    setWindowTitle(QStringLiteral("词条图片"));
    resize(531, 487);
    Image1 = new QLabel(this);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setMinimumSize(64, 64);
    // The Ignored policy stops the pixmap's size from pushing the label, and so the dialog,
    // larger. The label takes the space the layout gives it, and the picture is scaled to fit that
    // space.
    Image1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    BtnChangeImg = new QPushButton(QStringLiteral("更改图片"), this);
    BtnExit = new QPushButton(QStringLiteral("退     出"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnChangeImg);
    buttons->addWidget(BtnExit);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Image1, 1);
    layout->addLayout(buttons);
    connect(BtnChangeImg, &QPushButton::clicked, this, &TFormImg::BtnChangeImgClick);
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::close);
}

bool TFormImg::showEntry(const QString& site, qint64 id, const QString& gloss)
{
    site_ = site;
    id_ = id;
    gloss_ = gloss;
    // Clearing first means that a folder failure or a missing picture leaves an empty area, not
    // the previous entry's picture.
    display({});
    const QString home = ctx_.core.state().ProgramFolder;
    if (auto r = ensurePictureFolders(home, site, id); !r) {
        ctx_.dialogs.warning(this, QString::fromStdString(r.error()));
        return false;
    }
    if (auto base = pictureBase(home, site, gloss, id); base)
        display(findPicture(*base));
    return true;
}

void TFormImg::BtnChangeImgClick()
{
    // site_ stays empty until showEntry has run, so until then there is no entry to replace a
    // picture for.
    if (site_.isEmpty())
        return;
    const QString file = ctx_.dialogs.openFile(this, QStringLiteral("更改图片"), kPictureFilter);
    if (file.isEmpty())
        return;
    auto stored = replacePicture(ctx_.core.state().ProgramFolder, site_, gloss_, id_, file);
    if (!stored) {
        ctx_.dialogs.warning(this, QString::fromStdString(stored.error()));
        return;
    }
    display(*stored);
}

void TFormImg::display(const QString& file)
{
    shown_ = file;
    QPixmap pix;
    if (!file.isEmpty())
        pix.load(file);
    // A failed load leaves pix null, so an unreadable file clears the label just as an empty path
    // does.
    if (pix.isNull()) {
        Image1->clear();
        return;
    }
    // The picture is reloaded from the file each time, not shrunk from the last scaled pixmap. For
    // example, an 800x600 file shown in a 400x400 label becomes 400x300.
    Image1->setPixmap(pix.scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TFormImg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // This runs after the base handler, so Image1->size() is already the new size.
    if (!shown_.isEmpty())
        display(shown_);
}

} // namespace lirra::recording
