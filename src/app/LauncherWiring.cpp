#include "app/LauncherWiring.h"

#include "app/windows/TFormProgress.h"
#include "phonology/C_CheckCutSYD.h"
#include "recording/settings/windows/TFormTestNoise.h"
#include "recording/settings/windows/TFormTestSNR.h"
#include "signal/audio/PortAudioBackend.h"
#include "sites/windows/TFormDeletYYD.h"
#include "sites/windows/TFormNewYYD.h"
#include "sites/windows/TFormOpenYYD.h"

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
    window.setAction(Launcher::PreRecording, [parent, &ctx] {
        // The sound system is opened only when its window is.
        audio::PortAudioBackend backend;
        recording::TFormTestNoise w(ctx, backend, nullptr, parent);
        w.exec();
    });
    window.setAction(Launcher::PostRecording, [parent, &ctx] {
        recording::TFormTestSNR w(ctx, parent);
        w.exec();
    });
}

} // namespace lirra::app
