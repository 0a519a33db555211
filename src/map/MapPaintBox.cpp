/*
 * Shows the attached map's back buffer, or white when there is none, and forwards mouse presses,
 * moves and releases to the map in widget coordinates. SetMap detaches the old map only if that
 * map still points here.
 */
#include "MapPaintBox.h"

#include <QMouseEvent>
#include <QPainter>

TMapPaintBox::TMapPaintBox(QWidget *parent)
    : QWidget(parent)
{
    // With tracking on, moves without a pressed button also reach the map.
    setMouseTracking(true);
    // The widget paints its own background, so Qt does not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TMapPaintBox::SetMap(TMap *map)
{
    if (map == m_map)
        return;
    // Another box may have taken the map over; it is detached only while it still points at this
    // one.
    if (m_map && m_map->paintBox() == this)
        m_map->AttachPaintBox(nullptr);
    m_map = map;
    if (m_map)
        m_map->AttachPaintBox(this);
    update();
}

void TMapPaintBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_map && !m_map->backBuffer().isNull())
        painter.drawImage(0, 0, m_map->backBuffer());
    else
        painter.fillRect(rect(), Qt::white);
}

void TMapPaintBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The view follows the new size at once rather than at the next blink.
    if (m_map)
        m_map->Refresh();
}

void TMapPaintBox::mousePressEvent(QMouseEvent *event)
{
    if (m_map)
        m_map->mouseDown(event->position().toPoint().x(), event->position().toPoint().y());
}

void TMapPaintBox::mouseMoveEvent(QMouseEvent *event)
{
    if (m_map)
        m_map->mouseMove(event->position().toPoint().x(), event->position().toPoint().y());
}

void TMapPaintBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_map)
        m_map->mouseUp(event->position().toPoint().x(), event->position().toPoint().y());
}
