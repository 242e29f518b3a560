#pragma once
// Draws the sample map of the map window with QPainter: the sea, Guangdong,
// its neighbours in grey, the box of the sample area and the marked sample
// site. The outlines come from the reference data; the drawing is made at
// the target size (so lines stay sharp when the window is resized) and kept
// until the size changes.

#include <QImage>
#include <QSize>

class QPainter;

namespace lirra::query {

class SampleMap {
public:
    // Draws the whole map into `target` pixels with the painter's origin at its top left.
    static void paint(QPainter& p, QSize target);
    // The map at `size`, drawn once per size.
    const QImage& image(QSize size);

private:
    QImage image_;
};

} // namespace lirra::query
