#pragma once
// The time-frequency pane without its window: it views a wave (the selected
// channel of a waveform plot), follows that wave's screen and cursors, and
// computes the spectrogram's columns (signal/analysis/TFAnalysis.h) a slice at
// a time in the turns of the update list (id 20001). The picture is an 8-bit
// palette bitmap (the grey palette of Palette()) kept as a ring of columns: a
// scroll moves the picture and computes only the uncovered columns.
//
// TTFPlot (the widget) supplies the window operations through the hooks; the
// command line draws a TTFView straight into an image. Columns are window
// pixels (at most 1280 carry the spectrogram); rows count down from the top
// in Image() and up from 0 Hz in the engine. Everything runs on the UI thread.
//
//     TTFView tf;
//     tf.Set_BW(300);                      // settings may come before a wave
//     tf.Set_viewed_wave(channels.Get_wave(1));
//     tf.SetClientSize(800, 170);
//     while (upd.Get_nUpdate()) upd.UpdateCmd();
//     QImage img = tf.Image();             // Format_Indexed8, the grey palette
//
// Formants ("LPC" on): a TFFBList of the viewed image is laid over the
// picture (candidates narrower than 0.5 kHz in entry 192, up to 1 kHz in 193,
// formants in 194, per the displayed-formant setting -2..5) up to the formant
// frontier, which the same update turns advance by at most kFFBChunk image
// samples each. The view also answers the waveform plot's formant queries
// (IFormantSource), edits single formants under the mouse (cursor modes 1
// select, 2 trace, 3 erase) and reads out F1..F3 at both cursors ("endpoints").
//
// Samples: the view reads the image's codes in place (IWaveImgR::HeldCodes).
// An image that does not hold them (TFileWaveImg, a long recording read from
// its file) is analysed a column at a time from a window of samples read
// around the column's instant (TFAnalysis::SliceWindows): the same picture,
// without the recording in memory. Such an image has no formant overlay.

#include "common/Result.h"
#include "signal/analysis/FFBList.h"
#include "signal/analysis/TFAnalysis.h"
#include "signal/core/WaveObj.h"
#include "signal/widgets/FormantSource.h"
#include "signal/widgets/WavePix.h"

#include <QImage>
#include <QRect>
#include <QTimer>
#include <QVector>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPainter;

namespace lirra::sig {

class TTFView final : public EWaveView, public IFormantSource {
public:
    static constexpr int kIdSlice = 20001;
    static constexpr int kIdReadout = 20002;
    static constexpr int kFFBChunk = 16384;    // image samples of formant data per turn
    static constexpr int kReadChunk = 65536;   // image samples asked of the pipe per slice

    TTFView();
    ~TTFView() override;
    TTFView(const TTFView&) = delete;
    TTFView& operator=(const TTFView&) = delete;

    // 256 entries: 64..191 greys (2i - 128), 192 yellow, 193 green, 194 red.
    static const QVector<QRgb>& Palette();

    // The wave to analyse (held counted); nullptr stops viewing.
    void Set_viewed_wave(IWaveObj* wave);
    IWaveObj* Get_viewed_wave() const { return wave.get(); }
    bool IsViewing() const { return wave != nullptr; }

    // Settings, as the plot's properties (see TFAnalysis).
    void Set_BW(float hz) { tf.Set_BW(hz); Restart(); }
    float Get_BW() const { return tf.Get_BW(); }
    void Set_preem(bool on) { tf.Set_preem(on); Restart(); }
    bool Get_preem() const { return tf.Get_preem(); }
    void Set_FFT_exp(int m) { tf.Set_FFT_exp(m); Restart(); }
    int Get_FFT_exp() const { return tf.Get_FFT_exp(); }
    void Set_dB_floor(float dB) { tf.Set_dB_floor(dB); Restart(); }
    float Get_dB_floor() const { return tf.Get_dB_floor(); }
    void Set_dB_range(float dB) { tf.Set_dB_range(dB); Restart(); }
    int Get_dB_range() const { return tf.Get_dB_range(); }
    void Set_ncoef(int n) { tf.Set_ncoef(n); }
    int Get_ncoef() const { return tf.Get_ncoef(); }
    double Get_kHz_range() const { return tf.Get_kHz_range(); }
    void ScaleUp() { Set_FFT_exp(Get_FFT_exp() + 1); }
    void ScaleDown() { Set_FFT_exp(Get_FFT_exp() - 1); }

    // The client area (the widget's resize; the command line sets it directly).
    void SetClientSize(int width, int height);
    QSize ClientSize() const { return client; }

    // One slice of work (update 20001); answers whether work remains.
    bool Slice();
    bool Computing() const { return registered; }
    const TFAnalysis& Engine() const { return tf; }
    TWavePix& WavePix() { return pix; }

    // The picture of client columns x0..x1-1, client rows top down (rows past
    // the bitmap grey), palette indices with Palette().
    QImage Image(int x0 = 0, int x1 = -1) const;
    // Draws the clip rectangle: the picture and the cursors (inverted).
    void Compose(QPainter& p, const QRect& clip) const;
    int Get_icur_x() const { return icur_x; }
    int Get_fcur_x() const { return fcur_x; }
    int Get_pcur_x() const { return pcur_x; }

    // Window hooks, set by the widget: repaint columns [x0, x1); move the
    // picture by sx columns (right for sx > 0).
    std::function<void(int, int)> invalidate;
    std::function<void(int)> scroll;
    // Asked with the formant file's name before edited formants are left
    // for a new image; true: save them first.
    std::function<bool(const std::string&)> ask_save;

    // EWaveView.
    void UpdateEvent(int id) override;
    void ViewNew(IWaveObj* src, bool replot) override;
    void ViewClosed(IWaveObj* src) override;
    void ViewTrimmed(IWaveObj* src) override { (void)src; Restart(); }
    void ViewScreen(IWaveObj* src) override;
    void ViewPCurSet(IWaveObj* src) override { (void)src; Cursors(); }
    void ViewICurSet(IWaveObj* src) override { (void)src; Cursors(); }
    void ViewFCurSet(IWaveObj* src) override { (void)src; Cursors(); }
    void ViewTimeSet(IWaveObj* src) override { (void)src; Invalidate(0, client.width()); }
    void ViewFreqSet(IWaveObj* src) override { (void)src; Invalidate(0, client.width()); }

    // Formants. Switching LPC on with an image opens the formant file (when
    // the image has a real name and the file opens) or computes.
    void Set_LPC(bool on);
    bool Get_LPC() const { return lpc; }
    void Set_FFB_fname(const std::string& name) { FFB_fname = name; }
    const std::string& Get_FFB_fname() const { return FFB_fname; }
    // The formant file of the viewed image: its name with the extension
    // .fbw (case kept); empty for an unnamed recording ("Wevo").
    std::string New_FFB_fname() const;
    void Set_formant(int n);                 // displayed formant -2..5
    int Get_formant() const { return displayed_formant; }
    void Set_cursor(int mode) { cursor_mode = std::clamp(mode, 0, 3); }   // 0 cursor, 1 select, 2 trace, 3 erase
    int Get_cursor() const { return cursor_mode; }
    void Set_readout(bool on);
    bool Get_readout() const { return formant_readout; }
    const std::string& ReadoutText() const { return readout_text; }
    bool OpenFFB();
    void ComputeFFB();
    void SmoothFFB();
    void TrackFFB();
    Result<void> SaveFFB();
    bool IsComputed() const { return computed; }
    bool IsModified() const { return modified; }
    bool GetFormants(double time, float& F1, float& F2, float& F3) override;
    TFFBList* FFBList() { return FFB_list.get(); }
    int FormantFrontier() const { return ffb_x; }
    // Mean and SD of F1..F3 between the cursors, shown under the readout
    // (F (Hz), Mean, SD, N; lines as the readout's); empty with it.
    const std::string& StatsText() const { return stats_text; }
    // Edits are given up (the caller asked "Overwrite changes?").
    void ForgetEdits() { modified = false; }
    // Cursor moves clear the readout and start this 200 ms timer; when it
    // fires the readout is computed anew.
    bool ReadoutTimerActive() const { return readout_timer.isActive(); }
    void FireReadoutTimer() { readout_timer.stop(); RefreshReadout(); }
    // Edits the formant under client point (x, y) in the present cursor
    // mode; answers whether the data changed.
    bool EditAt(int x, int y);

    // The time-frequency cursor of the wave (set by a spectrum window): a row
    // and its first and last columns; false when the wave has none shown.
    bool TFCursor(int& row, int& x0, int& x1) const;

private:
    void TakeImage();
    void Restart();          // geometry, table and settings anew; first pass from column 0
    std::vector<long long> Instants() const;
    double SamplesPerColumn() const;
    void Register();
    void EndUpdate();
    void SyncSource();
    // Samples from..from+count-1 of the image as a source (zero outside it).
    SampleSource Window(long long from, int count);
    void Cursors();
    void Invalidate(int x0, int x1) const { if (invalidate && x0 < x1) invalidate(x0, x1); }
    // Formants.
    void AttachFFB();
    bool AdvanceFFB();       // one turn of the formant frontier; answers whether work remains
    void FormantsChanged();  // restart of the overlay and the readout after an operation
    void RefreshReadout();
    bool ReadoutTurn();
    void DrawOverlay(QImage& out, int x0, int x1, int top) const;
    void PullImage(long long upto);

    bool lpc = false;
    std::unique_ptr<TFFBList> FFB_list;
    std::string FFB_fname;
    bool computed = false, modified = false;
    int displayed_formant = 0;
    int cursor_mode = 0;
    bool formant_readout = false;
    bool readout_pending = false;
    bool readout_registered = false;
    std::string readout_text;
    std::string stats_text;
    QTimer readout_timer;    // timer 1
    int ffb_x = 0;           // formant frontier: columns below it have their overlay

    TFAnalysis tf;
    Ref<IWaveObj> wave;
    Ref<IWaveImgR> img;
    TWavePix pix;
    QSize client;
    int mx = 0, my = 0;
    bool registered = false;
    SampleSource src;                    // the image's codes in place (none when not held)
    std::vector<std::int16_t> window;    // the samples around one column (an image not held)
    int icur_x = -1, fcur_x = -1, pcur_x = -1;
};

} // namespace lirra::sig
