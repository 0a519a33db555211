#pragma once

#include <QList>
#include <QPointer>
#include <QPolygon>
#include <QRect>
#include <QTimer>
#include <QWidget>

class QLabel;
class QWindow;

// A speech-balloon pop-up: a rounded body with an optional icon and bold title and any number of
// further lines, and a tail whose tip touches a point on the screen (normally a point on the edge
// of a control). It hides after its timeout, when clicked, or when the operator turns to another
// window. It is shown without taking the focus, so the operator can go on typing in the field it
// points at.
class TBalloon : public QWidget
{
    Q_OBJECT
public:
    enum TPlacement { bpAboveLeft, bpAboveRight, bpBelowLeft, bpBelowRight };

    static constexpr int TailHeight = 15;
    static constexpr int TailWidth = 15;
    static constexpr int TailOffset = 15;
    static constexpr int Margin = 10;
    static constexpr int CornerSize = 5;

    explicit TBalloon(QWidget *owner = nullptr);

    // Setting any anchor lays the balloon out again at once.
    QWidget *AnchorControl() const { return m_anchorControl; }
    void setAnchorControl(QWidget *control);
    int HorzAnchor() const { return m_horzAnchor; } // 0 left, 1 centre, 2 right
    void setHorzAnchor(int anchor);
    int VertAnchor() const { return m_vertAnchor; } // 0 top, 1 middle, 2 bottom
    void setVertAnchor(int anchor);
    int AnchorX() const { return m_anchorX; }
    void setAnchorX(int x);
    int AnchorY() const { return m_anchorY; }
    void setAnchorY(int y);
    TPlacement Placement() const { return m_placement; }

    // Plain stores: the caption and the timeout take effect at the next layout.
    QString Caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }
    int Timeout() const { return m_timeout; }
    void setTimeout(int milliseconds) { m_timeout = milliseconds; }
    bool HideOnDeactivate() const { return m_hideOnDeactivate; }
    void setHideOnDeactivate(bool hide) { m_hideOnDeactivate = hide; }

    // "ERROR", "INFO" or "WARNING"; another name leaves the icon as it was.
    void LoadIcon(const QString &name);
    // Appends a line (in practice a label, which is sized to its text at each layout). The
    // balloon becomes its parent but does not own it.
    void AddLine(QWidget *line);

    void Show();
    void Hide();
    void Layout();

    // The shape in window coordinates, as the last layout left it.
    QRect bodyRect() const { return m_body; }
    QPolygon tailPolygon() const { return m_tail; }
    // The corner of the tail that touches the anchor point, in window coordinates.
    QPoint tailTip() const { return m_tail.value(1); }
    QLabel *titleLabel() const { return m_title; }
    QLabel *iconLabel() const { return m_icon; }
    QTimer *timer() { return &m_timer; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void computeAnchor();
    void focusWindowChanged(QWindow *window);
    QPainterPath outline() const;

    QPointer<QWidget> m_anchorControl;
    int m_horzAnchor = 1;
    int m_vertAnchor = 0;
    int m_anchorX = 0;
    int m_anchorY = 0;
    TPlacement m_placement = bpAboveLeft;
    QString m_caption;
    int m_timeout = 0;
    bool m_hideOnDeactivate = true;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QList<QPointer<QWidget>> m_lines;
    QTimer m_timer;
    QRect m_body;
    QPolygon m_tail;
    QPointer<QWindow> m_activeAtShow;
};
