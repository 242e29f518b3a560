/*
 * Implements the channel container and the interface its wave objects see. TMultiCh keeps nchan
 * wave objects, of which channels 1..achan are in use and the rest are surplus windows.
 * NewWavePlot, OpenWaveFile, SelectWave and WavePlotRecorded fill channels through NewWaveObj and
 * AddWaveObj, then select a channel, release filters and trim the surplus before telling the
 * router. TMultiWaveObjUpd forwards every call to the container until ReleaseLinks. Playback calls
 * go to the player given by SetPlayer, whose end comes back through PlayNotify as OnPlayDone.
 */
#include "signal/core/MultiCh.h"

#include "signal/core/FileWaveImg.h"
#include "signal/core/WFileIn.h"

#include <algorithm>

namespace lirra::sig {

// ---- the interface handed to wave objects ----

Ref<IWaveObj> TMultiWaveObjUpd::GetWaveObj(int ch) { return channels ? channels->GetWaveObj(ch) : nullptr; }
// These forwarders answer nullptr, 0, false or an empty string once ReleaseLinks has cleared
// channels.
Ref<IWaveObj> TMultiWaveObjUpd::NewWaveObj() { return channels ? channels->NewWaveObj() : nullptr; }
Ref<IWaveObj> TMultiWaveObjUpd::AddWaveObj(IWaveObj* link) { return channels ? channels->AddWaveObj(link) : nullptr; }
bool TMultiWaveObjUpd::ApplySISO(ISISOFilter* f, IWaveObj* src, bool newchan)
{
    return channels && channels->ApplySISO(f, src, newchan);
}
int TMultiWaveObjUpd::ChfromWaveObj(IWaveObj* wave) { return channels ? channels->ChfromWaveObj(wave) : 0; }
int TMultiWaveObjUpd::Get_nchan() { return channels ? channels->Get_nchan() : 0; }
std::string TMultiWaveObjUpd::LastVeto() const { return channels ? channels->LastVeto() : std::string(); }
void TMultiWaveObjUpd::SetUpdate(EUpdateEvent* updI, int id) { if (channels) channels->SetUpdate(updI, id); }
void TMultiWaveObjUpd::EndUpdate(EUpdateEvent* updI, int id) { if (channels) channels->EndUpdate(updI, id); }
void TMultiWaveObjUpd::NewWaveImg(IWaveObj* wave) { if (channels) channels->NewWaveImg(wave); }
// Answers false without asking the container.
bool TMultiWaveObjUpd::WaveDlg(int) { return false; }

// ---- the container ----

TMultiCh::TMultiCh(EMultiChEvents* r)
    : router(r ? r : &no_router), mwI(makeRef<TMultiWaveObjUpd>(this)), rec_preset(makeRef<TRecPreset>())
{
    rec_preset->AudioPreset(1);
}

TMultiCh::~TMultiCh()
{
    play_mch.reset();   // stops playback and gives back its waves
    // After the player, the update list is unbound from its poster and the interface is cut off,
    // so wave objects that outlive the container through their Refs no longer reach it.
    upd.Set_upd_wH(nullptr);
    mwI->ReleaseLinks();
    // Each wave is detached from channel 1 and from the container's interface.
    for (auto& w : waves) {
        w->Set_viewed_wave(nullptr);
        w->Set_wave_upd(nullptr);
    }
}

void TMultiCh::SetPlayer(std::unique_ptr<IChannelPlayer> player)
{
    play_mch = std::move(player);
}

void TMultiCh::PlayNotify::Notify(int, int)
{
    // Forwards the end of playback to the router; the id and code are ignored.
    channels->router->OnPlayDone();
}

Ref<IWaveObj> TMultiCh::GetWaveObj(int ch)
{
    // Channel 0 stands for the selected channel.
    return Get_wave(ch == 0 ? schan : ch);
}

TWaveObj* TMultiCh::Get_wave(int ch)
{
    // The range is 1..nchan, so surplus windows above achan are reachable here.
    if (ch < 1 || ch > nchan)
        return nullptr;
    return waves[ch - 1].get();
}

void TMultiCh::AddWaveCh()
{
    Ref<TWaveObj> w = makeRef<TWaveObj>();
    w->Set_wave_upd(mwI.get());
    waves.push_back(w);
    // Every channel after the first views channel 1; the router hears the new window's 1-based
    // number.
    if (waves.size() > 1)
        w->Set_viewed_wave(waves[0].get());
    router->OnCreateWaveWnd(static_cast<int>(waves.size()));
}

void TMultiCh::RemoveWaveCh()
{
    if (waves.empty())
        return;
    const int ch = static_cast<int>(waves.size());
    // The router hears of the removal while the wave is still in the vector.
    router->OnRemoveWaveWnd(ch);
    Ref<TWaveObj> w = waves.back();
    waves.pop_back();
    w->Set_viewed_wave(nullptr);
    w->Set_wave_upd(nullptr);
}

Ref<IWaveObj> TMultiCh::NewWaveObj()
{
    // With channels present, CanClose must agree; then only channel 1 counts as in use, and the
    // others stay as surplus windows until AddWaveObj reuses them or they are trimmed.
    if (nchan > 0) {
        if (!CanClose())
            return nullptr;
        achan = 1;
    } else {
        // The first channel ever made is also the selected one.
        nchan = achan = schan = 1;
        AddWaveCh();
    }
    return Get_wave(1);
}

Ref<IWaveObj> TMultiCh::AddWaveObj(IWaveObj* link)
{
    // A surplus window is reused first: with nchan 3 and achan 1 this returns channel 2 and makes
    // achan 2. Its link is set only when one is given and differs from the wave itself.
    if (achan < nchan) {
        ++achan;
        TWaveObj* w = Get_wave(achan);
        if (link && link != w)
            w->Set_viewed_wave(link);
        return w;
    }
    // At kMaxChannels the call gives nullptr and nothing changes.
    if (nchan >= IMultiWaveObj::kMaxChannels)
        return nullptr;
    ++nchan;
    ++achan;
    // schan is 0 only before any channel existed, for instance when AddWaveObj comes before
    // NewWaveObj.
    if (schan == 0)
        schan = 1;
    AddWaveCh();
    return Get_wave(nchan);
}

bool TMultiCh::ApplySISO(ISISOFilter* f, IWaveObj* src, bool newchan)
{
    if (!f || !src)
        return false;
    // A new channel is linked to channel 1; otherwise src itself is filtered in place.
    Ref<IWaveObj> target = newchan ? AddWaveObj(Get_wave(1)) : Ref<IWaveObj>(src);
    if (!target)
        return false;
    const bool ok = target->SISOWave(f, src);
    if (ok)
        router->OnApplyFilter(1);
    return ok;
}

int TMultiCh::ChfromWaveObj(IWaveObj* wave) const
{
    for (size_t i = 0; i < waves.size(); ++i)
        if (waves[i].get() == wave)
            return static_cast<int>(i) + 1;
    return 0;
}

void TMultiCh::Set_schan(int sch)
{
    // Out-of-range or unchanged values are ignored, so the router hears only real changes.
    if (sch < 1 || sch > nchan || sch == schan)
        return;
    schan = sch;
    router->OnSetSChan(sch);
}

bool TMultiCh::CanClose()
{
    // Cleared first so LastVeto describes this call. The first channel whose views refuse sets the
    // message; the router is asked only when all channels agree, and its refusal leaves the
    // message empty.
    veto_message.clear();
    for (int ch = 1; ch <= nchan; ++ch) {
        if (waves[ch - 1]->ViewsOpen(true) != 0) {
            veto_message = waves[ch - 1]->LastVeto();
            return false;
        }
    }
    return router->CanClose();
}

void TMultiCh::TrimChannels()
{
    // Surplus windows are removed from the top down until nchan equals achan.
    while (nchan > achan) {
        RemoveWaveCh();
        --nchan;
    }
    // The selection is pulled down onto the last remaining channel.
    if (schan > nchan)
        schan = nchan;
}

void TMultiCh::SelectAfterChange(int ch)
{
    // A channel outside 1..achan falls back to 1, and the router is told only when the selection
    // changes.
    const int sch = (ch >= 1 && ch <= achan) ? ch : 1;
    if (sch != schan) {
        schan = sch;
        router->OnSetSChan(sch);
    }
}

void TMultiCh::ReleaseFilters()
{
    router->OnReleaseFilters();
}

bool TMultiCh::NewWavePlot()
{
    // The pipe is built from the plot's recording preset and gives pipe channel i to container
    // channel i.
    Ref<IWavePipe> pipe = makeRef<TNewWave>(rec_preset.get());
    Ref<IWaveObj> w1 = NewWaveObj();
    // Only a failure on the first channel fails the call; a later one ends the loop and keeps the
    // channels already made.
    if (!w1 || !w1->PipeWave(pipe.get(), 1))
        return false;
    for (int i = 2; i <= rec_preset->Get_nchan(); ++i) {
        Ref<IWaveObj> w = AddWaveObj(w1.get());
        if (!w || !w->PipeWave(pipe.get(), i))
            break;
    }
    SelectAfterChange(1);
    ReleaseFilters();
    TrimChannels();
    fname_pos.clear();
    router->OnNewWavePlot();
    return true;
}

Result<void> TMultiCh::OpenWaveFile(const std::string& fname, long long hold_limit)
{
    bool in_place = false;
    // The file is probed only for a non-negative limit. A file that cannot be probed takes the
    // ordinary path, whose error is then returned; with hold_limit 1000000, a file of 2000000
    // frames is read in place.
    if (hold_limit >= 0) {
        WavReader probe;
        const auto fmt = probe.Open(fname, 1);
        in_place = fmt && fmt->frames > hold_limit;
    }
    auto r = in_place ? OpenWaveChannelsInPlace(mwI.get(), fname) : OpenWaveChannels(mwI.get(), fname);
    // On failure the call returns before any bookkeeping or router call.
    if (!r)
        return r;
    fname_pos = fname;
    SelectAfterChange(1);
    ReleaseFilters();
    TrimChannels();
    router->OnOpenWavePlot();
    return {};
}

Result<void> TMultiCh::SelectWave(const std::string& fname, bool)
{
    // The selected channel is kept when it is still in range after loading; otherwise channel 1 is
    // selected.
    const int keep = schan;
    auto r = OpenWaveChannels(mwI.get(), fname);
    if (!r)
        return r;
    fname_pos = fname;
    SelectAfterChange(keep);
    ReleaseFilters();
    TrimChannels();
    router->OnOpenWavePlot();
    return {};
}

Result<void> TMultiCh::AddWaveFile(const std::string& fname)
{
    auto r = AddWaveChannels(mwI.get(), fname);
    // On success the router hears OnApplyFilter(0); the file name and selection are left as they
    // were.
    if (r)
        router->OnApplyFilter(0);
    return r;
}

void TMultiCh::WavePlotRecorded(int sch)
{
    // The file name is cleared, so Get_fname_pos answers empty after a recording.
    fname_pos.clear();
    SelectAfterChange(sch);
    TrimChannels();
    ReleaseFilters();
    router->OnNewWavePlot();
}

Result<bool> TMultiCh::PlayWave(bool to_end)
{
    // Without a player the answer is the same error a device that cannot open gives.
    if (!play_mch)
        return fail("Cannot open audio device");
    return play_mch->InitPlay(mwI.get(), to_end);
}

void TMultiCh::PlayStop()
{
    if (play_mch)
        play_mch->StopPlay();
}

bool TMultiCh::Playing() const
{
    return play_mch && play_mch->IsPlaying();
}

void TMultiCh::SetUpdate(EUpdateEvent* updI, int id)
{
    upd.SetUpdate(updI, id);
    // The router hears the new count after each change to the list.
    router->NumUpdate(upd.Get_nUpdate());
}

void TMultiCh::EndUpdate(EUpdateEvent* updI, int id)
{
    upd.EndUpdate(updI, id);
    router->NumUpdate(upd.Get_nUpdate());
}

void TMultiCh::NewWaveImg(IWaveObj* wave)
{
    router->OnNewWaveImg(wave);
}

} // namespace lirra::sig
