#include "app/LauncherWiring.h"

#include "sites/windows/TFormDeletYYD.h"
#include "sites/windows/TFormNewYYD.h"
#include "sites/windows/TFormOpenYYD.h"

namespace lirra::app {

void wireLauncher(TForm_DSWMain& window, AppContext& ctx)
{
    using Launcher = TForm_DSWMain::Launcher;
    auto* parent = &window;
    auto newSiteWindow = [parent, &ctx](sites::TFormNewYYD::Mode mode) {
        sites::TFormNewYYD w(ctx, mode, parent);
        w.exec();
    };
    window.setAction(Launcher::NewSite, [=] { newSiteWindow(sites::TFormNewYYD::Mode::NewSite); });
    window.setAction(Launcher::ImportList, [=] { newSiteWindow(sites::TFormNewYYD::Mode::Import); });
    window.setAction(Launcher::EditSpeaker, [=] { newSiteWindow(sites::TFormNewYYD::Mode::SpeakerData); });
    window.setAction(Launcher::SwitchSite, [parent, &ctx] {
        sites::TFormOpenYYD w(ctx, parent);
        w.exec();
    });
    auto deleteWindow = [parent, &ctx](sites::TFormDeletYYD::Mode mode) {
        sites::TFormDeletYYD w(ctx, mode, parent);
        w.exec();
    };
    window.setAction(Launcher::RenameSite, [=] { deleteWindow(sites::TFormDeletYYD::Mode::Rename); });
    window.setAction(Launcher::DeleteSite, [=] { deleteWindow(sites::TFormDeletYYD::Mode::Delete); });
}

} // namespace lirra::app
