#pragma once

#include <QImage>
#include <QObject>
#include <QRgb>
#include <QString>

#include <memory>
#include <vector>

class TMapItemIterator;

// A marker on the map: its centre in picture pixels (not zoomed), its selection and lock state
// and the colour of its inner square. Every change is reported to the list that holds it; a map
// holds thousands of markers, so they are no QObjects of their own.
class TMapItem
{
public:
    TMapItem() = default;
    TMapItem(const TMapItem &) = delete;
    TMapItem &operator=(const TMapItem &) = delete;
    virtual ~TMapItem() = default;

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Refused while locked, below the marker's own size (so that it never hangs off the top or
    // left edge) and when nothing changes.
    virtual void SetX(int value);
    virtual void SetY(int value);
    virtual void SetSelected(bool value);
    virtual void SetLocked(bool value);
    // Draws the marker into the bitmap, which it sizes itself; transparent where it draws nothing.
    virtual void Draw(QImage &bitmap, bool blink) const = 0;

    int X() const { return m_x; }
    int Y() const { return m_y; }
    bool Selected() const { return m_selected; }
    bool Locked() const { return m_locked; }
    QRgb Color() const { return m_color; }
    void setColor(QRgb value);

    // The marker's picture for that blink phase, drawn again only after a change.
    const QImage &Bitmap(bool blink) const;

protected:
    void changed();

private:
    friend class TMapItemIterator;

    TMapItemIterator *m_owner = nullptr; // the list that holds the marker
    int m_x = 0;
    int m_y = 0;
    bool m_selected = false;
    bool m_locked = false;
    QRgb m_color = qRgb(255, 255, 255);
    mutable QImage m_bitmaps[2];
    mutable bool m_drawn[2] = { false, false };
};

// A 20 x 20 marker with a name shown in a label beside it.
class TNamedMapItem : public TMapItem
{
public:
    int Width() const override { return 20; }
    int Height() const override { return 20; }
    void Draw(QImage &bitmap, bool blink) const override;

    QString Name() const { return m_name; }
    void SetName(const QString &value);
    bool ShowLabel() const { return m_showLabel; }
    void setShowLabel(bool value);

    // The key drawn on locked markers: 5 x 9, red with a yellow key.
    static const QImage &lockImage();

private:
    QString m_name;
    bool m_showLabel = false;
};

// The markers in order; owns them. Any change of a marker, and every Add and Clear, is reported
// by `changed`. A bulk change can hold the reports back and make one at its end.
class TMapItemIterator : public QObject
{
    Q_OBJECT
public:
    TMapItemIterator() = default;

    virtual int Count() const { return static_cast<int>(m_items.size()); }
    // None for an index outside 0 to Count() - 1.
    virtual TMapItem *Items(int index) const;
    virtual void Clear();
    // Takes the marker and returns its index (-1 for none). Owning it, the list cannot be handed
    // a marker it already holds.
    virtual int Add(std::unique_ptr<TMapItem> item);
    int IndexOf(const TMapItem *item) const;
    // Counts the Clear calls: markers held elsewhere are gone once it moves.
    quint64 generation() const { return m_generation; }

signals:
    void changed();

protected:
    void beginUpdate() { ++m_updateDepth; }
    void endUpdate();
    // Announces a change now, or once the update ends.
    void reportChange();

private:
    friend class TMapItem;

    std::vector<std::unique_ptr<TMapItem>> m_items;
    int m_updateDepth = 0;
    bool m_pending = false;
    quint64 m_generation = 0;
};
