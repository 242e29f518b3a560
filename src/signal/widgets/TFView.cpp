#include "signal/widgets/TFView.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace lirra::sig {

TTFView::TTFView()
{
    readout_timer.setSingleShot(true);
    readout_timer.setInterval(200);
    readout_timer.callOnTimeout([this] { RefreshReadout(); });
}

TTFView::~TTFView()
{
    if (readout_registered && wave)
        wave->EndUpdate(this, kIdReadout);
    readout_registered = false;
    Set_viewed_wave(nullptr);
}

const QVector<QRgb>& TTFView::Palette()
{
    static const QVector<QRgb> pal = [] {
        QVector<QRgb> p(256, qRgb(192, 192, 192));
        for (int i = 0; i < 64; ++i)
            p[i] = qRgb(0, 0, 0);
        for (int i = 64; i <= 191; ++i)
            p[i] = qRgb(2 * i - 128, 2 * i - 128, 2 * i - 128);
        p[192] = qRgb(255, 255, 0);
        p[193] = qRgb(0, 255, 0);
        p[194] = qRgb(255, 0, 0);
        return p;
    }();
    return pal;
}

void TTFView::Set_viewed_wave(IWaveObj* w)
{
    if (w == wave.get()) {
        if (w)
            Restart();
        return;
    }
    EndUpdate();
    if (wave)
        wave->CloseView(this);
    wave = w;
    pix.Set_viewed_wave(w);
    img = nullptr;
    if (wave) {
        wave->OpenView(this);
        TakeImage();
    }
    Restart();
    AttachFFB();
}

void TTFView::TakeImage()
{
    img = nullptr;
    src = {};
    if (!wave || !wave->GetWaveImgI(img) || !img)
        return;
    src.sample_ms = img->Get_sample_ms();
    src.range = img->Get_range();
    src.res = img->Get_res();
    tf.SetImage(src.sample_ms);
}

void TTFView::SyncSource()
{
    if (!img)
        return;
    // Read in place: the image's storage only moves when the image is
    // replaced or reallocated, and every turn looks it up anew.
    src.codes = img->HeldCodes();
    src.first = 0;
    src.nsamp = src.codes ? img->Get_nsamp() : 0;
    src.complete = !src.codes || src.nsamp >= img->Get_msamp() || !img->UpdateSamp(0);
}

SampleSource TTFView::Window(long long from, int count)
{
    window.assign(static_cast<size_t>(std::max(count, 0)), std::int16_t{0});
    SampleSource w = src;
    if (count > 0 && from < img->Get_msamp() && from + count > 0) {
        const long long a = std::max<long long>(from, 0);
        const int n = static_cast<int>(std::min<long long>(from + count, img->Get_msamp()) - a);
        img->GetSmallintLst(window.data() + (a - from), 1, static_cast<int>(a), n);
    }
    w.codes = window.data();
    w.first = from;
    w.nsamp = static_cast<int>(std::clamp<long long>(from + count, 0, img->Get_nsamp()));
    w.complete = true;
    return w;
}

void TTFView::SetClientSize(int width, int height)
{
    client = QSize(std::max(width, 0), std::max(height, 0));
    Restart();
}

std::vector<long long> TTFView::Instants() const
{
    std::vector<long long> v(static_cast<size_t>(std::max(mx, 0)));
    for (int x = 0; x < mx; ++x)
        v[static_cast<size_t>(x)] = wave ? wave->wiIdx(pix.ISamp(x)) : 0;
    return v;
}

double TTFView::SamplesPerColumn() const
{
    if (!wave || mx <= 0)
        return 1.0;
    return std::max(1, pix.ISamp(1) - pix.ISamp(0)) * wave->Get_sample_ratio();
}

void TTFView::Restart()
{
    const bool usable = wave && img && client.width() > 0 && client.height() > 0
                        && img->Get_sample_ms() > 0.0 && wave->Get_primary_msamp() > 0;
    if (!usable) {
        mx = my = 0;
        EndUpdate();
        Invalidate(0, client.width());
        return;
    }
    // The engine caps both at its bitmap: a taller window shows grey above it.
    ffb_x = 0;   // the overlay follows the new geometry
    mx = std::min(client.width(), tf.maxColumns());
    my = std::min(client.height(), tf.bitmapRows());
    pix.Set_mx(mx);
    pix.SetRegistration(wave->Get_iscn(), wave->Get_fscn());
    tf.SetImage(img->Get_sample_ms());
    tf.SetScreen(mx, my, Instants(), SamplesPerColumn());
    Cursors();
    Register();
    Invalidate(0, client.width());
}

void TTFView::Register()
{
    if (registered || !wave || mx <= 0)
        return;
    registered = true;
    wave->SetUpdate(this, kIdSlice);
}

void TTFView::EndUpdate()
{
    if (!registered)
        return;
    registered = false;
    if (wave)
        wave->EndUpdate(this, kIdSlice);
}

bool TTFView::Slice()
{
    if (!img || mx <= 0)
        return false;
    // Ask the pipe for what the screen needs, a bounded amount per slice.
    const auto& e = tf;
    const long long need = wave->wiIdx(pix.ISamp(mx)) + static_cast<long long>(e.Get_nn()) * (e.Get_nav() + 2) + 2;
    if (img->Get_nsamp() < std::min<long long>(need, img->Get_msamp()))
        img->UpdateSamp(static_cast<int>(std::min<long long>(need - img->Get_nsamp(), kReadChunk)));
    SyncSource();
    // An image not held (read from its file) is analysed a window per column.
    bool more = src.codes ? tf.Slice(src)
                          : tf.SliceWindows([this](long long from, int count) { return Window(from, count); });
    const auto [lo, hi] = tf.takeChanged();
    Invalidate(lo, hi);
    if (FFB_list)
        more = AdvanceFFB() || more;
    return more;
}

void TTFView::UpdateEvent(int id)
{
    if (id == kIdReadout) {
        if (!ReadoutTurn() && readout_registered) {
            readout_registered = false;
            if (wave)
                wave->EndUpdate(this, kIdReadout);
        }
        return;
    }
    if (id != kIdSlice)
        return;
    if (!Slice())
        EndUpdate();
}

void TTFView::ViewNew(IWaveObj*, bool replot)
{
    Ref<IWaveImgR> old = img;
    const std::string old_cname = old ? old->Get_cname() : std::string();
    TakeImage();
    if (replot && img && old && old_cname != img->Get_cname() && !old_cname.empty()) {
        // Another kind of channel: stop viewing.
        Set_viewed_wave(nullptr);
        return;
    }
    Restart();
    AttachFFB();
}

void TTFView::ViewClosed(IWaveObj*)
{
    EndUpdate();
    Ref<IWaveObj> old = std::move(wave);   // the wave is going: no CloseView on it
    (void)old;
    pix.Set_viewed_wave(nullptr);
    FFB_list.reset();
    readout_text.clear();
    stats_text.clear();
    readout_timer.stop();
    readout_registered = false;
    img = nullptr;
    src = {};
    mx = my = 0;
    Invalidate(0, client.width());
}

void TTFView::ViewScreen(IWaveObj*)
{
    if (!wave || mx <= 0) {
        Restart();
        return;
    }
    // The wave has already moved (this is a view of it, not its window): the
    // picture can be kept when shifting the present table by whole columns
    // gives exactly the new screen.
    const int iscn = wave->Get_iscn(), fscn = wave->Get_fscn();
    const int iscn0 = pix.ISamp(0), fscn0 = pix.ISamp(mx);
    int sx = 0;
    if (fscn - iscn == fscn0 - iscn0 && iscn != iscn0 && iscn <= fscn0 && fscn >= iscn0) {
        sx = iscn > iscn0 ? -pix.XPix(iscn) : mx - pix.XPix(fscn);
        TWavePix moved = pix;
        moved.ScrollRegistration(sx);
        if (sx == 0 || std::abs(sx) >= mx || moved.ISamp(0) != iscn || moved.ISamp(mx) != fscn)
            sx = 0;
    }
    if (sx != 0) {
        pix.ScrollRegistration(sx);
        ffb_x = 0;   // the overlay is drawn from the list: the frontier passes covered columns quickly
        if (scroll)
            scroll(sx);
        tf.Shift(-sx, Instants());   // the picture moved right: the screen went earlier
        Cursors();
        Register();
        const auto [lo, hi] = tf.takeChanged();
        Invalidate(lo, hi);
        return;
    }
    Restart();
}

void TTFView::Cursors()
{
    const int old_i = icur_x, old_f = fcur_x, old_p = pcur_x;
    if (!wave || mx <= 0) {
        icur_x = fcur_x = pcur_x = -1;
    } else {
        icur_x = pix.Get_icur_x();
        fcur_x = pix.Get_fcur_x();
        pcur_x = pix.Get_pcur_x();
    }
    for (int x : {old_i, old_f, old_p, icur_x, fcur_x, pcur_x})
        if (x >= 0)
            Invalidate(x, x + 1);
    if ((old_i != icur_x || old_f != fcur_x) && FFB_list && formant_readout) {
        // The readout waits until the cursors rest for 200 ms.
        if (!readout_text.empty() || !stats_text.empty())
            Invalidate(0, client.width());
        readout_text.clear();
        stats_text.clear();
        readout_pending = false;
        readout_timer.start();
    }
}

QImage TTFView::Image(int x0, int x1) const
{
    const int w = client.width(), h = client.height();
    if (x1 < 0 || x1 > w)
        x1 = w;
    x0 = std::clamp(x0, 0, x1);
    QImage out(std::max(x1 - x0, 1), std::max(h, 1), QImage::Format_Indexed8);
    out.setColorTable(Palette());
    // Without a picture (and above the bitmap) the window is the stock grey of entry 255.
    const uchar grey = 255;
    for (int y = 0; y < out.height(); ++y)
        std::memset(out.scanLine(y), grey, static_cast<size_t>(out.width()));
    if (mx <= 0 || my <= 0)
        return out;
    const int top = h - my;   // rows above the bitmap stay grey
    for (int x = x0; x < std::min(x1, mx); ++x) {
        const std::uint8_t* col = tf.bitmapColumn((tf.Get_x_ref() + x) % tf.Get_mx());
        for (int r = 0; r < my; ++r)
            out.scanLine(top + (my - 1 - r))[x - x0] = col[r];
    }
    DrawOverlay(out, x0, x1, top);
    return out;
}

bool TTFView::TFCursor(int& row, int& x0, int& x1) const
{
    if (!wave || mx <= 0 || wave->Get_TF_fwnd() < wave->Get_TF_iwnd())
        return false;
    x0 = std::clamp(pix.XPix(wave->Get_TF_iwnd()), 0, mx - 1);
    x1 = std::clamp(pix.XPix(wave->Get_TF_fwnd()), 0, mx - 1);
    // The spectrum's bin in display rows (its FFT may differ from the plot's).
    const int shift = tf.Get_FFT_exp() - wave->Get_TF_mexp();
    const long long r = shift >= 0 ? (long long)wave->Get_TF_ispec() << shift : wave->Get_TF_ispec() >> -shift;
    row = client.height() - 1 - static_cast<int>(std::min<long long>(r, client.height())) ;
    return row >= 0 && row < client.height();
}

void TTFView::Compose(QPainter& p, const QRect& clip) const
{
    const QRect c = clip.intersected(QRect(QPoint(0, 0), client));
    if (c.isEmpty())
        return;
    p.drawImage(QPoint(c.left(), 0), Image(c.left(), c.right() + 1), QRect(0, 0, c.width(), client.height()));
    // Cursors inverted, so that they show on any shade.
    p.save();
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    for (int x : {icur_x, fcur_x})
        if (x > 0 && x >= c.left() && x <= c.right())
            p.fillRect(QRect(x, 0, 1, client.height()), Qt::white);
    int row = 0, tx0 = 0, tx1 = 0;
    if (TFCursor(row, tx0, tx1))
        p.fillRect(QRect(tx0, row, tx1 - tx0 + 1, 1), Qt::white);
    p.restore();
    if (pcur_x > 0 && pcur_x < mx && pcur_x >= c.left() && pcur_x <= c.right())
        p.fillRect(QRect(pcur_x, 0, 1, client.height()), QColor(255, 0, 0));
    if (!readout_text.empty()) {
        // The readout at the top left, one line per row of text, the
        // statistics between the cursors under it.
        p.save();
        QStringList lines = QString::fromStdString(readout_text).split(QStringLiteral("\r\n"));
        if (!stats_text.empty())
            lines += QString::fromStdString(stats_text).split(QStringLiteral("\r\n"));
        const int lh = p.fontMetrics().height();
        // Columns wide enough for the first column's "F (Hz)" and five digits.
        const int tab = std::max({p.fontMetrics().horizontalAdvance(QStringLiteral("Final ")),
                                  p.fontMetrics().horizontalAdvance(QStringLiteral("F (Hz) ")),
                                  p.fontMetrics().horizontalAdvance(QStringLiteral("00000 "))});
        // On a box of the window's grey, so that it reads on any shade.
        p.fillRect(QRect(0, 0, 4 * tab + 4, lh * int(lines.size()) + 4), QColor(Palette()[255]));
        p.setPen(Qt::black);
        for (int i = 0; i < lines.size(); ++i) {
            int x = 2;
            for (const QString& field : lines[i].split(QLatin1Char('\t'))) {
                p.drawText(x, 2 + lh * (i + 1) - p.fontMetrics().descent(), field);
                x += tab;
            }
        }
        p.restore();
    }
}

} // namespace lirra::sig
