/*
 * Controls bound to a waveform plot's first wave. TViewCtrl opens a view on that wave through vwI,
 * which passes each wave event to an On... handler, and it detaches when the plot is destroyed or
 * replaced. TZoomCtl keeps a stack of earlier screens in iscn_l/fscn_l, with spr as its top:
 * zooming in pushes the screen and shows the cursor span, and zooming out pops it. Its label shows
 * the cursor span in ms, and F0 as well when both cursors lie inside the screen. TWaveScrollCtl
 * draws arrow buttons and a thumb proportional to the screen; holding a button scrolls in update
 * turns with id 0, paced by a clock and the vertical blank, and dragging the thumb moves the
 * screen at a fixed width.
 */
#include "signal/widgets/WaveCtl.h"

#include "signal/widgets/QtServices.h"
#include "signal/widgets/WavePlot.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>

#include <algorithm>
#include <cmath>

namespace lirra::sig {

// ---- binding to a plot ----

void TViewCtrlI::UpdateEvent(int id) { ctrl->OnUpdateEvent(id); }
// Each forwarder drops the wave argument, since the control watches only its one wave.
void TViewCtrlI::ViewNew(IWaveObj*, bool replot) { ctrl->OnViewNew(replot); }
void TViewCtrlI::ViewClosed(IWaveObj*) { ctrl->OnViewClosed(); }
void TViewCtrlI::ViewTrimmed(IWaveObj*) { ctrl->OnViewTrimmed(); }
void TViewCtrlI::ViewScreen(IWaveObj*) { ctrl->OnViewScreen(); }
void TViewCtrlI::ViewPCurSet(IWaveObj*) { ctrl->OnViewPCurSet(); }
void TViewCtrlI::ViewICurSet(IWaveObj*) { ctrl->OnViewICurSet(); }
void TViewCtrlI::ViewFCurSet(IWaveObj*) { ctrl->OnViewFCurSet(); }
void TViewCtrlI::ViewPixSet(IWaveObj*) { ctrl->OnViewPixSet(); }
void TViewCtrlI::ViewAttrSet(IWaveObj*) { ctrl->OnViewAttrSet(); }

TViewCtrl::TViewCtrl(QWidget* parent) : QWidget(parent) {}

TViewCtrl::~TViewCtrl()
{
    // Derived controls have stopped their own work by now; only the view remains.
    if (wave)
        wave->CloseView(&vwI);
    wave = nullptr;
}

// Detaches first, so the previous wave's view is closed before the new plot's wave 0 is bound. The
// destroyed connection is kept in plot_gone so that Detach can cut it.
void TViewCtrl::SetWavePlot(TWavePlot* plot)
{
    Detach();
    wave_plot = plot;
    if (!plot)
        return;
    plot_gone = connect(plot, &QObject::destroyed, this, [this] { Detach(); });
    wave = plot->Get_multi_wave()->GetWaveObj(0);
    if (wave)
        wave->OpenView(&vwI);
    OnAttached();
}

// OnDetaching runs only when a wave was bound, and before its view closes.
void TViewCtrl::Detach()
{
    if (wave) {
        OnDetaching();
        wave->CloseView(&vwI);
    }
    wave = nullptr;
    disconnect(plot_gone);
    wave_plot = nullptr;
    update();
}

// Computes a * b / c in 64 bits, rounding half away from zero and clamping to int; c == 0 gives 0.
// MulDiv(7, 3, 2) = 21 / 2 = 10.5, which gives 11; MulDiv(-7, 3, 2) gives -11.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return 0;
    const int64_t p = static_cast<int64_t>(a) * b;
    const int64_t half = (c > 0 ? c : -c) / 2;
    const int64_t q = ((p >= 0) == (c > 0)) ? (std::abs(p) + half) / std::abs(static_cast<int64_t>(c))
                                             : -((std::abs(p) + half) / std::abs(static_cast<int64_t>(c)));
    return static_cast<int>(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

// ---- zoom ----

namespace {

QIcon ArrowIcon(bool up)
{
    // A 10 x 10 black arrow on light grey.
    QPixmap pm(10, 10);
    pm.fill(QColor(192, 192, 192));
    QPainter p(&pm);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // The head is a triangle at the arrow's tip and the shaft a 4-pixel-wide bar filling the other
    // half.
    QPolygon head = up ? QPolygon({QPoint(5, 0), QPoint(0, 5), QPoint(10, 5)})
                       : QPolygon({QPoint(5, 10), QPoint(0, 5), QPoint(10, 5)});
    p.drawPolygon(head);
    p.fillRect(up ? QRect(3, 5, 4, 5) : QRect(3, 0, 4, 5), Qt::black);
    return QIcon(pm);
}

} // namespace

TZoomCtl::TZoomCtl(QWidget* parent) : TViewCtrl(parent)
{
    ZoomReadout = new QLabel(this);
    ZoomReadout->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ZoomOutButton = new QPushButton(this);
    ZoomOutButton->setIcon(ArrowIcon(true));
    ZoomOutButton->setToolTip(QStringLiteral("Zoom out"));
    ZoomInButton = new QPushButton(this);
    ZoomInButton->setIcon(ArrowIcon(false));
    ZoomInButton->setToolTip(QStringLiteral("Zoom in"));
    for (QPushButton* b : {ZoomInButton, ZoomOutButton}) {
        b->setIconSize(QSize(10, 10));
        // Buttons take no focus, so clicking one leaves keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
    }
    connect(ZoomInButton, &QPushButton::clicked, this, [this] { ZoomIn(); });
    connect(ZoomOutButton, &QPushButton::clicked, this, [this] { ZoomOut(); });
    update_timer.setSingleShot(true);
    update_timer.setInterval(200);
    connect(&update_timer, &QTimer::timeout, this, [this] { Refresh(); });
    resize(180, 22);
    Refresh();
}

void TZoomCtl::resizeEvent(QResizeEvent*)
{
    Layout();
}

void TZoomCtl::Layout()
{
    const int w = width(), h = height();
    // The label takes whatever width the two buttons leave, never less than 0, with zoom out to
    // the left of zoom in.
    ZoomReadout->setGeometry(0, 0, std::max(w - 2 * kButtonWidth, 0), h);
    ZoomOutButton->setGeometry(w - 2 * kButtonWidth, 0, kButtonWidth, h);
    ZoomInButton->setGeometry(w - kButtonWidth, 0, kButtonWidth, h);
}

bool TZoomCtl::ZoomIn()
{
    IWaveObj* w = Wave();
    // Refused when the stack is full (spr at kMaxLevels) or the wave has no primary samples.
    if (!w || w->Get_primary_msamp() <= 0 || spr >= kMaxLevels)
        return false;
    const int icur = w->Get_icur(), fcur = w->Get_fcur(), iscn = w->Get_iscn(), fscn = w->Get_fscn();
    // Needs ordered cursors that cut into the screen on at least one side, so each push narrows
    // the view.
    if (!(icur < fcur) || !(icur > iscn || fcur < fscn))
        return false;
    ++spr;
    iscn_l[spr] = iscn;
    fscn_l[spr] = fscn;
    // zooming tells OnViewScreen that this screen change is a zoom step and not a scroll.
    zooming = true;
    w->SetScreen(icur, fcur, icur, fcur);
    zooming = false;
    Refresh();
    return true;
}

bool TZoomCtl::ZoomOut()
{
    IWaveObj* w = Wave();
    if (!w)
        return false;
    const int iscn = w->Get_iscn(), fscn = w->Get_fscn();
    zooming = true;
    if (spr > 0) {
        // The saved end is clamped to the wave's last sample; if that leaves nothing after the
        // saved start, the start falls back to 0. The new cursors mark the screen being left.
        int i = iscn_l[spr], f = std::min(fscn_l[spr], LastSample());
        if (f <= i)
            i = 0;
        --spr;
        w->SetScreen(i, f, iscn, fscn);
    } else {
        // At the bottom of the stack the screen stays and only the cursors are moved out to its
        // edges.
        w->SetScreen(iscn, fscn, iscn, fscn);
    }
    zooming = false;
    Refresh();
    return true;
}

void TZoomCtl::OnViewScreen()
{
    IWaveObj* w = Wave();
    // Only a screen change made outside a zoom step, while the stack is empty and the whole wave
    // is not shown, pushes a level for the whole wave.
    if (w && !zooming && spr == 0 && !(w->Get_iscn() <= 0 && w->Get_fscn() >= LastSample())) {
        // Scrolled away from the whole wave: zooming out returns to it.
        spr = 1;
        iscn_l[1] = 0;
        fscn_l[1] = LastSample();
    }
    Refresh();
}

void TZoomCtl::OnViewNew(bool)
{
    IWaveObj* w = Wave();
    // A new wave that is shown whole (start at 0 or 1, end at the last sample) empties the stack.
    if (w && w->Get_iscn() <= 1 && w->Get_fscn() == LastSample())
        spr = 0;
    Refresh();
}

void TZoomCtl::OnDetaching()
{
    update_timer.stop();
    spr = 0;
    t0 = -1.0;
    ZoomReadout->clear();
}

bool TZoomCtl::ZoomInShown() const
{
    IWaveObj* w = Wave();
    // Zoom in is hidden when the cursors already span the whole screen, and zoom out when they
    // span the whole wave; both show when there is no wave.
    return !w || !(w->Get_icur() <= w->Get_iscn() && w->Get_fcur() >= w->Get_fscn());
}

bool TZoomCtl::ZoomOutShown() const
{
    IWaveObj* w = Wave();
    return !w || !(w->Get_icur() <= 0 && w->Get_fcur() >= LastSample());
}

QString TZoomCtl::FormatReadout(double t, bool show_f0)
{
    QString s = QString::asprintf(" t=%.3f ms", t);
    // F0 is the inverse of the span: t = 5 ms gives 200.0 Hz.
    if (show_f0)
        s += QString::asprintf("  F0=%.1f Hz", 1000.0 / t);
    return s;
}

QString TZoomCtl::ReadoutText() const
{
    return ZoomReadout->text();
}

void TZoomCtl::Refresh()
{
    update_timer.stop();
    IWaveObj* w = Wave();
    if (!w) {
        ZoomReadout->clear();
        t0 = -1.0;
        return;
    }
    ZoomInButton->setVisible(ZoomInShown());
    ZoomOutButton->setVisible(ZoomOutShown());
    // The span is the cursor distance in primary samples times ms per sample: 441 samples at
    // 0.0227 ms gives about 10.0 ms.
    const double t = (w->Get_fcur() - w->Get_icur()) * w->Get_primary_ms();
    const bool f0 = w->Get_icur() > w->Get_iscn() && w->Get_fcur() < w->Get_fscn() && t > 0.0;
    // The label is rewritten only when the span or the F0 choice changed, or when it is empty.
    if (t == t0 && f0 == showF0 && !ZoomReadout->text().isEmpty())
        return;
    t0 = t;
    showF0 = f0;
    ZoomReadout->setText(FormatReadout(t, f0));
}

// ---- scroll ----

TWaveScrollCtl::TWaveScrollCtl(QWidget* parent) : TViewCtrl(parent), ddI(SharedVBlank())
{
    // One clock, a function-local static, serves every scroll control.
    static SteadyClock steady;
    clock = &steady;
    resize(250, 22);
}

TWaveScrollCtl::~TWaveScrollCtl()
{
    StopScroll();
}

bool TWaveScrollCtl::BarVisible() const
{
    IWaveObj* w = Wave();
    return w && !(w->Get_iscn() <= 0 && w->Get_fscn() >= LastSample());
}

// The thumb's width is the shown fraction of the track, at least kMinThumb, and its left edge
// moves in proportion to the screen start. With a track of 200 and 1000 of 10000 samples shown, tw
// is 20; a start at 4500 puts it 180 * 4500 / 9000 = 90 pixels into the track.
QRect TWaveScrollCtl::ThumbRect() const
{
    IWaveObj* w = Wave();
    if (!w)
        return {};
    const int samples = w->Get_primary_msamp();
    const int shown = w->Get_fscn() - w->Get_iscn() + 1;
    const int track = Track();
    const int tw = std::max(kMinThumb, MulDiv(track, shown, samples));
    const int left = kButtonWidth + MulDiv(track - tw, w->Get_iscn(), samples - shown);
    return QRect(std::clamp(left, kButtonWidth, std::max(kButtonWidth, width() - kButtonWidth - tw)), 0, tw, height());
}

void TWaveScrollCtl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor grey(192, 192, 192);
    p.fillRect(rect(), grey);
    if (!BarVisible())
        return;
    auto face = [&](const QRect& r, bool down) {
        QStyleOptionButton o;
        o.initFrom(this);
        o.rect = r;
        o.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawControl(QStyle::CE_PushButtonBevel, &o, &p, this);
    };
    const QRect lb(0, 0, kButtonWidth, height()), rb(width() - kButtonWidth, 0, kButtonWidth, height());
    face(lb, lpush);
    face(rb, rpush);
    QStyleOption ao;
    ao.initFrom(this);
    ao.rect = lb.adjusted(3, 4, -3, -4);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowLeft, &ao, &p, this);
    ao.rect = rb.adjusted(3, 4, -3, -4);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowRight, &ao, &p, this);
    face(ThumbRect(), false);
}

void TWaveScrollCtl::StartScroll()
{
    if (!Wave() || update_active)
        return;
    // ix_ref starts at -2 for a warm-up, and x carries the fraction of a pixel step left over
    // between turns.
    update_active = true;
    scroll_init = clock->nowNs();
    ix_ref = -2;
    x = 0.0;
    Wave()->SetUpdate(&vwI, 0);
}

void TWaveScrollCtl::StopScroll()
{
    if (!update_active)
        return;
    update_active = false;
    if (Wave())
        Wave()->EndUpdate(&vwI, 0);
}

void TWaveScrollCtl::Hold(int dir)
{
    lpushed = lpush = dir < 0;
    rpushed = rpush = dir > 0;
    if (dir == 0)
        StopScroll();
    else
        StartScroll();
    update();
}

void TWaveScrollCtl::OnUpdateEvent(int id)
{
    if (id == 0)
        ScrollTurn();
}

void TWaveScrollCtl::ScrollTurn()
{
    IWaveObj* w = Wave();
    if (!w || !update_active)
        return;
    if (ddI)
        ddI->WaitForVerticalBlank();
    const int64_t now = clock->nowNs();
    // Elapsed time is counted in steps of kMsPerPixel, plus the carried fraction, and rounded to
    // whole steps; a turn under half a step does nothing.
    const double dt = static_cast<double>(now - scroll_init) / (kMsPerPixel * 1e6) + x;
    int s = static_cast<int>(std::nearbyint(dt));
    if (s <= 0)
        return;
    // After the warm-up, a step may exceed the previous one by at most 1, so the speed ramps up.
    // The part held back stays in x for later turns: with ix_ref 0 and dt 3.4, s becomes 1 and x
    // 2.4.
    if (ix_ref >= 0 && s > ix_ref + 1)
        s = ix_ref + 1;
    x = dt - s;
    scroll_init = now;
    // The first two moving turns count ix_ref up to 0, and the carry is dropped when it reaches 0;
    // after that ix_ref records each step.
    if (ix_ref < 0) {
        if (++ix_ref == 0)
            x = 0.0;
    } else {
        ix_ref = s;
    }
    // Scrolls only while the pressed button is also under the pointer.
    if (lpushed && lpush)
        w->ScrollLeft(s);
    else if (rpushed && rpush)
        w->ScrollRight(s);
}

// The inverse of ThumbRect: the thumb's position gives the screen start, and the screen's width is
// kept. A cursor lying on an edge of the old screen moves with that edge.
void TWaveScrollCtl::DragThumbTo(int left)
{
    IWaveObj* w = Wave();
    if (!w)
        return;
    const int samples = w->Get_primary_msamp();
    const int iscn = w->Get_iscn(), fscn = w->Get_fscn();
    const int shown = fscn - iscn + 1;
    const int tw = ThumbRect().width();
    left = std::clamp(left, kButtonWidth, std::max(kButtonWidth, width() - kButtonWidth - tw));
    const int start = std::clamp(MulDiv(samples - shown, left - kButtonWidth, Track() - tw), 0, std::max(samples - shown, 0));
    if (start == iscn)
        return;
    const int end = start + (fscn - iscn);
    const int icur = w->Get_icur() == iscn ? start : w->Get_icur();
    const int fcur = w->Get_fcur() == fscn ? end : w->Get_fcur();
    w->SetScreen(start, end, icur, fcur);
}

void TWaveScrollCtl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !BarVisible())
        return;
    const int mxp = static_cast<int>(e->position().x());
    if (mxp < kButtonWidth) {
        Hold(-1);
    } else if (mxp >= width() - kButtonWidth) {
        Hold(+1);
    } else if (ThumbRect().contains(e->position().toPoint())) {
        tpushed = true;
        // tx holds where in the thumb it was grabbed, so dragging keeps that point under the
        // pointer.
        tx = mxp - ThumbRect().left();
    }
}

void TWaveScrollCtl::mouseMoveEvent(QMouseEvent* e)
{
    const int mxp = static_cast<int>(e->position().x());
    if (tpushed) {
        DragThumbTo(mxp - tx);
        return;
    }
    // Off the held button scrolling stops and the button shows released; back on it resumes.
    if (lpushed || rpushed) {
        const bool on = lpushed ? mxp < kButtonWidth && mxp >= 0 : mxp >= width() - kButtonWidth && mxp < width();
        const bool inside = on && e->position().y() >= 0 && e->position().y() < height();
        if (lpushed)
            lpush = inside;
        else
            rpush = inside;
        if (inside)
            StartScroll();
        else
            StopScroll();
        update();
    }
}

void TWaveScrollCtl::mouseReleaseEvent(QMouseEvent*)
{
    tpushed = false;
    // Hold(0) stops scrolling and shows both buttons released; the pressed flags are cleared after
    // it.
    Hold(0);
    lpushed = rpushed = false;
}

} // namespace lirra::sig
