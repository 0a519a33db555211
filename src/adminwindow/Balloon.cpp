/*
 * Lays out, shows and hides the speech balloon. computeAnchor turns the anchor control and its
 * horizontal and vertical anchor into a screen point and picks one of four placements. Layout then
 * stacks the icon, title and added lines, sizes the window and moves it so the tail's tip lands on
 * that point. It also cuts the window to the shape with a mask. outline() is the one shape used
 * for both the mask and the painted border, so the two always agree. Every anchor setter and every
 * Show run Layout, which also restarts the timeout.
 */
#include "Balloon.h"

#include "Artwork.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

namespace {

// Half a length rounded to the nearest integer, ties to even.
int halfRoundedToEven(int length)
{
    // Example: 7 gives 3.5, rounded to 4; 5 gives 2.5, rounded to 2; even lengths halve exactly.
    const int half = length / 2;
    if (length % 2 == 0)
        return half;
    return half % 2 == 0 ? half : half + 1;
}

} // namespace

TBalloon::TBalloon(QWidget *owner)
    : QWidget(
        owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("Balloon"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground, false);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("Icon"));
    m_icon->setFixedSize(16, 16);
    // Icon and title ignore the mouse, so a click on them reaches the balloon's mousePressEvent
    // and hides it.
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("Title"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Single-shot: Layout starts it anew on each layout with a positive timeout.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_timer.stop();
        hide();
    });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &TBalloon::focusWindowChanged);
}

void TBalloon::setAnchorControl(QWidget *control)
{
    m_anchorControl = control;
    Layout();
}

void TBalloon::setHorzAnchor(int anchor)
{
    // Clamped to 0..2 because the value indexes the three-entry xs/ys arrays and the 3 x 3
    // placement table.
    m_horzAnchor = qBound(0, anchor, 2);
    Layout();
}

void TBalloon::setVertAnchor(int anchor)
{
    m_vertAnchor = qBound(0, anchor, 2);
    Layout();
}

void TBalloon::setAnchorX(int x)
{
    // A point set here only lasts while there is no anchor control: computeAnchor overwrites it
    // from the control at each layout.
    m_anchorX = x;
    Layout();
}

void TBalloon::setAnchorY(int y)
{
    m_anchorY = y;
    Layout();
}

void TBalloon::LoadIcon(const QString &name)
{
    const QImage image = Artwork::balloonIcon(name);
    if (image.isNull())
        return;
    QPixmap pixmap = QPixmap::fromImage(image);
    // The artwork is drawn at twice the size: crisp on high-density screens, 16 x 16 points here.
    pixmap.setDevicePixelRatio(qreal(image.width()) / 16);
    m_icon->setPixmap(pixmap);
}

void TBalloon::AddLine(QWidget *line)
{
    if (!line)
        return;
    // Kept through QPointer: a line deleted elsewhere becomes null and Layout skips it, as it
    // skips one moved to another parent.
    line->setParent(this);
    line->move(0, 0);
    line->show();
    m_lines.append(line);
}

void TBalloon::computeAnchor()
{
    if (m_anchorControl) {
        const QPoint topLeft = m_anchorControl->mapToGlobal(QPoint(0, 0));
        const QSize size = m_anchorControl->size();
        // Example: a control at (100, 200) sized 81 x 30 gives xs {100, 140, 181} and ys {200,
        // 215, 230}; without a control the last AnchorX/AnchorY stand.
        const int xs[]
            = { topLeft.x(), topLeft.x() + halfRoundedToEven(size.width()), topLeft.x() + size.width() };
        const int ys[]
            = { topLeft.y(), topLeft.y() + halfRoundedToEven(size.height()), topLeft.y() + size.height() };
        m_anchorX = xs[m_horzAnchor];
        m_anchorY = ys[m_vertAnchor];
    }
    // Rows are the vertical anchor, columns the horizontal one: the top-centre default (0, 1) puts
    // the body above and left of the point, a bottom-right anchor (2, 2) below and right.
    static constexpr TPlacement table[3][3] = {
        { bpAboveLeft, bpAboveLeft, bpAboveRight },
        { bpBelowLeft, bpBelowRight, bpAboveRight },
        { bpBelowLeft, bpBelowRight, bpBelowRight },
    };
    m_placement = table[m_vertAnchor][m_horzAnchor];
}

void TBalloon::Layout()
{
    computeAnchor();
    // When the balloon hangs below the point, the tail takes the top h pixels, so every content
    // item is shifted down by h.
    const bool below = m_placement == bpBelowLeft || m_placement == bpBelowRight;
    const int h = TailHeight, w = TailWidth, o = TailOffset;

    m_icon->move(Margin, Margin);
    m_title->setText(m_caption);
    m_title->adjustSize();
    m_title->move(m_icon->x() + m_icon->width() + 5, Margin + (m_icon->height() - m_title->height()) / 2);

    int contentWidth = 0;
    int y = 0;
    // Without a caption the icon and title are hidden and take no room: the lines start at the top
    // margin.
    if (!m_caption.isEmpty()) {
        contentWidth = m_icon->width() + 5 + m_title->width();
        y = m_title->y() + m_title->height();
        if (below) {
            m_icon->move(m_icon->x(), m_icon->y() + h);
            m_title->move(m_title->x(), m_title->y() + h);
        }
        m_icon->show();
        m_title->show();
    } else {
        m_icon->hide();
        m_title->hide();
    }
    for (const QPointer<QWidget> &line : std::as_const(m_lines)) {
        if (!line || line->parentWidget() != this)
            continue;
        if (auto *label = qobject_cast<QLabel *>(line.data()))
            label->adjustSize();
        contentWidth = qMax(contentWidth, line->width());
        line->move(Margin, Margin + y + (below ? h : 0));
        y += 5 + line->height();
    }
    y += 5;
    // Example without caption: one 100 x 20 label lands at (10, 10) when above; y becomes 25, then
    // 30, so W = 120 and H = 15 + 30 + 10 = 55.
    const int W = 2 * Margin + contentWidth;
    const int H = h + y + Margin;

    QPoint topLeft;
    // Each case places the window so the tail's tip (the polygon's second point in all four, where
    // tailTip reads it) lands on the anchor: above-left, x = anchorX + o - W plus tip x W - o
    // gives anchorX, and anchorY - H plus H gives anchorY.
    switch (m_placement) {
    case bpAboveLeft:
        topLeft = QPoint(m_anchorX + o - W, m_anchorY - H);
        // The body reaches 2 pixels past the tail's base, so the two shapes overlap and unite into
        // one outline.
        m_body = QRect(QPoint(0, 0), QPoint(W, H - h + 2));
        m_tail = QPolygon({ QPoint(W - w - o, H - h), QPoint(W - o, H), QPoint(W - o, H - h) });
        break;
    case bpAboveRight:
        topLeft = QPoint(m_anchorX - o, m_anchorY - H);
        m_body = QRect(QPoint(0, 0), QPoint(W, H - h + 2));
        m_tail = QPolygon({ QPoint(o, H - h), QPoint(o, H), QPoint(o + w, H - h) });
        break;
    case bpBelowRight:
        // Below, the tip sits 2 pixels into the window, so the window starts 2 pixels above the
        // point.
        topLeft = QPoint(m_anchorX - o, m_anchorY - 2);
        m_body = QRect(QPoint(0, h + 2), QPoint(W, H));
        m_tail = QPolygon({ QPoint(o + w, h + 2), QPoint(o, 2), QPoint(o, h + 2) });
        break;
    case bpBelowLeft:
        topLeft = QPoint(m_anchorX + o - W, m_anchorY - 2);
        m_body = QRect(QPoint(0, h + 2), QPoint(W, H));
        m_tail = QPolygon({ QPoint(W - o - w, h + 2), QPoint(W - o, 2), QPoint(W - o, h + 2) });
        break;
    }
    // QRect(QPoint, QPoint) includes its far corner; the body ends where the table says.
    m_body.adjust(0, 0, -1, -1);

    setFixedSize(W, H);
    move(topLeft);
    setMask(QRegion(outline().toFillPolygon().toPolygon(), Qt::WindingFill));

    // Because each layout restarts the timeout, an anchor setter does too; 0 or less keeps the
    // balloon until a click or deactivation hides it.
    if (m_timeout > 0)
        m_timer.start(m_timeout);
    else
        m_timer.stop();
    update();
}

QPainterPath TBalloon::outline() const
{
    QPainterPath body;
    // The +1 undoes the -1 adjustment made in Layout, so the path covers the body's full pixel
    // span; the corner radius is 2.5.
    body.addRoundedRect(QRectF(m_body.left(), m_body.top(), m_body.width() + 1, m_body.height() + 1),
        CornerSize / 2.0, CornerSize / 2.0);
    QPainterPath tail;
    tail.addPolygon(QPolygonF(m_tail));
    tail.closeSubpath();
    return body.united(tail);
}

void TBalloon::Show()
{
    // Recorded before showing because the balloon never becomes the focus window;
    // focusWindowChanged keeps it shown while focus stays on this window.
    m_activeAtShow = QGuiApplication::focusWindow();
    Layout();
    show();
    raise();
}

void TBalloon::Hide()
{
    hide();
}

void TBalloon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::ToolTipBase));
    // The mask cuts the outer half of a 2-pixel pen: a 1-pixel line along the shape remains.
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline());
}

void TBalloon::mousePressEvent(QMouseEvent *event)
{
    // A click on an added line belongs to that line.
    for (QWidget *child = childAt(event->position().toPoint()); child; child = child->parentWidget()) {
        if (child == this)
            break;
        for (const QPointer<QWidget> &line : std::as_const(m_lines)) {
            if (line == child) {
                // A press a line leaves unhandled propagates here and goes to the base handler
                // instead of hiding the balloon.
                QWidget::mousePressEvent(event);
                return;
            }
        }
    }
    // Any other press, on the body, icon, title or another child, closes the balloon.
    hide();
}

void TBalloon::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        showNormal();
    } else if (event->type() == QEvent::ActivationChange) {
        // If it becomes active anyway it is raised to the top; losing activation hides it when
        // HideOnDeactivate is set.
        if (isActiveWindow())
            raise();
        else if (m_hideOnDeactivate && isVisible()) {
            m_timer.stop();
            hide();
        }
    }
}

void TBalloon::focusWindowChanged(QWindow *window)
{
    // The balloon does not take the activation, so it follows the window that had it when the
    // balloon was shown: when the operator turns to another window, the balloon goes.
    if (!isVisible() || !m_hideOnDeactivate)
        return;
    // A null window means the application lost focus altogether, which also hides the balloon.
    if (window && (window == m_activeAtShow || window == windowHandle()))
        return;
    m_timer.stop();
    hide();
}
