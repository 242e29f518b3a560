#pragma once
// The channel container of a waveform plot: up to 32 wave objects (one per
// displayed channel), the selected channel, the plot's recording preset, the
// update list shared by all channels, and the player.
//
// Channels above achan are surplus windows kept for reuse until trimmed.
// Channel 1 is the primary; every further channel views it. The plot hears of
// changes through EMultiChEvents and gives its channel windows to the wave
// objects; without a plot the container works alone (command line, tests).
//
// Playback lives in the audio layer: the container is handed a player
// (IChannelPlayer) and forwards PlayWave/PlayStop/Playing to it.
//
// Everything runs on the UI thread.

#include "common/Result.h"
#include "signal/core/RecPreset.h"
#include "signal/core/WaveObj.h"

#include <memory>
#include <string>
#include <vector>

namespace lirra::sig {

class TMultiCh;

// Told when something has ended (playback, a recording).
class ENotify {
public:
    virtual ~ENotify() = default;
    virtual void Notify(int id, int code) = 0;
};

// What the container tells its plot. All hooks have empty defaults.
class EMultiChEvents {
public:
    virtual ~EMultiChEvents() = default;
    virtual void OnCreateWaveWnd(int ch) { (void)ch; }
    virtual void OnRemoveWaveWnd(int ch) { (void)ch; }
    virtual void OnNewWaveImg(IWaveObj* wave) { (void)wave; }
    virtual void OnShowWaves(bool visible) { (void)visible; }
    virtual void OnNewWavePlot() {}
    virtual void OnOpenWavePlot() {}
    virtual void OnNoSelectPrevNext(const std::string& fname) { (void)fname; }
    virtual void OnApplyFilter(int nfilt) { (void)nfilt; }
    virtual void OnReleaseFilters() {}
    virtual void OnSetSChan(int sch) { (void)sch; }
    virtual bool CanClose() { return true; }
    virtual void NumUpdate(int num) { (void)num; }
    virtual void OnPlayDone() {}
};

// The player as the container sees it (the audio layer implements it).
class IChannelPlayer {
public:
    virtual ~IChannelPlayer() = default;
    // Starts playing the selected channel (and its stereo partner). Answers
    // false when there is nothing to play or playback is already running; an
    // error carries the message to show ("Cannot open audio device").
    virtual Result<bool> InitPlay(IMultiWaveObj* mwI, bool to_end) = 0;
    virtual void StopPlay() = 0;
    virtual bool IsPlaying() const = 0;
};

// The container's interface handed to wave objects. After ReleaseLinks every
// call answers nothing, 0 or false.
class TMultiWaveObjUpd final : public IMultiWaveObjUpd {
public:
    explicit TMultiWaveObjUpd(TMultiCh* ch) : channels(ch) {}
    Ref<IWaveObj> GetWaveObj(int ch) override;
    Ref<IWaveObj> NewWaveObj() override;
    Ref<IWaveObj> AddWaveObj(IWaveObj* link_wave) override;
    bool ApplySISO(ISISOFilter* f, IWaveObj* src, bool newchan) override;
    int ChfromWaveObj(IWaveObj* wave) override;
    int Get_nchan() override;
    std::string LastVeto() const override;
    void SetUpdate(EUpdateEvent* updI, int id) override;
    void EndUpdate(EUpdateEvent* updI, int id) override;
    void NewWaveImg(IWaveObj* wave) override;
    bool WaveDlg(int ch) override;
    void ReleaseLinks() { channels = nullptr; }

private:
    TMultiCh* channels;
};

class TMultiCh {
public:
    explicit TMultiCh(EMultiChEvents* router = nullptr);
    virtual ~TMultiCh();
    TMultiCh(const TMultiCh&) = delete;
    TMultiCh& operator=(const TMultiCh&) = delete;

    IMultiWaveObj* Get_multi_wave() { return mwI.get(); }
    IMultiWaveObjUpd* Get_wave_upd() { return mwI.get(); }
    IRecPreset* Get_rec_preset() { return rec_preset.get(); }
    TUpdList& Get_upd() { return upd; }
    // Binds the shared update list (the plot binds it to channel 1's window); nullptr unbinds.
    void BindUpdates(IPoster* poster) { upd.Set_upd_wH(poster); }
    void SetPlayer(std::unique_ptr<IChannelPlayer> player);
    ENotify* Get_play_notify() { return &play_notify; }

    // Channels.
    Ref<IWaveObj> GetWaveObj(int ch);
    TWaveObj* Get_wave(int ch);     // 1..nchan, nullptr outside
    Ref<IWaveObj> NewWaveObj();
    Ref<IWaveObj> AddWaveObj(IWaveObj* link);
    bool ApplySISO(ISISOFilter* f, IWaveObj* src, bool newchan);
    int ChfromWaveObj(IWaveObj* wave) const;
    int Get_nchan() const { return std::min(achan, nchan); }
    int Get_achan() const { return achan; }
    int Get_surplus() const { return nchan; }
    void Set_schan(int sch);
    int Get_schan() const { return schan; }
    bool CanClose();
    std::string LastVeto() const { return veto_message; }

    // Signals.
    bool NewWavePlot();
    // Loads a file; on failure the container is untouched and the error says why
    // ("Unable to open " + fname, or the refusing view's message). A file of
    // more than hold_limit frames is read from the file when asked instead of
    // being held (TFileWaveImg); a negative limit holds every file.
    Result<void> OpenWaveFile(const std::string& fname, long long hold_limit = -1);
    Result<void> AddWaveFile(const std::string& fname);
    Result<void> SelectWave(const std::string& fname, bool restore_filters);
    void WavePlotRecorded(int sch);
    void Set_fname_pos(const std::string& fname) { fname_pos = fname; }
    std::string Get_fname_pos() const { return fname_pos; }

    // Playback.
    Result<bool> PlayWave(bool to_end);
    void PlayStop();
    bool Playing() const;

    // The update list shared by all channels.
    void SetUpdate(EUpdateEvent* updI, int id);
    void EndUpdate(EUpdateEvent* updI, int id);
    void NewWaveImg(IWaveObj* wave);

protected:
    // A new channel window (the plot may override to create its window first).
    virtual void AddWaveCh();
    virtual void RemoveWaveCh();

private:
    class PlayNotify final : public ENotify {
    public:
        explicit PlayNotify(TMultiCh* c) : channels(c) {}
        void Notify(int, int) override;
    private:
        TMultiCh* channels;
    };
    void TrimChannels();
    void SelectAfterChange(int ch);
    void ReleaseFilters();

    EMultiChEvents* router;
    EMultiChEvents no_router;
    Ref<TMultiWaveObjUpd> mwI;
    PlayNotify play_notify{this};
    std::vector<Ref<TWaveObj>> waves;   // nchan windows
    int nchan = 0;
    int schan = 0;
    int achan = 0;
    Ref<IRecPreset> rec_preset;
    std::string fname_pos;
    TUpdList upd;
    std::unique_ptr<IChannelPlayer> play_mch;
    std::string veto_message;
};

} // namespace lirra::sig
