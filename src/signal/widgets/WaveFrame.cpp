/*
 * Carries out TWaveWnd's drawing requests on a QFrame: paints compose the window's picture in
 * client coordinates with the contents-rect corner as origin, resizes pass the contents size on as
 * the client size, and column repaints and scrolls are mapped from client columns onto the frame.
 * A single-shot 200 ms timer calls ReadoutTimerFired.
 */
#include "signal/widgets/WaveFrame.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace lirra::sig {

TWaveFrame::TWaveFrame(QWidget* parent) : QFrame(parent)
{
    readout_timer.setSingleShot(true);
    readout_timer.setInterval(200);
    connect(&readout_timer, &QTimer::timeout, this, [this] { ReadoutTimerFired(); });
}

void TWaveFrame::StartReadoutTimer(bool restart)
{
    // Without restart a running timer keeps its deadline, so repeated requests fire once, 200 ms
    // after the first.
    if (restart || !readout_timer.isActive())
        readout_timer.start();
}

QSize TWaveFrame::MeasureText(const QString& s) const
{
    const QFontMetrics fm(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    return QSize(fm.horizontalAdvance(s), fm.height());
}

void TWaveFrame::DrawText(QPainter& p, const QString& s) const
{
    p.save();
    p.setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    p.setPen(Qt::black);
    const QFontMetrics fm(p.font());
    p.drawText(QPoint(0, 1 + fm.ascent()), s);
    p.restore();
}

void TWaveFrame::paintEvent(QPaintEvent* e)
{
    QFrame::paintEvent(e);
    QPainter p(this);
    const QRect cr = contentsRect();
    p.setClipRect(cr.intersected(e->rect()));
    p.translate(cr.topLeft());
    // The exposed rect is moved into client coordinates and cut to the client size before Compose
    // sees it.
    Compose(p, e->rect().translated(-cr.topLeft()).intersected(QRect(QPoint(0, 0), cr.size())));
}

void TWaveFrame::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    SetClientSize(contentsRect().width(), contentsRect().height());
    update();
}

void TWaveFrame::InvalidateColumns(int x0, int x1)
{
    const QRect cr = contentsRect();
    update(QRect(cr.left() + x0, cr.top(), x1 - x0, cr.height()));
}

void TWaveFrame::ScrollContents(int sx)
{
    const QRect cr = contentsRect();
    // Only the first min(mx, width) columns are moved.
    scroll(sx, 0, QRect(cr.topLeft(), QSize(std::min(Get_mx(), cr.width()), cr.height())));
}

} // namespace lirra::sig
