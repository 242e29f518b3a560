#pragma once
// A QFrame that shows a TWaveWnd: the waveform channel and the analysis plots
// draw the same way (the window's column picture composed inside the frame's
// contents), resize the window's client area with the frame, repaint or
// scroll only the columns the window asks for, and show the readout of the
// selection in the top left corner, measured 200 ms after the cursors last
// moved.

#include "signal/widgets/WaveWnd.h"

#include <QFrame>
#include <QTimer>

namespace lirra::sig {

class TWaveFrame : public QFrame, public TWaveWnd {
public:
    explicit TWaveFrame(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void InvalidateColumns(int x0, int x1) override;
    void InvalidateAll() override { update(); }
    void ScrollContents(int sx) override;
    void StartReadoutTimer(bool restart) override;
    void StopReadoutTimer() override { readout_timer.stop(); }
    QSize MeasureText(const QString& s) const override;
    void DrawText(QPainter& p, const QString& s) const override;

private:
    QTimer readout_timer;   // 200 ms after a cursor move
};

} // namespace lirra::sig
