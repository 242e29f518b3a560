#include "app/LauncherWiring.h"

#include "app/windows/TFormProgress.h"
#include "phonology/C_CheckCutSYD.h"
#include "recording/AudioSetup.h"
#include "recording/windows/TFormREC.h"
#include "recording/settings/windows/TFormTestNoise.h"
#include "recording/settings/windows/TFormTestSNR.h"
#include "sites/windows/TFormDeletYYD.h"
#include "sites/windows/TFormNewYYD.h"
#include "sites/windows/TFormOpenYYD.h"

#include <QPointer>

#include <memory>

namespace lirra::app {

namespace {

// "切分 声韵调": segments the current site at once, with the progress window,
// and names the entries whose transcriptions could not be cut.
void segmentCurrentSite(QWidget* parent, AppContext& ctx)
{
    SharedState& st = ctx.core.state();
    phonology::CheckCutSYD cut(ctx.core.data(), st.CurrentSiteName);
    if (auto r = cut.prepare(st.BoolNewWordList); !r) {
        ctx.dialogs.error(parent, QString::fromStdString(r.error()));
        return;
    }
    TFormProgress progress(parent);
    progress.setText(phonology::kProgressSegmenting);
    progress.show();
    progress.step();
    phonology::SegmentOptions options;
    options.onlyRepresentative = st.OnlyRepresentative;
    options.progress = [&](int p) {
        progress.setPercent(p);
        progress.step();
    };
    auto run = cut.segmentSite(options);
    progress.hide();
    if (!run) {
        ctx.dialogs.error(parent, QString::fromStdString(run.error()));
        return;
    }
    st.BoolNewWordList = false;
    st.InventoriesStale = true;
    st.SyllableTableName = QStringLiteral("sy") + st.CurrentSiteName;
    ctx.core.data().bindSyllableTable(st.CurrentSiteName);
    if (cut.errors().isEmpty())
        ctx.dialogs.information(parent, phonology::kMsgSegmentDone);
    else
        ctx.dialogs.information(parent, phonology::kMsgSegmentErrors + QStringLiteral("\n\n有错误的词条（序号）：")
                                            + cut.errors().joined());
}
// The recording window is kept between showings and freed by a site switch;
// the sound device it uses lives as long as the program.
struct KeptRecording {
    std::unique_ptr<recording::AudioSetup> audio;
    QPointer<recording::TFormREC> window;
    ~KeptRecording() { delete window.data(); }
};

} // namespace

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
    window.setAction(Launcher::Segment, [parent, &ctx] { segmentCurrentSite(parent, ctx); });

    auto kept = std::make_shared<KeptRecording>();
    ctx.core.addSwitchListener(
        [kept]() -> Result<void> {
            // The pending take is saved under its owner while its site is still current.
            return kept->window ? kept->window->ReleaseTake() : Result<void>();
        },
        [kept] { delete kept->window.data(); });
    window.setAction(Launcher::StartRecording, [kept, parent, &ctx] {
        if (!kept->audio)
            kept->audio = recording::AudioSetup::fromUserIni(ctx.core.state().ProgramFolder);
        if (!kept->window) {
            kept->window = new recording::TFormREC(ctx, kept->audio->audio(), parent);
            kept->window->onBackToVerify = [parent] {
                QMetaObject::invokeMethod(parent, [parent] { parent->trigger(Launcher::Verify); }, Qt::QueuedConnection);
            };
        }
        kept->window->setWindowState(kept->window->windowState() | Qt::WindowMaximized);
        kept->window->exec();
    });
    window.setAction(Launcher::PreRecording, [kept, parent, &ctx] {
        // The sound system (or the fake one user.ini asks for) is opened only when needed.
        if (!kept->audio)
            kept->audio = recording::AudioSetup::fromUserIni(ctx.core.state().ProgramFolder);
        recording::TFormTestNoise w(ctx, *kept->audio->audio().backend, nullptr, parent);
        w.exec();
    });
    window.setAction(Launcher::PostRecording, [parent, &ctx] {
        recording::TFormTestSNR w(ctx, parent);
        w.exec();
    });
}

} // namespace lirra::app
