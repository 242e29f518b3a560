// The formant side of TTFView: the frame list of the viewed image, its
// overlay on the picture, editing under the mouse and the readout.
#include "signal/widgets/TFView.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace lirra::sig {

std::string TTFView::New_FFB_fname() const
{
    if (!img)
        return {};
    const std::string f = img->Get_fname();
    // An unnamed recording never opens a formant file left by another.
    if (f.empty() || f == "Wevo")
        return {};
    return std::filesystem::path(f).replace_extension(".fbw").string();
}

// Asking again for the state already set does nothing, so switching LPC on twice neither
// recomputes the list nor drops its edits.
void TTFView::Set_LPC(bool on)
{
    if (on == lpc)
        return;
    lpc = on;
    if (on) {
        AttachFFB();
        return;
    }
    // Switching off drops the frame list, the readout and its timer, and sets the frontier back to
    // column 0 before the picture is restarted.
    FFB_list.reset();
    readout_text.clear();
    stats_text.clear();
    readout_timer.stop();
    ffb_x = 0;
    Restart();
}

// Clamped to -2..5, then every column is repainted, because which formants the overlay draws
// changes for each column.
void TTFView::Set_formant(int n)
{
    displayed_formant = std::clamp(n, -2, 5);
    Invalidate(0, client.width());
}

void TTFView::Set_readout(bool on)
{
    formant_readout = on;
    RefreshReadout();
    Invalidate(0, client.width());
}

// Reads at most kReadChunk more samples per call, and never past Get_msamp, so a far target is
// reached over several calls. The source is then synced so that the frame list sees the samples
// just read.
void TTFView::PullImage(long long upto)
{
    if (!img)
        return;
    upto = std::min<long long>(upto, img->Get_msamp());
    if (img->Get_nsamp() < upto)
        img->UpdateSamp(static_cast<int>(std::min<long long>(upto - img->Get_nsamp(), kReadChunk)));
    SyncSource();
    if (FFB_list)
        FFB_list->UpdateViewed(src);
}

void TTFView::AttachFFB()
{
    if (FFB_list && modified && ask_save && !FFB_fname.empty() && ask_save(FFB_fname))
        (void)SaveFFB();   // a failure leaves nothing else to do: the image is new
    FFB_list.reset();
    computed = modified = false;
    ffb_x = 0;
    // The frame list reads the whole recording: none for an image not held.
    if (!lpc || !img || !(img->Get_sample_ms() > 0.0) || !img->HeldCodes())
        return;
    SyncSource();
    FFB_list = std::make_unique<TFFBList>();
    FFB_list->AttachWaveImg(src, img->Get_msamp());
    const std::string name = New_FFB_fname();
    bool opened = false;
    if (!name.empty()) {
        // FFB_fname is replaced only when the image yields a name; an unnamed recording keeps the
        // name it had.
        FFB_fname = name;
        // OpenFFBList may rewrite n with the file's coefficient count; the engine adopts it only
        // when the file opened.
        int n = tf.Get_ncoef();
        opened = FFB_list->OpenFFBList(name, n);
        if (opened)
            tf.Set_ncoef(n);
    }
    if (!opened)
        FFB_list->ComputeFFBList(tf.Get_ncoef());
    // computed is true only when the list was computed here rather than read from a file.
    computed = !opened;
    displayed_formant = 0;
    FormantsChanged();
}

// Brings the frontier back to column 0 and registers the update turns, so the whole overlay is
// rebuilt by AdvanceFFB over later turns.
void TTFView::FormantsChanged()
{
    ffb_x = 0;
    Register();
    Invalidate(0, client.width());
    RefreshReadout();
}

// Walks the frontier right over client columns. A column is passed at once when its sample is
// already covered, the list has finished, or the sample lies past the list's end; otherwise frames
// are computed up to that sample from a budget of kFFBChunk samples per turn.
bool TTFView::AdvanceFFB()
{
    if (!FFB_list || !wave || !img || mx <= 0)
        return false;
    const int x_start = ffb_x;
    int budget = kFFBChunk;
    while (ffb_x < mx) {
        const long long s = wave->wiIdx(pix.ISamp(ffb_x));
        if (s < FFB_list->Get_nsamp() || !FFB_list->Computing() || s >= FFB_list->Get_msamp()) {
            ++ffb_x;   // covered, or the list is complete (no overlay there)
            continue;
        }
        if (budget <= 0)
            break;   // the frontier waits for a later turn
        // The analysis reads ahead of the column (the filter and the tracker's frame).
        PullImage(s + budget + 8192);
        const int before = FFB_list->Get_nsamp();
        // Asks for just enough samples to cover s, capped by the budget: with before 1000 and s
        // 1500 it asks 501, and a full gain leaves 16384 - 501 = 15883.
        FFB_list->UpdateSamp(static_cast<int>(std::min<long long>(s - before + 1, budget)));
        const int gained = FFB_list->Get_nsamp() - before;
        // Charging at least 1 ensures that each pass lowers the budget, so a stalled list cannot
        // keep the loop running.
        budget -= std::max(gained, 1);
        // On a complete image a pass with no gain costs another 4096, so a few stalled passes end
        // the turn.
        if (gained <= 0 && FFB_list->Computing() && img->Get_nsamp() >= img->Get_msamp())
            budget -= kFFBChunk / 4;   // frames without progress still cost the turn
        if (gained <= 0 && FFB_list->Computing() && img->Get_nsamp() < img->Get_msamp()
            && !img->UpdateSamp(0))
            break;   // a recording still growing
    }
    // Only the columns the frontier passed this turn are repainted.
    Invalidate(x_start, ffb_x);
    return ffb_x < mx;
}

// Draws the overlay for columns x0 up to the smallest of x1, the frontier and mx, into out, whose
// first column is x0 and whose row top is the picture's top row.
void TTFView::DrawOverlay(QImage& out, int x0, int x1, int top) const
{
    if (!FFB_list || !wave || my <= 0)
        return;
    const double nt = tf.Get_analysis_nt();
    const int d = displayed_formant;
    const int end = std::min({x1, ffb_x, mx});
    for (int x = std::max(x0, 0); x < end; ++x) {
        const long long s = wave->wiIdx(pix.ISamp(x));
        if (s >= FFB_list->Get_nsamp())
            continue;
        const ffb_entryT* e = FFB_list->FindEntry(static_cast<int>(s));
        if (!e)
            continue;
        auto put = [&](float f, uchar c) {
            // The frequency is rounded to whole Hz and then scaled by nt rows per kHz: with nt 40
            // and f 1.2345 kHz, 1235 Hz gives 49.4, so row 49 up from 0 Hz, drawn on scanline top
            // + my - 50.
            const long r = std::lround(nt / 1000.0 * std::lround(1000.0 * f));
            if (r >= 0 && r < my)
                out.scanLine(top + (my - 1 - static_cast<int>(r)))[x - x0] = c;
        };
        // Setting -1 hides the candidates. Candidates whose width is 1 kHz or more are never
        // drawn.
        if (d != -1)
            for (int k = 0; k < e->nffb; ++k) {
                const float bw = e->c()[2 * k + 1];
                if (bw < 0.5f)
                    put(e->c()[2 * k], 192);
                else if (bw <= 1.0f)
                    put(e->c()[2 * k], 193);
            }
        for (int n = 1; n <= 3; ++n) {
            // Settings 0, 5 and -1 show all three formants, 1..3 show only that one, and -2 and 4
            // show none; a zero frequency means no formant.
            const bool shown = d == 0 || d == 5 || d == -1 || d == n;
            if (shown && e->formant.f[n - 1] > 0)
                put(e->formant.f[n - 1], 194);
        }
    }
}

// Edits only when formant 1, 2 or 3 is displayed, the cursor mode is 1..3 and the column holds a
// computed entry. The change goes to a copy of the entry's formants, which is then written back.
bool TTFView::EditAt(int x, int y)
{
    const int n = displayed_formant;
    if (!FFB_list || !wave || cursor_mode < 1 || n < 1 || n > 3 || x < 0 || x >= mx)
        return false;
    const long long s = wave->wiIdx(pix.ISamp(x));
    if (s >= FFB_list->Get_nsamp())
        return false;
    const ffb_entryT* e = FFB_list->FindEntry(static_cast<int>(s));
    if (!e)
        return false;
    const double nt = tf.Get_analysis_nt();
    // Client rows count down and frequencies count up: with height 170, y 20 and nt 40, yb is 149
    // and khz is 3.725.
    const int yb = client.height() - y - 1;
    const float khz = static_cast<float>(yb / nt);
    formantT ff = e->formant;
    float& fn = ff.f[n - 1];
    if (cursor_mode == 3) {
        if (fn == 0.0f)
            return false;   // already none: nothing changes, nothing is marked
        fn = 0.0f;
    } else {
        float v = khz;
        if (cursor_mode == 1) {
            int best = -1;
            // Select takes the nearest candidate within 0.2 kHz (squared distance below 0.04);
            // with none that close, nothing changes.
            float bd = 0.04f;
            for (int k = 0; k < e->nffb; ++k) {
                const float dd = (e->c()[2 * k] - khz) * (e->c()[2 * k] - khz);
                if (dd < bd) {
                    bd = dd;
                    best = k;
                }
            }
            if (best < 0)
                return false;
            v = e->c()[2 * best];
        }
        if (v == fn)
            return false;
        fn = v;
        // Keeps the formants in order: a lower formant at or above the new value, or a higher one
        // at or below it, is cleared. Setting F2 to 1.0 kHz while F1 is 1.1 kHz clears F1.
        for (int k = 0; k < n - 1; ++k)
            if (ff.f[k] >= v)
                ff.f[k] = 0.0f;
        for (int k = n; k < 3; ++k)
            if (ff.f[k] <= v)
                ff.f[k] = 0.0f;
    }
    FFB_list->SetEntryFormants(static_cast<int>(s), ff);
    modified = true;
    computed = false;
    // Only the columns of the entry's plot span change.
    int x0 = x, x1 = x + 1;
    const auto same = [&](int c) { return FFB_list->FindEntry(static_cast<int>(wave->wiIdx(pix.ISamp(c)))) == e; };
    while (x0 > 0 && same(x0 - 1))
        --x0;
    while (x1 < std::min(mx, ffb_x) && same(x1))
        ++x1;
    Invalidate(x0, x1);
    RefreshReadout();
    return true;
}

// Recomputes the whole list from the samples, which discards every edit, then rebuilds the overlay
// from column 0.
void TTFView::ComputeFFB()
{
    if (!FFB_list)
        return;
    FFB_list->ComputeFFBList(tf.Get_ncoef());
    modified = false;
    computed = true;
    displayed_formant = 0;
    FormantsChanged();
}

// Reads FFB_fname again; if it fails to open, the list, flags and settings are left as they were.
bool TTFView::OpenFFB()
{
    if (!FFB_list)
        return false;
    int n = tf.Get_ncoef();
    if (!FFB_list->OpenFFBList(FFB_fname, n))
        return false;
    tf.Set_ncoef(n);
    computed = modified = false;
    displayed_formant = 0;
    FormantsChanged();
    return true;
}

// Before averaging and tracking between the cursors, frames are produced until the list covers the
// final cursor. The loop stops early when a complete image or a still-growing recording yields
// nothing more.
void TTFView::SmoothFFB()
{
    if (!FFB_list || !wave)
        return;
    const int i = static_cast<int>(wave->wiIdx(wave->Get_icur())), f = static_cast<int>(wave->wiIdx(wave->Get_fcur()));
    // The frames up to the final cursor first.
    while (FFB_list->Get_nsamp() <= f && FFB_list->Computing()) {
        const int before = FFB_list->Get_nsamp();
        PullImage(static_cast<long long>(f) + kFFBChunk + 8192);
        FFB_list->UpdateSamp(kFFBChunk);
        if (FFB_list->Get_nsamp() == before && img->Get_nsamp() >= img->Get_msamp() && FFB_list->Computing()
            && !FFB_list->UpdateSamp(1))
            break;
        if (FFB_list->Get_nsamp() == before && img->Get_nsamp() < img->Get_msamp() && !img->UpdateSamp(0))
            break;
    }
    // The average runs first and the tracker then works on the averaged frames.
    FFB_list->ApplyAverage(i, f);
    FFB_list->ApplyTrack(i, f);
    displayed_formant = 0;
    FormantsChanged();
    modified = true;
    computed = false;
}

void TTFView::TrackFFB()
{
    if (!FFB_list || !wave)
        return;
    const int i = static_cast<int>(wave->wiIdx(wave->Get_icur())), f = static_cast<int>(wave->wiIdx(wave->Get_fcur()));
    FFB_list->ApplyTrack(i, f);
    displayed_formant = 0;
    FormantsChanged();
    modified = true;
    computed = false;
}

// Reads the rest of the image, kReadChunk samples at a time, until it is complete or a read fails,
// so the list sees every sample before it is written.
Result<void> TTFView::SaveFFB()
{
    if (!FFB_list)
        return fail("Unable to write " + FFB_fname);
    PullImage(img ? img->Get_msamp() : 0);
    while (img && img->Get_nsamp() < img->Get_msamp() && img->UpdateSamp(kReadChunk))
        SyncSource();
    SyncSource();
    FFB_list->UpdateViewed(src);
    auto r = FFB_list->SaveFFBList(FFB_fname);
    if (!r)
        return r;
    modified = false;
    displayed_formant = 0;
    Invalidate(0, client.width());
    return {};
}

// time is divided by the list's period and truncated: 12.34 with a period of 0.1 gives frame 123.
// Negative, NaN and out-of-range times answer false.
bool TTFView::GetFormants(double time, float& F1, float& F2, float& F3)
{
    if (!FFB_list || !img || !(FFB_list->Get_ms() > 0))
        return false;
    const double s = std::trunc(time / FFB_list->Get_ms());
    if (!(s >= 0 && s < FFB_list->Get_msamp()))
        return false;
    const ffb_entryT* e = FFB_list->FindEntry(static_cast<int>(s));
    if (!e)
        return false;
    F1 = e->formant.f[0];
    F2 = e->formant.f[1];
    F3 = e->formant.f[2];
    return true;
}

// Restarts the readout from the screen and the cursors, or clears both texts when LPC, the
// readout, the list or the wave is missing. The wave's update id kIdReadout is registered only
// once.
void TTFView::RefreshReadout()
{
    readout_timer.stop();
    if (!lpc || !formant_readout || !FFB_list || !wave) {
        readout_text.clear();
        stats_text.clear();
        return;
    }
    FFB_list->ReadoutInit(wave->Get_iscn(), wave->Get_fscn(), wave->Get_icur(), wave->Get_fcur(),
                          wave->Get_sample_ratio());
    readout_pending = true;
    if (!readout_registered) {
        readout_registered = true;
        wave->SetUpdate(this, kIdReadout);
    }
}

// Answers true while another turn is needed. Each failed turn computes kFFBChunk more frames
// first; once the readout completes, it stores the text and the statistics and repaints.
bool TTFView::ReadoutTurn()
{
    if (!readout_pending || !FFB_list)
        return false;
    std::string text;
    if (!FFB_list->ReadoutUpdate(text)) {
        // The data has not reached the final cursor yet: produce some.
        PullImage(static_cast<long long>(FFB_list->Get_nsamp()) + kFFBChunk + 8192);
        const int before = FFB_list->Get_nsamp();
        FFB_list->UpdateSamp(kFFBChunk);
        if (!FFB_list->ReadoutUpdate(text)) {
            if (FFB_list->Get_nsamp() == before && img && img->Get_nsamp() < img->Get_msamp() && !img->UpdateSamp(0))
                return true;   // waits for the recording
            return true;
        }
    }
    readout_text = text;
    stats_text = FormantStatsText(FFB_list->FormantStats(FFB_list->ReadoutIsamp(), FFB_list->ReadoutFsamp()));
    readout_pending = false;
    Invalidate(0, client.width());
    return false;
}

} // namespace lirra::sig
