/*
 * Builds the channel windows and the plot that stacks them. Each TWaveChan is a TWaveFrame whose
 * mouse presses and moves drive its TWavePix cursor rules, with a right-click menu. TWavePlot owns
 * a TMultiCh whose events reach it through Router to create or remove windows and emit signals,
 * while View listens to channel 1's wave. MakeEmpty remembers the empty plot's image so that a
 * recording can be told apart.
 */
#include "signal/widgets/WavePlot.h"

#include "signal/core/WaveReadout.h"
#include "signal/widgets/MeasDlg.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace lirra::sig {

// ---- channel window ----

TWaveChan::TWaveChan(TWavePlot* plot) : TWaveFrame(plot), poster(new TEventPoster(this))
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    // Qt doesn't clear the background first, so Compose must paint every exposed pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves arrive without a button held, so zones and the pointer shape follow the mouse.
    setMouseTracking(true);
}

TWaveChan::~TWaveChan()
{
    Detach();
}

void TWaveChan::Set_ch(int ch)
{
    // A named readout is rebuilt for the new channel.
    wave_ch = ch;
    if (!readout_name.isEmpty())
        Set_readout(readout_name);
}

void TWaveChan::Set_readout(const QString& name)
{
    readout_name = name;
    // Without a channel above 0 or a wave, the name is only kept, to be applied by a later Set_ch.
    if (wave_ch > 0 && Get_wave())
        Get_wave()->Set_readout(MakeWaveReadout(name.toStdString(), wave_ch).get());
}

QString TWaveChan::Get_readout() const
{
    return Get_wave() ? QString::fromStdString(WaveReadoutName(Get_wave()->Get_readout())) : QString();
}

int TWaveChan::ClientX(const QMouseEvent* e) const
{
    // Columns count from the contents rect, matching Compose and TWavePix.
    return static_cast<int>(e->position().x()) - contentsRect().left();
}

void TWaveChan::mousePressEvent(QMouseEvent* e)
{
    const int x = ClientX(e);
    if (e->button() == Qt::LeftButton) {
        l_button_down = true;
        WavePix().PlaceCursor(x);
        // PlaceCursor may place a cursor and grab it at once, so the pointer can change on the
        // first press.
        if (WavePix().InitlZone() || WavePix().FinalZone())
            setCursor(Qt::SizeHorCursor);
    } else if (e->button() == Qt::RightButton) {
        WavePix().LeaveZone(x);
        ShowMenu(e->globalPosition().toPoint());
    }
}

void TWaveChan::mouseMoveEvent(QMouseEvent* e)
{
    const int x = ClientX(e);
    // A drag needs both this window's own press and the button still held; otherwise the move only
    // re-evaluates the zones.
    if (l_button_down && (e->buttons() & Qt::LeftButton)) {
        WavePix().DragCursor(x);
        return;
    }
    WavePix().UpdateZone(x);
    if (WavePix().InitlZone() || WavePix().FinalZone())
        setCursor(Qt::SizeHorCursor);
    else
        unsetCursor();
}

void TWaveChan::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        l_button_down = false;
}

void TWaveChan::leaveEvent(QEvent*)
{
    // During a drag the zone is kept, so the grabbed cursor keeps following the mouse.
    if (!l_button_down) {
        WavePix().LeaveZone(0);
        unsetCursor();
    }
}

void TWaveChan::ShowMenu(const QPoint& global)
{
    QMenu menu(this);
    QAction* dlg = menu.addAction(QStringLiteral("Wave plot"));
    menu.addSeparator();
    QAction* up = menu.addAction(QStringLiteral("Scale up"));
    QAction* down = menu.addAction(QStringLiteral("Scale down"));
    // A dismissed menu returns nullptr and matches no action.
    QAction* chosen = menu.exec(global);
    if (chosen == up)
        ScaleUp();
    else if (chosen == down)
        ScaleDown();
    else if (chosen == dlg)
        emit waveDialogRequested(wave_ch);
}

// ---- plot ----

class TWavePlot::Router final : public EMultiChEvents {
public:
    explicit Router(TWavePlot* p) : plot(p) {}
    // Each multi-channel event becomes a window change or a plot signal.
    void OnCreateWaveWnd(int ch) override { plot->CreateWindow(ch); }
    void OnRemoveWaveWnd(int ch) override { plot->RemoveWindow(ch); }
    void OnOpenWavePlot() override { emit plot->opened(); }
    void OnNoSelectPrevNext(const std::string& f) override { emit plot->noSelect(QString::fromStdString(f)); }
    void OnPlayDone() override { emit plot->playDone(); }

private:
    TWavePlot* plot;
};

// Hears channel 1's screen and cursor changes for the plot's signals.
class TWavePlot::View final : public EWaveView {
public:
    explicit View(TWavePlot* p) : plot(p) {}
    void ViewScreen(IWaveObj*) override { emit plot->screenChanged(); }
    void ViewNew(IWaveObj*, bool) override { emit plot->screenChanged(); }
    void ViewICurSet(IWaveObj*) override { emit plot->cursorsChanged(); }
    void ViewFCurSet(IWaveObj*) override { emit plot->cursorsChanged(); }
    void ViewPCurSet(IWaveObj*) override { emit plot->playCursorMoved(); }

private:
    TWavePlot* plot;
};

TWavePlot::TWavePlot(QWidget* parent)
    : QWidget(parent), router(std::make_unique<Router>(this)), view(std::make_unique<View>(this)),
      poster(new TEventPoster(this)), channels(std::make_unique<TMultiCh>(router.get()))
{
    resize(200, 100);
    channels->BindUpdates(poster);
    MakeEmpty(1);
}

TWavePlot::~TWavePlot()
{
    // Playback stops before the view and the windows are torn down.
    channels->PlayStop();
    if (watched)
        watched->CloseView(view.get());
    watched = nullptr;
    // Windows go first, so no wave is left pointing at a window.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        delete *it;
    windows.clear();
    channels.reset();
}

void TWavePlot::PlayStopAndWait(int timeoutMs)
{
    if (!Playing())
        return;
    PlayStop();
    QElapsedTimer t;
    t.start();
    // Events other than user input run in slices of at most 20 ms until playback reports stopped
    // or timeoutMs passes; the method returns either way.
    while (Playing() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
}

bool TWavePlot::WaveDlg(int ch)
{
    TMeasDlg dlg(this, ch);
    return dlg.exec() == QDialog::Accepted;
}

void TWavePlot::SetAudio(const PlayServices& services)
{
    PlayServices s = services;
    // The plot's own poster fills in a missing one; the caller's services are left untouched.
    if (!s.poster)
        s.poster = poster;
    attachPlayer(*channels, s);
}

void TWavePlot::CreateWindow(int ch)
{
    // Windows are appended, so ChannelWindow and RemoveWindow find channel ch at index ch-1 only
    // when channels are created in order from 1.
    if (ch < 1 || ch > kMaxWindows)
        return;
    auto* w = new TWaveChan(this);
    w->Set_ch(ch);
    connect(w, &TWaveChan::waveDialogRequested, this, [this](int ch) { WaveDlg(ch); });
    windows.push_back(w);
    LayoutWindows();
    w->Attach(channels->Get_wave(ch));
    w->show();
    if (ch == 1)
        WatchPrimary();
}

void TWavePlot::RemoveWindow(int ch)
{
    if (ch < 1 || ch > static_cast<int>(windows.size()))
        return;
    // Channel 1's wave stops being watched before its window goes.
    if (ch == 1 && watched) {
        watched->CloseView(view.get());
        watched = nullptr;
    }
    TWaveChan* w = windows[static_cast<size_t>(ch - 1)];
    windows.erase(windows.begin() + ch - 1);
    delete w;
    LayoutWindows();
}

void TWavePlot::WatchPrimary()
{
    if (watched)
        watched->CloseView(view.get());
    watched = channels->Get_wave(1);
    // Channel 1 may have no wave; then nothing is watched.
    if (watched)
        watched->OpenView(view.get());
}

TWaveChan* TWavePlot::ChannelWindow(int ch) const
{
    return ch >= 1 && ch <= static_cast<int>(windows.size()) ? windows[static_cast<size_t>(ch - 1)] : nullptr;
}

void TWavePlot::LayoutWindows()
{
    // Channel i of n takes rows dy*i/n .. dy*(i+1)/n at full width.
    const int n = static_cast<int>(windows.size());
    const int dy = height();
    for (int i = 0; i < n; ++i) {
        // Example: height 101 with two channels gives rows 0..50 and 50..101, so the remainder
        // goes to the lower row.
        const int y0 = dy * i / n, y1 = dy * (i + 1) / n;
        windows[static_cast<size_t>(i)]->setGeometry(0, y0, width(), y1 - y0);
    }
}

void TWavePlot::resizeEvent(QResizeEvent*)
{
    LayoutWindows();
}

bool TWavePlot::SetFileName(const QString& fname)
{
    last_error.clear();
    // An empty name resets to an empty one-channel plot; on failure file_name keeps its old value
    // and last_error holds the message.
    if (fname.isEmpty()) {
        file_name.clear();
        MakeEmpty(1);
        return true;
    }
    auto r = channels->OpenWaveFile(fname.toStdString());
    if (!r) {
        last_error = QString::fromStdString(r.error());
        return false;
    }
    file_name = fname;
    // A file plot no longer needs the empty image that tells a recording apart.
    empty_img = nullptr;
    return true;
}

int TWavePlot::NChan()
{
    // A plot with no channels is rebuilt as an empty one-channel plot before the count is read.
    if (channels->Get_nchan() <= 0)
        MakeEmpty(1);
    return channels->Get_nchan();
}

void TWavePlot::SetNChan(int n)
{
    // Allowed only for 1 or 2 channels, on an empty plot with no file, and only when the count
    // changes.
    if (n < 1 || n > 2 || !file_name.isEmpty() || n == NChan() || HoldsRecording())
        return;
    MakeEmpty(n);
}

Ref<IWaveImgR> TWavePlot::PrimaryImage()
{
    Ref<IWaveImgR> img;
    if (TWaveObj* w = channels->Get_wave(1))
        w->GetWaveImgI(img);
    return img;
}

bool TWavePlot::HoldsRecording()
{
    // The recorder puts images of its own into the channels; an empty plot
    // keeps the image MakeEmpty gave it, and a file clears the name check.
    if (!file_name.isEmpty())
        return false;
    Ref<IWaveImgR> img = PrimaryImage();
    // A recording is an image other than the remembered empty one, with at least one sample.
    return img && img.get() != empty_img.get() && img->Get_nsamp() > 0;
}

void TWavePlot::MakeEmpty(int n)
{
    channels->Get_rec_preset()->AudioPreset(n);
    channels->NewWavePlot();
    // Taken after NewWavePlot, so HoldsRecording compares against the new plot's image.
    empty_img = PrimaryImage();
}

} // namespace lirra::sig
