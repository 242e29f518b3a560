/*
 * Renders a WAV recording to a PNG: one waveform pane for each channel, then optionally a
 * spectrogram (with a formant overlay) and an F0 pane, all over one time axis. RunPlot parses the
 * options, opens the file through TMultiCh, reads every channel's image in full, chooses the
 * vertical exponent from the peak in the shown range, and divides the height among the panes by
 * shares. It sets channel 1's screen, drains the update queue, then paints the panes, their ticks
 * and the time axis with a small stroke font drawn as painter paths. It saves the image and prints
 * one JSON line; dispatchPlotCommand sends "plot" and "spectrogram" to their runners.
 */
#include "cli/PlotCommands.h"

#include "cli/CliArgs.h"
#include "cli/CliOutput.h"
#include "cli/PngFile.h"
#include "cli/SpectrogramCommand.h"

#include "signal/core/MultiCh.h"
#include "signal/views/F0View.h"
#include "signal/widgets/TFView.h"
#include "signal/widgets/WaveWnd.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace lirra::cli {

namespace {

using sig::IWaveImgR;
using sig::Ref;

// Usage messages are reported under the command name "plot".
int usage(const QString& msg)
{
    return commandUsage(QStringLiteral("plot"), msg);
}

// ---- a small stroke font: glyphs on a 4 x 6 grid, y up from the baseline ----

using Stroke = std::vector<QPointF>;
// Each character maps to strokes, each stroke a polyline of grid points; characters missing from
// the table are skipped by DrawLabel and leave a blank cell. The table is built once, on the first
// call.
const std::map<QChar, std::vector<Stroke>>& Glyphs()
{
    static const std::map<QChar, std::vector<Stroke>> g = {
        {u'0', {{{0, 1}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 1}, {3, 0}, {1, 0}, {0, 1}}}},
        {u'1', {{{1, 5}, {2, 6}, {2, 0}}, {{1, 0}, {3, 0}}}},
        {u'2', {{{0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 4}, {0, 0}, {4, 0}}}},
        {u'3', {{{0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 4}, {3, 3}, {1.5, 3}}, {{3, 3}, {4, 2}, {4, 1}, {3, 0}, {1, 0}, {0, 1}}}},
        {u'4', {{{3, 0}, {3, 6}, {0, 2}, {4, 2}}}},
        {u'5', {{{4, 6}, {0, 6}, {0, 3.5}, {3, 3.5}, {4, 2.5}, {4, 1}, {3, 0}, {1, 0}, {0, 1}}}},
        {u'6', {{{4, 5}, {3, 6}, {1, 6}, {0, 5}, {0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}}}},
        {u'7', {{{0, 6}, {4, 6}, {1.5, 0}}}},
        {u'8', {{{1, 3}, {0, 4}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 4}, {3, 3}, {1, 3}, {0, 2}, {0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}}}},
        {u'9', {{{4, 3}, {1, 3}, {0, 4}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 1}, {3, 0}, {1, 0}, {0, 1}}}},
        {u'.', {{{1.7, 0}, {2.3, 0}, {2.3, 0.5}, {1.7, 0.5}, {1.7, 0}}}},
        {u'-', {{{0.5, 3}, {3.5, 3}}}},
        {u'+', {{{0.5, 3}, {3.5, 3}}, {{2, 1.5}, {2, 4.5}}}},
        {u'T', {{{0, 6}, {4, 6}}, {{2, 6}, {2, 0}}}},
        {u'i', {{{2, 0}, {2, 4}}, {{2, 5.3}, {2, 5.8}}}},
        {u'm', {{{0, 0}, {0, 4}}, {{0, 3}, {1, 4}, {2, 3}, {2, 0}}, {{2, 3}, {3, 4}, {4, 3}, {4, 0}}}},
        {u'e', {{{0, 2}, {4, 2}, {4, 3}, {3, 4}, {1, 4}, {0, 3}, {0, 1}, {1, 0}, {4, 0}}}},
        {u's', {{{4, 4}, {1, 4}, {0, 3}, {1, 2}, {3, 2}, {4, 1}, {3, 0}, {0, 0}}}},
        {u'c', {{{4, 4}, {1, 4}, {0, 3}, {0, 1}, {1, 0}, {4, 0}}}},
        {u'h', {{{0, 0}, {0, 6}}, {{0, 3}, {1, 4}, {3, 4}, {4, 3}, {4, 0}}}},
        {u'H', {{{0, 0}, {0, 6}}, {{4, 0}, {4, 6}}, {{0, 3}, {4, 3}}}},
        {u'z', {{{0, 4}, {4, 4}, {0, 0}, {4, 0}}}},
        {u'k', {{{0, 0}, {0, 6}}, {{0, 1.5}, {3.5, 4}}, {{1.2, 2.4}, {4, 0}}}},
        {u'(', {{{3, 7}, {2, 6}, {1.5, 4}, {1.5, 2}, {2, 0}, {3, -1}}}},
        {u')', {{{1, 7}, {2, 6}, {2.5, 4}, {2.5, 2}, {2, 0}, {1, -1}}}},
    };
    return g;
}

// Glyphs are 4 units wide, so an advance of 6 leaves 2 units between characters.
constexpr double kAdvance = 6.0;   // grid units per character

// n advances minus the 2 blank units after the last glyph: "10" at px 12 has u = 1.5, so 2·6·1.5 −
// 3 = 15 pixels, ending exactly at the second glyph's right edge.
double TextWidth(const QString& s, double px)
{
    return s.size() * kAdvance * px / 8.0 - px / 8.0 * 2.0;
}

// Draws s with its baseline at y; align -1 left, 0 centre, +1 right of x. px is the cap height + 2.
void DrawLabel(QPainter& p, const QString& s, double x, double y, double px, int align)
{
    // One grid unit in pixels: px 12 gives 1.5, so a glyph 6 units tall is 9 pixels.
    const double u = px / 8.0;
    double x0 = x;
    const double w = TextWidth(s, px);
    if (align == 0)
        x0 -= w / 2;
    else if (align > 0)
        x0 -= w;
    // All glyphs go into one path; subtracting the grid y from the baseline turns the font's
    // upward y into the image's downward y.
    QPainterPath path;
    for (int i = 0; i < s.size(); ++i) {
        auto it = Glyphs().find(s[i]);
        if (it == Glyphs().end())
            continue;
        for (const Stroke& st : it->second) {
            path.moveTo(x0 + (i * kAdvance + st[0].x()) * u, y - st[0].y() * u);
            for (size_t k = 1; k < st.size(); ++k)
                path.lineTo(x0 + (i * kAdvance + st[k].x()) * u, y - st[k].y() * u);
        }
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // The pen is about one grid unit wide, never thinner than one pixel.
    p.setPen(QPen(Qt::black, std::max(1.0, u * 0.95), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
}

// A "nice" step (1, 2 or 5 times a power of ten) giving about `want` intervals over span.
double NiceStep(double span, int want)
{
    // A want of zero or less is treated as 1. For example, span 0.5 with want 2: raw 0.25, mag
    // 0.1, and 0.1 and 0.2 fall short, so 0.5 is returned.
    const double raw = span / std::max(want, 1);
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * mag >= raw)
            return m * mag;
    return 10.0 * mag;
}

QString FormatNumber(double v, int decimals)
{
    // Values within 1e-12 of zero print as 0, so a product like k·step landing just below zero
    // shows no minus sign.
    if (std::abs(v) < 1e-12)
        v = 0.0;
    return QString::number(v, 'f', decimals);   // QString::number ignores the locale
}

int DecimalsFor(double step)
{
    // Enough decimals for a step of 1, 2 or 5 times a power of ten: 0.5 gives 1, 0.02 gives 2, 200
    // gives 0. The 1e-9 keeps a step of exactly 0.1 at one decimal when log10 rounds slightly
    // above 1.
    return std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
}

// from_ms and to_ms stay −1 when not given, meaning the start and end of the file.
struct Options {
    QString in, out;
    int width = 1200, height = 360;
    double from_ms = -1.0, to_ms = -1.0;
    int yexp = 0;   // 0: automatic
    bool f0 = false;   // an F0 pane under the waveform
    bool tf = false;   // a spectrogram pane between them
    bool formants = false;        // the formant overlay on the spectrogram
    QString fbw;                  // ... opened from this file (computed otherwise)
    int formant_display = 0;      // the displayed-formant setting -2..5
};

// v is written even when parsing fails, so callers check the result before using it.
bool ParseInt(const QString& s, int& v)
{
    bool ok = false;
    v = s.toInt(&ok);
    return ok;
}

int RunPlot(const QStringList& args, long long hold_limit)
{
    Options o;
    // args[0] is the command name and is skipped.
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // Consumes the next argument into out and advances i past it; returns false when no
        // argument follows.
        auto value = [&](QString& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        QString v;
        if (a == QLatin1String("-o") || a == QLatin1String("--output")) {
            if (!value(o.out))
                return usage(QStringLiteral("-o needs a file name"));
        } else if (a == QLatin1String("--width") || a == QLatin1String("--height") || a == QLatin1String("--yexp")) {
            int n = 0;
            if (!value(v) || !ParseInt(v, n))
                return usage(a + QStringLiteral(" needs a whole number"));
            (a == QLatin1String("--width") ? o.width : a == QLatin1String("--height") ? o.height : o.yexp) = n;
        } else if (a == QLatin1String("--from-ms") || a == QLatin1String("--to-ms")) {
            double d = 0;
            // Negative times are refused here; times past the end of the file are clamped further
            // down.
            if (!value(v) || !parseNumber(v, d) || d < 0)
                return usage(a + QStringLiteral(" needs a non-negative number of milliseconds"));
            (a == QLatin1String("--from-ms") ? o.from_ms : o.to_ms) = d;
        } else if (a == QLatin1String("--f0")) {
            o.f0 = true;
        } else if (a == QLatin1String("--spectrogram")) {
            o.tf = true;
        } else if (a == QLatin1String("--formants")) {
            // The formant overlay implies the spectrogram pane it is drawn on.
            o.tf = o.formants = true;
        } else if (a == QLatin1String("--fbw")) {
            if (!value(o.fbw))
                return usage(QStringLiteral("--fbw needs a file name"));
        } else if (a == QLatin1String("--formant-display")) {
            if (!value(v) || !ParseInt(v, o.formant_display) || o.formant_display < -2 || o.formant_display > 5)
                return usage(QStringLiteral("--formant-display must be -2..5"));
        } else if (a.startsWith(u'-') && a.size() > 1) {
            return usage(QStringLiteral("unknown option ") + a);
        } else if (o.in.isEmpty()) {
            o.in = a;
        } else {
            return usage(QStringLiteral("more than one input file"));
        }
    }
    if (o.in.isEmpty() || o.out.isEmpty())
        return usage(QStringLiteral("usage: plot FILE.wav -o OUT.png [--width W] [--height H] [--from-ms A] [--to-ms B] [--yexp N] [--spectrogram] [--f0] [--formants [--fbw IN.fbw] [--formant-display N]]"));
    // Both the output file and the input file are required; sizes outside these bounds are refused
    // before the recording is opened.
    if (o.width < 200 || o.width > 10000 || o.height < 80 || o.height > 10000)
        return usage(QStringLiteral("width must be 200..10000 and height 80..10000 pixels"));
    if (o.yexp != 0 && (o.yexp < 3 || o.yexp > 14))
        return usage(QStringLiteral("--yexp must be 3..14"));
    // Checked only when both ends are given; a lone --to-ms before the default start passes here
    // and is caught by the empty-range check.
    if (o.from_ms >= 0 && o.to_ms >= 0 && o.to_ms <= o.from_ms)
        return usage(QStringLiteral("--to-ms must be after --from-ms"));

    // A long recording stays in its file: the panes read what each column needs.
    sig::TMultiCh ch;
    if (auto r = ch.OpenWaveFile(o.in.toStdString(), hold_limit); !r)
        return error(QString::fromStdString(r.error()));
    const int nchan = ch.Get_nchan();
    sig::TWaveObj* w1 = ch.Get_wave(1);
    // msamp is the sample count and ms the length of one sample in milliseconds, so milliseconds
    // divide by ms to give sample indices.
    const int msamp = w1->Get_primary_msamp();
    const double ms = w1->Get_primary_ms();
    // The !(ms > 0) form also refuses a NaN period.
    if (msamp < 2 || !(ms > 0))
        return error(QStringLiteral("Nothing to plot in ") + o.in);
    // The refusal applies only with a non-negative hold_limit; a negative limit lets any length
    // through. The message converts the limit to minutes at 44.1 kHz for the reader.
    if (o.formants && hold_limit >= 0 && msamp > hold_limit)
        return error(QStringLiteral("The formant overlay reads the whole recording into memory: it is drawn for "
                                    "recordings of up to %1 samples (%2 min at 44.1 kHz), and %3 has %4.")
                         .arg(hold_limit).arg(hold_limit / 44100.0 / 60.0, 0, 'f', 1).arg(o.in).arg(msamp));

    // The shown range, in samples of the file.
    const int last = msamp - 1;
    // Rounded to the nearest sample: at 44.1 kHz ms is about 0.02268, so --from-ms 100 starts at
    // sample 4410.
    int iscn = o.from_ms >= 0 ? static_cast<int>(std::nearbyint(o.from_ms / ms)) : 0;
    // to_ms/ms is capped at INT_MAX before the cast so a huge time cannot overflow int, then
    // clamped to the last sample.
    int fscn = o.to_ms >= 0 ? static_cast<int>(std::nearbyint(std::min(o.to_ms / ms, double(INT_MAX)))) : last;
    fscn = std::min(fscn, last);
    // Catches a start at or past the end of the file and a range narrower than one sample.
    if (iscn >= fscn)
        return usage(QStringLiteral("the range holds no samples of the file"));

    // Every channel in full: the plot then never waits for a producer.
    int peak = 1;
    for (int c = 1; c <= nchan; ++c) {
        Ref<IWaveImgR> img;
        ch.Get_wave(c)->GetWaveImgI(img);
        // Up to 2^20 rounds of 65536 samples each, stopping early when UpdateSamp reports no
        // progress.
        for (int guard = 0; img->Get_nsamp() < img->Get_msamp() && guard < 1 << 20; ++guard)
            if (!img->UpdateSamp(1 << 16))
                break;
        int lo = INT_MAX, hi = INT_MIN;
        // The peak comes only from the shown range and only when GetMinMax reports samples; it
        // starts at 1 so silence still yields the smallest exponent.
        if (img->GetMinMax(lo, hi, ch.Get_wave(c)->wiIdx(iscn), ch.Get_wave(c)->wiIdx(fscn)) > 0)
            peak = std::max({peak, std::abs(lo), std::abs(hi)});
    }
    // The top row shows 2^(yexp+1) codes: the smallest exponent that keeps the peak inside.
    int yexp = o.yexp;
    if (yexp == 0) {
        yexp = 3;
        // For example, a peak of 3000 passes 2^4 through 2^11 and stops at yexp 11, where 2^12 =
        // 4096 holds it; the loop never goes past 14.
        while (yexp < 14 && (1 << (yexp + 1)) < peak)
            ++yexp;
    }

    // Layout: panes stacked, a time axis under them, labels at the left.
    const int left = 56, right = 18, top = 14, bottom = 48, gap = 10;
    const int plotw = o.width - left - right;
    // Pixels per window cell, rounded up so the window never needs more than kMaxCols columns.
    const int scale = std::max(1, (plotw + sig::TWaveWnd::kMaxCols - 1) / sig::TWaveWnd::kMaxCols);
    // Heights in shares: 2 per channel, 2 for the spectrogram, 1.5 for F0.
    const int npanes = nchan + (o.tf ? 1 : 0) + (o.f0 ? 1 : 0);
    const double shares = 2.0 * nchan + (o.tf ? 2.0 : 0.0) + (o.f0 ? 1.5 : 0.0);
    // With the defaults, one channel and no extra panes: (360 − 14 − 48 − 0) / 2 = 149 pixels per
    // share, so the waveform pane is 298 pixels high.
    const double unit_h = (o.height - top - bottom - gap * (npanes - 1)) / shares;
    const int paneh = static_cast<int>(2.0 * unit_h);
    if (paneh < 20)
        return usage(QStringLiteral("the height leaves no room for the channels"));
    // Panes are sized in cells; the drawn width scale·cols can fall a few pixels short of plotw.
    const int cols = plotw / scale, rows = paneh / scale;
    const int tf_rows = static_cast<int>(2.0 * unit_h) / scale;
    const int f0_rows = static_cast<int>(1.5 * unit_h) / scale;

    std::vector<std::unique_ptr<sig::TWaveWnd>> wnds;
    for (int c = 1; c <= nchan; ++c) {
        // Every channel gets the same exponent, so their panes share one vertical scale.
        ch.Get_wave(c)->Set_yexp(yexp);
        auto wnd = std::make_unique<sig::TWaveWnd>();
        wnd->Attach(ch.Get_wave(c));
        wnd->SetClientSize(cols, rows);
        wnds.push_back(std::move(wnd));
    }
    // The analysis panes view channel 1 and follow its screen, as under a form's waveform plot.
    std::unique_ptr<sig::TTFView> tfv;
    if (o.tf) {
        tfv = std::make_unique<sig::TTFView>();
        tfv->Set_BW(300.0f);
        tfv->Set_dB_range(64.0f);   // the forms' setting: 64 dB down from -24 dB
        tfv->Set_viewed_wave(w1);
        // Fewer rows per kHz (down to 2^8 points) until the pane reaches 5 kHz.
        for (int m = 10; m >= 8; --m) {
            tfv->Set_FFT_exp(m);
            if (tf_rows / (std::ldexp(1.0, m) * ms) >= 5.0)
                break;
        }
        tfv->SetClientSize(cols, tf_rows);
        if (o.formants) {
            tfv->Set_LPC(true);
            if (!o.fbw.isEmpty()) {
                tfv->Set_FFB_fname(o.fbw.toStdString());
                if (!tfv->OpenFFB())
                    return error(QStringLiteral("Unable to open ") + o.fbw);
            } else {
                tfv->ComputeFFB();   // never a file left beside the recording
            }
            // The setting was already checked to lie within −2..5 while parsing.
            tfv->Set_formant(o.formant_display);
        }
    }
    Ref<sig::TWaveObj> f0w;
    Ref<sig::TF0View> f0v;
    std::unique_ptr<sig::TWaveWnd> f0wnd;
    // The F0 pane has its own wave object on the channels' update queue, viewing channel 1; its F0
    // view is attached before the window.
    if (o.f0) {
        f0w = sig::makeRef<sig::TWaveObj>();
        f0w->Set_wave_upd(ch.Get_wave_upd());
        f0w->Set_yexp(12);   // 500 Hz over the pane
        f0v = sig::makeRef<sig::TF0View>();
        f0v->AttachtoWave(f0w.get());
        f0wnd = std::make_unique<sig::TWaveWnd>();
        f0wnd->Attach(f0w.get());
        f0w->Set_viewed_wave(w1);
        f0wnd->SetClientSize(cols, f0_rows);
    }
    // Only channel 1's screen is set; the loop then runs queued updates until none remain, for at
    // most 2^22 turns, so every pane is complete before painting.
    w1->SetScreen(iscn, fscn, iscn, fscn);
    for (int turns = 0; ch.Get_upd().Get_nUpdate() > 0 && turns < 1 << 22; ++turns)
        ch.Get_upd().UpdateCmd();

    QImage img(o.width, o.height, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    const double label_px = 12.0;
    const QColor tick(0, 0, 0);
    int y = top;
    for (int c = 0; c < nchan; ++c) {
        sig::TWaveWnd& wnd = *wnds[static_cast<size_t>(c)];
        p.save();
        p.translate(left, y);
        // The painter is translated so the window draws from its own origin at the pane's top-left
        // corner.
        wnd.PlotMF(p, 0, scale);
        p.restore();
        const int h = scale * (rows - 1) + scale;
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(left - 0.5, y - 0.5, scale * cols + 1, h + 1));
        // Amplitude ticks as fractions of full scale (16-bit full scale = 1).
        const double full = 16384.0;
        // The fraction of full scale shown: yexp 11 gives 4096 / 16384 = 0.25, NiceStep(0.25, 2) =
        // 0.2, so ticks fall at −0.2, 0 and 0.2, each with one decimal.
        const double shown = std::min(1.0, double(1 << (yexp + 1)) / full);
        const double step = NiceStep(shown, 2);
        for (int k = -10; k <= 10; ++k) {
            const double a = k * step;
            if (std::abs(a) > shown + 1e-9 || std::abs(a) > 1.0 + 1e-9)
                continue;
            // RawRow maps a sample code to a window row; ticks whose row falls outside the pane
            // are dropped.
            const int row = wnd.RawRow(static_cast<int>(std::nearbyint(a * full)));
            if (row < 0 || row > rows - 1)
                continue;
            // Ticks sit at the centre of their cell row, half a cell below its top.
            const double yy = y + scale * row + scale / 2.0;
            p.fillRect(QRectF(left - 5, yy - 0.5, 5, 1), tick);
            // Labels end 8 pixels left of the pane, with the baseline lowered so the text is
            // centred on the tick.
            DrawLabel(p, FormatNumber(a, DecimalsFor(step)), left - 8, yy + label_px / 2 - 1, label_px, +1);
        }
        if (nchan > 1)
            DrawLabel(p, QStringLiteral("ch ") + QString::number(c + 1), left + 6, y + label_px + 2, label_px, -1);
        y += h + gap;
    }
    if (tfv) {
        const int h = scale * tf_rows;
        const QImage pic = tfv->Image();
        p.drawImage(QRect(left, y, scale * cols, h), pic);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(left - 0.5, y - 0.5, scale * cols + 1, h + 1));
        // A tick and label every kHz (rows per kHz: analysis_nt).
        const double per_khz = tfv->Engine().Get_analysis_nt();
        const int my = tfv->Engine().Get_my();
        // per_khz is the number of rows per kHz and my the number of rows in the analysis; ticks
        // continue while they stay inside it.
        for (int k = 0; per_khz > 0 && k * per_khz < my; ++k) {
            const double yy = y + h - scale * (k * per_khz + 0.5);
            p.fillRect(QRectF(left - 5, yy - 0.5, 5, 1), tick);
            // Labelled at a readable spacing, none where the unit stands.
            if (k % std::max(1, static_cast<int>(std::ceil(label_px * 1.6 / (per_khz * scale)))) == 0
                && yy - label_px / 2.0 > y + label_px + 4)
                DrawLabel(p, FormatNumber(k, 0), left - 8, yy + label_px / 2 - 1, label_px, +1);
        }
        DrawLabel(p, QStringLiteral("kHz"), left - 8, y + label_px + 2, label_px, +1);
        y += h + gap;
    }
    if (f0wnd) {
        p.save();
        p.translate(left, y);
        f0wnd->PlotMF(p, 0, scale);
        p.restore();
        const int h = scale * f0_rows;
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(left - 0.5, y - 0.5, scale * cols + 1, h + 1));
        // Ticks every 100 Hz up to 2000 Hz where they fall inside the pane; labels only on
        // multiples of 200 unless the pane is taller than 120 pixels.
        for (int hz = 0; hz <= 2000; hz += 100) {
            const int row = f0wnd->RawRow(sig::F0Track::toCode(hz));
            if (row < 0 || row > f0_rows - 1)
                continue;
            const double yy = y + scale * row + scale / 2.0;
            p.fillRect(QRectF(left - 5, yy - 0.5, 5, 1), tick);
            if (hz % 200 == 0 || f0_rows * scale > 120)
                DrawLabel(p, FormatNumber(hz, 0), left - 8, yy + label_px / 2 - 1, label_px, +1);
        }
        DrawLabel(p, QStringLiteral("Hz"), left + 6, y + label_px + 2, label_px, -1);
        y += h + gap;
    }
    // Time axis: times from the start of the file, nice steps, minor ticks between.
    const int axis_y = y - gap + 1;
    const double t0 = iscn * ms, t1 = fscn * ms, span = t1 - t0;
    // Once the end time reaches 2 s the axis is labelled in seconds; the times themselves stay in
    // milliseconds and are divided by unit only for labels.
    const bool seconds = t1 >= 2000.0;
    const double unit = seconds ? 1000.0 : 1.0;
    // About one major step per 110 pixels, and never fewer than two intervals.
    const double major = NiceStep(span / unit, std::max(2, plotw / 110)) * unit;
    // The leading digit of the major step chooses the minor count: 2 gives 4 minors (200 → 50),
    // while 1 or 5 give 5 (500 → 100, 1000 → 200).
    const double minor = major / (std::fmod(std::nearbyint(major / std::pow(10.0, std::floor(std::log10(major)))), 2.0) == 0 ? 4 : 5);
    const double xscale = scale * cols / span;
    // Ticks start at the first multiple of minor at or after t0; since t accumulates, majors are
    // found by remainder with a small tolerance.
    for (double t = std::ceil(t0 / minor) * minor; t <= t1 + 1e-9; t += minor) {
        const double xx = left + (t - t0) * xscale;
        const bool is_major = std::abs(std::remainder(t, major)) < minor * 1e-3;
        p.fillRect(QRectF(xx - 0.5, axis_y, 1, is_major ? 7 : 4), tick);
        if (is_major)
            DrawLabel(p, FormatNumber(t / unit, DecimalsFor(major / unit)), xx, axis_y + 10 + label_px, label_px, 0);
    }
    DrawLabel(p, seconds ? QStringLiteral("Time (s)") : QStringLiteral("Time (ms)"), left + plotw / 2.0,
              axis_y + 20 + 2 * label_px, label_px, 0);
    p.end();
    // A failed save returns its own exit code and nothing goes to stdout.
    if (const int saved = savePng(img, o.out); saved != kExitOk)
        return saved;
    // The reported times are rounded to three decimals of a millisecond.
    auto ms3 = [](double t) { return std::nearbyint(t * 1000.0) / 1000.0; };
    printLine(orderedJson({{"file", o.out}, {"channels", nchan}, {"from_ms", ms3(t0)}, {"to_ms", ms3(t1)},
                           {"yexp", yexp}}));
    return kExitOk;
}

} // namespace

int runPlot(const QStringList& args, long long hold_limit)
{
    return RunPlot(args, hold_limit);
}

QString plotCommandsHelp()
{
    return QStringLiteral("  plot FILE.wav -o OUT.png [--width W] [--height H] [--from-ms A] [--to-ms B] [--yexp N] [--spectrogram] [--f0]\n"
                          "           [--formants [--fbw IN.fbw] [--formant-display N]]   the formant overlay on the spectrogram\n");
}

std::optional<int> dispatchPlotCommand(const QStringList& args)
{
    if (args.isEmpty())
        return std::nullopt;
    // "plot" runs with the fixed hold limit kPlotHoldSamples.
    if (args.first() == QLatin1String("plot"))
        return runPlot(args, kPlotHoldSamples);
    if (args.first() == QLatin1String("spectrogram"))
        return runSpectrogramCommand(args);
    return std::nullopt;
}

} // namespace lirra::cli
