/*
 * Paints the two status widgets by hand. The bar fills its background, writes the state text in
 * bold from textOrigin and frames it in the text colour. The gauge fills a share of its width
 * proportional to its position. Both also set their accessible name from what they show.
 */
#include "StatusWidgets.h"

#include <QPainter>

#include <cmath>

TStatusImage::TStatusImage(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(BarHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QString());
}

void TStatusImage::setState(const rm::TStatusState &state)
{
    m_state = state;
    setAccessibleName(state.Text);
    // At once, as a status set in a long step must show before the step ends.
    repaint();
}

QPoint TStatusImage::textOrigin(int height, const QFontMetrics &metrics)
{
    // With a bar 22 high and a font 15 high, floor(3.5) puts the text at y 3; a font taller than
    // the bar gives a negative top.
    const int top = int(std::floor((height - metrics.height()) / 2.0));
    return { 10, top };
}

void TStatusImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor fill = toColor(m_state.Fill());
    const QColor ink = toColor(m_state.ink());
    const QRect area = rect();
    painter.fillRect(area, fill);
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(ink);
    const QFontMetrics metrics(bold);
    const QPoint origin = textOrigin(area.height(), metrics);
    painter.drawText(QRect(origin.x(), origin.y(), area.width() - origin.x(), metrics.height()),
        Qt::AlignLeft | Qt::AlignTop, m_state.Text);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area.adjusted(0, 0, -1, -1));
}

TGauge::TGauge(QWidget *parent)
    : QWidget(parent)
{
    setMinimumSize(60, 12);
    setPosition(0, Qt::green);
}

void TGauge::setPosition(int position, const QColor &colour)
{
    // Positions outside 0..Maximum() are clamped before they are drawn or named.
    m_position = std::clamp(position, 0, Maximum());
    m_colour = colour;
    setAccessibleName(QStringLiteral("Signal Strength %1 of %2").arg(m_position).arg(Maximum()));
    update();
}

void TGauge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = rect().adjusted(0, 0, -1, -1);
    painter.fillRect(area, palette().base());
    // Rounded down, so the bar reaches the full inner width only at Maximum().
    const int filled = area.width() * m_position / Maximum();
    painter.fillRect(QRect(area.left(), area.top(), filled, area.height() + 1), m_colour);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(area);
}
