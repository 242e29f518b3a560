#pragma once
// "检查录音是否合格": pick a site and start a check of its recordings. No
// signal measure is made, so the check finds no failures; the list on the
// right shows the current site's entries marked qualified, read through a
// query of its own (the shared current-site binding is never filtered).
//
// Also the recording window's "自动检查录音" (runAutomaticRecordingCheck).

#include "base/ui/AppContext.h"

#include <QDialog>

class QListWidget;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace lirra::recording {

class TFormTestSNR : public QDialog {
    Q_OBJECT
public:
    explicit TFormTestSNR(app::AppContext& context, QWidget* parent = nullptr);

    QListWidget* ListBoxYYD = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnExit = nullptr;
    QPushButton* BtnGoREC = nullptr;
    QTableWidget* GridFailures = nullptr;

    void ListBoxYYDClick();
    void BtnOKClick();

private:
    app::AppContext& ctx_;
};

// "自动检查录音": marks every entry of the current site recorded or not, with
// the progress window, then "检 查 完 毕！". Answers whether it ran to the
// end; the caller reloads its view of the word table afterwards.
bool runAutomaticRecordingCheck(app::AppContext& context, QWidget* parent);

} // namespace lirra::recording
