/*
 * Builds the fixed-size, frameless tool window that long loops drive. setText and setPercent
 * update the red label and the bar, and step forces a repaint and runs pending non-input events,
 * so the window redraws while the loop keeps control. The label is re-placed after each text
 * change and again when the window is shown.
 */
#include "base/ui/TFormProgress.h"

#include "base/ui/Fonts.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

namespace lirra::app {

TFormProgress::TFormProgress(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TFormProgress"));
    setGeometry(300, 400, 858, 79);
    setFixedSize(858, 79);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(8, 8, 842, 26);
    ProgressBar1->setRange(0, 100);
    RzLabel1 = new QLabel(this);
    QFont f = chineseFont(12, true);
    RzLabel1->setFont(f);
    RzLabel1->setStyleSheet(QStringLiteral("color: red;"));
    RzLabel1->move(0, 44);
}

void TFormProgress::setText(const QString& text)
{
    RzLabel1->setText(text);
    RzLabel1->adjustSize();
    placeLabel();
}

void TFormProgress::setPercent(int percent)
{
    ProgressBar1->setValue(qBound(0, percent, 100));
}

void TFormProgress::step()
{
    repaint();
    // Clicks and key presses stay queued until the loop returns to the event loop, so the user
    // cannot act on the window mid-loop.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFormProgress::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    placeLabel();
}

void TFormProgress::placeLabel()
{
    // Left edge at half the spare width, truncated, less 80 pixels.
    const int x = (width() - RzLabel1->width()) / 2 - 80;
    // With the window's 858 pixels and a 200-pixel label, x = 329 - 80 = 249; y stays at the 44
    // set in the constructor.
    RzLabel1->move(x, RzLabel1->y());
}

} // namespace lirra::app
