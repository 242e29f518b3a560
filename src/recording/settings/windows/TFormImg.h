#pragma once
// "词条图片": the picture of one entry, shown and replaced. Not modal; the
// recording window keeps one and calls showEntry() whenever it is asked for
// the picture (double click in the list, the list's picture menu item) and,
// so that the window never shows another entry's picture, on every entry change
// while it is visible.

#include "base/ui/AppContext.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace lirra::recording {

class TFormImg : public QDialog {
    Q_OBJECT
public:
    explicit TFormImg(app::AppContext& context, QWidget* parent = nullptr);

    // The show action for an entry: makes sure of the picture folders, then
    // loads its .jpg, .png or .ico, or clears the picture area. False when a
    // folder could not be made (the message was shown).
    bool showEntry(const QString& site, qint64 id, const QString& gloss);
    // The file shown, or "".
    const QString& shownFile() const { return shown_; }

    QLabel* Image1 = nullptr;
    QPushButton* BtnChangeImg = nullptr;
    QPushButton* BtnExit = nullptr;

    void BtnChangeImgClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void display(const QString& file);

    app::AppContext& ctx_;
    QString site_;
    qint64 id_ = 0;
    QString gloss_;
    QString shown_;
};

} // namespace lirra::recording
