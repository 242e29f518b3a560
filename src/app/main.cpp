// Lirra: the desktop program.
//
//   lirra [--home DIR]
//
// DIR is the program folder holding dialect_New.db, user.ini and data/
// (default: the folder of the executable).

#include "app/LauncherWiring.h"
#include "base/core/AppCore.h"
#include "base/core/ProgramFolder.h"
#include "base/core/Startup.h"
#include "base/ui/AppContext.h"
#include "base/ui/Fonts.h"
#include "common/Version.h"
#include "app/windows/TFormWelcome.h"
#include "app/windows/TForm_DSWMain.h"
#include "recording/settings/InputMethods.h"
#include "recording/settings/windows/TFormSetIME.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

using namespace lirra;

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lirra"));
    QApplication::setApplicationVersion(QString::fromLatin1(kVersion));
    QApplication::setFont(app::chineseFont(10));

    QStringList args = application.arguments().mid(1);
    QString homeError;
    const QString home = app::takeHomeOption(args, &homeError);
    if (!homeError.isEmpty()) {
        QMessageBox::warning(nullptr, QStringLiteral("警告"), homeError);
        return 2;
    }

    {
        app::TFormWelcome splash;
        splash.showFor(qEnvironmentVariableIsSet("LIRRA_NO_SPLASH") ? 0 : 2000);
    }

    app::AppCore core(app::resolveProgramFolder(home));
    app::QtDialogs dialogs;
    app::DesktopShell shell;
    app::AppContext context{core, dialogs, shell};

    const app::StartupResult started = app::runStartup(core);
    for (const app::StartupMessage& m : started.messages)
        dialogs.warning(nullptr, m.text);
    if (started.exitProgram)
        return 1;

    app::TForm_DSWMain window(context);
    app::wireLauncher(window, context);
    window.show();
    window.FormShow();
    // The input methods: detected once (each look-up times out quickly), the
    // stored choice loaded; on the first start the window shows itself.
    recording::InputMethods::program().setManager(recording::detectImeManager());
    recording::TFormSetIME imeWindow(context, recording::InputMethods::program(), &window);
    recording::TFormSetIME::setProgramWindow(&imeWindow);
    if (imeWindow.firstStart())
        imeWindow.show();
    // The main window saves whatever a window still holds (a pending take)
    // before it lets the program end.
    return QApplication::exec();
}
