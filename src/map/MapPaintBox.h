#pragma once

#include "Map.h"

#include <QWidget>

// The paint area of the map window: shows the map's back buffer and hands it the mouse.
class TMapPaintBox : public QWidget, public TPaintArea
{
    Q_OBJECT
public:
    explicit TMapPaintBox(QWidget *parent = nullptr);

    // The map drawn here, or none; the map attaches itself through AttachPaintBox.
    void SetMap(TMap *map);
    TMap *Map() const { return m_map; }

    QSize areaSize() const override { return size(); }
    void invalidate() override { update(); }
    QPoint areaToScreen(QPoint point) const override { return mapToGlobal(point); }
    void setAreaCursor(Qt::CursorShape shape) override { setCursor(shape); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TMap *m_map = nullptr;
};
