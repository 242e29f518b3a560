/*
 * Implements the wave object: it holds the current image, the screen range, the three cursors and
 * the plot attributes, and tells its views of every change. A secondary wave forwards screen and
 * cursor changes to its primary. The TWaveObjView it opened on that primary then copies the
 * primary's new state back through ApplyScreen and the Store* steps. Replacing the image
 * (PipeWave, SISOWave) first asks every view through ViewsOpen and stops on the first veto. Only
 * then does SetWaveImg swap wiO and notify the container, the views, the window and the readout,
 * in that order.
 */
#include "signal/core/WaveObj.h"

#include <algorithm>
#include <cmath>

namespace lirra::sig {

TWaveObj::TWaveObj(TWaveWndBase* wnd) : wiO(makeRef<TWaveImg>()), wave_wnd(wnd)
{
    pcur_i = 0;   // msamp of the empty image: hidden
}

// Views are not counted, so the primary must lose its pointer to wave_view before this object
// goes.
TWaveObj::~TWaveObj()
{
    if (viewed_wave)
        viewed_wave->CloseView(&wave_view);
    viewed_wave = nullptr;
}

// Walks from the last view to the first. If a call removed views, an index past the new end is
// skipped. For example, with 3 views, if the view at 2 closes itself and the one at 1, then i = 1
// is past size 1 and is passed over.
template <typename F>
void TWaveObj::ForViewsNewestFirst(F f)
{
    // Views may close themselves (or others) while being told: re-check the bounds.
    for (int i = static_cast<int>(views.size()) - 1; i >= 0; --i) {
        if (i >= static_cast<int>(views.size()))
            continue;
        f(views[i].view);
    }
}

// When i is 0, the --i wraps the unsigned index and the loop's ++i brings it back to 0, so the
// view shifted into slot 0 is still told.
template <typename F>
void TWaveObj::ForViewsInOrder(F f)
{
    for (size_t i = 0; i < views.size(); ++i) {
        EWaveView* v = views[i].view;
        f(v);
        // A view that closed itself shifted the later ones down by one.
        if (i < views.size() && views[i].view != v)
            --i;
    }
}

// A null view, or one past 64, is dropped without notice. The same view may be entered twice.
// Attribute bit 1 marks a view that sets the time-frequency cursor; while any such view is open,
// Get_TF_* answer the stored values instead of their defaults.
void TWaveObj::OpenViewEx(EWaveView* view, int attributes)
{
    if (!view || static_cast<int>(views.size()) >= kMaxViews)
        return;
    views.push_back({view, attributes});
    if (attributes & 1)
        ++num_SetsTFCursor;
}

void TWaveObj::CloseView(EWaveView* view)
{
    auto it = std::find_if(views.begin(), views.end(), [view](const ViewEntry& e) { return e.view == view; });
    if (it == views.end())
        return;
    const int attr = it->attr;
    views.erase(it);
    // When the last cursor-setting view goes, every view is told, so that each sees
    // Get_TF_iwnd/fwnd fall back to 0/-1.
    if ((attr & 1) && --num_SetsTFCursor == 0)
        ForViewsInOrder([this](EWaveView* v) { v->ViewTimeSet(this); });
}

// The registration goes to the container first (when there is one) and is always kept in this
// wave's own list as well.
void TWaveObj::SetUpdate(EUpdateEvent* updE, int id_update)
{
    if (wave_upd)
        wave_upd->SetUpdate(updE, id_update);
    upd.SetUpdate(updE, id_update);
}

void TWaveObj::EndUpdate(EUpdateEvent* updE, int id_update)
{
    if (wave_upd)
        wave_upd->EndUpdate(updE, id_update);
    upd.EndUpdate(updE, id_update);
}

bool TWaveObj::GetWaveImgI(Ref<IWaveImgR>& wvI)
{
    wvI = wiO;
    return true;
}

// keep holds the new image before wiO is replaced. The geometry counts as changed when a replot is
// asked for, or when the sample period or capacity differs.
void TWaveObj::SetWaveImg(IWaveImgRW* new_wiO, bool replot)
{
    if (!new_wiO)
        return;
    Ref<IWaveImgRW> keep(new_wiO);
    const bool geometry_changed = replot
        || new_wiO->Get_sample_ms() != wiO->Get_sample_ms()
        || new_wiO->Get_msamp() != wiO->Get_msamp();
    wiO = keep;
    const bool primary = IsPrimary();
    if (geometry_changed && primary) {
        // Only a primary resets its screen to the whole image. For example, with msamp 48000 the
        // screen and cursors become 0..47999 and pcur 48000, one past the end, which hides it.
        const int m = wiO->Get_msamp();
        iscn_i = 0;
        fscn_i = m - 1;
        icur_i = 0;
        fcur_i = m - 1;
        pcur_i = m;
    }
    // The flag keeps SetFName/SetUName, called from the container during NewWaveImg, from sending
    // a second ViewNew.
    in_NewWaveImg = true;
    if (wave_upd)
        wave_upd->NewWaveImg(this);
    in_NewWaveImg = false;
    ForViewsNewestFirst([&](EWaveView* v) { v->ViewNew(this, replot); });
    if (geometry_changed && primary) {
        ForViewsNewestFirst([&](EWaveView* v) {
            v->ViewScreen(this);
            v->ViewPCurSet(this);
        });
    }
    if (wave_wnd)
        wave_wnd->WaveImgSet(geometry_changed);
    ResetReadout();
}

int TWaveObj::ViewsOpen(bool replot)
{
    // The message is cleared first, so LastVeto describes only this attempt. The views are asked
    // in order, and the first nonzero answer is returned.
    veto_message.clear();
    for (size_t i = 0; i < views.size(); ++i) {
        EWaveView* v = views[i].view;
        if (const int r = v->ViewChange(this, replot)) {
            veto_message = v->VetoMessage();
            return r;
        }
    }
    return 0;
}

bool TWaveObj::PipeWave(IWavePipe* p, int id)
{
    Ref<IWavePipe> keep(p);
    // current holds the image whose samples the new one shares, because SetWaveImg replaces wiO.
    Ref<IWaveImgRW> current = wiO;
    if (ViewsOpen(true) != 0)
        return false;
    Ref<IWaveImgRW> img;
    current->CreateWaveImgRWI(p, id, img);
    SetWaveImg(img.get(), true);
    return true;
}

bool TWaveObj::SISOWave(ISISOFilter* f, IWaveObj* src)
{
    Ref<ISISOFilter> keepf(f);
    Ref<IWaveImgR> src_img;
    if (!src || !src->GetWaveImgI(src_img) || !src_img)
        return false;
    if (ViewsOpen(false) != 0)
        return false;
    // The new image is a copy of the source image, so the filter output starts with the source's
    // names, calibration and sizes.
    Ref<IWavePipe> pipe = makeRef<TSISOPipe>(src_img.get(), f);
    Ref<IWaveImgRW> img;
    src_img->CreateWaveImgRWI(pipe.get(), 0, img);
    SetWaveImg(img.get(), false);
    // The filter output must never be written into the source's samples.
    img->AllocIfShared();
    return true;
}

void TWaveObj::LimitMSamp()
{
    wiO->LimitMSamp();
    const int m = wiO->Get_msamp();
    // A primary whose screen now reaches past the shorter image is reset to show the whole image.
    // Secondaries are then told through ViewTrimmed.
    if (IsPrimary() && fscn_i >= m)
        SetScreen(0, m - 1, 0, m - 1);
    ForViewsInOrder([this](EWaveView* v) { v->ViewTrimmed(this); });
}

void TWaveObj::SetFName(const std::string& fname)
{
    wiO->Set_fname(fname);
    // While the container is handling NewWaveImg, the views are about to receive ViewNew from
    // SetWaveImg anyway.
    if (in_NewWaveImg)
        return;
    ForViewsNewestFirst([this](EWaveView* v) { v->ViewNew(this, false); });
    ResetReadout();
}

void TWaveObj::SetUName(const std::string& uname)
{
    wiO->Set_uname(uname);
    if (in_NewWaveImg)
        return;
    ForViewsNewestFirst([this](EWaveView* v) { v->ViewNew(this, false); });
    ResetReadout();
}

// Before linking, the loop walks the chain of followed waves. For example, if A follows B and
// B.Set_viewed_wave(A) is called, the walk reaches B again and refuses. old is kept so that the
// analyser can be told which wave was left.
void TWaveObj::Set_viewed_wave(IWaveObj* wave)
{
    if (wave == viewed_wave.get())
        return;
    // A wave that (through others) follows this one would make a loop.
    for (IWaveObj* w = wave; w; w = w->Get_viewed_wave())
        if (w == this)
            return;
    Ref<IWaveObj> old = viewed_wave;
    if (old)
        old->CloseView(&wave_view);
    viewed_wave = wave;
    if (wave) {
        wave->OpenView(&wave_view);
        ApplyScreen(wave->Get_iscn(), wave->Get_fscn(), wave->Get_icur(), wave->Get_fcur());
        StorePCur(wave->Get_pcur());
    }
    if (analyser)
        analyser->OnViewSet(old.get());
}

// The ratio is the primary's period over this image's own. For example, 0.02 ms over 10 ms gives
// 0.002, so wiIdx(5000) = 10 and prIdx(10) = 5000. Both truncate toward zero. It falls back to 1
// when either period is not positive.
double TWaveObj::Get_sample_ratio() const
{
    const double p = Get_primary_ms();
    const double own = wiO->Get_sample_ms();
    return (p > 0.0 && own > 0.0) ? p / own : 1.0;
}

int TWaveObj::wiIdx(int pr_idx) const
{
    return static_cast<int>(std::trunc(Get_sample_ratio() * pr_idx));
}

int TWaveObj::prIdx(int wi_idx) const
{
    return static_cast<int>(std::trunc(wi_idx / Get_sample_ratio()));
}

// Both accessors recurse up the chain to the primary, which answers from its own image.
int TWaveObj::Get_primary_msamp() const
{
    return viewed_wave ? viewed_wave->Get_primary_msamp() : wiO->Get_msamp();
}

double TWaveObj::Get_primary_ms() const
{
    return viewed_wave ? viewed_wave->Get_primary_ms() : wiO->Get_sample_ms();
}

void TWaveObj::SetScreen(int iscn, int fscn, int icur, int fcur)
{
    if (viewed_wave) {
        viewed_wave->SetScreen(iscn, fscn, icur, fcur);
        return;
    }
    // When only the cursors move, they go through Set_icur/Set_fcur, so the window and views
    // receive cursor events. ApplyScreen still runs afterwards.
    if (iscn == iscn_i && fscn == fscn_i) {
        if (icur != icur_i)
            Set_icur(icur);
        if (fcur != fcur_i)
            Set_fcur(fcur);
    }
    ApplyScreen(iscn, fscn, icur, fcur);
}

void TWaveObj::ApplyScreen(int iscn, int fscn, int icur, int fcur)
{
    // Whether a cursor sat on an edge is judged before the window moves the edges for
    // registration, so edge cursors follow the moved edges. Without a window, the screen always
    // replots.
    const bool icur_on_edge = icur == iscn;
    const bool fcur_on_edge = fcur == fscn;
    int sx = 0;
    bool replot = true, blank = false;
    if (wave_wnd) {
        replot = false;
        wave_wnd->GetRegistration(iscn, fscn, sx, replot, blank);
    }
    if (icur_on_edge)
        icur = iscn;
    if (fcur_on_edge)
        fcur = fscn;
    // After that, icur is kept in iscn..fscn-1 and fcur in iscn+1..fscn. For example, with a
    // screen of 100..1099, icur 50 becomes 100 and fcur 2000 becomes 1099.
    if (icur < iscn || icur >= fscn)
        icur = iscn;
    if (fcur > fscn || fcur <= iscn)
        fcur = fscn;
    iscn_i = iscn;
    fscn_i = fscn;
    icur_i = icur;
    fcur_i = fcur;
    if (wave_wnd)
        wave_wnd->ScreenSet(sx, replot, blank);
    ForViewsInOrder([this](EWaveView* v) { v->ViewScreen(this); });
}

// The previous index goes to the window, which reads the new one back from the wave.
void TWaveObj::StoreICur(int i)
{
    const int i0 = icur_i;
    icur_i = i;
    if (wave_wnd)
        wave_wnd->InitlCursorSet(i0);
    ForViewsInOrder([this](EWaveView* v) { v->ViewICurSet(this); });
}

void TWaveObj::StoreFCur(int i)
{
    const int i0 = fcur_i;
    fcur_i = i;
    if (wave_wnd)
        wave_wnd->FinalCursorSet(i0);
    ForViewsInOrder([this](EWaveView* v) { v->ViewFCurSet(this); });
}

void TWaveObj::StorePCur(int i)
{
    const int i0 = pcur_i;
    pcur_i = i;
    if (wave_wnd)
        wave_wnd->PlayCursorSet(i0);
    ForViewsInOrder([this](EWaveView* v) { v->ViewPCurSet(this); });
}

void TWaveObj::Set_icur(int i)
{
    if (viewed_wave)
        viewed_wave->Set_icur(i);
    else
        StoreICur(i);
}

void TWaveObj::Set_fcur(int i)
{
    if (viewed_wave)
        viewed_wave->Set_fcur(i);
    else
        StoreFCur(i);
}

void TWaveObj::Set_pcur(int i)
{
    if (viewed_wave) {
        viewed_wave->Set_pcur(i);
        return;
    }
    StorePCur(i);
    // Past the right edge the display moves on to the next screen.
    if (wave_wnd) {
        const int mx = wave_wnd->Get_mx();
        // The scroll happens only when pcur is off the right of the window but still inside the
        // primary. x is the column pcur takes once shifted back by the screen width fscn-iscn, and
        // the window scrolls right by it only if it falls inside.
        if (wave_wnd->XPix(pcur_i) >= mx && pcur_i < Get_primary_msamp()) {
            const int x = wave_wnd->XPix(pcur_i + iscn_i - fscn_i);
            if (x >= 0 && x < mx)
                wave_wnd->ScrollRight(x);
        }
    }
}

void TWaveObj::SetTFTime(int iwnd, int fwnd)
{
    // The values are stored even with no cursor-setting view open; Get_TF_* hide them until one
    // opens.
    iwnd_i = iwnd;
    fwnd_i = fwnd;
    ForViewsInOrder([this](EWaveView* v) { v->ViewTimeSet(this); });
}

void TWaveObj::SetTFFreq(int ispec, int mexp)
{
    i_spec = ispec;
    m_exp = mexp;
    ForViewsInOrder([this](EWaveView* v) { v->ViewFreqSet(this); });
}

void TWaveObj::EnablePCur(int enable)
{
    if (viewed_wave) {
        viewed_wave->EnablePCur(enable);
        return;
    }
    // Only 1 counts as enabling; any other value disables. Once no enabler remains, pcur moves to
    // the primary's msamp, past the end.
    if (enable == 1)
        ++num_SetsPCur;
    else
        --num_SetsPCur;
    if (num_SetsPCur < 1)
        Set_pcur(Get_primary_msamp());
}

void TWaveObj::Set_yexp(int v)
{
    // Exponents outside 3..14 are ignored without notice.
    if (v < 3 || v > 14)
        return;
    plot_yexp = v;
    AttrChange();
}

void TWaveObj::AttrChange()
{
    if (wave_wnd)
        wave_wnd->OnPlotChange();
    ForViewsNewestFirst([this](EWaveView* v) { v->ViewAttrSet(this); });
}

void TWaveObj::ResetReadout()
{
    // The readout restarts on the current image, and the window is told to begin its
    // slice-by-slice update again.
    if (wave_readout)
        wave_readout->NewWaveImg(wiO.get());
    if (wave_wnd)
        wave_wnd->InitReadoutUpdate();
}

void TWaveObj::EnableReadout(bool enable)
{
    readout_enabled = enable;
    ResetReadout();
}

void TWaveObj::Set_readout(IWaveReadout* r)
{
    wave_readout = r;
    ResetReadout();
}

void TWaveObj::Set_wave_upd(IMultiWaveObjUpd* new_wave_upd)
{
    Ref<IMultiWaveObjUpd> keep(new_wave_upd);
    // Each registration (the indices are 1-based) is ended on the old container and set on the new
    // one. The registrations stay in upd either way.
    for (int ix = 1; ix <= upd.Get_nUpdate(); ++ix) {
        EUpdateEvent* e = nullptr;
        int id = 0;
        upd.GetUpdate(e, id, ix);
        if (wave_upd)
            wave_upd->EndUpdate(e, id);
        if (new_wave_upd)
            new_wave_upd->SetUpdate(e, id);
    }
    wave_upd = keep;
    // The own list posts to the window only while no container posts for it.
    if (wave_upd)
        upd.Set_upd_wH(nullptr);
    else if (wave_wnd)
        upd.Set_upd_wH(wave_wnd->Poster());
}

void TWaveObj::WaveWndCreated(TWaveWndBase* wnd)
{
    wave_wnd = wnd;
    if (!wave_upd && wave_wnd)
        upd.Set_upd_wH(wave_wnd->Poster());
}

void TWaveObj::WaveWndSized()
{
    ForViewsInOrder([this](EWaveView* v) { v->ViewPixSet(this); });
}

void TWaveObj::WaveWndClosed()
{
    Ref<TWaveObj> keep(this);   // a secondary dropping its link may hold the last other reference
    ForViewsNewestFirst([this](EWaveView* v) { v->ViewClosed(this); });
    wave_wnd = nullptr;
    upd.Set_upd_wH(nullptr);
    if (analyser)
        analyser->OnDestroyWnd();
    // Registrations are ended from the last index down, so removing one never shifts those not yet
    // visited.
    for (int ix = upd.Get_nUpdate(); ix >= 1; --ix) {
        EUpdateEvent* e = nullptr;
        int id = 0;
        if (!upd.GetUpdate(e, id, ix))
            continue;
        if (wave_upd)
            wave_upd->EndUpdate(e, id);
        upd.EndUpdate(e, id);
    }
}

// ---- the view a secondary wave keeps on its primary ----

int TWaveObjView::ViewChange(IWaveObj*, bool replot)
{
    // The secondary's analyser can veto replacing the primary's image; a wave without an analyser
    // never vetoes.
    return wave->analyser ? wave->analyser->OnViewChange(replot) : 0;
}

void TWaveObjView::ViewNew(IWaveObj*, bool replot)
{
    if (wave->analyser)
        wave->analyser->OnViewNew(replot);
}

void TWaveObjView::ViewClosed(IWaveObj*)
{
    // The primary is going: drop the link without closing the view on it.
    Ref<IWaveObj> old = std::move(wave->viewed_wave);
    (void)old;
}

void TWaveObjView::ViewTrimmed(IWaveObj* src)
{
    if (!wave->analyser)
        return;
    IWaveImgRW* img = wave->wiO.get();
    // Only analysis waves trim. The cap is the primary's capacity in this image's indices, but
    // never below nsamp. For example, primary msamp 48000 at ratio 0.002 gives 96, so an image
    // with msamp 200 and nsamp 50 is trimmed to 96.
    const int cap = std::max(img->Get_nsamp(), wave->wiIdx(src->Get_primary_msamp()));
    if (cap < img->Get_msamp())
        img->TrimMSamp(cap);
}

void TWaveObjView::ViewScreen(IWaveObj* src)
{
    // ApplyScreen is used rather than SetScreen, which would forward the change back to the
    // primary and loop.
    wave->ApplyScreen(src->Get_iscn(), src->Get_fscn(), src->Get_icur(), src->Get_fcur());
}

void TWaveObjView::ViewPCurSet(IWaveObj* src)
{
    wave->StorePCur(src->Get_pcur());
}

void TWaveObjView::ViewICurSet(IWaveObj* src)
{
    wave->StoreICur(src->Get_icur());
}

void TWaveObjView::ViewFCurSet(IWaveObj* src)
{
    wave->StoreFCur(src->Get_fcur());
}

void TWaveObjView::ViewAttrSet(IWaveObj*)
{
    if (wave->analyser)
        wave->analyser->OnViewAttrSet();
}

} // namespace lirra::sig
