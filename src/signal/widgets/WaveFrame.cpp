#include "WaveFrame.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace lirra::sig {

void TWaveFrame::paintEvent(QPaintEvent* e)
{
    QFrame::paintEvent(e);
    QPainter p(this);
    const QRect cr = contentsRect();
    p.setClipRect(cr.intersected(e->rect()));
    p.translate(cr.topLeft());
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
    scroll(sx, 0, QRect(cr.topLeft(), QSize(std::min(Get_mx(), cr.width()), cr.height())));
}

} // namespace lirra::sig
