#pragma once
// The main window: introduction pages for new users, then the launcher. Each
// launcher button opens one window; the program wires the buttons to their
// windows with setAction(), so this window does not depend on every folder.
// A button with no action is shown disabled and says so in its tooltip.

#include "base/ui/AppContext.h"

#include <QMainWindow>

#include <functional>
#include <map>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace lirra::app {

class TFormAboutDSW;

class TForm_DSWMain : public QMainWindow {
    Q_OBJECT
public:
    enum class Launcher {
        NewSite, ImportList, EditSpeaker, SwitchSite, RenameSite, DeleteSite, DataManagement, MapSearch,
        PreRecording, StartRecording, PostRecording, ToneSandhi,
        Segment, Verify, PhonologyCheck,
        About, Help,
    };

    explicit TForm_DSWMain(AppContext& context, QWidget* parent = nullptr);
    ~TForm_DSWMain() override;

    void setAction(Launcher which, std::function<void()> action);
    QPushButton* button(Launcher which) const;
    // Presses a launcher button: checks its precondition, then runs its action.
    void trigger(Launcher which);

    // Run once when the window is first shown: the RecNo index, then either the
    // introduction pages or the launcher.
    void FormShow();
    void refreshStatus();

    QStackedWidget* PageControl = nullptr;   // hidden tabs: 6 introduction pages + TabEnd
    QWidget* TabSheet1 = nullptr;
    QWidget* Tab1 = nullptr;
    QWidget* Tab2 = nullptr;
    QWidget* Tab3 = nullptr;
    QWidget* Tab4 = nullptr;
    QWidget* Tab6 = nullptr;
    QWidget* TabEnd = nullptr;
    QStackedWidget* LauncherPages = nullptr;
    QCheckBox* ChBoxOnlyYXZ = nullptr;       // "只切分、校验音系字"
    QCheckBox* ChBoxTipRead = nullptr;       // "我看过了，下次不再提示"
    QLabel* LabelCurrentSite = nullptr;

protected:
    // A pending take is saved before the program ends; when it cannot be, the
    // window stays open so that the user can put it right.
    void closeEvent(QCloseEvent* event) override;

private:
    struct LauncherButton {
        QPushButton* button = nullptr;
        bool needsSite = false;
        bool alwaysDisabled = false;
        std::function<void()> action;
    };

    QWidget* makeIntroPage(const QString& title, const QString& body, bool last);
    QWidget* makeLauncher();
    QPushButton* addLauncherButton(Launcher which, const QString& caption, bool needsSite, bool alwaysDisabled = false);
    void updateButtonState(LauncherButton& b);
    bool siteExistsOrOfferNew();
    void runVerify();
    void showAbout();
    void showHelp();

    AppContext& ctx_;
    std::map<Launcher, LauncherButton> buttons_;
    TFormAboutDSW* about_ = nullptr;
    int switchListener_ = 0;
};

} // namespace lirra::app
