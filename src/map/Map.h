#pragma once

#include "MapItems.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QTimer>

#include <memory>

class QIODevice;

// What the map needs of the widget it draws on: its size, a repaint, screen coordinates and the
// mouse cursor. The window side implements it; tests use a plain object.
class TPaintArea
{
public:
    virtual ~TPaintArea() = default;
    virtual QSize areaSize() const = 0;
    // Show the map's back buffer again (drawn at 0, 0).
    virtual void invalidate() = 0;
    virtual QPoint areaToScreen(QPoint point) const = 0;
    virtual void setAreaCursor(Qt::CursorShape shape) = 0;
};

// The map: a picture shown zoomed and scrolled in colour or gray, with the markers of an adaptor
// on top. Everything is rendered into a back buffer the size of the paint area, which reaches
// the screen in one copy. The paint area forwards its mouse events to mouseDown/mouseMove/mouseUp.
class TMap : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxZoom = 300;
    static constexpr int MinZoom = 20;
    static constexpr int BlinkInterval = 1000;

    explicit TMap(QObject *parent = nullptr);
    ~TMap() override;

    void AttachPaintBox(TPaintArea *area);
    TPaintArea *paintBox() const { return m_area; }
    // Takes the adaptor; the previous one and its markers are destroyed.
    void SetAdaptor(std::unique_ptr<TMapItemIterator> adaptor);
    TMapItemIterator *Adaptor() const { return m_adaptor.get(); }

    // Reads a BMP image; an empty stream clears the picture without pictureChanged. A stream
    // that is not a BMP image leaves the picture as it was and answers false with the reason.
    bool LoadPicture(const QByteArray &bmp, QString *error = nullptr);
    bool LoadPicture(QIODevice &stream, QString *error = nullptr);
    // The colour picture as a BMP image (empty when there is no picture).
    QByteArray SavePicture() const;
    bool SavePicture(QIODevice &stream) const;
    bool IsEmpty() const { return m_picture.isNull() || m_picture.width() == 0 || m_picture.height() == 0; }
    const QImage &Picture() const { return m_picture; }
    const QImage &grayPicture() const { return m_gray; }

    bool GrayScale() const { return m_grayScale; }
    void SetGrayScale(bool value);
    int Zoom() const { return m_zoom; }
    void SetZoom(int percent);
    int OffsetX() const { return m_offsetX; }
    int OffsetY() const { return m_offsetY; }
    void SetOffsetX(int value);
    void SetOffsetY(int value);
    bool AllowDrag = false;

    void SelectItem(TMapItem *item);
    TMapItem *selectedItem() const { return m_selected; }
    TMapItem *hoveredItem() const { return m_hovered; }
    // The marker under a paint-area point: the first in list order whose square holds it.
    TMapItem *ItemAt(int x, int y) const;
    // A marker's centre in paint-area pixels.
    QPoint itemCenter(const TMapItem &item) const;

    // Sizes the back buffer to the paint area, renders and shows it.
    void Refresh();
    virtual void Render();
    virtual void DrawItem(QPainter &painter, TMapItem &item);
    const QImage &backBuffer() const { return m_buffer; }
    // The back buffer's size when no paint area is attached (tests, off-screen use).
    void setBufferSize(QSize size) { m_bufferSize = size; }
    bool Blink() const { return m_blink; }
    // One tick of the blink timer.
    void blinkTick();

    void mouseDown(int x, int y);
    void mouseMove(int x, int y);
    void mouseUp(int x, int y);
    bool panning() const { return m_panning; }
    bool dragging() const { return m_dragging; }

signals:
    // A picture was loaded.
    void pictureChanged();
    // The mouse came onto a marker; its centre in screen coordinates.
    void itemEntered(TMapItem *item, int screenX, int screenY);
    // A marker was clicked (and selected); the paint-area point of the release.
    void itemClicked(TMapItem *item, int x, int y);

private:
    double scale() const { return m_zoom / 100.0; }
    QSize viewSize() const { return m_buffer.size(); }
    // The part of the picture that fills the view.
    QRect sourceRect() const;
    void itemsChanged();
    void NormalizeItems();
    void drawArrow(QPainter &painter, const QPoint *points);
    void setCursor(Qt::CursorShape shape);

    QImage m_buffer;
    QSize m_bufferSize;
    QImage m_picture; // 32-bit, straight from the loaded BMP
    QImage m_gray;
    TPaintArea *m_area = nullptr;
    std::unique_ptr<TMapItemIterator> m_adaptor;
    bool m_grayScale = false;
    int m_offsetX = 0;
    int m_offsetY = 0;
    int m_zoom = 100;
    QTimer m_blinkTimer;
    bool m_blink = false;
    bool m_panning = false;
    bool m_dragging = false;
    QPoint m_last;
    TMapItem *m_pressed = nullptr;
    TMapItem *m_hovered = nullptr;
    TMapItem *m_selected = nullptr;
    bool m_normalizing = false;
    quint64 m_generation = 0; // of the adaptor's markers the held pointers belong to
};
