#pragma once
// "检查录音是否合格": pick a site and check its recordings. The files are
// read on worker threads while the window stays responsive and its progress
// bar moves; the entries that fail are listed worst first with their reasons,
// and "去录音界面" (or a double click) hands the chosen entry to whoever opens
// the recording window (onGoToRecording). The shared current-site binding is
// never touched.
//
// Also the recording window's "自动检查录音" (runAutomaticRecordingCheck).

#include "base/ui/AppContext.h"
#include "recording/settings/RecordingCheck.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <thread>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace lirra::recording {

class TFormTestSNR : public QDialog {
    Q_OBJECT
public:
    explicit TFormTestSNR(app::AppContext& context, QWidget* parent = nullptr);
    ~TFormTestSNR() override;

    QListWidget* ListBoxYYD = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnExit = nullptr;
    QPushButton* BtnGoREC = nullptr;
    QTableWidget* GridFailures = nullptr;   // "ID", "义项", "问题"
    QLabel* LabelFloor = nullptr;           // the site's noise floor of the last check

    // Opens the recording window on an entry of a site (set by the launcher's
    // wiring); the site may differ from the current one.
    std::function<void(const QString& site, qint64 id)> onGoToRecording;

    void ListBoxYYDClick();
    // Starts the check of the chosen site; the closing message comes when it ends.
    void BtnOKClick();
    // The selected failing entry goes to the recording window; when that
    // returns, the entry is checked again and leaves the list if it passes.
    void BtnGoRECClick();

    bool isChecking() const { return worker_.joinable(); }
    const SiteCheck& lastCheck() const { return last_; }

    void reject() override;

private:
    void finishCheck(const SiteCheck& result);
    void showFailure(int row, const CheckedRecording& c);
    int rowOfEntry(qint64 id) const;
    void stopCheck();
    void updateButtons();

    app::AppContext& ctx_;
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    QString checkedSite_;
    SiteCheck last_;
};

// "自动检查录音": marks every entry of the current site recorded or not, with
// the progress window, then "检 查 完 毕！". Answers whether it ran to the
// end; the caller reloads its view of the word table afterwards.
bool runAutomaticRecordingCheck(app::AppContext& context, QWidget* parent);

} // namespace lirra::recording
