#pragma once
// The rendering of one wave object as a waveform: a per-column minimum/maximum
// envelope computed a slice at a time through the update list (id 1001), the
// selection and play cursors, the grid and clip areas, and the readout text
// (id 1002). The picture is kept in an offscreen bitmap used as a ring of
// columns, so a scroll moves the picture and computes only the uncovered
// columns.
//
// TWaveWnd is the drawing and its state, free of any window: TWaveChan (the
// widget) supplies the window operations through the virtual hooks, and the
// command line draws a TWaveWnd straight into an image. Units: columns are
// window pixels (at most 1280 carry the wave), rows count down from the top,
// indices are primary sample indices. Everything runs on the UI thread.
//
//     TWaveWnd wnd;                       // or a TWaveChan on a form
//     wnd.Attach(channels.Get_wave(1));   // the wave it draws
//     wnd.SetClientSize(800, 200);
//     while (channels.Get_upd().Get_nUpdate()) channels.Get_upd().UpdateCmd();
//     QPainter p(&image); wnd.Compose(p, QRect(0, 0, 800, 200));

#include "signal/core/WaveObj.h"
#include "signal/widgets/WavePix.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <array>
#include <memory>

class QPainter;

namespace lirra::sig {

class TWaveWnd;

// The update sink registered with the wave: 1001 envelope, 1002 readout.
class TWaveWndUpd final : public EWaveView {
public:
    explicit TWaveWndUpd(TWaveWnd* w) : wave_wnd(w) {}
    void UpdateEvent(int id) override;

private:
    TWaveWnd* wave_wnd;
};

class TWaveWnd : public TWaveWndBase {
public:
    static constexpr int kMaxCols = 1280;
    static constexpr int kIdEnvelope = 1001;
    static constexpr int kIdReadout = 1002;
    static constexpr int kMaxNewSamples = 16384;   // requested from the pipe per slice
    static constexpr int kMaxFoldSamples = 32768;  // folded into columns per slice
    static constexpr int kMaxText = 255;
    static constexpr int kFlagLength = 10;

    // Colours of the picture.
    static QColor BackgroundColor() { return QColor(192, 192, 192); }
    static QColor ClipColor() { return QColor(128, 128, 128); }
    static QColor GridColor() { return QColor(160, 160, 164); }
    static QColor ZeroColor() { return QColor(128, 128, 128); }
    static QColor ValueCursorColor() { return QColor(255, 255, 0); }
    static QColor WaveColor(unsigned color);

    TWaveWnd();
    ~TWaveWnd() override;
    TWaveWnd(const TWaveWnd&) = delete;
    TWaveWnd& operator=(const TWaveWnd&) = delete;

    // Binds the window to its wave (held counted) and tells the wave; nullptr detaches.
    void Attach(TWaveObj* wave);
    TWaveObj* Get_wave() const { return wave_model.get(); }
    TWavePix& WavePix() { return wave_pix; }
    // The client area changed (the widget's resize; the command line sets it directly).
    void SetClientSize(int width, int height);
    QSize ClientSize() const { return client; }

    // TWaveWndBase.
    void GetRegistration(int& iscn, int& fscn, int& sx, bool& replot, bool& blank) override;
    void ScreenSet(int scroll_x, bool replot, bool blank) override;
    void PlayCursorSet(int i0) override;
    void InitlCursorSet(int i0) override;
    void FinalCursorSet(int i0) override;
    void WaveImgSet(bool update_plot) override;
    void OnPlotChange() override;
    void InitReadoutUpdate() override;
    int XPix(int idx) override { return wave_pix.XPix(idx); }
    int Get_mx() override { return mx; }
    void ScrollLeft(int x) override { wave_pix.ScrollLeft(x); }
    void ScrollRight(int x) override { wave_pix.ScrollRight(x); }
    int Get_icur_x() override { return wave_pix.Get_icur_x(); }
    int Get_fcur_x() override { return wave_pix.Get_fcur_x(); }
    void PlaceInitlCurX(int ix) override { wave_pix.PlaceInitlCurX(ix); }
    void PlaceFinalCurX(int fx) override { wave_pix.PlaceFinalCurX(fx); }
    IPoster* Poster() override { return nullptr; }

    // One envelope slice (update 1001) and one readout turn (update 1002).
    void PlotSlice();
    void ReadoutSlice();
    // The readout timer fired.
    void ReadoutTimerFired() { InitReadoutUpdate(); }

    // Draws the window's clip rectangle: the bitmap (through the ring) and the overlays.
    void Compose(QPainter& p, const QRect& clip) const;
    // The readout text as drawn.
    void SetText(const QString& s);
    QString Text() const { return text_plt; }

    // Vector rendering at an integer scale from the top offset y1: grid, marks,
    // envelope in dark grey, cursors. Answers the next free row.
    int PlotMF(QPainter& p, int y1, int scale) const;
    // A time axis under a plot: a tick every 100 ms of the screen. Answers the next free row.
    int PlotMFTAxis(QPainter& p, int y, int scale) const;

    // State, for the plot's neighbours and for tests.
    int Get_nx() const { return nx; }
    bool Complete() const { return mx > 0 && nx >= mx && ux == 0; }
    bool Computing() const { return update_waveform; }
    // Column x's folded raw minimum and maximum (min > max: no samples).
    void ColumnMinMax(int x, int& lo, int& hi) const;
    int RawRow(int v) const;     // row of a raw sample value
    int ValueRow(double p) const;  // row of a physical value
    int Get_yclip_lo() const { return yclip_lo; }
    int Get_yclip_hi() const { return yclip_hi; }
    int ZeroRow() const { return yscale ? static_cast<int>(y_ofs / yscale) : 0; }
    const QImage& Bitmap() const { return bitmap; }
    int Get_x_ref() const { return x_ref; }

protected:
    // Window operations; the widget overrides them. Columns are window columns, x1 exclusive.
    virtual void InvalidateColumns(int x0, int x1) { (void)x0; (void)x1; }
    virtual void InvalidateAll() {}
    virtual void ScrollContents(int sx) { (void)sx; }
    virtual void StartReadoutTimer(bool restart) { (void)restart; }
    virtual void StopReadoutTimer() {}
    virtual QSize MeasureText(const QString& s) const { (void)s; return {}; }
    virtual void DrawText(QPainter& p, const QString& s) const { (void)p; (void)s; }

    void Detach();
    int RingPos(int x) const { return mx > 0 ? (x_ref + x) % mx : 0; }
    QRect TextBox() const;

private:
    friend class TWaveWndUpd;
    void Resize();
    void ComputeOffsets();
    void PaintBackground(int x0, int x1);   // window columns, x1 exclusive, into the bitmap
    void PaintEnvelope(int x0, int x1);
    void PaintColumns(int x0, int x1) { PaintBackground(x0, x1); PaintEnvelope(x0, x1); }
    void FillRing(int k0, int k1, int y0, int y1, QRgb c);   // bitmap columns k0..k1-1, rows y0..y1-1
    void PostPlot();
    void RegisterPlot();
    void EndPlot();
    void InvalidateCursor(int x, bool initl, bool final);

    Ref<TWaveObj> wave_model;
    TWavePix wave_pix;
    TWaveWndUpd wave_update{this};
    std::shared_ptr<TWaveWnd*> alive = std::make_shared<TWaveWnd*>(this);
    bool update_waveform = false;
    bool update_readout = false;
    int nx = 0;
    int mx = 0;
    int ux = 0;
    int x_ref = 0;
    QString text_buf, text_plt;
    QSize text_size;
    int64_t y_ofs = 0, s_ofs = 0;
    int yspan = 0;
    int64_t yscale = 1;
    int ycur_y = 0;
    std::array<int, 1280> ys1{}, ys2{};
    std::array<int, 200> ygrid_store{};   // index + 100: rows of grid lines, index 0 the zero line
    int ngrid = 0, pgrid = 0;
    int yclip_lo = 0, yclip_hi = 0;
    bool plot_to_zero = true;
    QSize client;
    QImage bitmap;
    int res = 15;
    bool flipped = false;
};

} // namespace lirra::sig
