#pragma once
// The base of the signal library's settings dialogs: a modal plain window
// with the content above an OK and a Cancel button.

#include <QDialog>

class QPushButton;
class QVBoxLayout;

namespace lirra::sig {

class TGenDlg : public QDialog {
    Q_OBJECT
public:
    explicit TGenDlg(QWidget* parent, const QString& caption);

protected:
    // The content goes above the buttons.
    QVBoxLayout* Body() const { return body; }
    QPushButton* bOK = nullptr;
    QPushButton* bCancel = nullptr;

private:
    QVBoxLayout* body = nullptr;
};

} // namespace lirra::sig
