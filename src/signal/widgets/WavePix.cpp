/*
 * Keeps a waveform window's column table in step with the viewed wave's screen, and turns mouse
 * columns into cursor and screen changes on that wave. SetRegistration rebuilds the samples xs and
 * errors es from a screen, ScrollRegistration reuses them after a shift, and GetRegistration
 * decides beforehand whether a requested screen can be drawn by shifting. XPix and ISamp convert
 * between samples and columns for the cursor, zone and scroll methods, which act through the
 * wave's setters and SetScreen.
 */
#include "signal/widgets/WavePix.h"

#include <algorithm>

namespace lirra::sig {

void TWavePix::Set_mx(int max_x_pix)
{
    // Widths below 1 fall back to kDefaultCols, and the cap keeps mx within xs; the table is
    // rebuilt because q and r depend on mx.
    mx = max_x_pix < 1 ? kDefaultCols : std::min(max_x_pix, kMaxCols);
    if (viewed_wave)
        SetRegistration(viewed_wave->Get_iscn(), viewed_wave->Get_fscn());
}

void TWavePix::StepForward(int& xs_next, int& e_next, int xs_cur, int e_cur) const
{
    // With width = q*mx + r, each column advances q samples, plus one when the error turns
    // positive. Example: mx 4 and width 10 (q 2, r 2), starting at error -4, give xs 0,2,5,7,10
    // with errors -4,0,-4,0,-4.
    if (e_cur + 2 * r > 0) {
        xs_next = xs_cur + q + 1;
        e_next = e_cur + 2 * r - 2 * mx;
    } else {
        xs_next = xs_cur + q;
        e_next = e_cur + 2 * r;
    }
}

void TWavePix::StepBackward(int& xs_prev, int& e_prev, int xs_cur, int e_cur) const
{
    // The exact inverse of StepForward: the error stays in (-2mx, 0].
    if (e_cur <= 2 * r - 2 * mx) {
        xs_prev = xs_cur - q - 1;
        e_prev = e_cur - 2 * r + 2 * mx;
    } else {
        xs_prev = xs_cur - q;
        e_prev = e_cur - 2 * r;
    }
}

void TWavePix::SetRegistration(int iscn, int fscn)
{
    const int w = fscn - iscn;
    // An empty or reversed screen gives q = r = 0, so every column shows iscn.
    q = w > 0 ? w / mx : 0;
    r = w > 0 ? w % mx : 0;
    xs[0] = iscn;
    es[0] = -mx;
    for (int x = 0; x < mx; ++x)
        StepForward(xs[x + 1], es[x + 1], xs[x], es[x]);
    xe = es[mx];
}

void TWavePix::ShiftedEnds(int sx, int& first, int& last) const
{
    if (sx <= 0) {
        // A left shift keeps xs[k] as the start and steps the right end forward k times; a right
        // shift keeps xs[mx-k] as the end and steps the left end back. k is capped at mx.
        const int k = std::min(-sx, mx);
        first = xs[k];
        int v = xs[mx], e = es[mx];
        for (int i = 0; i < k; ++i)
            StepForward(v, e, v, e);
        last = v;
    } else {
        const int k = std::min(sx, mx);
        last = xs[mx - k];
        int v = xs[0], e = es[0];
        for (int i = 0; i < k; ++i)
            StepBackward(v, e, v, e);
        first = v;
    }
}

void TWavePix::ScrollRegistration(int sx)
{
    if (sx == 0 || mx <= 0)
        return;
    if (sx < 0) {
        const int k = std::min(-sx, mx);
        // Entries k..mx move down with their errors, then the k freed entries are stepped forward
        // from them.
        std::copy(xs.begin() + k, xs.begin() + mx + 1, xs.begin());
        std::copy(es.begin() + k, es.begin() + mx + 1, es.begin());
        for (int x = mx - k; x < mx; ++x)
            StepForward(xs[x + 1], es[x + 1], xs[x], es[x]);
    } else {
        const int k = std::min(sx, mx);
        std::copy_backward(xs.begin(), xs.begin() + mx + 1 - k, xs.begin() + mx + 1);
        std::copy_backward(es.begin(), es.begin() + mx + 1 - k, es.begin() + mx + 1);
        for (int x = k; x > 0; --x)
            StepBackward(xs[x - 1], es[x - 1], xs[x], es[x]);
    }
    xe = es[mx];
}

void TWavePix::GetRegistration(int& iscn, int& fscn, int& sx, bool& replot, bool& blank) const
{
    sx = 0;
    replot = false;
    blank = false;
    if (!viewed_wave) {
        replot = true;
        return;
    }
    const int iscn0 = viewed_wave->Get_iscn();
    const int fscn0 = viewed_wave->Get_fscn();
    const int last = viewed_wave->Get_primary_msamp() - 1;
    const int width = fscn - iscn;
    const bool same_width = width == fscn0 - iscn0;
    const bool overlap = iscn <= fscn0 && fscn >= iscn0;
    // A redraw is needed when the width changes, the screens don't overlap, the start is unchanged
    // or the width is negative; blank stays false only when the request equals the wave's screen.
    if (mx <= 0 || !same_width || !overlap || iscn == iscn0 || width < 0) {
        replot = true;
        blank = !(iscn == iscn0 && fscn == fscn0);
        return;
    }
    if (iscn > iscn0) {
        // Moving later shifts the picture left by iscn's column. This is accepted if the shifted
        // end stays inside the wave and either the screen doesn't end on the last sample or iscn
        // starts a column; the request then becomes the shifted ends. Example: xs 0,2,5,7,10 and
        // request 5..15 give sx -2, ends 5 and 15.
        sx = -XPix(iscn);
        int first = 0, end = 0;
        ShiftedEnds(sx, first, end);
        const bool on_boundary = ISamp(-sx) == iscn;
        if (end <= last && (fscn != last || on_boundary)) {
            iscn = first;
            fscn = end;
            return;
        }
        replot = true;
        // A refused move keeps its width but is pulled back to end on the last sample.
        if (fscn > last) {
            fscn = last;
            iscn = last - width;
        }
    } else {
        // Moving earlier mirrors the branch above, shifting right until fscn's column reaches mx,
        // and is clamped at sample 0.
        sx = mx - XPix(fscn);
        int first = 0, end = 0;
        ShiftedEnds(sx, first, end);
        const bool on_boundary = ISamp(mx - sx) == fscn;
        if (first >= 0 && (iscn > 0 || on_boundary)) {
            iscn = first;
            fscn = end;
            return;
        }
        replot = true;
        if (iscn < 0) {
            iscn = 0;
            fscn = width;
        }
    }
    blank = true;
}

int TWavePix::ISamp(int x) const
{
    return (x >= 0 && x <= mx) ? xs[x] : 0;
}

int TWavePix::XPix(int idx) const
{
    if (idx >= xs[mx])
        return mx;
    if (idx < xs[0])
        return -1;
    if (xs[mx] - xs[0] < mx) {
        // Each sample spans several columns: the middle of the run that shows idx.
        auto it = std::upper_bound(xs.begin(), xs.begin() + mx + 1, idx);
        const int b = static_cast<int>(it - xs.begin()) - 1;   // last column starting at or before idx
        const int v = xs[b];
        const int a = static_cast<int>(std::lower_bound(xs.begin(), xs.begin() + b + 1, v) - xs.begin());
        // With xs 0,0,1,1,2, sample 1 spans columns 2 and 3 and gives 2.
        return (a + b) / 2;
    }
    // Finds the column whose samples xs[x]..xs[x+1]-1 hold idx; with xs 0,2,5,7,10, sample 6 gives
    // column 2.
    auto it = std::upper_bound(xs.begin() + 1, xs.begin() + mx + 1, idx);
    return static_cast<int>(it - xs.begin()) - 1;
}

int TWavePix::Get_icur_x() const { return viewed_wave ? XPix(viewed_wave->Get_icur()) : -1; }
int TWavePix::Get_fcur_x() const { return viewed_wave ? XPix(viewed_wave->Get_fcur()) : -1; }
int TWavePix::Get_pcur_x() const { return viewed_wave ? XPix(viewed_wave->Get_pcur()) : -1; }

void TWavePix::PlaceInitlCurX(int ix)
{
    if (ix == -1 || !viewed_wave)
        return;
    ix = std::clamp(ix, 0, mx);
    IWaveObj* w = viewed_wave;
    int target = ISamp(ix);
    // When columns share samples, a column on the cursor's own sample but away from its shown
    // column moves it one sample toward the mouse. The cursor is then kept before fcur and clamped
    // to the screen.
    if (w->Get_fscn() - w->Get_iscn() < mx) {
        const int cur = w->Get_icur();
        const int cx = XPix(cur);
        if (target == cur && ix != cx)
            target = cur + (ix > cx ? 1 : -1);
        if (ix < XPix(w->Get_fcur()) && target >= w->Get_fcur())
            target = w->Get_fcur() - 1;
        target = std::clamp(target, w->Get_iscn(), w->Get_fscn());
    }
    if (target != w->Get_icur())
        w->Set_icur(target);
}

void TWavePix::PlaceFinalCurX(int fx)
{
    if (fx == -1 || !viewed_wave)
        return;
    fx = std::clamp(fx, 0, mx);
    IWaveObj* w = viewed_wave;
    int target = ISamp(fx);
    // Mirrors PlaceInitlCurX, keeping the final cursor after the initial one.
    if (w->Get_fscn() - w->Get_iscn() < mx) {
        const int cur = w->Get_fcur();
        const int cx = XPix(cur);
        if (target == cur && fx != cx)
            target = cur + (fx > cx ? 1 : -1);
        if (fx > XPix(w->Get_icur()) && target <= w->Get_icur())
            target = w->Get_icur() + 1;
        target = std::clamp(target, w->Get_iscn(), w->Get_fscn());
    }
    if (target != w->Get_fcur())
        w->Set_fcur(target);
}

void TWavePix::ScrollLeft(int x)
{
    if (!viewed_wave || mx <= 0)
        return;
    IWaveObj* w = viewed_wave;
    const int iscn0 = w->Get_iscn(), fscn0 = w->Get_fscn();
    const int width = fscn0 - iscn0;
    // The sample at column mx-x becomes the new end, so the screen moves x columns earlier with
    // its width kept and is clamped at sample 0; cursors on the old edges move along.
    int fscn = xs[mx - std::min(mx, std::max(x, 0))];
    int iscn = fscn - width;
    if (iscn < 0) {
        iscn = 0;
        fscn = width;
    }
    if (iscn == iscn0)
        return;
    const int icur = w->Get_icur() == iscn0 ? iscn : w->Get_icur();
    const int fcur = w->Get_fcur() == fscn0 ? fscn : w->Get_fcur();
    w->SetScreen(iscn, fscn, icur, fcur);
}

void TWavePix::ScrollRight(int x)
{
    if (!viewed_wave || mx <= 0)
        return;
    IWaveObj* w = viewed_wave;
    const int iscn0 = w->Get_iscn(), fscn0 = w->Get_fscn();
    const int width = fscn0 - iscn0;
    const int last = w->Get_primary_msamp() - 1;
    // The sample at column x becomes the new start, clamped so the screen ends no later than the
    // last sample.
    int iscn = xs[std::min(mx, std::max(x, 0))];
    int fscn = iscn + width;
    if (fscn > last) {
        fscn = last;
        iscn = last - width;
    }
    if (iscn == iscn0)
        return;
    const int icur = w->Get_icur() == iscn0 ? iscn : w->Get_icur();
    const int fcur = w->Get_fcur() == fscn0 ? fscn : w->Get_fcur();
    w->SetScreen(iscn, fscn, icur, fcur);
}

bool TWavePix::InInitlZone(int x) const
{
    const int ix = Get_icur_x(), fx = Get_fcur_x();
    const int h = (fx - ix) / 2;
    // A cursor at column 0 or mx can't be grabbed. The zone reaches kGrabOutside outward and at
    // most half the gap inward: with ix 100 and fx 110 it is 88..105, and the final zone is
    // 105..122.
    return ix > 0 && ix < mx && x >= 0 && x < mx && x >= ix - kGrabOutside && x <= ix + std::min(kGrabInside, h);
}

bool TWavePix::InFinalZone(int x) const
{
    const int ix = Get_icur_x(), fx = Get_fcur_x();
    const int h = (fx - ix) / 2;
    return fx > 0 && fx < mx && x >= 0 && x < mx && x >= fx - std::min(kGrabInside, h) && x <= fx + kGrabOutside;
}

void TWavePix::UpdateZone(int x)
{
    initl_zone = InInitlZone(x);
    // Where both zones hold x, the initial cursor wins.
    final_zone = !initl_zone && InFinalZone(x);
}

void TWavePix::PlaceCursor(int x)
{
    if (!viewed_wave)
        return;
    UpdateZone(x);
    if (initl_zone) {
        // The offset keeps the grab point fixed relative to the cursor during the drag.
        cursor_offset = Get_icur_x() - x;
        return;
    }
    if (final_zone) {
        cursor_offset = Get_fcur_x() - x;
        return;
    }
    const int ix = Get_icur_x(), fx = Get_fcur_x();
    const bool initl_on = ix > 0 && ix < mx;
    const bool final_on = fx > 0 && fx < mx;
    // With nothing grabbed, the final cursor is placed when it is off screen and the initial one
    // is on screen or initl_first is false; otherwise an off-screen initial cursor is placed. With
    // both on screen nothing moves.
    if ((!initl_first && !final_on) || (initl_on && !final_on)) {
        const int col = (x >= 1 && x <= mx) ? x : mx;
        viewed_wave->Set_fcur(ISamp(col));
    } else if (!initl_on) {
        const int col = (x >= 0 && x < mx) ? x : 0;
        viewed_wave->Set_icur(ISamp(col));
    }
    // Re-evaluated so the cursor just placed at x is grabbed for the drag.
    UpdateZone(x);
    cursor_offset = 0;
}

void TWavePix::DragCursor(int x)
{
    if (initl_zone)
        PlaceInitlCurX(x + cursor_offset);
    else if (final_zone)
        PlaceFinalCurX(x + cursor_offset);
}

} // namespace lirra::sig
