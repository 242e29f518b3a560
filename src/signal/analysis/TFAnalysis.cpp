/*
 * Renders a scrolling spectrogram into a ring bitmap of columns, one shade byte per row, and fills
 * it a bounded slice of work at a time. The setters store bandwidth, pre-emphasis, FFT size and dB
 * scale, and all of them except Set_ncoef end in applySettings, which derives the half window,
 * averaging, FFT exponents and shade table and then blanks every column. Each ring column has a
 * state: 0 blank, 1 first pass, 2 refined. Slice first fills blank columns, either directly with
 * the shorter FFT or by computing every nti-th column and interpolating phase-aligned spectra
 * between them, and then redoes each column with FFT exponent mexp_2. Shift moves the ring origin
 * x_ref instead of moving pixels, and markChanged/takeChanged report the dirty column range to the
 * caller.
 */
#include "signal/analysis/TFAnalysis.h"

#include "signal/analysis/FFBCalc.h"

#include "signal/analysis/Clones.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace lirra::sig {

namespace {
constexpr int kGuard = 32;                 // mirrored rows at each end (3 * 8 needed)
constexpr int kFirstPassColumns = 32;      // columns per first-pass slice
constexpr int kRefineColumns = 2;          // columns per refinement slice
constexpr int kWindowColumns = 8;          // columns per slice read in windows
constexpr long long kSliceSamples = 32768; // image samples of progress per slice
const float kInner = float((1.0 + std::numbers::sqrt2) / 4.0);
const float kOuter = float((1.0 - std::numbers::sqrt2) / 4.0);
} // namespace

// Both sizes are at least 1. The bitmap is column-major, bitmap_rows bytes per ring column, and
// starts all white with every column blank. Set_FFT_exp(10) builds the twiddle tables and runs
// applySettings, so the object works before any other setter is called.
TFAnalysis::TFAnalysis(int max_columns_, int bitmap_rows_)
    : max_columns(std::max(max_columns_, 1)), bitmap_rows(std::max(bitmap_rows_, 1))
{
    bits.assign(size_t(max_columns) * size_t(bitmap_rows), std::uint8_t(kShadeWhite));
    state.assign(size_t(max_columns), 0);
    Set_FFT_exp(10);
}

RealFFT& TFAnalysis::fft(int m)
{
    if (!ffts[size_t(m)]) ffts[size_t(m)] = std::make_unique<RealFFT>(m);
    return *ffts[size_t(m)];
}

void TFAnalysis::Set_BW(float hz)
{
    // A non-positive or non-finite bandwidth is ignored, but the settings are still reapplied,
    // which blanks the display.
    if (hz > 0.0f && std::isfinite(hz)) bw = hz;
    applySettings();
}

void TFAnalysis::Set_preem(bool on)
{
    // alpha is the pre-emphasis coefficient in spectrumRows, sample[i+1] - alpha * sample[i]: 1
    // gives a first difference and 0 leaves the samples unchanged.
    alpha = on ? 1.0f : 0.0f;
    applySettings();
}

void TFAnalysis::Set_FFT_exp(int m)
{
    // Only exponents 8..12 are accepted; any other value keeps the current sizes. mexp_0 fixes the
    // display at 2^(m-1) rows, and mexp_2 is the refinement FFT, capped at 11. ctr/cti hold exp(-2
    // pi i k / 2^m) for the phase alignment.
    if (m >= 8 && m <= 12) {
        mexp_0 = m;
        mexp_2 = std::min(m, 11);
        const int M = 1 << m;
        ctr.resize(size_t(M));
        cti.resize(size_t(M));
        for (int k = 0; k < M; ++k) {
            ctr[size_t(k)] = float(std::cos(-2.0 * std::numbers::pi * k / M));
            cti[size_t(k)] = float(std::sin(-2.0 * std::numbers::pi * k / M));
        }
    }
    applySettings();
}

void TFAnalysis::Set_dB_floor(float dB)
{
    dB_floor = dB;
    applySettings();
}

void TFAnalysis::Set_dB_range(float dB)
{
    const int old = npix_3dB;
    npix_3dB = dB < 48.0f ? 12 : (dB == 48.0f ? 8 : 6);
    // Moves the floor by the change in 384 / npix_3dB, so the top of the scale (dB_floor + 384 /
    // npix_3dB, as buildWindow uses it) stays put up to rounding. For example, going from 12 to 8
    // shades per 3 dB lowers the floor by 48 - 32 = 16 dB.
    dB_floor = std::nearbyint(dB_floor) + float(384 / old) - float(384 / npix_3dB);
    applySettings();
}

void TFAnalysis::Set_ncoef(int n)
{
    // applySettings reads neither ncoef nor coef_ms, so it is not called and the display is kept.
    // coef_ms stays 0 when n <= 4 or no sample period is set yet.
    ncoef = std::min(n, 256);
    // The order is kept proportional to the rate the formants are analysed at.
    coef_ms = (n > 4 && T > 0.0) ? FormantAnalysisMs(T) * (n - 4) : 0.0;
}

void TFAnalysis::SetImage(double sample_ms)
{
    // T is the sample period in ms. An invalid value becomes 0, which leaves nn at 1 and
    // analysis_nt and fmax at 0.
    T = (std::isfinite(sample_ms) && sample_ms > 0.0) ? sample_ms : 0.0;
    if (T > 0.0) {
        const double Ta = FormantAnalysisMs(T);
        if (coef_ms > 0.0) {
            // Inverse of Set_ncoef, so a new rate keeps the same analysis span: coef_ms / Ta = 10
            // gives 14 coefficients.
            ncoef = int(std::nearbyint(coef_ms / Ta)) + 4;
        } else if (ncoef < 1) {
            // With no order given yet, the default for this rate is taken and its duration is
            // stored for later rate changes.
            ncoef = DefaultFormantOrder(T);
            coef_ms = Ta * (ncoef - 4);
        }
        ncoef = std::min(ncoef, 256);
    }
    applySettings();
}

void TFAnalysis::SetScreen(int width, int height, std::vector<long long> instants, double samples_per_column)
{
    mx = std::clamp(width, 0, max_columns);
    my = std::clamp(height, 0, bitmap_rows);   // never taller than the bitmap
    // If either size is zero, both become zero, which turns Slice, Shift and Column into no-ops.
    if (mx == 0 || my == 0) mx = my = 0;
    cols = std::move(instants);
    // One sample instant per screen column. A short list is padded with its last instant (0 if the
    // list is empty) and a long one is cut.
    cols.resize(size_t(mx), cols.empty() ? 0 : cols.back());
    spc = std::isfinite(samples_per_column) ? std::max(samples_per_column, 0.0) : 0.0;
    x_ref = 0;
    applySettings();
}

// Screen column x lives in ring column (x_ref + x) % mx, so adding dx to x_ref makes column x show
// what column x + dx showed. With dx == 0 only the instants are replaced and the drawn columns are
// kept.
void TFAnalysis::Shift(int dx, std::vector<long long> instants)
{
    if (mx == 0) return;
    cols = std::move(instants);
    cols.resize(size_t(mx), cols.empty() ? 0 : cols.back());
    if (dx == 0) return;
    // A shift of a full width or more leaves nothing to reuse, so every column is blanked and
    // x_ref is left as it is.
    if (std::abs(dx) >= mx) {
        blankColumns(0, mx);
    } else {
        // The result is wrapped into 0..mx-1: mx = 100, x_ref = 5, dx = -10 gives -5, then 95.
        x_ref = int(((long long)x_ref + dx) % mx);
        if (x_ref < 0) x_ref += mx;
        if (dx > 0) blankColumns(mx - dx, mx);
        else blankColumns(0, -dx);
    }
    // Work starts at the exposed side and the first pass restarts. The whole width is marked
    // changed because every screen column now shows a different ring column.
    fwd = dx > 0;
    update_mode = nti >= 2 ? 1 : 2;
    scan_fwd = scan_ref = 0;
    scan_bwd = mx - 1;
    markChanged(0);
    markChanged(mx - 1);
}

long long TFAnalysis::instant(int x) const
{
    if (mx == 0) return 0;
    // Outside the screen the instant is extrapolated at spc samples per column: spc = 44.1 and x =
    // -2 give cols[0] + floor(-88.2) = cols[0] - 89. interpolatedRun relies on this for its
    // spectra beyond each end of a run.
    if (x < 0) return cols[0] + (long long)std::floor(x * spc);
    if (x >= mx) return cols[size_t(mx - 1)] + (long long)std::floor((x - mx + 1) * spc);
    return cols[size_t(x)];
}

void TFAnalysis::buildWindow()
{
    // Hamming window of N taps. Its gain 2^lg is split in two: gain_exp goes into shade_table, and
    // only the mantissa f, between 1 and 2, is put into the window. That keeps the window near
    // unit size whatever the dB settings.
    const int N = 2 * nn + 1;
    // g = sqrt 2 * 2^(-(floor + range)/6) / (N * 0.54) for samples of full scale +-1.
    double lg = 0.5 + (-(384.0 / npix_3dB) - double(dB_floor)) / 6.0 - std::log2(N * 0.54);
    if (!std::isfinite(lg)) lg = 0.0;
    lg = std::clamp(lg, -1.0e6, 1.0e6);
    gain_exp = int(std::floor(lg));
    const double f = std::exp2(lg - gain_exp);
    window.resize(size_t(N));
    for (int i = -nn; i <= nn; ++i)
        window[size_t(i + nn)] = float((0.54 + 0.46 * std::cos(std::numbers::pi * i / nn)) * f);
    // log_table[i] = round(npix_3dB * log2(1 + i/256)), a value from 0 to npix_3dB, which spreads
    // one doubling of power over npix_3dB shades.
    for (int i = 0; i < 256; ++i)
        log_table[size_t(i)] = int(std::nearbyint(npix_3dB * std::log2(1.0 + i / 256.0)));
    // Shade of every float by its sign, exponent and top 8 mantissa bits.
    shade_table.resize(size_t(1) << 17);
    // The index is a float's top 17 bits, taken with >> 15: bit 16 is the sign, bits 8..15 the
    // exponent and bits 0..7 the top of the mantissa.
    for (std::uint32_t i = 0; i < (1u << 17); ++i) {
        const std::uint32_t sign = i >> 16, e = (i >> 8) & 255u, m = i & 255u;
        int v;
        if (sign || (e == 0 && m == 0)) v = kShadeWhite;          // no energy
        else if (e == 255) v = m == 0 ? kShadeBlack : kShadeWhite; // inf, NaN
        else {
            // A power p = 2^(e-127) (1 + m/256) already carries the squared window gain, so 2 *
            // gain_exp is taken off. Each doubling of p lowers the shade by npix_3dB. Subnormal
            // powers (e == 0, m != 0) also go through this formula.
            const long long sh = (127 - (long long)e - 2LL * gain_exp) * npix_3dB - log_table[m] + 64;
            v = int(std::clamp<long long>(sh, kShadeBlack, kShadeWhite));
        }
        shade_table[i] = std::uint8_t(v);
    }
}

void TFAnalysis::computeAveraging()
{
    // r is the column spacing in half windows. nav spectra, nn samples apart, are averaged for
    // each column, with cav weighting the last one: r = 1.5 gives nav = int(1.05) + 1 = 2 and cav
    // = 0.5.
    const double r = nn > 0 ? spc / nn : 0.0;
    nav = int(0.7 * r) + 1;
    cav = float(r + 1.0 - nav);
    if (nav > 10) {
        nav = 10;
        cav = 1.0f;
    }
    const long long rd = (long long)std::nearbyint(spc);
    // nti is the first-pass stride in columns, limited to 1, 2 or 4 because interpolatedRun halves
    // it on each level: nn = 200 with spc = 40 gives 5, which becomes 4. An spc that rounds to 0
    // gives 4.
    nti = rd != 0 ? int(std::min<long long>(nn / rd, 4)) : 4;
    if (nti > 2 && nti < 4) nti = 2;
    // mexp_1 here is still that of the previous settings change.
    if (mexp_1 <= 8) nti = 1;
    else if (mexp_1 <= 9) nti = std::min(nti, 2);
    // Integer division gives 0 when columns are wider than a half window. nti == 1 makes the first
    // pass compute every column directly (update_mode 2).
    nti = std::max(nti, 1);
}

void TFAnalysis::applySettings()
{
    // nn is the half window in samples: bw = 300 Hz at T = 0.05 ms gives round(66.7) = 67, a
    // 135-tap window. The window and shade table are rebuilt even without a screen, for Spectrum
    // and Shade.
    nn = T > 0.0 ? int(std::clamp(std::nearbyint(1000.0 / bw / T), 1.0, 1023.0)) : 1;
    buildWindow();
    if (mx == 0) return;
    computeAveraging();
    int m = 8;
    while (m < mexp_2 && (1 << (m + 1)) < 3 * nn) ++m;
    // mexp_1 is the smallest exponent from 8 up with 2^(m+1) >= 3 nn, at most mexp_2. For nn = 300
    // that is 9: a 512-point FFT, shorter than the 601-tap window, which spectrumRows then folds.
    mexp_1 = std::min(m, mexp_2);
    // Rows from ymax upward have no bins and show kShadeAbove. With T in ms, row r lies at r /
    // analysis_nt kHz, so fmax = my / analysis_nt kHz.
    ymax = std::min(my, 1 << (mexp_0 - 1));
    analysis_nt = (1 << mexp_0) * T;
    fmax = analysis_nt > 0.0 ? my / analysis_nt : 0.0;
    std::fill(state.begin(), state.end(), std::uint8_t(0));
    update_mode = nti >= 2 ? 1 : 2;
    fwd = true;
    scan_fwd = scan_ref = 0;
    scan_bwd = mx - 1;
    blankColumns(0, mx);
}

void TFAnalysis::blankColumns(int x0, int x1)
{
    x0 = std::max(x0, 0);
    x1 = std::min(x1, mx);
    if (x0 >= x1) return;
    // Ring columns of screen columns x0..x1-1: one or two contiguous spans per row.
    for (int x = x0; x < x1; ++x) {
        // Each column is white in rows 0..ymax-1, kShadeAbove up to my and white above that. The
        // scan points move back so the blanked columns are found again.
        const int bx = (x_ref + x) % mx;
        std::uint8_t* col = bits.data() + size_t(bx) * size_t(bitmap_rows);
        std::fill(col, col + ymax, std::uint8_t(kShadeWhite));
        std::fill(col + ymax, col + my, std::uint8_t(kShadeAbove));
        std::fill(col + std::max(my, ymax), col + bitmap_rows, std::uint8_t(kShadeWhite));
        state[size_t(bx)] = 0;
    }
    scan_fwd = std::min(scan_fwd, x0);
    scan_bwd = std::max(scan_bwd, x1 - 1);
    scan_ref = std::min(scan_ref, x0);
    markChanged(x0);
    markChanged(x1 - 1);
}

void TFAnalysis::blankColumn(int x)
{
    const int bx = (x_ref + x) % mx;
    std::uint8_t* col = bits.data() + size_t(bx) * size_t(bitmap_rows);
    for (int r = 0; r < bitmap_rows; ++r)
        col[r] = std::uint8_t(r < ymax ? kShadeWhite : (r < my ? kShadeAbove : kShadeWhite));
    state[size_t(bx)] = 0;
    scan_fwd = std::min(scan_fwd, x);
    scan_bwd = std::max(scan_bwd, x);
    scan_ref = std::min(scan_ref, x);
    markChanged(x);
}

// An empty range is one with lo >= hi. takeChanged returns the half-open range and empties it:
// blanking 3..5 and then shading 9 reports (3, 10).
void TFAnalysis::markChanged(int x)
{
    if (changed_lo >= changed_hi) {
        changed_lo = x;
        changed_hi = x + 1;
    } else {
        changed_lo = std::min(changed_lo, x);
        changed_hi = std::max(changed_hi, x + 1);
    }
}

std::pair<int, int> TFAnalysis::takeChanged()
{
    const std::pair<int, int> r{changed_lo, changed_hi};
    changed_lo = changed_hi = 0;
    return r;
}

std::uint8_t TFAnalysis::pixel(int row, int x) const
{
    // Reads outside the screen, or with no screen, return kShadeAbove.
    if (mx == 0 || row < 0 || row >= bitmap_rows || x < 0 || x >= mx) return std::uint8_t(kShadeAbove);
    return bits[size_t((x_ref + x) % mx) * size_t(bitmap_rows) + size_t(row)];
}

// Fills s with display rows 0..R (R = 2^(FFT_exp-1)) and kGuard mirrored rows at both ends.
LIRRA_CLONES_AVX2
void TFAnalysis::spectrumRows(const SampleSource& src, long long c, int mexp, SpectrumBuf& s, int rows)
{
    // There are always R + 1 display rows: a shorter FFT gives fewer bins, which are spread out
    // and interpolated below. samp holds one extra sample before the window for pre-emphasis.
    const int M = 1 << mexp;
    const int R = 1 << (mexp_0 - 1);
    const int N = 2 * nn + 1;
    fbuf.resize(size_t(M));
    samp.resize(size_t(N + 1));
    // Samples c-nn-1 .. c+nn as full scale +-1.
    const double toFull = src.codes ? (src.range != 0.0 ? 2.0 / src.range : std::ldexp(1.0, 1 - src.res))
                                    : (src.range != 0.0 ? 2.0 / src.range : 1.0);
    // toFull maps the samples to +-1. With a range set, range / 2 is full scale. Otherwise codes
    // of res bits use 2^(1 - res), which is 2^-15 for 16 bits, and other data is taken as already
    // at full scale.
    src.read(c - nn - 1, N + 1, samp.data(), toFull);
    // Pre-emphasis and window (alpha copied: the stores could otherwise alias it).
    const float a = alpha;
    const float* __restrict sp = samp.data();
    const float* __restrict wp = window.data();
    float* __restrict fb = fbuf.data();
    // Sample c goes to slot 0, so every phase is measured from c; interpolatedRun depends on this.
    if (N <= M) {
        // No fold-over: k = -nn..-1 land at the top of the buffer, 0..nn at the bottom.
        float* top = fb + (M - nn);
        for (int i = 0; i < nn; ++i) top[i] = (sp[i + 1] - a * sp[i]) * wp[i];
        for (int i = nn; i < N; ++i) fb[i - nn] = (sp[i + 1] - a * sp[i]) * wp[i];
        std::fill(fb + (nn + 1), fb + (M - nn), 0.0f);   // only the gap
    } else {
        // Sample i lands at (i - nn) mod M: runs of i that do not wrap, taken
        // in order, so every slot adds its samples in the order of i.
        std::fill(fb, fb + M, 0.0f);
        // A window longer than the FFT is folded: samples M apart add into one slot, which gives
        // the windowed spectrum exactly at M frequencies. Each pass runs until the slot index
        // wraps to 0.
        for (int i0 = 0; i0 < N;) {
            const int slot = (i0 - nn) & (M - 1);
            const int i1 = std::min(N, i0 + (M - slot));
            float* dst = fb + slot;
            for (int i = i0; i < i1; ++i) dst[i - i0] += (sp[i + 1] - a * sp[i]) * wp[i];
            i0 = i1;
        }
    }
    const int H = M / 2;
    fre.resize(size_t(H + 1));
    fim.resize(size_t(H + 1));
    fft(mexp).forward(fbuf.data(), fre.data(), fim.data());
    // Rows 0..R (rows 0..rows-1 at least when fewer are asked for) are written
    // below, placed or interpolated; the guards are mirrored before they are
    // read: no clearing needed.
    s.re.resize(size_t(R + 1 + 2 * kGuard));
    s.im.resize(size_t(R + 1 + 2 * kGuard));
    float* re = s.re.data() + kGuard;
    float* im = s.im.data() + kGuard;
    // Bin b lands on row b * step. With mexp_0 = 10 and mexp = 9, bins fill the even rows and one
    // interpolation level fills the odd rows.
    int step = 1 << (mexp_0 - mexp);
    if (step == 1) {
        std::copy(fre.begin(), fre.begin() + (H + 1), re);
        std::copy(fim.begin(), fim.begin() + (H + 1), im);
    } else {
        for (int b = 0; b <= H; ++b) {
            re[b * step] = fre[size_t(b)];
            im[b * step] = fim[size_t(b)];
        }
    }
    for (int sp = step; sp > 1;) {
        // Mirror the guards: row -r = conj(row r), row R + r = conj(row R - r).
        for (int d = 1; d <= kGuard; ++d) {
            re[-d] = re[d];
            im[-d] = -im[d];
            re[R + d] = re[R - d];
            im[R + d] = -im[R - d];
        }
        // Each level fills the rows halfway between known rows from two neighbours on each side
        // and then halves the spacing. For real input the mirrored guards give the neighbours
        // below row 0 and above row R.
        const int hs = sp / 2;
        // Rows needed at this level: those asked for plus the neighbours the
        // finer levels still read (at most 3 half steps beyond).
        const int limit = std::min(R, rows + 4 * sp);
        for (int r = hs; r < limit; r += sp) {
            re[r] = kInner * (re[r - hs] + re[r + hs]) + kOuter * (re[r - 3 * hs] + re[r + 3 * hs]);
            im[r] = kInner * (im[r - hs] + im[r + hs]) + kOuter * (im[r - 3 * hs] + im[r + 3 * hs]);
        }
        sp = hs;
    }
}

void TFAnalysis::Spectrum(const SampleSource& src, long long c, int mexp, std::vector<float>& re,
                          std::vector<float>& im)
{
    // Returns one spectrum at sample c with no averaging, shading or bitmap change. mexp is
    // clamped to 1..mexp_0, and all R + 1 rows are returned without the guards.
    spectrumRows(src, c, std::clamp(mexp, 1, mexp_0), one, 1 << (mexp_0 - 1));
    const int R = 1 << (mexp_0 - 1);
    re.assign(one.re.begin() + kGuard, one.re.begin() + kGuard + R + 1);
    im.assign(one.im.begin() + kGuard, one.im.begin() + kGuard + R + 1);
}

int TFAnalysis::Shade(float p) const
{
    // Uses the same 17-bit index as shadeInto.
    return shade_table[std::bit_cast<std::uint32_t>(p) >> 15];
}

void TFAnalysis::shadeColumn(const float* pw, int x)
{
    const int bx = (x_ref + x) % mx;
    shadeInto(pw, bits.data() + size_t(bx) * size_t(bitmap_rows));
    markChanged(x);
    // RunToIdle compares columns_done before and after a slice to spot a slice that shaded
    // nothing.
    ++columns_done;
}

void TFAnalysis::shadeInto(const float* pw, std::uint8_t* col) const
{
    const std::uint8_t* st = shade_table.data();
    for (int r = 0; r < ymax; ++r) col[r] = st[std::bit_cast<std::uint32_t>(pw[r]) >> 15];
    // Draws a grid line every kHz: row k * analysis_nt is k kHz. Its shade moves 16 toward the
    // middle of the scale, darkening light pixels and lightening dark ones, so the line shows on
    // any background.
    if (analysis_nt > 0.0)
        for (int k = 1;; ++k) {
            const double rr = std::nearbyint(k * analysis_nt);
            if (rr >= ymax) break;
            std::uint8_t& v = col[size_t(rr)];
            v = std::uint8_t(v > 127 ? v - 16 : v + 16);
        }
    for (int r = ymax; r < my; ++r) col[r] = std::uint8_t(kShadeAbove);
}

void TFAnalysis::directColumn(const SampleSource& src, int x, int mexp)
{
    directPower(src, instant(x), mexp);
    shadeColumn(power.data(), x);
}

std::vector<std::uint8_t> TFAnalysis::Column(const SampleSource& src, long long c)
{
    // Computes a column at any instant c with mexp_2 and averaging, returned rather than stored.
    // The vector is returned untouched when there is no screen.
    std::vector<std::uint8_t> col(static_cast<size_t>(my), static_cast<std::uint8_t>(kShadeAbove));
    if (mx == 0 || my == 0) return col;
    directPower(src, c, mexp_2);
    shadeInto(power.data(), col.data());
    return col;
}

void TFAnalysis::directPower(const SampleSource& src, long long c, int mexp)
{
    power.resize(size_t(std::max(ymax, 1)));
    for (int l = 0; l < nav; ++l) {
        spectrumRows(src, c + (long long)l * nn, mexp, one, ymax);
        const float* re = one.re.data() + kGuard;
        const float* im = one.im.data() + kGuard;
        float* pw = power.data();
        if (nav == 1) {
            for (int r = 0; r < ymax; ++r) pw[r] = re[r] * re[r] + im[r] * im[r];
        } else {
            // Takes a weighted mean of the spectra at c, c + nn and so on: each weighs 1 except
            // the last, which weighs cav, normalised by their sum. With nav = 2 and cav = 0.5 the
            // weights are 2/3 and 1/3.
            const float v = (l < nav - 1 ? 1.0f : cav) / (float(nav - 1) + cav);
            if (l == 0) std::fill(pw, pw + ymax, 0.0f);
            for (int r = 0; r < ymax; ++r) pw[r] += v * (re[r] * re[r] + im[r] * im[r]);
        }
    }
}

// Interpolated first pass over screen columns x0 .. x0+len-1 (len >= 1):
// spectra at every nti-th column from x0 (and two beyond each end), phase
// aligned to a common origin, midway interpolation for the columns between.
int TFAnalysis::interpolatedRun(const SampleSource& src, int x0, int len)
{
    const int R = 1 << (mexp_0 - 1);
    const int M = 1 << mexp_0;
    const int jlo = -2;
    // Spectra are taken at u = j * nti for j from -2 to (len - 1) / nti + 3, so every column of
    // the run has four neighbours. nti = 4 with len = 8 takes u = -8, -4, ..., 16, in 25 slots.
    const int jhi = (len - 1) / nti + 3;
    const int ulo = jlo * nti;
    const int count = (jhi - jlo) * nti + 1;
    specl.resize(size_t(count));
    std::vector<char> have(size_t(count), 0);
    for (int j = jlo; j <= jhi; ++j) {
        const int u = j * nti;
        SpectrumBuf& s = specl[size_t(u - ulo)];
        const long long c = instant(x0 + u);
        spectrumRows(src, c, mexp_1, s, ymax);
        // Bin r is turned by exp(-2 pi i r c / M), as if each window sat at sample 0 mod M.
        // Neighbouring columns then interpolate in phase instead of cancelling, and the magnitudes
        // stay as they were.
        const long long cm = ((c % M) + M) % M;
        float* re = s.re.data() + kGuard;
        float* im = s.im.data() + kGuard;
        for (int r = 0; r <= R; ++r) {
            const size_t k = size_t(((long long)r * cm) % M);
            const float a = re[r], b = im[r];
            re[r] = a * ctr[k] - b * cti[k];
            im[r] = a * cti[k] + b * ctr[k];
        }
        have[size_t(u - ulo)] = 1;
    }
    // Interpolation across columns at a halving stride: with nti = 4, the columns 2 away are
    // filled first and then the odd ones. A slot is filled only when all four neighbours exist, so
    // some slots near the ends stay empty while columns 0..len-1 are all reached.
    for (int step = nti; step > 1; step /= 2) {
        const int hs = step / 2;
        for (int u = ulo + hs; u < ulo + count; u += step) {
            const int a = u - hs - ulo, b = u + hs - ulo, a2 = u - 3 * hs - ulo, b2 = u + 3 * hs - ulo;
            if (a2 < 0 || b2 >= count || !have[size_t(a)] || !have[size_t(b)] || !have[size_t(a2)]
                || !have[size_t(b2)])
                continue;
            SpectrumBuf& d = specl[size_t(u - ulo)];
            d.re.resize(specl[size_t(a)].re.size());
            d.im.resize(specl[size_t(a)].im.size());
            for (size_t r = 0; r < d.re.size(); ++r) {
                d.re[r] = kInner * (specl[size_t(a)].re[r] + specl[size_t(b)].re[r])
                          + kOuter * (specl[size_t(a2)].re[r] + specl[size_t(b2)].re[r]);
                d.im[r] = kInner * (specl[size_t(a)].im[r] + specl[size_t(b)].im[r])
                          + kOuter * (specl[size_t(a2)].im[r] + specl[size_t(b2)].im[r]);
            }
            have[size_t(u - ulo)] = 1;
        }
    }
    power.resize(size_t(std::max(ymax, 1)));
    for (int u = 0; u < len; ++u) {
        const SpectrumBuf& s = specl[size_t(u - ulo)];
        const float* re = s.re.data() + kGuard;
        const float* im = s.im.data() + kGuard;
        for (int r = 0; r < ymax; ++r) power[size_t(r)] = re[r] * re[r] + im[r] * im[r];
        shadeColumn(power.data(), x0 + u);
        // State 1 makes nextBlank skip the column, and nextUnrefined still finds it for
        // refinement.
        state[size_t((x_ref + x0 + u) % mx)] = 1;
    }
    return len;
}

// The scans resume where the previous one stopped; blanking a column moves
// the resume points back (see blankColumn), so no column is skipped.
int TFAnalysis::nextBlank()
{
    // Returns the first blank column in the direction of work, or -1, leaving the resume point
    // past the end.
    if (fwd) {
        for (int x = std::max(scan_fwd, 0); x < mx; ++x)
            if (state[size_t((x_ref + x) % mx)] == 0) return scan_fwd = x;
        scan_fwd = mx;
    } else {
        for (int x = std::min(scan_bwd, mx - 1); x >= 0; --x)
            if (state[size_t((x_ref + x) % mx)] == 0) return scan_bwd = x;
        scan_bwd = -1;
    }
    return -1;
}

int TFAnalysis::nextUnrefined()
{
    // Any column in state 0 or 1 qualifies; this scan always runs left to right.
    for (int x = std::max(scan_ref, 0); x < mx; ++x)
        if (state[size_t((x_ref + x) % mx)] != 2) return scan_ref = x;
    scan_ref = mx;
    return -1;
}

bool TFAnalysis::Slice(const SampleSource& src)
{
    if (mx == 0 || update_mode == 0) return false;
    // progress counts the image samples covered, at least 1 per column, so when columns are wide
    // fewer of them fit into a slice.
    const long long colStep = std::max<long long>(1, (long long)std::nearbyint(spc));
    long long progress = 0;
    // Whether the samples that column x needs (nav half windows past it) are there.
    auto ready = [&](int x, int extra) {
        // A growing source must reach past column x by nav + extra half windows. If it does not,
        // the slice returns true and is retried later.
        if (src.complete) return true;
        return instant(x) + (long long)(nav + extra) * nn < src.nsamp;
    };
    if (update_mode == 1 || update_mode == 2) {
        int done = 0;
        while (done < kFirstPassColumns && progress < kSliceSamples) {
            const int x = nextBlank();
            if (x < 0) {
                // No blank column is left, so refinement starts from the left.
                update_mode = 3;
                fwd = true;
                return true;
            }
            if (update_mode == 2) {
                if (!ready(x, 0)) return true;
                directColumn(src, x, mexp_1);
                state[size_t((x_ref + x) % mx)] = 1;
                ++done;
                progress += colStep;
                continue;
            }
            // A run of blank columns in the direction of work, computed left to right.
            int lo = x, hi = x;
            const int room = kFirstPassColumns - done;
            if (fwd) {
                while (hi + 1 < mx && hi + 1 - lo + 1 <= room && state[size_t((x_ref + hi + 1) % mx)] == 0) ++hi;
            } else {
                while (lo - 1 >= 0 && hi - (lo - 1) + 1 <= room && state[size_t((x_ref + lo - 1) % mx)] == 0) --lo;
            }
            const int len = hi - lo + 1;
            // The run's last spectrum is at this column, and the extra 1 requires one more half
            // window of samples past it.
            if (!ready(lo + ((len - 1) / nti + 3) * nti, 1)) return true;
            interpolatedRun(src, lo, len);
            done += len;
            progress += colStep * len;
        }
        return true;
    }
    // Refinement pass: the full FFT size, two columns per slice.
    for (int done = 0; done < kRefineColumns && progress < kSliceSamples; ++done) {
        const int x = nextUnrefined();
        if (x < 0) {
            update_mode = 0;
            return false;
        }
        if (!ready(x, 0)) return true;
        directColumn(src, x, mexp_2);
        state[size_t((x_ref + x) % mx)] = 2;
        progress += colStep;
    }
    // Checking again after the budget lets the call that refines the last column already return
    // false.
    if (nextUnrefined() < 0) {
        update_mode = 0;
        return false;
    }
    return true;
}

bool TFAnalysis::SliceWindows(const WindowReader& read)
{
    if (mx == 0 || update_mode == 0) return false;
    // directPower reads spectra at c, c + nn, ..., c + (nav-1) nn, each over
    // c' - nn - 1 .. c' + nn.
    const int count = (nav + 1) * nn + 2;
    // Up to kWindowColumns columns per call go straight to state 2 with mexp_2, with no first pass
    // and no readiness check. read supplies exactly the span that the column's nav spectra read.
    for (int done = 0; done < kWindowColumns; ++done) {
        const int x = nextUnrefined();
        if (x < 0) break;
        const long long c = instant(x);
        directColumn(read(c - nn - 1, count), x, mexp_2);
        state[size_t((x_ref + x) % mx)] = 2;
    }
    if (nextUnrefined() < 0) {
        update_mode = 0;
        return false;
    }
    return true;
}

void TFAnalysis::RunToIdle(const SampleSource& src)
{
    // A slice that makes no progress (the source must grow first) ends the run.
    while (true) {
        const long long before = columns_done;
        const int mode = update_mode;
        if (!Slice(src)) return;
        // A mode switch counts as progress, since the slice that ends the first pass shades
        // nothing. An unchanged count with no mode switch means the source must grow first.
        if (columns_done == before && mode == update_mode) return;
    }
}

} // namespace lirra::sig
