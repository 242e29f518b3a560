#pragma once
// TFAnalysis: the column engine of the wideband spectrogram (the time-frequency
// plot draws its bitmap; this class computes it, without any window system).
//
// Stages for one column (analysis instant c, an index into the viewed image):
//   1. window: Hamming over 2*nn+1 samples, nn = round(1000 / bw / T), scaled so
//      that a sinusoid at dB_floor + dB_range (re. half the calibration range)
//      reaches the darkest shade;
//   2. pre-emphasis x[k] - alpha*x[k-1], the windowed samples wrapped into 2^m
//      points around index 0, real radix-2 FFT;
//   3. rows: the 2^(m-1) bins are brought to 2^(FFT_exp-1) display rows by
//      repeated halving with the 4-tap midway kernel (1 +- sqrt 2)/4;
//   4. power: one spectrum, or the weighted mean of nav spectra one half window
//      apart when a column spans several half windows; in the interpolated
//      first pass only every nti-th column is transformed (phase aligned) and the
//      columns between are midway interpolations of their neighbours;
//   5. shading: shade = 64 - npix_3dB * log2(P) from the float's exponent and a
//      mantissa table, clamped to 64 (black) .. 191 (white); whole-kHz rows
//      moved 16 shades toward the middle; rows above the analysed range 128.
//
// Passes: a quick first pass (FFT exponent mexp_1, just enough for 1.5 half
// windows) covers the screen in slices of at most 32 columns, then a refinement
// pass recomputes each column with the full FFT (exponent mexp_2), 2 columns per
// slice. A slice also stops after 32768 image samples of progress, or when the
// source has not yet delivered the samples a column needs.
//
// Bitmap: `bitmap_rows` x `max_columns` palette indices, row 0 = 0 Hz, stored
// column by column (a column is what the engine writes), kept as a ring of mx
// columns: screen column x lives in bitmap column (x_ref + x) mod mx.
// A shift keeps the valid columns and computes only the uncovered ones.
//
// Usage:
//   TFAnalysis tf;                        // 1280 x 512 bitmap
//   tf.Set_BW(300); tf.Set_dB_range(64);  // settings in the plot's order
//   tf.SetImage(src.sample_ms);
//   tf.SetScreen(width, height, instants, samples_per_column);
//   while (tf.Slice(src)) {}              // or one slice per UI turn
//   tf.pixel(row, x);                      // palette index 64..194
//
// Levels: the engine reads samples through SampleSource scaled to full scale
// +-1 (physical value * 2 / range), so the calibration range cancels out. The
// scale factor of the window is split into a power of two, carried in the shade
// arithmetic, and a factor in [1, 2) applied to the samples: no floor, however
// extreme, can overflow the spectrum to inf or NaN.

#include "signal/analysis/FFT.h"
#include "signal/analysis/SampleSource.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace lirra::sig {

class TFAnalysis {
public:
    static constexpr int kMaxColumns = 1280;
    static constexpr int kBitmapRows = 512;
    static constexpr int kShadeBlack = 64;
    static constexpr int kShadeWhite = 191;
    static constexpr int kShadeAbove = 128;   // rows above the analysed range

    explicit TFAnalysis(int max_columns = kMaxColumns, int bitmap_rows = kBitmapRows);

    // Settings, with the semantics of the plot's properties.
    void Set_BW(float hz);            // ignored when not positive
    float Get_BW() const { return bw; }
    void Set_preem(bool on);
    bool Get_preem() const { return alpha == 1.0f; }
    void Set_FFT_exp(int m);          // 8..12, ignored otherwise
    int Get_FFT_exp() const { return mexp_0; }
    void Set_dB_floor(float dB);
    float Get_dB_floor() const { return dB_floor; }
    void Set_dB_range(float dB);      // <48 -> 32, 48, >48 -> 64; keeps the top
    int Get_dB_range() const { return 384 / npix_3dB; }
    void Set_ncoef(int n);
    int Get_ncoef() const { return ncoef; }
    double Get_kHz_range() const { return fmax; }

    // A new image is viewed (sample period in ms): the half window and ncoef follow.
    void SetImage(double sample_ms);
    // Screen geometry: width and height in pixels (capped at the bitmap), the
    // analysis instant of each screen column (image sample index, width values)
    // and the image samples per column.
    void SetScreen(int width, int height, std::vector<long long> instants, double samples_per_column);
    // The screen moved dx columns later in time (dx < 0: earlier); instants are
    // those of the new screen. Valid columns move with the picture; the
    // uncovered ones are blanked and computed next, toward the uncovered side.
    void Shift(int dx, std::vector<long long> instants);

    // One slice of work. Answers whether work remains.
    bool Slice(const SampleSource& src);
    // One slice of work for a source read in windows (a recording not held in
    // memory): each column is computed at once in its final form, as the
    // refinement pass leaves it, from read(from, count), which answers a
    // source holding at least samples from..from+count-1 (the samples the
    // column's spectra reach). The finished picture is Slice's.
    using WindowReader = std::function<SampleSource(long long from, int count)>;
    bool SliceWindows(const WindowReader& read);
    // Slices until idle or until the source must grow first.
    void RunToIdle(const SampleSource& src);

    // Pieces, for tests and for the formant overlay.
    // Display rows 0..2^(FFT_exp-1) of the spectrum at instant c with FFT exponent mexp.
    void Spectrum(const SampleSource& src, long long c, int mexp, std::vector<float>& re,
                  std::vector<float>& im);
    // Shade of one power value of a spectrum from Spectrum().
    int Shade(float power) const;
    // The finished column (refinement FFT size, the screen's averaging) for
    // analysis instant c: my palette indices, row 0 = 0 Hz, kHz marks included.
    std::vector<std::uint8_t> Column(const SampleSource& src, long long c);

    // State, read-only.
    int Get_mx() const { return mx; }
    int Get_my() const { return my; }
    int Get_ymax() const { return ymax; }
    int Get_nn() const { return nn; }
    int Get_mexp_1() const { return mexp_1; }
    int Get_mexp_2() const { return mexp_2; }
    int Get_nav() const { return nav; }
    float Get_cav() const { return cav; }
    int Get_nti() const { return nti; }
    int Get_npix_3dB() const { return npix_3dB; }
    double Get_analysis_nt() const { return analysis_nt; }
    int Get_update_mode() const { return update_mode; }   // 0 idle, 1/2 first pass, 3 refinement
    int Get_x_ref() const { return x_ref; }
    bool Get_fwd() const { return fwd; }
    int bitmapRows() const { return bitmap_rows; }
    int maxColumns() const { return max_columns; }
    // Palette index at row (0 = 0 Hz) of screen column x.
    std::uint8_t pixel(int row, int x) const;
    // The bitmap_rows palette indices of bitmap column bx (row 0 = 0 Hz); screen
    // column x is bitmap column (Get_x_ref() + x) mod Get_mx().
    const std::uint8_t* bitmapColumn(int bx) const { return bits.data() + size_t(bx) * size_t(bitmap_rows); }
    // Screen columns changed since the last call, [lo, hi); empty when lo >= hi.
    std::pair<int, int> takeChanged();

private:
    struct SpectrumBuf {
        std::vector<float> re, im;   // display rows with guards
    };
    void applySettings();
    void computeAveraging();
    void buildWindow();
    void blankColumn(int x);
    void blankColumns(int x0, int x1);
    long long instant(int x) const;
    RealFFT& fft(int m);
    void spectrumRows(const SampleSource& src, long long c, int mexp, SpectrumBuf& s, int rows);
    void shadeColumn(const float* power, int x);
    void shadeInto(const float* power, std::uint8_t* col) const;
    void directPower(const SampleSource& src, long long c, int mexp);
    void directColumn(const SampleSource& src, int x, int mexp);
    int interpolatedRun(const SampleSource& src, int x0, int len);
    int nextBlank();
    int nextUnrefined();
    void markChanged(int x);

    int max_columns, bitmap_rows;
    // settings
    float bw = 300.0f;
    float alpha = 1.0f;
    float dB_floor = -72.0f;
    int npix_3dB = 8;
    int mexp_0 = 10, mexp_1 = 0, mexp_2 = 10;
    int ncoef = 0;
    double coef_ms = 0.0;
    // image and screen
    double T = 0.0;
    int nn = 1;
    int mx = 0, my = 0, ymax = 0;
    double fmax = 0.0, analysis_nt = 0.0;
    std::vector<long long> cols;
    double spc = 1.0;          // image samples per column
    int nav = 1, nti = 1;
    float cav = 1.0f;
    int gain_exp = 0;          // the window's scale is 2^gain_exp * (factor in window)
    std::vector<float> window; // 2*nn+1
    std::array<int, 256> log_table{};
    std::vector<std::uint8_t> shade_table;   // by the top 17 bits of a float power
    // passes
    int update_mode = 0;
    bool fwd = true;
    int x_ref = 0;
    std::vector<std::uint8_t> state;   // per bitmap column: 0 blank, 1 first pass, 2 refined
    std::vector<std::uint8_t> bits;    // max_columns columns of bitmap_rows, row 0 = 0 Hz
    int changed_lo = 0, changed_hi = 0;
    long long columns_done = 0;      // columns shaded so far
    int scan_fwd = 0, scan_bwd = -1, scan_ref = 0;   // where the column scans resume
    // work
    std::array<std::unique_ptr<RealFFT>, RealFFT::kMaxExp + 1> ffts;
    std::vector<float> fbuf, fre, fim, samp, power;
    std::vector<std::uint8_t> shades;
    std::vector<float> ctr, cti;   // phase table e^(-j 2 pi k / 2^FFT_exp)
    std::vector<SpectrumBuf> specl;
    SpectrumBuf one;
};

} // namespace lirra::sig
