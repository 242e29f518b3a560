#pragma once
// The tone-value chart: every category's mean contour on the five-level scale
// (its spread as a band around it), with the transcribed value, the suggested
// Chao numeral and the token count beside each. One panel per group (single
// syllables; first syllables of longer entries). Drawn with QPainter, so the
// verification window's page and lirra-cli's `tones --plot` draw the same.

#include "phonology/ToneValues.h"

#include <QColor>
#include <QImage>
#include <QRect>

class QPainter;

namespace lirra::phonology {

// The colour of category i (the chart's legend and the page's lists agree).
QColor toneColour(int i);

// `highlight` (index into report.categories, -1 for none) is drawn bold;
// `outlier` (index into report.outliers, -1 for none) adds that token's own
// contour as a dashed black line.
void drawToneChart(QPainter& painter, const QRect& area, const ToneReport& report, int highlight = -1, int outlier = -1);

// The chart on a white picture of the given size.
QImage toneChartImage(const ToneReport& report, int width = 900, int height = 520);

} // namespace lirra::phonology
