/*
 * Qt Test suite for TBalloon, a popup with a title, an icon and added lines, drawn with a tail
 * that points at an anchor. The tests check how the vertical and horizontal anchor values, each 0
 * to 2, select one of four placements. They also check that the tail tip lands exactly on the
 * anchor point and that the window's mask covers the body and the tail. Further tests cover the
 * layout of icon, title and lines against the Margin and Tail constants, captions taking effect at
 * the next layout, hiding by timeout or by a click, and unknown icon names being ignored.
 */
#include "Balloon.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

class TestBalloon : public QObject
{
    Q_OBJECT
private slots:
    void placementTable_data();
    void placementTable();
    void tipOnAnchorPoint_data();
    void tipOnAnchorPoint();
    void errorBalloonAboveField();
    void emptyCaption();
    void captionLayout();
    void captionTakesEffectAtNextLayout();
    void timeout();
    void clickHides();
    void missingIconIgnored();
};

void TestBalloon::placementTable_data()
{
    QTest::addColumn<int>("vert");
    QTest::addColumn<int>("horz");
    QTest::addColumn<int>("placement");
    // Rows are the vertical anchor and columns the horizontal one; for example vert 1 with horz 1
    // gives bpBelowRight, and vert 0 with horz 2 gives bpAboveRight.
    const TBalloon::TPlacement table[3][3] = {
        { TBalloon::bpAboveLeft, TBalloon::bpAboveLeft, TBalloon::bpAboveRight },
        { TBalloon::bpBelowLeft, TBalloon::bpBelowRight, TBalloon::bpAboveRight },
        { TBalloon::bpBelowLeft, TBalloon::bpBelowRight, TBalloon::bpBelowRight },
    };
    for (int v = 0; v < 3; ++v) {
        for (int h = 0; h < 3; ++h)
            QTest::addRow("v%d h%d", v, h) << v << h << int(table[v][h]);
    }
}

void TestBalloon::placementTable()
{
    QFETCH(int, vert);
    QFETCH(int, horz);
    QFETCH(int, placement);
    TBalloon balloon;
    balloon.setVertAnchor(vert);
    balloon.setHorzAnchor(horz);
    QCOMPARE(int(balloon.Placement()), placement);
}

void TestBalloon::tipOnAnchorPoint_data()
{
    QTest::addColumn<int>("vert");
    QTest::addColumn<int>("horz");
    QTest::addColumn<bool>("below");
    QTest::addColumn<bool>("left");
    QTest::newRow("above-left") << 0 << 0 << false << true;
    QTest::newRow("above-right") << 0 << 2 << false << false;
    QTest::newRow("below-left") << 2 << 0 << true << true;
    QTest::newRow("below-right") << 2 << 2 << true << false;
}

void TestBalloon::tipOnAnchorPoint()
{
    QFETCH(int, vert);
    QFETCH(int, horz);
    QFETCH(bool, below);
    QFETCH(bool, left);
    TBalloon balloon;
    balloon.setCaption(QStringLiteral("Title"));
    auto *line = new QLabel(QStringLiteral("A longer line of explanation"));
    balloon.AddLine(line);
    balloon.setVertAnchor(vert);
    balloon.setHorzAnchor(horz);
    balloon.setAnchorX(400);
    balloon.setAnchorY(300);

    // Whatever the placement, the widget's position plus the tip offset gives the anchor point
    // exactly.
    QCOMPARE(balloon.pos() + balloon.tailTip(), QPoint(400, 300));
    const QRect frame = balloon.geometry();
    const QRect body = balloon.bodyRect().translated(balloon.pos());
    // The body lies above or below the tip, towards the side the placement names.
    if (below)
        QVERIFY(body.top() > 300);
    else
        QVERIFY(body.bottom() < 300);
    if (left) {
        // For left placements the body extends left of the tip: the frame's right edge lies
        // TailOffset past the anchor, with right() + 1 because QRect's right edge is inclusive.
        QVERIFY(frame.left() < 400 - TBalloon::TailOffset - TBalloon::TailWidth);
        QCOMPARE(frame.right() + 1, 400 + TBalloon::TailOffset);
    } else {
        QCOMPARE(frame.left(), 400 - TBalloon::TailOffset);
        QVERIFY(frame.right() > 400 + TBalloon::TailWidth);
    }
    // The window's shape covers the body and the tail right up to the tip.
    const QRegion shape = balloon.mask();
    QVERIFY(shape.contains(balloon.bodyRect().center()));
    // A point one pixel beside the tip, towards the body, must lie inside the mask.
    const QPoint inside = balloon.tailTip() + QPoint(left ? -1 : 1, below ? 2 : -2);
    QVERIFY(shape.contains(inside));
    // A point three pixels to the other side of the tip, at the same height, must lie outside the
    // mask.
    QVERIFY(!shape.contains(balloon.tailTip() + QPoint(left ? 3 : -3, below ? 2 : -2)));
    // Title and lines move down past the tail for the placements below the tip.
    QLabel *title = balloon.titleLabel();
    QCOMPARE(title->y() > TBalloon::TailHeight, below);
    // The first line starts one Margin below the bottom of the title.
    QCOMPARE(line->y() - title->y(), TBalloon::Margin + title->height());
}

void TestBalloon::errorBalloonAboveField()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit(&window);
    layout->addWidget(field);
    window.move(200, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    TBalloon balloon(&window);
    balloon.setVertAnchor(0);
    balloon.setHorzAnchor(1);
    // The balloon is configured field by field and then shown against the line edit.
    balloon.LoadIcon(QStringLiteral("ERROR"));
    auto *message = new QLabel;
    balloon.AddLine(message);
    balloon.setTimeout(5000);
    balloon.setCaption(QStringLiteral("Error"));
    message->setText(QStringLiteral("The name is empty"));
    balloon.setAnchorControl(field);
    balloon.Show();
    QVERIFY(balloon.isVisible());
    // Showing the balloon must not make it the active window.
    QVERIFY(!balloon.isActiveWindow());

    const QPoint fieldTop = field->mapToGlobal(QPoint(0, 0));
    // The expected anchor is the field's middle, with a rounding rule: half the width, plus 1 when
    // the width is odd and its half is odd too. Width 151 gives 75 + 1 = 76, while width 153 gives
    // 76.
    const int half
        = field->width() / 2 + ((field->width() % 2 == 1 && (field->width() / 2) % 2 == 1) ? 1 : 0);
    // For vertical anchor 0 the anchor is the top edge of the field.
    QCOMPARE(balloon.AnchorX(), fieldTop.x() + half);
    QCOMPARE(balloon.AnchorY(), fieldTop.y());
    QCOMPARE(balloon.Placement(), TBalloon::bpAboveLeft);
    QCOMPARE(balloon.pos() + balloon.tailTip(), QPoint(balloon.AnchorX(), balloon.AnchorY()));
    QVERIFY(balloon.geometry().bottom() < fieldTop.y());
    QVERIFY(balloon.iconLabel()->isVisibleTo(&balloon));
    QVERIFY(!balloon.iconLabel()->pixmap().isNull());
    QVERIFY(balloon.timer()->isActive());
    QCOMPARE(balloon.timer()->interval(), 5000);

    // Middle anchors put the body below the point, extending to the right.
    balloon.setVertAnchor(1);
    // Changing the vertical anchor alone switches the placement and moves the anchor to the
    // field's middle height, using the same rounding.
    QCOMPARE(balloon.Placement(), TBalloon::bpBelowRight);
    QCOMPARE(balloon.AnchorY(),
        fieldTop.y() + field->height() / 2
            + ((field->height() % 2 == 1 && (field->height() / 2) % 2 == 1) ? 1 : 0));
    // The body starts at most 2 pixels above the anchor point.
    QVERIFY(balloon.geometry().top() >= balloon.AnchorY() - 2);
}

void TestBalloon::emptyCaption()
{
    TBalloon balloon;
    balloon.LoadIcon(QStringLiteral("INFO"));
    auto *line = new QLabel(QStringLiteral("Only a line"));
    balloon.AddLine(line);
    balloon.Layout();
    // Without a caption, neither the icon nor the title is shown, even though an icon was loaded.
    QVERIFY(!balloon.iconLabel()->isVisibleTo(&balloon));
    QVERIFY(!balloon.titleLabel()->isVisibleTo(&balloon));
    QCOMPARE(line->pos(), QPoint(TBalloon::Margin, TBalloon::Margin));
    QCOMPARE(balloon.width(), 2 * TBalloon::Margin + line->width());
    // The height adds TailHeight, 5 pixels above and below the line, and a bottom Margin.
    QCOMPARE(balloon.height(), TBalloon::TailHeight + 5 + line->height() + 5 + TBalloon::Margin);
}

void TestBalloon::captionLayout()
{
    TBalloon balloon;
    balloon.setCaption(QStringLiteral("A title"));
    auto *line = new QLabel(QStringLiteral("x"));
    balloon.AddLine(line);
    balloon.Layout();
    QLabel *title = balloon.titleLabel();
    // The title starts after a 16-pixel icon slot and a 5-pixel gap.
    QCOMPARE(title->x(), TBalloon::Margin + 16 + 5);
    // The title is centred vertically on the 16-pixel icon row.
    QCOMPARE(title->y(), TBalloon::Margin + (16 - title->height()) / 2);
    // The width is the wider of the icon-and-title row and the line, plus a Margin on each side.
    QCOMPARE(balloon.width(), 2 * TBalloon::Margin + qMax(16 + 5 + title->width(), line->width()));
    QCOMPARE(line->y(), TBalloon::Margin + title->y() + title->height());
}

void TestBalloon::captionTakesEffectAtNextLayout()
{
    TBalloon balloon;
    balloon.setCaption(QStringLiteral("First"));
    balloon.Show();
    balloon.setCaption(QStringLiteral("A much longer second caption"));
    // setCaption on a shown balloon does not touch the label yet.
    QCOMPARE(balloon.titleLabel()->text(), QStringLiteral("First"));
    const int width = balloon.width();
    // Moving the anchor lays the balloon out again, which picks up the new caption and widens it.
    balloon.setAnchorX(10);
    QCOMPARE(balloon.titleLabel()->text(), QStringLiteral("A much longer second caption"));
    QVERIFY(balloon.width() > width);
}

void TestBalloon::timeout()
{
    TBalloon balloon;
    balloon.setCaption(QStringLiteral("t"));
    balloon.Show();
    // Without a set timeout, Show starts no timer and the balloon stays up.
    QVERIFY(!balloon.timer()->isActive());
    QTest::qWait(50);
    QVERIFY(balloon.isVisible());
    // The timeout only takes effect at the next Show.
    balloon.setTimeout(30);
    balloon.Show();
    QTRY_VERIFY_WITH_TIMEOUT(!balloon.isVisible(), 2000);
}

void TestBalloon::clickHides()
{
    TBalloon balloon;
    balloon.setCaption(QStringLiteral("Click me"));
    auto *line = new QLabel(QStringLiteral("line"));
    balloon.AddLine(line);
    balloon.Show();
    QVERIFY(QTest::qWaitForWindowExposed(&balloon));
    // A click on an added line is that line's own.
    QTest::mousePress(line, Qt::LeftButton);
    QVERIFY(balloon.isVisible());
    // A press on the balloon's own body, 3 pixels inside its corner, hides it.
    QTest::mousePress(&balloon, Qt::LeftButton, {}, balloon.bodyRect().topLeft() + QPoint(3, 3));
    QVERIFY(!balloon.isVisible());
}

void TestBalloon::missingIconIgnored()
{
    TBalloon balloon;
    balloon.LoadIcon(QStringLiteral("WARNING"));
    const qint64 key = balloon.iconLabel()->pixmap().cacheKey();
    // An unknown icon name leaves the earlier pixmap in place, seen through its unchanged cache
    // key, and the icon label stays 16 by 16.
    balloon.LoadIcon(QStringLiteral("NOSUCH"));
    QCOMPARE(balloon.iconLabel()->pixmap().cacheKey(), key);
    QCOMPARE(balloon.iconLabel()->size(), QSize(16, 16));
}

QTEST_MAIN(TestBalloon)
#include "tst_balloon.moc"
