/*
 * Paints a bar chart from a list of (label, value) bars. The layout is never stored: Measure works
 * out the value range, the tick step, the margins and each bar's slot from the current bars, font
 * and widget size. paintEvent, BarAt and the tool tip each call it again, so they always agree
 * with what is on screen. SetBars, Clear and SetTitle only store their input and schedule a
 * repaint.
 */
#include "ui/BarChart.h"

#include "files/Texts.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {
const QColor PositiveColour(70, 130, 180);
const QColor NegativeColour(205, 92, 92);
const QColor GridColour(225, 225, 225);
const QColor AxisColour(110, 110, 110);
constexpr int Ticks = 5;          // about this many value steps from bottom to top
constexpr double Gap = 0.2;       // share of a slot left free beside its bar
constexpr double MaxBarWidth = 72;

// A step of 1, 2 or 5 times a power of ten that divides span into about Ticks parts; whole
// numbers only when every value is whole (counts get no 0.5 ticks).
double NiceStep(double span, bool whole)
{
    // Example: a span of 2 with whole values gives rough 0.4 and magnitude 0.1, so normal is 4 and
    // the step is 5 × 0.1 = 0.5; the whole rule then raises it to 1. A span of 40 gives rough 8
    // and a step of 10.
    const double rough = span / Ticks;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    const double normal = rough / magnitude;
    double step = (normal <= 1 ? 1 : normal <= 2 ? 2 : normal <= 5 ? 5 : 10) * magnitude;
    if (whole)
        step = std::max(step, 1.0);
    return step;
}
}

TBarChart::TBarChart(QWidget* parent) : QWidget(parent)
{
    // The paint event fills the whole widget itself, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void TBarChart::SetBars(const QList<Bar>& newBars)
{
    // Nothing is measured here; the next paint measures the new bars.
    bars = newBars;
    update();
}

void TBarChart::Clear() { SetBars({}); }

void TBarChart::SetTitle(const QString& text)
{
    title = text;
    update();
}

TBarChart::Layout TBarChart::Measure() const
{
    Layout l;
    const QFontMetrics fm(font());
    // Both ends start at 0, so zero is always inside the axis. A NaN value leaves them unchanged,
    // because every comparison with NaN is false, but it clears whole.
    double minValue = 0, maxValue = 0;
    bool whole = true;
    for (const Bar& bar : bars) {
        minValue = std::min(minValue, bar.value);
        maxValue = std::max(maxValue, bar.value);
        whole = whole && std::isfinite(bar.value) && bar.value == std::floor(bar.value);
    }
    // An infinite value would make the range unusable, so the axis falls back to 0..1.
    if (!std::isfinite(minValue) || !std::isfinite(maxValue)) {
        minValue = 0;
        maxValue = 1;
    }
    // All values zero, or no bars at all, still give a 0..1 axis rather than an empty span.
    if (maxValue - minValue <= 0)
        maxValue = 1;
    l.step = NiceStep(maxValue - minValue, whole);
    // Example: values −3 and 37 give step 10, low floor(−0.3)·10 = −10 and high ceil(3.7)·10 = 40.
    l.low = std::floor(minValue / l.step) * l.step;
    l.high = std::ceil(maxValue / l.step) * l.step;
    if (l.high <= l.low)
        l.high = l.low + l.step;

    int valueWidth = 0;
    // The half-step tolerance keeps the top tick in the loop, even when repeated addition leaves v
    // a hair above high. The same loop runs in paintEvent.
    for (double v = l.low; v <= l.high + l.step / 2; v += l.step)
        valueWidth = std::max(valueWidth, fm.horizontalAdvance(ui::NumberText(v)));
    int labelWidth = 0;
    for (const Bar& bar : bars)
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(bar.label));

    // The left margin holds the widest tick label and a small gap.
    const double left = valueWidth + 10, right = 10;
    // Half a line more at the top keeps the top tick's label, which is centred on its grid line,
    // from being cut off.
    const double top = (title.isEmpty() ? 0 : fm.height() + 6) + fm.height() / 2.0 + 4;
    const double slot = bars.isEmpty() ? 0 : (width() - left - right) / bars.size();
    // Labels turn upright as soon as the widest one, plus 6 px, is wider than a bar's slot.
    l.upright = !bars.isEmpty() && labelWidth + 6 > slot;
    double bottom = fm.height() + 8;
    if (l.upright) {
        bottom = std::min<double>(labelWidth, height() * 0.35) + 8;
        // This is how many slots one upright line of text needs. Example: a 14 px font and 5 px
        // slots give ceil(16/5) = 4, so every fourth bar is labelled. The 0.01 floor avoids a
        // division by zero.
        l.labelEvery = std::max(1, int(std::ceil((fm.height() + 2) / std::max(slot, 0.01))));
    }
    // The plot is kept at least 1×1, so the value-to-pixel mapping never divides by zero height.
    l.plot = QRectF(left, top, std::max(1.0, width() - left - right), std::max(1.0, height() - top - bottom));
    l.slot = slot;
    return l;
}

QRectF TBarChart::BarRect(const Layout& l, int index) const
{
    // Maps a value linearly onto the plot: low goes to the plot's bottom edge and high to its top
    // edge.
    const auto y = [&](double v) { return l.plot.bottom() - (v - l.low) / (l.high - l.low) * l.plot.height(); };
    // A non-finite value is drawn as a bar of zero height.
    const double value = std::isfinite(bars[index].value) ? bars[index].value : 0;
    // The bar takes 80% of its slot, clamped to 1..72 px, and is centred in the slot.
    const double barWidth = std::clamp(l.slot * (1 - Gap), 1.0, MaxBarWidth);
    const double x = l.plot.left() + index * l.slot + (l.slot - barWidth) / 2;
    const double zero = y(0), end = y(value);
    // The rectangle spans from the zero line to the value, so a negative bar reaches downward.
    return QRectF(x, std::min(zero, end), barWidth, std::abs(end - zero));
}

int TBarChart::BarAt(const QPoint& point) const
{
    if (bars.isEmpty())
        return -1;
    // The layout is measured again at the current size, so a hit matches the bars as last painted.
    const Layout l = Measure();
    if (point.x() < l.plot.left() || point.x() >= l.plot.right() || point.y() < l.plot.top() ||
        point.y() > l.plot.bottom())
        return -1;
    // Only the plot area counts; the label strip below it does not hit a bar.
    const int index = int((point.x() - l.plot.left()) / l.slot);
    return index >= 0 && index < bars.size() ? index : -1;
}

void TBarChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    p.setRenderHint(QPainter::Antialiasing, false);
    const QFontMetrics fm(font());
    const Layout l = Measure();

    if (!title.isEmpty()) {
        p.setPen(palette().text().color());
        p.drawText(QRectF(0, 4, width(), fm.height()), Qt::AlignHCenter | Qt::AlignVCenter, title);
    }

    // Value ticks and their grid lines, then the base line at zero.
    const auto y = [&](double v) { return l.plot.bottom() - (v - l.low) / (l.high - l.low) * l.plot.height(); };
    for (double v = l.low; v <= l.high + l.step / 2; v += l.step) {
        const double at = y(v);
        p.setPen(GridColour);
        p.drawLine(QPointF(l.plot.left(), at), QPointF(l.plot.right(), at));
        p.setPen(palette().text().color());
        p.drawText(QRectF(0, at - fm.height() / 2.0, l.plot.left() - 6, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                   ui::NumberText(std::abs(v) < l.step / 1e6 ? 0 : v));
    }
    p.setPen(AxisColour);
    p.drawLine(QPointF(l.plot.left(), l.plot.top()), QPointF(l.plot.left(), l.plot.bottom()));
    // The base line sits at y(0), which always lies within the axis because Measure includes zero.
    p.drawLine(QPointF(l.plot.left(), y(0)), QPointF(l.plot.right(), y(0)));

    if (bars.isEmpty())
        return;

    for (int i = 0; i < bars.size(); ++i) {
        const QRectF bar = BarRect(l, i);
        p.fillRect(bar, bars[i].value < 0 ? NegativeColour : PositiveColour);

        // The value at the bar's end, where it fits.
        const QString valueText = ui::NumberText(bars[i].value);
        // The value is drawn only if it fits within one slot, and never for a zero bar.
        if (fm.horizontalAdvance(valueText) + 2 <= l.slot && bars[i].value != 0) {
            p.setPen(palette().text().color());
            // The box is widened by a slot on each side so that centred text is not clipped. It
            // sits above the top of a positive bar and below the bottom of a negative one.
            const QRectF box = bars[i].value > 0 ? QRectF(bar.left() - l.slot, bar.top() - fm.height(), bar.width() + 2 * l.slot, fm.height())
                                                  : QRectF(bar.left() - l.slot, bar.bottom(), bar.width() + 2 * l.slot, fm.height());
            p.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, valueText);
        }

        // The label under the plot: across when it fits, else upright and only every labelEvery-th.
        if (i % l.labelEvery != 0)
            continue;
        p.setPen(palette().text().color());
        const double centre = l.plot.left() + (i + 0.5) * l.slot;
        if (!l.upright) {
            p.drawText(QRectF(centre - l.slot / 2, l.plot.bottom() + 4, l.slot, fm.height()), Qt::AlignCenter,
                       bars[i].label);
        } else {
            const double room = height() - l.plot.bottom() - 6;
            const QString text = fm.elidedText(bars[i].label, Qt::ElideRight, int(room));
            p.save();
            // After the −90° turn, the x axis points up the screen. Drawing at −advance therefore
            // ends the text 4 px under the plot and runs it downward, read from bottom to top. The
            // ascent shift centres the glyphs on the slot.
            p.translate(centre + fm.ascent() / 2.0 - 1, l.plot.bottom() + 4);
            p.rotate(-90);
            p.drawText(QPointF(-fm.horizontalAdvance(text), 0), text);
            p.restore();
        }
    }
}

bool TBarChart::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        // The tool tip is built here from the bar under the pointer. The event is consumed either
        // way, so the base class shows no tool tip of its own.
        const int index = BarAt(help->pos());
        if (index >= 0)
            QToolTip::showText(help->globalPos(), bars[index].label + QStringLiteral("：") + ui::NumberText(bars[index].value),
                               this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}
