/*
 * Shows a frameless splash widget that draws everything itself in paintEvent: a dark vertical
 * gradient, a gold curve, two title lines and the version in the lower right corner. showFor
 * blocks its caller for the given time by running a local event loop that ignores user input, and
 * then hides the window.
 */
#include "app/windows/TFormWelcome.h"

#include "base/ui/Fonts.h"
#include "common/Version.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace lirra::app {

TFormWelcome::TFormWelcome(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TFormWelcome"));
    // The fixed 680×499 size is the space paintEvent draws in; the curve's points, up to x 590 and
    // y 320, assume it.
    setGeometry(300, 100, 680, 499);
}

void TFormWelcome::showFor(int ms)
{
    show();
    // repaint() paints at once instead of waiting for a later paint event, so the splash is drawn
    // before the wait begins.
    repaint();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    // With ExcludeUserInputEvents, clicks and keys are not delivered during the wait, while timers
    // and painting still run; the single-shot quit ends the loop after ms milliseconds.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    hide();
}

void TFormWelcome::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(24, 58, 94));
    g.setColorAt(1, QColor(12, 28, 48));
    p.fillRect(rect(), g);

    // A stylised F0 contour: the picture of what the program is about.
    QPen pen(QColor(240, 190, 80), 6, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    QPainterPath contour;
    contour.moveTo(90, 300);
    contour.cubicTo(200, 300, 260, 200, 340, 190);
    contour.cubicTo(420, 180, 480, 320, 590, 260);
    p.drawPath(contour);

    p.setPen(Qt::white);
    QFont title = chineseFont(34, true);
    p.setFont(title);
    p.drawText(QRect(0, 70, width(), 70), Qt::AlignCenter, QStringLiteral("Lirra 语言田野调查系统"));
    p.setFont(chineseFont(14));
    p.drawText(QRect(0, 140, width(), 30), Qt::AlignCenter,
               QStringLiteral("汉语方言与少数民族语言田野调查工作台"));
    p.setFont(chineseFont(11));
    // The version is right-aligned 24 pixels in from the right edge, in a 30-pixel band that
    // starts 50 pixels above the bottom.
    p.drawText(QRect(0, height() - 50, width() - 24, 30), Qt::AlignRight | Qt::AlignVCenter,
               QString::fromLatin1(kVersion));
}

} // namespace lirra::app
