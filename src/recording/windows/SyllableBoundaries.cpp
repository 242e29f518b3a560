/*
 * Draws an entry's syllable boundaries over the waveform plot's first channel window and lets the
 * user drag them. showEntry() loads the entry's times, finding them first when a recording has
 * none yet. attach() and follow() keep the overlay on the current channel window and sized to it.
 * A drag edits entry_ in place; the release stores every span as set by hand and reloads the
 * entry.
 */
#include "recording/windows/SyllableBoundaries.h"

#include "base/comm/Unit_Comm.h"
#include "signal/widgets/WavePlot.h"
#include "store/Unit_DataModelAllUse.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace lirra::recording {

namespace {
// A press within 4 pixels of an edge grabs it; farther away the event falls through to the plot.
constexpr double kGrabPixels = 4.0;
}

SyllableBoundaries::SyllableBoundaries(sig::TWavePlot* plot, store::TDataModuleAllUse& db,
                                       std::function<QString()> programFolder, std::function<QString()> site)
    : QWidget(nullptr), plot_(plot), db_(db), folder_(std::move(programFolder)), site_(std::move(site))
{
    setObjectName(QStringLiteral("SyllableBoundaries"));
    setMouseTracking(true);
    // Scrolling or zooming moves every edge, so any screen change repaints; an opened file may
    // bring new channel windows, hence attach().
    connect(plot_, &sig::TWavePlot::screenChanged, this, [this] { update(); });
    connect(plot_, &sig::TWavePlot::opened, this, [this] { attach(); });
    attach();
}

void SyllableBoundaries::attach()
{
    // The channel windows are made again when the plot opens a file.
    QWidget* host = plot_->ChannelWindow(1);
    // The event filter moves with the overlay, so resize and show events of the current window
    // reach follow(); a null host detaches the overlay.
    if (host != host_) {
        if (host_)
            host_->removeEventFilter(this);
        host_ = host;
        setParent(host_);
        if (host_)
            host_->installEventFilter(this);
    }
    follow();
}

void SyllableBoundaries::follow()
{
    if (!host_)
        return;
    setGeometry(host_->contentsRect());
    setVisible(entry_.has_value() && entry_->timed() && !plot_->HoldsRecording());
    raise();
    update();
}

bool SyllableBoundaries::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == host_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        follow();
    return QWidget::eventFilter(watched, event);
}

void SyllableBoundaries::showEntry(std::optional<qint64> id)
{
    id_ = id;
    entry_.reset();
    dragging_.clear();
    if (id && !site_().isEmpty() && db_.tablePresent(QStringLiteral("sy") + site_())) {
        phonology::SyllableTimes times(db_, folder_(), site_());
        auto e = times.entry(*id);
        if (e && !e->timed() && !times.recordingOf(*e).isEmpty()) {
            // First showing of a recording: its times are found now.
            if (times.findEntries({*id}, {.threads = 1, .progress = {}}))
                e = times.entry(*id);
        }
        if (e)
            entry_ = *e;
    }
    attach();
}

double SyllableBoundaries::xOfMs(double ms) const
{
    sig::TWaveObj* w = plot_->Channels().Get_wave(1);
    // No wave, no scale or an empty range gives -1, left of the widget. Otherwise, with iscn 1000,
    // fscn 3000 and width 400, a time whose position is 2000 lands at x 200.
    if (!w || w->Get_primary_ms() <= 0 || w->Get_fscn() <= w->Get_iscn())
        return -1;
    const double s = ms / w->Get_primary_ms();
    return (s - w->Get_iscn()) * width() / double(w->Get_fscn() - w->Get_iscn());
}

double SyllableBoundaries::msOfX(double x) const
{
    sig::TWaveObj* w = plot_->Channels().Get_wave(1);
    if (!w || width() <= 0)
        return 0;
    return (w->Get_iscn() + x * double(w->Get_fscn() - w->Get_iscn()) / width()) * w->Get_primary_ms();
}

void SyllableBoundaries::paintEvent(QPaintEvent*)
{
    if (!entry_ || !entry_->timed())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor line(30, 90, 200), hand(200, 60, 30);
    const QFontMetrics fm(font());
    for (const phonology::TimedSyllable& s : entry_->syllables) {
        const double a = xOfMs(*s.start), b = xOfMs(*s.end);
        p.setPen(QPen(s.hand ? hand : line, 1.5));
        for (double x : {a, b})
            p.drawLine(QPointF(x, 0), QPointF(x, height()));
        if (s.voicedStart && s.voicedEnd) {
            // The voiced stretch (where the tone is) as a band under the label.
            p.fillRect(QRectF(xOfMs(*s.voicedStart), fm.height() + 2, xOfMs(*s.voicedEnd) - xOfMs(*s.voicedStart), 3),
                       QColor(30, 150, 60, 160));
        }
        const QString label = comm::trimBlanks(s.syllable);
        p.setPen(Qt::black);
        p.drawText(QRectF(a, 1, std::max(1.0, b - a), fm.height()), Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, label);
    }
}

QList<SyllableBoundaries::Edge> SyllableBoundaries::edgesNear(double x) const
{
    QList<Edge> found;
    if (!entry_ || !entry_->timed())
        return found;
    // Starting just past the grab distance lets the first edge in range win; a nearer edge
    // replaces the list, one within 0.01 pixel of the best joins it. With edges at x 100, 100 and
    // 103 and a press at 101, both edges at 100 are returned.
    double best = kGrabPixels + 1;
    for (int k = 0; k < entry_->syllables.size(); ++k)
        for (bool end : {false, true}) {
            const auto& s = entry_->syllables[k];
            const double d = std::abs(xOfMs(end ? *s.end : *s.start) - x);
            if (d <= kGrabPixels && d < best - 0.01) {
                best = d;
                found = {{k, end}};
            } else if (d <= kGrabPixels && std::abs(d - best) <= 0.01) {
                found.append({k, end});   // two edges that meet move together
            }
        }
    return found;
}

double& SyllableBoundaries::edgeMs(const Edge& e)
{
    auto& s = entry_->syllables[e.syllable];
    return e.end ? *s.end : *s.start;
}

void SyllableBoundaries::mousePressEvent(QMouseEvent* e)
{
    dragging_ = e->button() == Qt::LeftButton ? edgesNear(e->position().x()) : QList<Edge>();
    if (dragging_.isEmpty()) {
        e->ignore();   // the plot's own cursors
        return;
    }
    e->accept();
}

void SyllableBoundaries::mouseMoveEvent(QMouseEvent* e)
{
    if (dragging_.isEmpty()) {
        setCursor(edgesNear(e->position().x()).isEmpty() ? Qt::ArrowCursor : Qt::SizeHorCursor);
        e->ignore();
        return;
    }
    // Kept between the neighbouring edges, so syllables never overlap or vanish.
    double lo = 0, hi = 1e12;
    const auto& sy = entry_->syllables;
    // A dragged edge is bounded by a neighbour's edge only when that edge is not dragged too.
    // Dragging syllable 1's start alone, with syllable 0 ending at 500 and syllable 1 ending at
    // 900, allows 500 to 899.
    for (const Edge& d : dragging_) {
        const auto& s = sy[d.syllable];
        if (d.end) {
            lo = std::max(lo, *s.start + 1);
            if (d.syllable + 1 < sy.size() && !dragging_.contains(Edge{d.syllable + 1, false}))
                hi = std::min(hi, *sy[d.syllable + 1].start);
        } else {
            hi = std::min(hi, *s.end - 1);
            if (d.syllable > 0 && !dragging_.contains(Edge{d.syllable - 1, true}))
                lo = std::max(lo, *sy[d.syllable - 1].end);
        }
    }
    // All dragged edges take the same clamped time, so edges that met stay together.
    const double ms = std::clamp(msOfX(e->position().x()), lo, hi);
    for (const Edge& d : dragging_)
        edgeMs(d) = ms;
    update();
}

void SyllableBoundaries::mouseReleaseEvent(QMouseEvent* e)
{
    if (dragging_.isEmpty()) {
        e->ignore();
        return;
    }
    dragging_.clear();
    QList<phonology::SyllableSpanMs> spans;
    for (const auto& s : entry_->syllables)
        spans.append({*s.start, *s.end, s.voicedStart, s.voicedEnd});
    phonology::SyllableTimes times(db_, folder_(), site_());
    // A failed store is shown only when onError is set; either way the entry is reloaded, so the
    // overlay shows what the table holds.
    if (auto r = times.storeByHand(entry_->id, spans); !r && onError)
        onError(QString::fromStdString(r.error()));
    showEntry(id_);
}

} // namespace lirra::recording
