// The launcher as wired in the program: its buttons reach the windows and
// actions of the other folders.

#include "app/LauncherWiring.h"
#include "base/core/Startup.h"
#include "base/ui/testing/ScriptedDialogs.h"
#include "sites/SiteAdmin.h"
#include "sites/WordListImport.h"
#include "sites/tests/SitesFixture.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace lirra;
using Launcher = app::TForm_DSWMain::Launcher;

namespace {

// One site "点" and the main window wired as the program wires it.
struct Wired : testing::SitesFixture {
    testing::ScriptedDialogs dialogs;
    testing::RecordingShell shell;
    app::AppContext ctx{*core, dialogs, shell};
    app::TForm_DSWMain window{ctx};

    Wired()
    {
        create(QStringLiteral("点"));
        app::wireLauncher(window, ctx);
    }
};

} // namespace

class LauncherTest : public QObject {
    Q_OBJECT

private slots:
    void recordingPreparationAndCheckButtonsOpenTheirWindows()
    {
        Wired w;
        auto& window = w.window;
        auto& dialogs = w.dialogs;
        for (const auto& [which, title] : {std::pair{Launcher::PreRecording, QStringLiteral("Lirra——Quennet     录音前准备")},
                                           std::pair{Launcher::PostRecording, QStringLiteral("Lirra——Quennet     检查录音是否合格")}}) {
            QString seen;
            QTimer::singleShot(0, [&] {
                if (QWidget* w = QApplication::activeModalWidget()) {
                    seen = w->windowTitle();
                    w->close();
                }
            });
            window.trigger(which);
            QCOMPARE(seen, title);
        }
        QVERIFY(dialogs.shown.isEmpty());
    }
};

QTEST_MAIN(LauncherTest)
#include "tst_launcher.moc"
