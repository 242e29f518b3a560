/*
 * Paints a ToneReport with QPainter. drawToneChart writes a title with the site and the speaker's
 * range, then gives one panel to each group of categories present, splitting the area in half when
 * both groups exist. Each panel, drawn by drawPanel, maps T values 0–5 to height and contour
 * points to width. It shades the five levels, draws each category's spread band and mean line in
 * toneColour(i), stacks the end numerals apart, lists a legend row per category and can overlay
 * one outlier's contour. toneChartImage runs the same drawing on a white image.
 */
#include "phonology/ToneChart.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <vector>

namespace lirra::phonology {

// Cycles through ten fixed colours by category index, so category 12 gets the same colour as
// category 2. drawPanel passes the category's position in report.categories, so chart and lists
// agree.
QColor toneColour(int i)
{
    static const QColor colours[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28), QColor(0x2c, 0xa0, 0x2c),
                                     QColor(0xff, 0x7f, 0x0e), QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b),
                                     QColor(0xe3, 0x77, 0xc2), QColor(0x17, 0xbe, 0xcf), QColor(0x7f, 0x7f, 0x7f),
                                     QColor(0xbc, 0xbd, 0x22)};
    return colours[i % 10];
}

namespace {

void drawPanel(QPainter& p, const QRect& area, const ToneReport& report, bool many, int highlight, int outlier)
{
    const QFontMetrics fm(p.font());
    const int legendWidth = 190;
    // The plot leaves 28 px at the left for the level numbers, one text line above for the panel
    // title and one below for the axis caption, and the legend width plus margin at the right.
    const QRect plot(area.left() + 28, area.top() + fm.height() + 8, area.width() - legendWidth - 40,
                     area.height() - fm.height() * 2 - 16);
    if (plot.width() < 40 || plot.height() < 40)
        return;
    p.setPen(Qt::black);
    p.drawText(QRect(area.left(), area.top(), area.width(), fm.height() + 4), Qt::AlignLeft | Qt::AlignVCenter,
               many ? QStringLiteral("多音节词首字 (单字调)") : QStringLiteral("单音节词"));
    // Maps a T value to pixels with 0 at the plot's bottom and 5 at its top: on a 200 px high
    // plot, t = 2.5 lands 100 px above the bottom. x spreads the contour points evenly, the first
    // on the left edge and the last on the right.
    auto y = [&](double t) { return plot.bottom() - t / 5.0 * plot.height(); };
    auto x = [&](int k) { return plot.left() + double(k) / (sig::kContourPoints - 1) * plot.width(); };
    // The five levels as bands, numbered at the left.
    for (int level = 1; level <= 5; ++level) {
        const QRectF band(plot.left(), y(level), plot.width(), y(level - 1) - y(level));
        p.fillRect(band, level % 2 ? QColor(246, 246, 246) : QColor(232, 236, 242));
        p.setPen(Qt::darkGray);
        p.drawText(QRectF(area.left(), band.top(), 24, band.height()), Qt::AlignCenter, QString::number(level));
    }
    p.setPen(Qt::gray);
    p.drawRect(plot);
    p.drawText(QRect(plot.left(), plot.bottom() + 2, plot.width(), fm.height() + 2), Qt::AlignCenter,
               QStringLiteral("时长归一 (10 点)"));

    struct EndLabel {
        double y;
        QString text;
        QColor colour;
    };
    std::vector<EndLabel> ends;   // the numerals at the lines' ends, drawn apart from each other
    // Counts only the categories drawn in this panel, so legend rows stay packed while colours
    // still follow the index over all categories.
    int row = 0;
    for (int i = 0; i < report.categories.size(); ++i) {
        const ToneCategory& c = report.categories[i];
        if (c.firstOfMany != many || c.value.tokens == 0)
            continue;
        const QColor colour = toneColour(i);
        // Spread band, then the mean line.
        QPainterPath band;
        // The upper edge runs left to right at mean plus spread, capped at 5. The lower edge comes
        // back right to left at mean minus spread, floored at 0, so closing the path gives one
        // polygon inside the plot.
        for (int k = 0; k < sig::kContourPoints; ++k) {
            const QPointF pt(x(k), y(std::min(5.0, c.value.mean[size_t(k)] + c.value.spread[size_t(k)])));
            k ? band.lineTo(pt) : band.moveTo(pt);
        }
        for (int k = sig::kContourPoints - 1; k >= 0; --k)
            band.lineTo(x(k), y(std::max(0.0, c.value.mean[size_t(k)] - c.value.spread[size_t(k)])));
        band.closeSubpath();
        QColor fill = colour;
        fill.setAlpha(40);
        p.fillPath(band, fill);
        QPainterPath line;
        for (int k = 0; k < sig::kContourPoints; ++k) {
            const QPointF pt(x(k), y(c.value.mean[size_t(k)]));
            k ? line.lineTo(pt) : line.moveTo(pt);
        }
        p.setPen(QPen(colour, i == highlight ? 4.0 : 2.0));
        p.drawPath(line);
        ends.push_back({y(c.value.mean.back()) + fm.ascent() / 2.0, QString::fromStdString(c.value.chao.numeral), colour});
        // Legend: transcribed → suggested, agreement, tokens, duration.
        const QRect legend(plot.right() + 26, plot.top() + row * (fm.height() + 6), legendWidth - 10, fm.height() + 4);
        p.fillRect(QRect(legend.left(), legend.top() + 4, 14, fm.height() - 6), colour);
        // Red text and a cross flag a category whose transcribed tone digits differ from the
        // suggested numeral.
        p.setPen(c.transcribedAgrees ? Qt::black : QColor(0xc0, 0, 0));
        p.drawText(legend.adjusted(20, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("%1 → %2 %3  %4个 %5ms")
                       .arg(c.tone, QString::fromStdString(c.value.chao.numeral),
                            c.transcribedAgrees ? QStringLiteral("✓") : QStringLiteral("✗"))
                       .arg(c.value.tokens)
                       .arg(qRound(c.value.duration_ms)));
        ++row;
    }
    // Sorted top to bottom, each label is pushed down to at least a line height minus 2 below the
    // previous one. With a 16 px font, labels at 100 and 105 end at 100 and 114. Labels only move
    // down, so the lowest can leave the plot.
    std::sort(ends.begin(), ends.end(), [](const EndLabel& a, const EndLabel& b) { return a.y < b.y; });
    for (size_t k = 1; k < ends.size(); ++k)
        ends[k].y = std::max(ends[k].y, ends[k - 1].y + fm.height() - 2);
    for (const EndLabel& e : ends) {
        p.setPen(e.colour);
        p.drawText(QPointF(x(sig::kContourPoints - 1) + 4, e.y), e.text);
    }
    // The outlier is drawn only in the panel of its own group and only for an index within
    // report.outliers, so the default −1 draws none.
    if (outlier >= 0 && outlier < report.outliers.size() && report.outliers[outlier].firstOfMany == many) {
        const ToneOutlierEntry& o = report.outliers[outlier];
        QPainterPath line;
        for (int k = 0; k < sig::kContourPoints; ++k) {
            const QPointF pt(x(k), y(o.contour[size_t(k)]));
            k ? line.lineTo(pt) : line.moveTo(pt);
        }
        p.setPen(QPen(Qt::black, 2.5, Qt::DashLine));
        p.drawPath(line);
        p.drawText(QPointF(x(0) + 4, y(o.contour.front()) - 4), QStringLiteral("%1 (%2)").arg(o.id).arg(o.tone));
    }
}

} // namespace

void drawToneChart(QPainter& painter, const QRect& area, const ToneReport& report, int highlight, int outlier)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // many and single tell which groups have categories. With neither, many is false and one empty
    // single-syllable panel is drawn.
    const bool many = std::any_of(report.categories.begin(), report.categories.end(),
                                  [](const ToneCategory& c) { return c.firstOfMany; });
    const bool single = std::any_of(report.categories.begin(), report.categories.end(),
                                    [](const ToneCategory& c) { return !c.firstOfMany; });
    const QFontMetrics fm(painter.font());
    const QRect body = area.adjusted(6, fm.height() + 8, -6, -6);
    painter.setPen(Qt::black);
    painter.drawText(QRect(area.left() + 6, area.top() + 4, area.width() - 12, fm.height() + 2), Qt::AlignLeft,
                     QStringLiteral("%1  调值 (T 值五度, 音域 %2–%3 Hz)")
                         .arg(report.site)
                         .arg(qRound(report.range.lo_hz))
                         .arg(qRound(report.range.hi_hz)));
    // With both groups, single syllables take the upper half and first syllables the lower, which
    // also takes any odd pixel.
    if (single && many) {
        const int h = body.height() / 2;
        drawPanel(painter, QRect(body.left(), body.top(), body.width(), h), report, false, highlight, outlier);
        drawPanel(painter, QRect(body.left(), body.top() + h, body.width(), body.height() - h), report, true, highlight, outlier);
    } else {
        drawPanel(painter, body, report, many, highlight, outlier);
    }
    painter.restore();
}

QImage toneChartImage(const ToneReport& report, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    drawToneChart(p, image.rect(), report);
    return image;
}

} // namespace lirra::phonology
