#pragma once
// The controls placed beside a waveform plot. Each views the plot's selected
// channel wave and changes only its screen and cursors; the plot follows
// through the wave's view events.
//
// TViewCtrl binds a control to a plot (WavePlot) and forwards the wave's view
// events to virtuals. TZoomCtl zooms into the selection through a stack of at
// most 10 screens and shows the selection's duration (and the F0 it implies
// when the selection lies inside the screen). TWaveScrollCtl shows where the
// screen lies in the wave, scrolls at 400 pixels per second while an arrow
// is held (paced by elapsed time, one update-list turn per step) and maps a
// dragged thumb back to a screen start.

#include "signal/core/WaveObj.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace lirra::sig {

class TWavePlot;
class TViewCtrl;

class TViewCtrlI final : public EWaveView {
public:
    explicit TViewCtrlI(TViewCtrl* c) : ctrl(c) {}
    void UpdateEvent(int id) override;
    void ViewNew(IWaveObj* src, bool replot) override;
    void ViewClosed(IWaveObj* src) override;
    void ViewTrimmed(IWaveObj* src) override;
    void ViewScreen(IWaveObj* src) override;
    void ViewPCurSet(IWaveObj* src) override;
    void ViewICurSet(IWaveObj* src) override;
    void ViewFCurSet(IWaveObj* src) override;
    void ViewPixSet(IWaveObj* src) override;
    void ViewAttrSet(IWaveObj* src) override;

private:
    TViewCtrl* ctrl;
};

class TViewCtrl : public QWidget {
    Q_OBJECT
public:
    explicit TViewCtrl(QWidget* parent = nullptr);
    ~TViewCtrl() override;

    // Views the plot's selected channel; nullptr detaches.
    void SetWavePlot(TWavePlot* plot);
    TWavePlot* WavePlot() const { return wave_plot; }
    IWaveObj* Wave() const { return wave.get(); }

protected:
    friend class TViewCtrlI;
    virtual void OnUpdateEvent(int) {}
    virtual void OnViewNew(bool) { update(); }
    virtual void OnViewClosed() { Detach(); }
    virtual void OnViewTrimmed() { update(); }
    virtual void OnViewScreen() { update(); }
    virtual void OnViewPCurSet() {}
    virtual void OnViewICurSet() {}
    virtual void OnViewFCurSet() {}
    virtual void OnViewPixSet() {}
    virtual void OnViewAttrSet() {}
    virtual void OnAttached() { update(); }
    virtual void OnDetaching() {}
    void Detach();
    int LastSample() const { return wave ? wave->Get_primary_msamp() - 1 : -1; }

    TViewCtrlI vwI{this};
    Ref<IWaveObj> wave;
    TWavePlot* wave_plot = nullptr;   // cleared when the plot is destroyed
    QMetaObject::Connection plot_gone;
};

// MulDiv with rounding to the nearest, in 64 bits; 0 when the divisor is 0.
int MulDiv(int a, int b, int c);

class TZoomCtl : public TViewCtrl {
    Q_OBJECT
public:
    static constexpr int kMaxLevels = 10;
    static constexpr int kButtonWidth = 16;

    explicit TZoomCtl(QWidget* parent = nullptr);

    // The buttons' actions; false when refused.
    bool ZoomIn();
    bool ZoomOut();
    int Depth() const { return spr; }
    QString ReadoutText() const;
    bool ZoomInShown() const;
    bool ZoomOutShown() const;
    // The readout as it would be for the wave now (what the timer shows).
    static QString FormatReadout(double t_ms, bool show_f0);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void OnViewNew(bool replot) override;
    void OnViewScreen() override;
    void OnViewICurSet() override { update_timer.start(); }
    void OnViewFCurSet() override { update_timer.start(); }
    void OnViewTrimmed() override { Refresh(); }
    void OnAttached() override { spr = 0; Refresh(); }
    void OnDetaching() override;

private:
    void Refresh();
    void Layout();

    int spr = 0;
    int iscn_l[kMaxLevels + 1] = {};
    int fscn_l[kMaxLevels + 1] = {};
    bool zooming = false;
    bool showF0 = false;
    double t0 = -1.0;
    QTimer update_timer;   // id 2: 200 ms after cursor changes
    QLabel* ZoomReadout;
    QPushButton* ZoomInButton;
    QPushButton* ZoomOutButton;
};

class TWaveScrollCtl : public TViewCtrl {
    Q_OBJECT
public:
    static constexpr int kButtonWidth = 16;
    static constexpr int kMinThumb = 8;
    static constexpr double kMsPerPixel = 2.5;   // 400 pixels per second

    explicit TWaveScrollCtl(QWidget* parent = nullptr);
    ~TWaveScrollCtl() override;

    // Time and pacing; the defaults are the steady clock and the display refresh.
    void SetClock(IClock* c) { clock = c; }
    void SetVBlank(IVBlank* v) { ddI = v; }

    QRect ThumbRect() const;
    bool BarVisible() const;
    bool Scrolling() const { return update_active; }
    // Arrow buttons held from code (the mouse does the same): -1 left, +1 right, 0 release.
    void Hold(int dir);
    // One continuous-scroll turn (update id 0).
    void ScrollTurn();
    // The thumb dragged so that its left edge is at x.
    void DragThumbTo(int x);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void OnUpdateEvent(int id) override;
    void OnViewScreen() override { update(); }
    void OnDetaching() override { StopScroll(); }

private:
    void StartScroll();
    void StopScroll();
    int Track() const { return width() - 2 * kButtonWidth; }

    IClock* clock;
    IVBlank* ddI;
    bool update_active = false;
    bool lpush = false, rpush = false;
    bool lpushed = false, rpushed = false, tpushed = false;
    int tx = 0;
    double x = 0.0;
    int64_t scroll_init = 0;
    int ix_ref = 0;
};

} // namespace lirra::sig
