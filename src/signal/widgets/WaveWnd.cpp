/*
 * Draws one wave's amplitude envelope into a ring-ordered image. Each ring column keeps a min/max
 * pair (ys1, ys2), and x_ref maps window columns onto ring columns, so a scroll moves x_ref and
 * repaints only the columns it uncovers. Attach binds a TWaveObj, and Resize sizes the image and
 * registers kIdEnvelope with the model. That id comes back through TWaveWndUpd::UpdateEvent, which
 * runs PlotSlice in budgeted steps until every column is folded and the image stops growing. The
 * model's screen and cursor changes arrive through ScreenSet and the cursor setters; Compose,
 * PlotMF and PlotMFTAxis only read the stored state.
 */
#include "signal/widgets/WaveWnd.h"

#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

namespace lirra::sig {

// Dispatches on the id given to SetUpdate; an id other than the two it knows does nothing.
void TWaveWndUpd::UpdateEvent(int id)
{
    if (id == TWaveWnd::kIdEnvelope)
        wave_wnd->PlotSlice();
    else if (id == TWaveWnd::kIdReadout)
        wave_wnd->ReadoutSlice();
}

// Colour codes 3 and 6 have their own colours; every other code, including 0, gets green.
QColor TWaveWnd::WaveColor(unsigned color)
{
    switch (color) {
    case 3: return QColor(128, 128, 0);
    case 6: return QColor(0, 128, 128);
    default: return QColor(0, 128, 0);
    }
}

TWaveWnd::TWaveWnd() = default;

TWaveWnd::~TWaveWnd()
{
    // A derived window detaches in its own destructor; this catches a bare TWaveWnd.
    Detach();
}

void TWaveWnd::Attach(TWaveObj* wave)
{
    // Detaching first means the window never holds two models at once; a null wave leaves it
    // detached.
    Detach();
    if (!wave)
        return;
    wave_model = wave;
    wave_pix.Set_viewed_wave(wave);
    Ref<IWaveImgR> img;
    wave->GetWaveImgI(img);
    // plot_to_zero is false only for an image named "F0"; PaintEnvelope and PlotMF then skip
    // columns where exactly one bound equals -32768.
    plot_to_zero = img->Get_cname() != "F0";
    wave->WaveWndCreated(this);
    Resize();
}

void TWaveWnd::Detach()
{
    // Undoes Attach: both update registrations end before WaveWndClosed, and mx = 0 turns every
    // paint method into a no-op.
    if (!wave_model)
        return;
    EndPlot();
    if (update_readout) {
        wave_model->EndUpdate(&wave_update, kIdReadout);
        update_readout = false;
    }
    StopReadoutTimer();
    wave_model->WaveWndClosed();
    wave_pix.Set_viewed_wave(nullptr);
    wave_model = nullptr;
    mx = 0;
}

void TWaveWnd::SetClientSize(int width, int height)
{
    client = QSize(std::max(width, 0), std::max(height, 0));
    Resize();
}

// Without a client area, a model or any primary samples, mx = 0 and the envelope update is
// withdrawn. Otherwise mx is the client width capped at kMaxCols. Clearing x_ref, nx and ux makes
// every column be folded again.
void TWaveWnd::Resize()
{
    bitmap = QImage();
    if (client.isEmpty() || !wave_model || wave_model->Get_primary_msamp() <= 0) {
        mx = 0;
        EndPlot();
        InvalidateAll();
        return;
    }
    bitmap = QImage(client, QImage::Format_RGB32);
    bitmap.fill(BackgroundColor());
    mx = std::min(client.width(), kMaxCols);
    yspan = client.height() - 1;
    wave_pix.Set_mx(mx);
    wave_model->WaveWndSized();
    x_ref = nx = ux = 0;
    OnPlotChange();
    RegisterPlot();
}

// Rows are fixed-point: a code v maps to (s_ofs - yspan*v) / yscale, with yscale = 2^(yexp+2).
// Example: res 16, yspan 99, center 0, offset 0 and yexp 14 give yscale 65536 and y_ofs 50*65536,
// so code 0 lands on row 50, 32767 on row 0 and -32768 on row 99, and the clip rows are 0 and 99.
// Lowering yexp (ScaleUp) halves yscale and doubles the height.
void TWaveWnd::ComputeOffsets()
{
    Ref<IWaveImgR> img;
    wave_model->GetWaveImgI(img);
    res = std::clamp(img->Get_res(), 1, 16);
    const double range = img->Get_range();
    const double offset = img->Get_offset();
    yscale = int64_t{1} << (wave_model->Get_yexp() + 2);
    int64_t c = wave_model->Get_center();
    // Center is kept in 16-bit units and is shifted down to the image's res bits.
    if (res < 16)
        c /= int64_t{1} << (16 - res);
    const int64_t full = int64_t{1} << res;
    const int64_t half = full / 2;
    y_ofs = (yspan - ((c + half) * yspan) / full) * yscale;
    const double off = range != 0.0 ? std::nearbyint(full * offset * yspan / range) : 0.0;
    s_ofs = static_cast<int64_t>(off) + y_ofs;
    // Only a negative range on a zero-based plot flips; RawRow then adds instead of subtracts.
    flipped = range < 0.0 && plot_to_zero;
    // yclip_lo and yclip_hi are the rows of the codes -half and +half; PaintBackground shades
    // everything outside them.
    const int a = static_cast<int>((s_ofs - half * yspan) / yscale);
    const int b = static_cast<int>((s_ofs + half * yspan) / yscale);
    yclip_lo = std::min(a, b);
    yclip_hi = std::max(a, b);

    // ygrid_store is indexed from -100 to 99. Ticks at and above zero go to 0, 1, ... and ticks
    // below zero go to -1, -2, ...
    auto grid = [this](int i) -> int& { return ygrid_store[static_cast<size_t>(i + 100)]; };
    ngrid = pgrid = 0;
    const double ytic = wave_model->Get_ytic();
    if (ytic > 0.0 && range > 0.0) {
        for (int k = 0; k < 100; ++k) {
            const int row = ValueRow(k * ytic);
            // Each loop stops at the first tick that falls outside the window or the clip band.
            if (row < 0 || row < yclip_lo)
                break;
            grid(pgrid++) = row;
        }
        for (int k = 1; k <= 100; ++k) {
            const int row = ValueRow(-k * ytic);
            if (row > yspan || row > yclip_hi)
                break;
            grid(-(++ngrid)) = row;
        }
    } else {
        // Without a positive tick and range, only a single line at ZeroRow is drawn.
        grid(0) = ZeroRow();
        pgrid = 1;
    }
    ycur_y = ValueRow(wave_model->Get_ycur());
}

int TWaveWnd::RawRow(int v) const
{
    // The product is taken in 64 bits because yspan * v overflows int for the larger codes.
    const int64_t d = static_cast<int64_t>(yspan) * v;
    return static_cast<int>((flipped ? s_ofs + d : s_ofs - d) / yscale);
}

// Converts a physical value to a code, round(p * 2^res / range), then to a row measured from
// y_ofs. Example, with the numbers above and range 1.0: p 0.5 gives code 32768 and row 0. The
// result is clamped to ±1e9 before the int cast.
int TWaveWnd::ValueRow(double p) const
{
    Ref<IWaveImgR> img;
    if (!wave_model || !wave_model->GetWaveImgI(img) || img->Get_range() == 0.0)
        return ZeroRow();
    const double code = std::nearbyint(std::ldexp(p, res) / img->Get_range());
    const double row = (static_cast<double>(y_ofs) - yspan * code) / static_cast<double>(yscale);
    return static_cast<int>(std::clamp(std::trunc(row), -1e9, 1e9));
}

// k and y are bitmap (ring) coordinates. Both ranges are clamped to the bitmap, so a range that is
// empty or off the bitmap fills nothing.
void TWaveWnd::FillRing(int k0, int k1, int y0, int y1, QRgb c)
{
    y0 = std::max(y0, 0);
    y1 = std::min(y1, bitmap.height());
    k0 = std::max(k0, 0);
    k1 = std::min(k1, bitmap.width());
    for (int y = y0; y < y1; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
        std::fill(line + k0, line + k1, c);
    }
}

void TWaveWnd::PaintBackground(int x0, int x1)
{
    if (mx <= 0 || bitmap.isNull())
        return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, mx);
    if (x0 >= x1)
        return;
    // Window columns x0..x1-1 in ring order, in at most two parts.
    struct Part { int k0, k1; };
    Part parts[2];
    int nparts = 0;
    // Example: if mx is 100 and RingPos(5) is 95, window columns 5..19 become ring columns 95..99
    // and 0..9.
    const int k0 = RingPos(x0);
    const int len = x1 - x0;
    if (k0 + len <= mx) {
        parts[nparts++] = {k0, k0 + len};
    } else {
        parts[nparts++] = {k0, mx};
        parts[nparts++] = {0, k0 + len - mx};
    }
    const QRgb bg = BackgroundColor().rgb(), clip = ClipColor().rgb();
    const int h = yspan + 1;
    for (int i = 0; i < nparts; ++i) {
        // Rows above yclip_lo, and from yclip_hi down, get the clip colour; the rows in between
        // get the background.
        FillRing(parts[i].k0, parts[i].k1, 0, yclip_lo, clip);
        FillRing(parts[i].k0, parts[i].k1, std::max(yclip_lo, 0), std::min(yclip_hi, h), bg);
        FillRing(parts[i].k0, parts[i].k1, std::max(yclip_hi, 0), h, clip);
    }
    auto fillWindowColumns = [&](int a, int b, int y0, int y1, QRgb c) {
        a = std::max(a, x0);
        b = std::min(b, x1);
        for (int x = a; x < b; ++x)
            FillRing(RingPos(x), RingPos(x) + 1, y0, y1, c);
    };
    auto grid = [this](int i) { return ygrid_store[static_cast<size_t>(i + 100)]; };
    const QRgb gridc = GridColor().rgb();
    for (int i = -ngrid; i < pgrid; ++i)
        if (i != 0)
            fillWindowColumns(x0, x1, grid(i), grid(i) + 1, gridc);
    // The zero line gets ZeroColor only when other grid lines exist; a lone line keeps the grid
    // colour.
    if (pgrid > 0) {
        const bool others = ngrid > 0 || pgrid > 1;
        fillWindowColumns(x0, x1, grid(0), grid(0) + 1, others ? ZeroColor().rgb() : gridc);
    }
    if (wave_model->YCurEnabled()) {
        const QRgb yc = ValueCursorColor().rgb();
        // The value cursor is three rows thick, centred on ycur_y.
        for (int y : {ycur_y - 1, ycur_y + 1, ycur_y})
            fillWindowColumns(x0, x1, y, y + 1, yc);
    }
}

void TWaveWnd::PaintEnvelope(int x0, int x1)
{
    if (mx <= 0 || bitmap.isNull())
        return;
    const QRgb c = WaveColor(wave_model->Get_color()).rgb();
    x0 = std::max(x0, 0);
    x1 = std::min(x1, mx);
    for (int x = x0; x < x1; ++x) {
        const int k = RingPos(x);
        const int lo = ys1[k], hi = ys2[k];
        // hi < lo marks a column with nothing to draw; this is the INT_MAX/INT_MIN pair PlotSlice
        // starts from.
        if (hi < lo)
            continue;
        if (!plot_to_zero && ((lo == -32768) != (hi == -32768)))
            continue;
        int ya = RawRow(hi), yb = RawRow(lo);
        // The swap is needed because a flipped plot turns the row order around.
        if (ya > yb)
            std::swap(ya, yb);
        FillRing(k, k + 1, ya, yb + 1, c);
    }
}

void TWaveWnd::ColumnMinMax(int x, int& lo, int& hi) const
{
    // Outside 0..mx-1 the pair comes back empty (lo > hi), the same way PaintEnvelope recognises
    // an empty column.
    if (x < 0 || x >= mx) {
        lo = INT_MAX;
        hi = INT_MIN;
        return;
    }
    lo = ys1[static_cast<size_t>(RingPos(x))];
    hi = ys2[static_cast<size_t>(RingPos(x))];
}

void TWaveWnd::RegisterPlot()
{
    // The flag keeps SetUpdate and EndUpdate paired; repeated calls do nothing.
    if (update_waveform || !wave_model)
        return;
    update_waveform = true;
    wave_model->SetUpdate(&wave_update, kIdEnvelope);
}

void TWaveWnd::EndPlot()
{
    if (!update_waveform || !wave_model)
        return;
    update_waveform = false;
    wave_model->EndUpdate(&wave_update, kIdEnvelope);
}

void TWaveWnd::PostPlot()
{
    // Runs one slice through the poster right away and also stays registered for later turns. The
    // weak token makes a posted call that runs after `alive` has ended do nothing.
    if (IPoster* p = Poster()) {
        std::weak_ptr<TWaveWnd*> token = alive;
        p->post([token] {
            if (auto w = token.lock())
                (*w)->PlotSlice();
        });
    }
    RegisterPlot();
}

void TWaveWnd::PlotSlice()
{
    if (!wave_model)
        return;
    TWaveObj* w = wave_model.get();
    Ref<IWaveImgR> img;
    w->GetWaveImgI(img);

    // 1. Ask the producer for what the screen (or the play cursor) still needs.
    int want = kMaxNewSamples;
    // While the play cursor is before the end, only the samples up to max(fscn, pcur) are
    // requested. Example: if that index is 5000 and 4200 are imaged, it asks for 800, capped at
    // kMaxNewSamples.
    if (w->Get_pcur() < w->Get_primary_msamp())
        want = std::min(w->wiIdx(std::max(w->Get_fscn(), w->Get_pcur())) - img->Get_nsamp(), kMaxNewSamples);
    if (want > 0)
        img->UpdateSamp(want);

    // 2. Fold samples into columns from nx on.
    const int nx0 = nx;
    if (mx > 0) {
        int s = w->wiIdx(wave_pix.ISamp(nx));
        int budget = 0;
        while (budget < kMaxFoldSamples && nx < mx && (ux == 0 || nx < ux)) {
            const int e = w->wiIdx(wave_pix.ISamp(nx + 1));
            // If a column ends past the samples imaged so far and the image still grows, folding
            // stops here and this column is done in a later turn. Once the image is complete, a
            // column folds whatever samples exist.
            if (e >= img->Get_nsamp() && img->UpdateSamp(0))
                break;
            int lo = INT_MAX, hi = INT_MIN;
            const int n = img->GetMinMax(lo, hi, s, e);
            const int k = RingPos(nx);
            ys1[static_cast<size_t>(k)] = lo;
            ys2[static_cast<size_t>(k)] = hi;
            ++nx;
            // The budget counts the samples folded, so each call folds about kMaxFoldSamples
            // samples before it hands control back.
            budget += std::max(n - 1, 0);
            s = e;
        }
    }
    // 3. Paint and show the new columns.
    if (nx > nx0) {
        PaintColumns(nx0, nx);
        InvalidateColumns(nx0, nx);
    }
    // 4. A partial recomputation after a scroll has met the kept columns.
    if (ux > 0 && nx >= ux) {
        nx = mx;
        ux = 0;
    }
    // 5. Stay registered while columns remain, or while the image still grows.
    if (mx > 0 && nx < mx)
        return;
    // The update is withdrawn only when all columns are done and UpdateSamp(0) reports that the
    // image no longer grows.
    if (!img->UpdateSamp(0))
        EndPlot();
}

// Applies what GetRegistration reported: sx is the column shift, replot folds everything again,
// and blank repaints the background.
void TWaveWnd::ScreenSet(int sx, bool replot, bool blank)
{
    if (!wave_model)
        return;
    if (mx <= 0) {
        wave_pix.InitlFirst(true);
        return;
    }
    if (sx != 0) {
        SetText(QString());
        sx = std::clamp(sx, -mx, mx);
        ScrollContents(sx);
        // Keeps x_ref within 0..mx-1 for either sign of sx. Example: mx 100, x_ref 10 and sx 30
        // give 80.
        x_ref = ((x_ref - sx) % mx + mx) % mx;
        if (sx < 0)
            PaintBackground(mx + sx, mx);
        else
            PaintBackground(0, sx);
        if (replot) {
            if (sx > 0)
                PaintBackground(0, mx);
            wave_pix.SetRegistration(wave_model->Get_iscn(), wave_model->Get_fscn());
            nx = ux = 0;
        } else {
            wave_pix.ScrollRegistration(sx);
            if (sx < 0) {
                // When the content moves left, the folded prefix shrinks by |sx|. If a partial
                // refold is pending, everything is refolded from 0.
                nx = ux ? 0 : std::max(0, nx + sx);
                ux = 0;
            } else {
                // When the content moves right, only the sx new columns on the left are folded. ux
                // marks where the valid columns start, or 0 forces a full refold when the earlier
                // fold was incomplete.
                const bool complete = nx >= mx && ux == 0;
                if (complete || ux > 0)
                    ux = std::min(mx, ux + sx);
                else
                    ux = 0;
                nx = 0;
            }
        }
        PostPlot();
    } else {
        if (blank) {
            bitmap.fill(BackgroundColor());
            PaintBackground(0, mx);
            InvalidateAll();
        }
        if (replot) {
            wave_pix.SetRegistration(wave_model->Get_iscn(), wave_model->Get_fscn());
            nx = ux = 0;
            RegisterPlot();
        }
    }
    wave_pix.InitlFirst(true);
    // A full replot restarts the readout from scratch; any other change only restarts its timer.
    if (replot)
        InitReadoutUpdate();
    else
        StartReadoutTimer(true);
}

void TWaveWnd::GetRegistration(int& iscn, int& fscn, int& sx, bool& replot, bool& blank)
{
    // With no columns, the caller is told to do a full replot without blanking.
    if (mx <= 0) {
        sx = 0;
        replot = true;
        blank = false;
        return;
    }
    wave_pix.GetRegistration(iscn, fscn, sx, replot, blank);
}

void TWaveWnd::InvalidateCursor(int x, bool initl, bool final)
{
    // Only a primary wave (no viewed wave) draws cursor flags. The initial cursor's flag reaches
    // kFlagLength columns to the left and the final cursor's to the right, so the invalidated span
    // widens to match what Compose draws.
    const bool primary = wave_model && !wave_model->Get_viewed_wave();
    int a = x, b = x + 1;
    if (primary && initl)
        a = x - kFlagLength;
    if (primary && final)
        b = x + kFlagLength + 1;
    a = std::max(a, 0);
    b = std::min(b, client.width());
    if (a < b)
        InvalidateColumns(a, b);
}

void TWaveWnd::PlayCursorSet(int i0)
{
    if (mx <= 0)
        return;
    // Both the column of i0 and the current play cursor column are repainted, unless they
    // coincide.
    const int x0 = XPix(i0), x1 = wave_pix.Get_pcur_x();
    if (x0 == x1)
        return;
    InvalidateCursor(x0, false, false);
    InvalidateCursor(x1, false, false);
}

void TWaveWnd::InitlCursorSet(int i0)
{
    if (!wave_model || mx <= 0)
        return;
    // If the initial cursor's column has reached the final cursor's, the final cursor is moved to
    // the end of the screen (fscn).
    if (wave_pix.Get_icur_x() >= wave_pix.Get_fcur_x() && wave_model->Get_fcur() != wave_model->Get_fscn())
        wave_model->Set_fcur(wave_model->Get_fscn());
    const int x0 = XPix(i0), x1 = wave_pix.Get_icur_x();
    if (x0 != x1) {
        InvalidateCursor(x0, true, false);
        InvalidateCursor(x1, true, false);
    }
    wave_pix.InitlFirst(true);
    StartReadoutTimer(false);
}

void TWaveWnd::FinalCursorSet(int i0)
{
    if (!wave_model || mx <= 0)
        return;
    // Mirrors InitlCursorSet: a final cursor at or before the initial one sends the initial cursor
    // to iscn.
    if (wave_pix.Get_fcur_x() <= wave_pix.Get_icur_x() && wave_model->Get_icur() != wave_model->Get_iscn())
        wave_model->Set_icur(wave_model->Get_iscn());
    const int x0 = XPix(i0), x1 = wave_pix.Get_fcur_x();
    if (x0 != x1) {
        InvalidateCursor(x0, false, true);
        InvalidateCursor(x1, false, true);
    }
    wave_pix.InitlFirst(false);
    StartReadoutTimer(false);
}

void TWaveWnd::WaveImgSet(bool update_plot)
{
    if (!wave_model)
        return;
    Ref<IWaveImgR> img;
    wave_model->GetWaveImgI(img);
    plot_to_zero = img->Get_cname() != "F0";
    // A new image either rebuilds everything through Resize, or keeps the size and only recomputes
    // the scaling and refolds every column.
    if (update_plot) {
        Resize();
        wave_pix.InitlFirst(true);
    } else if (mx > 0) {
        nx = ux = 0;
        ComputeOffsets();
        RegisterPlot();
    }
    SetText(QString());
}

// Repaints from the stored min/max pairs without refolding.
void TWaveWnd::OnPlotChange()
{
    if (!wave_model || mx <= 0 || bitmap.isNull())
        return;
    ComputeOffsets();
    PaintBackground(0, mx);
    // Only the columns computed so far carry an envelope.
    if (ux > 0) {
        PaintEnvelope(ux, mx);
        PaintEnvelope(0, std::min(nx, ux));
    } else {
        PaintEnvelope(0, nx);
    }
    InvalidateAll();
}

void TWaveWnd::InitReadoutUpdate()
{
    StopReadoutTimer();
    if (!wave_model)
        return;
    // The readout is given the screen and cursor bounds plus the sample period and is run through
    // the update list. Without a readout, the registration ends and the text is cleared.
    if (IWaveReadout* r = wave_model->Get_readout()) {
        r->Init(wave_model->Get_iscn(), wave_model->Get_fscn(), wave_model->Get_icur(), wave_model->Get_fcur(),
                wave_model->Get_primary_ms());
        if (!update_readout) {
            update_readout = true;
            wave_model->SetUpdate(&wave_update, kIdReadout);
        }
    } else {
        if (update_readout) {
            update_readout = false;
            wave_model->EndUpdate(&wave_update, kIdReadout);
        }
        SetText(QString());
    }
}

void TWaveWnd::ReadoutSlice()
{
    if (!wave_model)
        return;
    // Get_readout() is used without a null check whenever ReadoutEnabled() is true.
    if (wave_model->ReadoutEnabled()) {
        std::string t;
        // Update returning false means no text yet, so the readout stays registered for another
        // turn.
        if (!wave_model->Get_readout()->Update(t))
            return;
        SetText(QString::fromUtf8(t));
    } else {
        SetText(QString());
    }
    if (update_readout) {
        update_readout = false;
        wave_model->EndUpdate(&wave_update, kIdReadout);
    }
}

QRect TWaveWnd::TextBox() const
{
    if (text_plt.isEmpty())
        return {};
    // The box sits at the top left and is one row taller than the measured text.
    return QRect(0, 0, text_size.width(), text_size.height() + 1);
}

void TWaveWnd::SetText(const QString& s)
{
    QString t = s.left(kMaxText);
    // Dropping a trailing high surrogate keeps the cut from splitting a surrogate pair.
    if (!t.isEmpty() && t.back().isHighSurrogate())
        t.chop(1);
    // text_buf keeps the tabs and line breaks; only the shown copy has them turned into spaces.
    text_buf = t;
    for (QChar& c : t)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    const QRect old = TextBox();
    if (t == text_plt)
        return;
    text_plt = t;
    text_size = t.isEmpty() ? QSize() : MeasureText(t);
    // The union of the old and new boxes is repainted, so leftovers of a longer old text are
    // cleared.
    const QRect box = old.united(TextBox());
    if (!box.isEmpty())
        InvalidateColumns(box.left(), box.right() + 1);
}

void TWaveWnd::Compose(QPainter& p, const QRect& clip) const
{
    if (mx <= 0 || bitmap.isNull()) {
        p.fillRect(clip, BackgroundColor());
        return;
    }
    const int h = bitmap.height();
    // Window column x shows ring column (x_ref + x) mod mx.
    const int split = mx - x_ref;
    // Example: mx 100 and x_ref 30 give split 70, so ring columns 30..99 fill window columns 0..69
    // and ring columns 0..29 fill 70..99. Columns at and beyond mx are copied unshifted.
    p.drawImage(QRect(0, 0, split, h), bitmap, QRect(x_ref, 0, split, h));
    if (x_ref > 0)
        p.drawImage(QRect(split, 0, x_ref, h), bitmap, QRect(0, 0, x_ref, h));
    if (bitmap.width() > mx)
        p.drawImage(QRect(mx, 0, bitmap.width() - mx, h), bitmap, QRect(mx, 0, bitmap.width() - mx, h));

    const QRect box = TextBox();
    if (!box.isEmpty()) {
        p.fillRect(box, BackgroundColor());
        DrawText(p, text_plt);
    }
    auto underText = [&](int x) { return !box.isEmpty() && x >= box.left() && x <= box.right(); };
    const int bottom = yspan;
    const bool primary = wave_model && !wave_model->Get_viewed_wave();

    const int px = wave_pix.Get_pcur_x();
    if (px >= 0 && px < mx) {
        // Cursors start below the text box where they cross it. The play cursor starts at row 1
        // and the selection cursors at row 0, so the flags in row 0 stay visible.
        const int top = underText(px) ? box.bottom() + 1 : 1;
        p.fillRect(QRect(px, top, 1, bottom - top + 1), Qt::black);
    }
    auto drawCursor = [&](int x, int flag_dir) {
        const int top = underText(x) ? box.bottom() + 1 : 0;
        p.fillRect(QRect(x, top, 1, bottom - top + 1), Qt::white);
        if (!primary)
            return;
        for (int i = 1; i <= kFlagLength; ++i) {
            const int fx = x + flag_dir * i;
            if (fx >= 0 && !underText(fx))
                p.fillRect(QRect(fx, 0, 1, 1), Qt::white);
        }
    };
    const int ix = wave_pix.Get_icur_x();
    // An initial cursor in column 0 is not drawn.
    if (ix > 0 && ix < mx)
        drawCursor(ix, -1);
    const int fx = wave_pix.Get_fcur_x();
    if (fx >= 0 && fx < mx)
        drawCursor(fx, +1);
}

// Draws the plot s times enlarged, starting at y1, with all rows clamped to the window, and
// returns the y where the next part can start. It draws only the columns whose envelope is already
// folded.
int TWaveWnd::PlotMF(QPainter& p, int y1, int s) const
{
    s = std::max(s, 1);
    if (mx <= 0 || !wave_model)
        return y1;
    auto clampRow = [this](int y) { return std::clamp(y, 0, yspan); };
    auto hline = [&](int row, const QColor& c) {
        if (row >= 0 && row <= yspan)
            p.fillRect(QRect(0, y1 + s * row, s * mx, s), c);
    };
    auto grid = [this](int i) { return ygrid_store[static_cast<size_t>(i + 100)]; };
    for (int i = -ngrid; i < pgrid; ++i)
        if (i != 0)
            hline(grid(i), GridColor());
    if (pgrid > 0)
        hline(grid(0), (ngrid > 0 || pgrid > 1) ? ZeroColor() : GridColor());
    if (wave_model->YCurEnabled())
        hline(ycur_y, ValueCursorColor());
    const QColor env(64, 64, 64);
    const int ncols = ux > 0 ? mx : nx;
    for (int x = 0; x < ncols; ++x) {
        // Columns nx..ux-1 have not been refolded yet after a scroll, so they are skipped.
        if (ux > 0 && x >= nx && x < ux)
            continue;
        const int k = RingPos(x);
        const int lo = ys1[static_cast<size_t>(k)], hi = ys2[static_cast<size_t>(k)];
        if (hi < lo || (!plot_to_zero && ((lo == -32768) != (hi == -32768))))
            continue;
        int ya = clampRow(RawRow(hi)), yb = clampRow(RawRow(lo));
        if (ya > yb)
            std::swap(ya, yb);
        p.fillRect(QRect(s * x, y1 + s * ya, s, s * (yb - ya + 1)), env);
    }
    const bool primary = !wave_model->Get_viewed_wave();
    const int px = wave_pix.Get_pcur_x();
    if (px >= 0 && px < mx)
        p.fillRect(QRect(s * px, y1 + s, s, s * yspan), Qt::black);
    auto cursor = [&](int x, int dir) {
        p.fillRect(QRect(s * x, y1, s, s * (yspan + 1)), Qt::black);
        if (primary)
            p.fillRect(dir < 0 ? QRect(s * (x - kFlagLength), y1, s * kFlagLength, s)
                               : QRect(s * (x + 1), y1, s * kFlagLength, s), Qt::black);
    };
    const int ix = wave_pix.Get_icur_x(), fx = wave_pix.Get_fcur_x();
    if (ix > 0 && ix < mx)
        cursor(ix, -1);
    if (fx >= 0 && fx < mx)
        cursor(fx, +1);
    return y1 + s * yspan;
}

int TWaveWnd::PlotMFTAxis(QPainter& p, int y, int s) const
{
    s = std::max(s, 1);
    if (mx <= 0 || !wave_model)
        return y;
    p.fillRect(QRect(0, y, s * mx, s), Qt::black);
    // Ticks fall every 100 ms of the shown duration, and every tenth tick is long. Example: 1500
    // ms on 300 columns at s 1 gives ticks 0..15, with tick 10 at x 200. The last tick is clamped
    // inside the width.
    const double dur = (wave_model->Get_fscn() - wave_model->Get_iscn()) * wave_model->Get_primary_ms();
    if (dur <= 0.0)
        return y + 12 * s;
    const int nticks = static_cast<int>(dur / 100.0);
    for (int k = 0; k <= nticks; ++k) {
        const int x = static_cast<int>(std::nearbyint(k * 100.0 / dur * mx * s));
        const int len = (k % 10 == 0 ? 12 : 6) * s;
        p.fillRect(QRect(std::min(x, s * mx - s), y, s, len), Qt::black);
    }
    return y + 12 * s;
}

} // namespace lirra::sig
