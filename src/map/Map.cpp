/*
 * Shows a BMP picture, zoomed and scrolled, with the adaptor's markers on top. LoadPicture keeps a
 * 32-bit colour copy and a gray copy. Every setter that changes the view calls Refresh, which
 * sizes the back buffer to the paint area (or to the set buffer size), redraws it through Render
 * and asks the paint area to show it. The mouse handlers share m_pressed, m_panning, m_dragging
 * and m_last: mouseDown chooses between panning and dragging, mouseMove scrolls, moves the pressed
 * marker or reports hovering, and mouseUp selects and reports a click. Held marker pointers are
 * dropped when the adaptor is replaced or its markers are rebuilt.
 */
#include "Map.h"

#include "BitmapConvert.h"
#include "PictureLoader.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

TMap::TMap(QObject *parent)
    : QObject(parent)
{
    m_blinkTimer.setInterval(BlinkInterval);
    connect(&m_blinkTimer, &QTimer::timeout, this, &TMap::blinkTick);
    m_blinkTimer.start();
    // m_bufferSize starts as an invalid size, so without a paint area the buffer stays null and
    // Render draws nothing.
    Refresh();
}

TMap::~TMap()
{
    m_blinkTimer.stop();
    m_area = nullptr;
}

void TMap::AttachPaintBox(TPaintArea *area)
{
    if (area == m_area)
        return;
    m_area = area;
    Refresh();
}

void TMap::SetAdaptor(std::unique_ptr<TMapItemIterator> adaptor)
{
    if (adaptor.get() == m_adaptor.get())
        return;
    // The held pointers belong to the old adaptor's markers, which the move below destroys, so
    // they are cleared first.
    m_pressed = m_hovered = m_selected = nullptr;
    m_adaptor = std::move(adaptor);
    if (m_adaptor) {
        // Remembered so that itemsChanged forgets the held pointers only when the markers are
        // rebuilt, not on every change.
        m_generation = m_adaptor->generation();
        connect(m_adaptor.get(), &TMapItemIterator::changed, this, &TMap::itemsChanged);
    }
    Refresh();
}

bool TMap::LoadPicture(QIODevice &stream, QString *error)
{
    // A device that cannot seek, such as a sequential one, is refused here rather than read from
    // the middle.
    if (!stream.seek(0)) {
        if (error)
            *error = QStringLiteral("the picture stream cannot be rewound");
        return false;
    }
    return LoadPicture(stream.readAll(), error);
}

bool TMap::LoadPicture(const QByteArray &bmp, QString *error)
{
    // Neither Render nor invalidate runs here, so the old view stays on screen until the next
    // Refresh.
    if (bmp.isEmpty()) {
        m_picture = QImage();
        m_gray = QImage();
        return true;
    }
    rm::TPictureLoad read = rm::ReadPicture(bmp, "bmp");
    if (!read.ok()) {
        if (error)
            *error = QStringLiteral("The map picture %1").arg(read.Error);
        return false;
    }
    QImage picture = std::move(read.Image);
    // One 32-bit form for drawing and converting: a palette picture would otherwise be converted
    // again on every stretched copy.
    picture.convertTo(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    m_picture = std::move(picture);
    // The depth of the file decides, not the 32-bit form it is drawn from.
    m_gray = rm::grayConverts(rm::bmpBitCount(bmp)) ? rm::grayCopy(m_picture) : m_picture;
    Render();
    if (m_area)
        m_area->invalidate();
    emit pictureChanged();
    return true;
}

QByteArray TMap::SavePicture() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The result of the write is ignored; with no picture nothing is written and the array stays
    // empty.
    SavePicture(buffer);
    return bytes;
}

bool TMap::SavePicture(QIODevice &stream) const
{
    if (IsEmpty())
        return true;
    return m_picture.save(&stream, "BMP");
}

void TMap::SetGrayScale(bool value)
{
    if (value == m_grayScale)
        return;
    m_grayScale = value;
    Refresh();
}

void TMap::SetZoom(int percent)
{
    // Out-of-range zooms and any zoom without a picture are ignored rather than clamped; the
    // offsets are not clamped again afterwards.
    if (IsEmpty() || percent == m_zoom || percent < MinZoom || percent > MaxZoom)
        return;
    m_zoom = percent;
    Refresh();
}

QRect TMap::sourceRect() const
{
    const double z = scale();
    const QSize view = viewSize();
    // Example: a view 400 pixels wide at 150 % covers 401 / 1.5, truncated to 267 picture pixels.
    const int width = static_cast<int>((view.width() + 1) / z);
    const int height = static_cast<int>((view.height() + 1) / z);
    return QRect(m_offsetX, m_offsetY, width, height);
}

namespace {

// An offset pulled back so that a view of that span does not run past the picture's edge, and
// never below 0.
int clampedOffset(int value, int span, int extent)
{
    // Example: value 900, span 267, extent 1000 gives end 1167, so the offset is pulled back by
    // 167 to 733; a span wider than the picture gives 0.
    const int end = value + span;
    return end > extent ? std::max(0, value - (end - extent)) : value;
}

} // namespace

void TMap::SetOffsetX(int value)
{
    // Negative values are ignored rather than clamped to 0.
    if (value == m_offsetX || value < 0)
        return;
    m_offsetX = clampedOffset(value, sourceRect().width(), m_picture.width());
    Refresh();
}

void TMap::SetOffsetY(int value)
{
    if (value == m_offsetY || value < 0)
        return;
    m_offsetY = clampedOffset(value, sourceRect().height(), m_picture.height());
    Refresh();
}

void TMap::SelectItem(TMapItem *item)
{
    if (item == m_selected)
        return;
    // The flag moves from the old marker to the new one; null only deselects.
    if (m_selected)
        m_selected->SetSelected(false);
    m_selected = item;
    if (m_selected)
        m_selected->SetSelected(true);
}

QPoint TMap::itemCenter(const TMapItem &item) const
{
    const double z = scale();
    // Position and offset are scaled and truncated separately. Example: X 101, offset 50, zoom 150
    // gives 151 - 75 = 76.
    return QPoint(static_cast<int>(item.X() * z) - static_cast<int>(m_offsetX * z),
        static_cast<int>(item.Y() * z) - static_cast<int>(m_offsetY * z));
}

TMapItem *TMap::ItemAt(int x, int y) const
{
    if (!m_adaptor)
        return nullptr;
    const int count = m_adaptor->Count();
    for (int i = 0; i < count; ++i) {
        TMapItem *item = m_adaptor->Items(i);
        const QPoint c = itemCenter(*item);
        const int hw = item->Width() / 2;
        const int hh = item->Height() / 2;
        // The hit square is half-open: a width of 15 gives half-width 7, covering centre - 7 up to
        // centre + 6.
        if (x >= c.x() - hw && x < c.x() + hw && y >= c.y() - hh && y < c.y() + hh)
            return item;
    }
    return nullptr;
}

void TMap::Refresh()
{
    const QSize size = m_area ? m_area->areaSize() : m_bufferSize;
    if (size != m_buffer.size()) {
        // The buffer is recreated only when the size changes; an empty size leaves it null.
        m_buffer = size.isEmpty() ? QImage() : QImage(size, QImage::Format_RGB32);
    }
    Render();
    if (m_area)
        m_area->invalidate();
}

void TMap::drawArrow(QPainter &painter, const QPoint *points)
{
    // The outline alternates between red and white with each blink tick.
    painter.setPen(QPen(m_blink ? QColor(Qt::red) : QColor(Qt::white), 1));
    painter.setBrush(Qt::blue);
    painter.drawPolygon(points, 7);
}

void TMap::Render()
{
    if (m_buffer.isNull())
        return;
    const int w = m_buffer.width();
    const int h = m_buffer.height();
    QPainter p(&m_buffer);
    p.fillRect(0, 0, w, h, Qt::white);
    QFont bold = QGuiApplication::font();
    bold.setBold(true);
    p.setFont(bold);
    const QFontMetrics metrics(bold);

    if (IsEmpty()) {
        const QString text = QStringLiteral("No Map Image");
        const int tw = metrics.horizontalAdvance(text);
        const int th = metrics.height();
        p.setPen(Qt::red);
        p.drawText(QRect((w - tw) / 2, (h - th) / 2, tw, th), Qt::AlignLeft | Qt::AlignTop, text);
    } else {
        const QImage &source = m_grayScale ? m_gray : m_picture;
        // The picture is stretched by exactly the zoom, so that it lines up with the markers
        // (placed by the zoom) to the last pixel and 100 % is a plain copy. Where the view
        // reaches past the picture it stays white.
        const double z = scale();
        // Example: zoom 200 and a buffer 400 wide take 200 picture pixels; a picture 150 wide at
        // offset 0 gives inside 150 wide, drawn to 0..300.
        const QRectF from(m_offsetX, m_offsetY, w / z, h / z);
        const QRectF inside = from.intersected(QRectF(source.rect()));
        if (!inside.isEmpty()) {
            const QRectF to((inside.x() - from.x()) * z, (inside.y() - from.y()) * z, inside.width() * z,
                inside.height() * z);
            p.drawImage(to, source, inside);
        }
        // An arrow appears only when part of the picture lies left of (or above) the view.
        if (m_offsetX > 0) {
            const QPoint left[]
                = { { 14, 8 }, { 20, 2 }, { 20, 6 }, { 26, 6 }, { 26, 10 }, { 20, 10 }, { 20, 14 } };
            drawArrow(p, left);
        }
        if (m_offsetY > 0) {
            const QPoint up[]
                = { { 8, 14 }, { 14, 20 }, { 10, 20 }, { 10, 26 }, { 6, 26 }, { 6, 20 }, { 2, 20 } };
            drawArrow(p, up);
        }
        const QString zoom = QStringLiteral("%1%").arg(m_zoom);
        const int tw = metrics.horizontalAdvance(zoom);
        const int th = metrics.height();
        auto text
            = [&](int x, int y) { p.drawText(QRect(x, y, tw, th), Qt::AlignLeft | Qt::AlignTop, zoom); };
        // The label is drawn four times in black, each one pixel off, then in white on top, giving
        // an outline that reads on any picture.
        p.setPen(Qt::black);
        text(w - tw - 3, 4);
        text(w - tw - 5, 4);
        text(w - tw - 4, 3);
        text(w - tw - 4, 5);
        p.setPen(Qt::white);
        text(w - tw - 4, 4);
    }

    if (m_adaptor) {
        // The first marker ends up on top, as it is also the one a click finds.
        for (int i = m_adaptor->Count() - 1; i >= 0; --i)
            DrawItem(p, *m_adaptor->Items(i));
    }
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    // The frame sits on the last row and column, hence the minus one.
    p.drawRect(0, 0, w - 1, h - 1);
}

void TMap::DrawItem(QPainter &painter, TMapItem &item)
{
    const QPoint c = itemCenter(item);
    const QPoint topLeft(c.x() - item.Width() / 2, c.y() - item.Height() / 2);
    // Markers far outside the view cost nothing: a label never reaches left of or above its box.
    if (topLeft.x() >= m_buffer.width() || topLeft.y() >= m_buffer.height())
        return;
    // The bitmap may be larger than the marker's square, for instance with a label, so its own
    // size decides the test below.
    const QImage &bitmap = item.Bitmap(m_blink);
    if (topLeft.x() + bitmap.width() <= 0 || topLeft.y() + bitmap.height() <= 0)
        return;
    painter.drawImage(topLeft, bitmap);
}

void TMap::blinkTick()
{
    m_blink = !m_blink;
    // Each tick redraws the whole view, not just the markers.
    Refresh();
}

void TMap::itemsChanged()
{
    // Markers rebuilt since the last change are new objects: forget the old ones.
    if (m_adaptor->generation() != m_generation) {
        m_generation = m_adaptor->generation();
        m_pressed = m_hovered = m_selected = nullptr;
    }
    // A change raised while NormalizeItems runs is not normalized or rendered here; the outer
    // call's Refresh covers it.
    if (m_normalizing)
        return;
    NormalizeItems();
    Refresh();
}

void TMap::NormalizeItems()
{
    if (!m_adaptor || IsEmpty())
        return;
    m_normalizing = true;
    for (int i = 0; i < m_adaptor->Count(); ++i) {
        TMapItem *item = m_adaptor->Items(i);
        // Example: a marker 16 wide at X 5 is moved to X 16; nothing changes while there is no
        // picture.
        if (item->X() < item->Width())
            item->SetX(item->Width());
        if (item->Y() < item->Height())
            item->SetY(item->Height());
    }
    m_normalizing = false;
}

void TMap::setCursor(Qt::CursorShape shape)
{
    if (m_area)
        m_area->setAreaCursor(shape);
}

void TMap::mouseDown(int x, int y)
{
    m_pressed = ItemAt(x, y);
    // A press on a marker without AllowDrag starts nothing; it only marks the marker for the click
    // in mouseUp.
    if (!m_pressed) {
        m_panning = true;
        setCursor(Qt::SizeAllCursor);
    } else if (AllowDrag) {
        m_dragging = true;
        setCursor(Qt::ClosedHandCursor);
    }
    m_last = QPoint(x, y);
}

void TMap::mouseMove(int x, int y)
{
    const double z = scale();
    if (m_panning) {
        // Example: moving 30 pixels left at zoom 150 adds 30 / 1.5 = 20 picture pixels to the
        // offset, which SetOffsetX then clamps.
        SetOffsetX(static_cast<int>((m_last.x() - x) / z) + m_offsetX);
        SetOffsetY(static_cast<int>((m_last.y() - y) / z) + m_offsetY);
        m_last = QPoint(x, y);
        m_hovered = nullptr;
    } else if (m_dragging) {
        if (m_pressed) {
            TMapItem *item = m_pressed;
            // The mouse point is turned back into picture coordinates: paint-area pixels divided
            // by the zoom, plus the offset.
            item->SetX(static_cast<int>(x / z + m_offsetX));
            // A rebuild between the two moves would have taken the marker away.
            if (m_pressed)
                item->SetY(static_cast<int>(y / z + m_offsetY));
        }
        m_hovered = nullptr;
    } else {
        TMapItem *item = ItemAt(x, y);
        if (item == m_hovered)
            return;
        m_hovered = item;
        if (item) {
            const QPoint c(
                static_cast<int>(z * (item->X() - m_offsetX)), static_cast<int>(z * (item->Y() - m_offsetY)));
            // Without a paint area the paint-area point is reported as it is.
            const QPoint screen = m_area ? m_area->areaToScreen(c) : c;
            emit itemEntered(item, screen.x(), screen.y());
        }
    }
}

void TMap::mouseUp(int x, int y)
{
    // The click is reported wherever the release happens, as long as the press was on a marker.
    if (m_pressed) {
        SelectItem(m_pressed);
        emit itemClicked(m_selected, x, y);
    }
    // Press, pan and drag state are all cleared on every release.
    m_pressed = nullptr;
    m_panning = false;
    m_dragging = false;
    setCursor(Qt::ArrowCursor);
}
