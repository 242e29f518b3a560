#pragma once
// The waveform plot that windows place on their forms: a channel container
// (TMultiCh) whose channels are drawn one under the other by TWaveChan
// windows, with the selection cursors moved by the mouse and the play and
// recording cursors. Windows open a file by setting FileName, play with
// PlayWave/PlayStop, record through TmmRecord (Channels()), and follow the
// plot through its signals. Later plots (pitch, time-frequency) bind to a
// plot and view its channel 1 wave.
//
//     auto* plot = new TWavePlot(form);
//     plot->SetAudio({&backend, &clock, nullptr, SharedVBlank()});
//     if (!plot->SetFileName("/path/x.wav")) ...   // LastError() says why
//     connect(plot, &TWavePlot::cursorsChanged, ...);
//
// GUI thread only. The container's update list posts its turns to the plot.

#include "signal/widgets/FormantSource.h"
#include "signal/audio/PlayMCh.h"
#include "signal/core/MultiCh.h"
#include "signal/widgets/QtServices.h"
#include "signal/widgets/WaveFrame.h"

#include <QFrame>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <vector>

namespace lirra::sig {

class TWavePlot;

// One channel's window: a sunken frame drawing a TWaveWnd.
class TWaveChan final : public TWaveFrame {
    Q_OBJECT
    Q_PROPERTY(QString readout READ Get_readout WRITE Set_readout)
public:
    explicit TWaveChan(TWavePlot* plot);
    ~TWaveChan() override;

    // Numbers the channel; a readout named before is attached now.
    void Set_ch(int ch);
    int Get_ch() const { return wave_ch; }
    // "endpoints", "stats" or "RMS_dB" attach that readout to the channel's
    // wave (once numbered); any other name removes it. Reading answers the
    // kind of the readout attached, or "".
    void Set_readout(const QString& name);
    QString Get_readout() const;
    float ytic() const { return Get_wave() ? Get_wave()->Get_ytic() : 0.0f; }
    void setYtic(float v) { if (Get_wave()) Get_wave()->Set_ytic(v); }
    IPoster* Poster() override { return poster; }

    // Popup menu entries, also reachable from code.
    void ScaleUp() { if (Get_wave()) Get_wave()->Set_yexp(Get_wave()->Get_yexp() - 1); }
    void ScaleDown() { if (Get_wave()) Get_wave()->Set_yexp(Get_wave()->Get_yexp() + 1); }

signals:
    void waveDialogRequested(int ch);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    int ClientX(const QMouseEvent* e) const;
    void ShowMenu(const QPoint& global);

    TEventPoster* poster;
    QString readout_name;
    int wave_ch = -1;
    bool l_button_down = false;
};


class TWavePlot final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int NChan READ NChan WRITE SetNChan)
    Q_PROPERTY(QString FileName READ FileName)
    Q_PROPERTY(bool Playing READ Playing)
public:
    static constexpr int kMaxWindows = 32;

    explicit TWavePlot(QWidget* parent = nullptr);
    ~TWavePlot() override;

    // Playback (and the player's cursor) through this audio device.
    void SetAudio(const PlayServices& services);

    QString FileName() const { return file_name; }
    // Empty: shows nothing (one silent channel). Otherwise opens the file and
    // keeps the name only when that succeeded; false with LastError() otherwise.
    bool SetFileName(const QString& fname);
    QString LastError() const { return last_error; }
    int NChan();
    // A new empty plot of 1 or 2 channels, only while the plot is empty: a
    // shown file and a recording not yet saved are never replaced by it, and a
    // call that changes nothing does nothing. Other calls are ignored.
    void SetNChan(int n);
    // True while the plot shows samples that came from no file: a recording
    // (the only thing that fills a plot besides a file).
    bool HoldsRecording();

    bool Playing() const { return channels->Playing(); }
    Result<bool> PlayWave(bool to_end) { return channels->PlayWave(to_end); }
    void PlayStop() { channels->PlayStop(); }
    // Stops playback and waits (up to `timeoutMs`) until it has ended, letting
    // queued events but no user input through, so that no other playback can
    // start meanwhile.
    void PlayStopAndWait(int timeoutMs = 3000);
    bool CanClose() { return channels->CanClose(); }
    // The channel settings dialog ("Wave plot") for channel ch; true for OK.
    bool WaveDlg(int ch);

    TMultiCh& Channels() { return *channels; }
    IMultiWaveObj* Get_multi_wave() { return channels->Get_multi_wave(); }
    IMultiWaveObjUpd* Get_wave_upd() { return channels->Get_wave_upd(); }
    IRecPreset* Get_rec_preset() { return channels->Get_rec_preset(); }
    // Channel ch's window (1-based); nullptr outside.
    TWaveChan* ChannelWindow(int ch) const;
    int WindowCount() const { return static_cast<int>(windows.size()); }
    // The formant source; not owned: a source clears itself (nullptr) before it dies.
    void SetFormantSrc(IFormantSource* src) { formant_src = src; }
    IFormantSource* FormantSrc() const { return formant_src; }
    // Forwards to the formant source; false without one.
    bool GetFormants(double time, float& F1, float& F2, float& F3)
    {
        return formant_src && formant_src->GetFormants(time, F1, F2, F3);
    }
    // The poster that runs the update list's turns.
    IPoster* Poster() { return poster; }

signals:
    void opened();
    void noSelect(const QString& fname);
    void playDone();
    // Channel 1's screen range or cursors changed.
    void screenChanged();
    void cursorsChanged();
    void playCursorMoved();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    class Router;
    class View;
    friend class Router;
    friend class View;
    void CreateWindow(int ch);
    void RemoveWindow(int ch);
    void LayoutWindows();
    void WatchPrimary();
    // Replaces whatever is shown by an empty plot of n channels.
    void MakeEmpty(int n);
    Ref<IWaveImgR> PrimaryImage();

    std::unique_ptr<Router> router;
    std::unique_ptr<View> view;
    TEventPoster* poster;
    std::unique_ptr<TMultiCh> channels;
    std::vector<TWaveChan*> windows;
    Ref<IWaveObj> watched;
    Ref<IWaveImgR> empty_img;   // channel 1's image as MakeEmpty left it
    QString file_name;
    QString last_error;
    IFormantSource* formant_src = nullptr;
};

} // namespace lirra::sig
