/*
 * Checks for the recording, makes sure a usable Praat path is stored in user.ini through the
 * dialog service, then starts Praat detached through the shell service.
 */
#include "base/ui/PraatHandOff.h"

#include "base/core/PraatProgram.h"
#include "base/core/UserSettings.h"
#include "base/ui/AppContext.h"

#include <QFileInfo>

namespace lirra::app {

void openWithPraat(AppContext& ctx, QWidget* parent, const QString& wavPath, const QString& textGridPath)
{
    // An empty path and a missing file give the same message.
    if (wavPath.isEmpty() || !QFileInfo::exists(wavPath)) {
        ctx.dialogs.information(parent, QStringLiteral(" 该词条没有录音！"));
        return;
    }
    const QString prompt = QStringLiteral(" 请指定 您的 Praat 软件！（只需指定一次） ");
    UserSettings& ini = ctx.core.settings();
    // On first use the program is only asked for and stored; Praat is not started on this call,
    // even when a file was chosen.
    if (ini.readString(kPraatPathKey).isEmpty()) {
        ctx.dialogs.information(parent, prompt);
        const QString chosen = ctx.dialogs.openFile(parent, QStringLiteral("Praat"), QString());
        // A cancel stores nothing, so the next call asks again.
        if (!chosen.isEmpty())
            ini.writeString(kPraatPathKey, chosen);
        return;
    }
    // Asks until an acceptable program is stored; cancelling ends the prompt.
    while (!isAcceptablePraat(ini.readString(kPraatPathKey))) {
        ctx.dialogs.information(parent, prompt);
        const QString chosen = ctx.dialogs.openFile(parent, QStringLiteral("Praat"), QString());
        if (chosen.isEmpty())
            return;
        ini.writeString(kPraatPathKey, chosen);
    }
    // The path is read again, so a value just written in the loop is the one started.
    ctx.shell.startDetached(ini.readString(kPraatPathKey), praatArguments(wavPath, textGridPath));
}

} // namespace lirra::app
