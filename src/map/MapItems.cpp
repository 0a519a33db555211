/*
 * Implements the markers and the list that owns them. Each setter that changes a value clears both
 * cached blink bitmaps and asks the owning TMapItemIterator to report the change, which it emits
 * at once or, inside a beginUpdate/endUpdate pair, once at the end. Bitmap draws through the
 * virtual Draw only on demand, and named markers share one font metrics object and one lock image.
 */
#include "MapItems.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

void TMapItem::SetX(int value)
{
    // The value must be at least the marker's width: for a 20-pixel named marker, X = 19 is
    // refused and 20 accepted. A locked marker ignores every move.
    if (m_locked || value < Width() || value == m_x)
        return;
    m_x = value;
    changed();
}

void TMapItem::SetY(int value)
{
    if (m_locked || value < Height() || value == m_y)
        return;
    m_y = value;
    changed();
}

void TMapItem::SetSelected(bool value)
{
    if (value == m_selected)
        return;
    m_selected = value;
    changed();
}

void TMapItem::SetLocked(bool value)
{
    if (value == m_locked)
        return;
    m_locked = value;
    changed();
}

void TMapItem::setColor(QRgb value)
{
    if (value == m_color)
        return;
    m_color = value;
    changed();
}

const QImage &TMapItem::Bitmap(bool blink) const
{
    // Index 0 holds the normal picture and index 1 the blink phase; each is drawn on the first
    // request after a change and kept in mutable members, so a const caller can fill the cache.
    const int phase = blink ? 1 : 0;
    if (!m_drawn[phase]) {
        Draw(m_bitmaps[phase], blink);
        m_drawn[phase] = true;
    }
    return m_bitmaps[phase];
}

void TMapItem::changed()
{
    // Both phases become stale, since a changed property may show in either of them.
    m_drawn[0] = m_drawn[1] = false;
    // A marker not yet added has no owner and reports nothing.
    if (m_owner)
        m_owner->reportChange();
}

void TNamedMapItem::SetName(const QString &value)
{
    if (value == m_name)
        return;
    m_name = value;
    changed();
}

void TNamedMapItem::setShowLabel(bool value)
{
    if (value == m_showLabel)
        return;
    m_showLabel = value;
    changed();
}

const QImage &TNamedMapItem::lockImage()
{
    // Built once on first use and shared by all markers and by the auto-lock button's icon.
    static const QImage image = [] {
        QImage key(5, 9, QImage::Format_ARGB32_Premultiplied);
        key.fill(qRgb(255, 0, 0));
        const int yellow[][2] = { { 2, 1 }, { 1, 2 }, { 3, 2 }, { 2, 3 }, { 2, 4 }, { 2, 5 }, { 3, 5 },
            { 2, 6 }, { 2, 7 }, { 3, 7 } };
        for (const auto &p : yellow)
            key.setPixel(p[0], p[1], qRgb(255, 255, 0));
        return key;
    }();
    return image;
}

namespace {

// Building font metrics costs more than drawing a marker; markers share one set while the
// application font stays the same.
const QFontMetrics &labelMetrics()
{
    // The statics are compared with the current application font on each call, and the metrics are
    // rebuilt only when the font differs.
    static QFont font;
    static std::unique_ptr<QFontMetrics> metrics;
    const QFont current = QGuiApplication::font();
    if (!metrics || current != font) {
        font = current;
        metrics = std::make_unique<QFontMetrics>(font);
    }
    return *metrics;
}

} // namespace

void TNamedMapItem::Draw(QImage &bitmap, bool blink) const
{
    const QRect box(0, 0, 20, 20);
    QRect label = box;
    const QFont font = QGuiApplication::font();
    if (m_showLabel) {
        const QFontMetrics &metrics = labelMetrics();
        const int tw = metrics.horizontalAdvance(m_name);
        const int th = metrics.height();
        // For a name 40 pixels wide and a font 15 pixels high, the label spans 25 to 68 across and
        // 25 to 43 down: 2 pixels of padding on each side, placed diagonally off the 20 x 20 box.
        label = QRect(QPoint(25, 25), QPoint(25 + tw + 4 - 1, 25 + th + 4 - 1));
    }
    // Without a label the bitmap is just the 20 x 20 box; with one it reaches the label's lower
    // right corner, and the gap between them stays transparent.
    bitmap = QImage(label.right() + 1, label.bottom() + 1, QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(Qt::transparent);

    QPainter p(&bitmap);
    p.setFont(font);
    p.fillRect(box, Qt::white);
    p.setPen(Selected() ? Qt::red : Qt::black);
    // Shrinking by one pixel keeps the right and bottom edges of the outline inside the 20 x 20
    // box.
    p.drawRect(box.adjusted(0, 0, -1, -1));
    if (m_showLabel) {
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(19, 19, 25, 25);
        p.fillRect(label, Selected() ? QColor(153, 255, 255) : QColor(255, 255, 153));
        p.setPen(Qt::black);
        p.drawText(27, 27 + labelMetrics().ascent(), m_name);
        p.drawRect(label.adjusted(0, 0, -1, -1));
    }
    if (Locked())
        p.drawImage(0, 0, lockImage());
    // Width() / 4 is 5, so the coloured square is the middle 10 x 10 of the box; the blink phase
    // paints it white instead.
    const QRect inner = box.adjusted(Width() / 4, Height() / 4, -Width() / 4, -Height() / 4);
    p.fillRect(inner, blink ? QColor(Qt::white) : QColor(Color()));
}

TMapItem *TMapItemIterator::Items(int index) const
{
    // An index out of range, negative ones included, gives null without touching the vector.
    return index >= 0 && index < Count() ? m_items[static_cast<size_t>(index)].get() : nullptr;
}

void TMapItemIterator::Clear()
{
    m_items.clear();
    // The generation moves so that holders of marker pointers can tell those markers were
    // destroyed.
    ++m_generation;
    reportChange();
}

int TMapItemIterator::Add(std::unique_ptr<TMapItem> item)
{
    if (!item)
        return -1;
    // This owner pointer is what lets the marker's own setters reach reportChange.
    item->m_owner = this;
    m_items.push_back(std::move(item));
    reportChange();
    return Count() - 1;
}

int TMapItemIterator::IndexOf(const TMapItem *item) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].get() == item)
            return static_cast<int>(i);
    }
    return -1;
}

void TMapItemIterator::endUpdate()
{
    // Only the outermost endUpdate emits, and only if a change was reported meanwhile; a call at
    // depth 0 does nothing.
    if (m_updateDepth > 0 && --m_updateDepth == 0 && m_pending) {
        m_pending = false;
        emit changed();
    }
}

void TMapItemIterator::reportChange()
{
    if (m_updateDepth > 0) {
        m_pending = true;
        return;
    }
    emit changed();
}
