#pragma once
// A QFrame that shows a TWaveWnd: the waveform channel and the analysis plots
// draw the same way (the window's column picture composed inside the frame's
// contents), resize the window's client area with the frame, and repaint or
// scroll only the columns the window asks for.

#include "WaveWnd.h"

#include <QFrame>

namespace lirra::sig {

class TWaveFrame : public QFrame, public TWaveWnd {
public:
    explicit TWaveFrame(QWidget* parent) : QFrame(parent) {}

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void InvalidateColumns(int x0, int x1) override;
    void InvalidateAll() override { update(); }
    void ScrollContents(int sx) override;
};

} // namespace lirra::sig
