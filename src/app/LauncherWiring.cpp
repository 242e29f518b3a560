#include "app/LauncherWiring.h"

#include "phonology/windows/TFormCheckCutSYD.h"
#include "query/windows/TFormGDImg.h"
#include "phonology/windows/TFormCheckSYD.h"
#include "recording/AudioSetup.h"
#include "recording/windows/TFormREC.h"
#include "recording/settings/windows/TFormTestNoise.h"
#include "recording/settings/windows/TFormTestSNR.h"
#include "sites/windows/TFormDeletYYD.h"
#include "sites/windows/TFormMore.h"
#include "sites/windows/TFormNewYYD.h"
#include "sites/windows/TFormOpenYYD.h"
#include "signal/widgets/QtServices.h"

#include <QPointer>

#include <utility>

#include <memory>

namespace lirra::app {

namespace {

// The recording window is kept between showings and freed by a site switch;
// the sound device it uses lives as long as the program.
struct KeptRecording {
    std::unique_ptr<recording::AudioSetup> audio;
    QPointer<recording::TFormREC> window;
    ~KeptRecording() { delete window.data(); }
    // The sound system (or the fake one user.ini asks for) is opened only when needed.
    recording::AudioSetup& audioSetup(const QString& programFolder)
    {
        if (!audio)
            audio = recording::AudioSetup::fromUserIni(programFolder);
        return *audio;
    }
};

// The verification window is kept (hidden) between showings; a site switch,
// a segmentation run and its own "刷新声韵调表" free it.
struct KeptVerify {
    QPointer<phonology::TFormCheckSYD> window;
    bool refresh = false;   // "刷新声韵调表" was pressed: free it and open a new one
    ~KeptVerify() { delete window.data(); }
};

// "切分 声韵调": the check window segments the current site without being
// shown; it is shown, modally, only to correct the entries it could not cut.
void segmentCurrentSite(TForm_DSWMain* parent, AppContext& ctx, const std::shared_ptr<KeptRecording>& kept,
                        const std::shared_ptr<KeptVerify>& verify)
{
    // The inventories describe the rows about to be replaced.
    delete verify->window.data();
    phonology::TFormCheckCutSYD check(ctx, parent);
    if (!check.prepare())
        return;
    check.audioSource = [kept, &ctx] {
        const recording::RecordingAudio a = kept->audioSetup(ctx.core.state().ProgramFolder).audio();
        return sig::PlayServices{a.backend, a.clock, nullptr, sig::SharedVBlank()};
    };
    check.onBackToRecording = [parent] {
        QMetaObject::invokeMethod(parent, [parent] { parent->trigger(TForm_DSWMain::Launcher::StartRecording); },
                                  Qt::QueuedConnection);
    };
    check.BtnCutSYDClick();
    if (!check.cutter().errors().isEmpty())
        check.exec();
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
    auto kept = std::make_shared<KeptRecording>();
    auto verify = std::make_shared<KeptVerify>();
    window.setAction(Launcher::DataManagement, [parent, &ctx, kept, verify] {
        sites::TFormMore w(ctx, parent);
        w.segmentCurrentSite = [parent, &ctx, kept, verify] { segmentCurrentSite(parent, ctx, kept, verify); };
        w.exec();
    });
    window.setAction(Launcher::Segment, [parent, &ctx, kept, verify] { segmentCurrentSite(parent, ctx, kept, verify); });
    ctx.core.addSwitchListener([]() -> Result<void> { return {}; }, [verify] { delete verify->window.data(); });
    window.setAction(Launcher::Verify, [parent, &ctx, kept, verify] {
        SharedState& st = ctx.core.state();
        const bool reused = !verify->window.isNull();
        st.VerifyWindowReused = reused;
        if (!reused) {
            auto* w = new phonology::TFormCheckSYD(ctx, parent);
            w->audioSource = [kept, &ctx] {
                const recording::RecordingAudio a = kept->audioSetup(ctx.core.state().ProgramFolder).audio();
                return sig::PlayServices{a.backend, a.clock, nullptr, sig::SharedVBlank()};
            };
            w->onBackToRecording = [parent] {
                QMetaObject::invokeMethod(parent, [parent] { parent->trigger(Launcher::StartRecording); },
                                          Qt::QueuedConnection);
            };
            w->onRefresh = [verify] { verify->refresh = true; };
            verify->window = w;
        }
        phonology::TFormCheckSYD* w = verify->window;
        w->prepareShow(reused);
        if (w->isVisible()) {
            w->raise();
            w->activateWindow();
            return;
        }
        // Maximised, and modal: exec() of a window already shown would not be.
        w->setWindowState(w->windowState() | Qt::WindowMaximized);
        w->exec();
        st.VerifyWindowReused = true;
        if (std::exchange(verify->refresh, false)) {
            // A fresh window rebuilds everything.
            delete verify->window.data();
            QMetaObject::invokeMethod(parent, [parent] { parent->trigger(Launcher::Verify); }, Qt::QueuedConnection);
        }
    });
    ctx.core.addSwitchListener(
        [kept]() -> Result<void> {
            // The window is left (take saved under its owner, position stored)
            // while its site is still current.
            return kept->window ? kept->window->Leave() : Result<void>();
        },
        [kept] { delete kept->window.data(); });
    window.setAction(Launcher::StartRecording, [kept, parent, &ctx] {
        if (!kept->window) {
            kept->window = new recording::TFormREC(ctx, kept->audioSetup(ctx.core.state().ProgramFolder).audio(), parent);
            kept->window->onBackToVerify = [parent] {
                QMetaObject::invokeMethod(parent, [parent] { parent->trigger(Launcher::Verify); }, Qt::QueuedConnection);
            };
        }
        kept->window->exec();
    });
    // "多语言点查询、比较": the map, its two searches, and "确 定" going on to record the chosen site.
    window.setAction(Launcher::MapSearch, [kept, parent, &ctx] {
        query::TFormGDImg map(ctx, parent);
        map.audioSource = [kept, &ctx] {
            const recording::RecordingAudio a = kept->audioSetup(ctx.core.state().ProgramFolder).audio();
            return sig::PlayServices{a.backend, a.clock, nullptr, sig::SharedVBlank()};
        };
        map.onStartRecording = [parent] {
            QMetaObject::invokeMethod(parent, [parent] { parent->trigger(Launcher::StartRecording); },
                                      Qt::QueuedConnection);
        };
        map.exec();
    });
    window.setAction(Launcher::PreRecording, [kept, parent, &ctx] {
        recording::TFormTestNoise w(ctx, *kept->audioSetup(ctx.core.state().ProgramFolder).audio().backend, nullptr, parent);
        w.exec();
    });
    window.setAction(Launcher::PostRecording, [parent, &ctx] {
        recording::TFormTestSNR w(ctx, parent);
        // A failing entry opens in the recording window over the check's list,
        // so the next one can be taken when that window closes.
        w.onGoToRecording = [parent, &ctx, &w](const QString& site, qint64 id) {
            if (site != ctx.core.state().CurrentSiteName) {
                if (auto r = ctx.core.switchSite(site); !r) {
                    ctx.dialogs.error(&w, QString::fromStdString(r.error()));
                    return;
                }
            }
            ctx.core.state().LastEntryId = static_cast<int>(id);
            parent->trigger(Launcher::StartRecording);
        };
        w.exec();
    });
}

} // namespace lirra::app
