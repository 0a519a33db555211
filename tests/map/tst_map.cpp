/*
 * Tests the map view: picture loading and its gray copy, zoom and offset limits, markers that
 * follow a group container through an adaptor, hit testing, drawing into the back buffer, mouse
 * hover, click, drag and pan, and the device lines of a balloon. Fixture joins the pieces: a fake
 * paint area is attached to a TMap, a position-coded picture is loaded, and an adaptor over a
 * TGroupManager is handed to the map. Groups appended to that manager afterwards reach the map as
 * markers. Because each picture pixel encodes its own position, a test can read back which source
 * pixel lands at a given view position.
 */
#include "BitmapConvert.h"
#include "DeviceManager.h"
#include "GroupLines.h"
#include "GroupManager.h"
#include "GroupManagerAdaptor.h"
#include "Map.h"
#include "PictureLoader.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QTest>
#include <QtEndian>

namespace {

// Stands in for the widget the map paints into: a fixed 200 x 150 area that counts repaint
// requests and records the last cursor, so tests can check both without a window.
class TFakeArea : public TPaintArea
{
public:
    QSize size { 200, 150 };
    // Counts invalidate() calls; oneRebuildPerFetch expects exactly one per batched update.
    int invalidated = 0;
    Qt::CursorShape cursor = Qt::ArrowCursor;
    QSize areaSize() const override { return size; }
    void invalidate() override { ++invalidated; }
    // The fixed shift makes screen coordinates easy to tell from area coordinates: a marker
    // entered at (100, 100) is reported at (1100, 2100).
    QPoint areaToScreen(QPoint point) const override { return point + QPoint(1000, 2000); }
    void setAreaCursor(Qt::CursorShape shape) override { cursor = shape; }
};

// Goes through rm::PictureToBmp, so every test loads its picture through the same BMP path that
// the program uses.
QByteArray bmpOf(const QImage &image)
{
    return rm::PictureToBmp(image);
}

// A picture whose every pixel tells its position: red = x mod 256, green = y mod 256.
QImage pattern(int width, int height)
{
    // RGB888 keeps each channel exact, so the pixel at (7, 5) still reads (7, 5, 77) after a save
    // and reload.
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, 77));
    return image;
}

// Config 1 is the flag that the markers report as Locked(); an empty name becomes "G<id>", so
// group 3 is named "G3".
void addGroup(
    TGroupManager &groups, qint32 id, int x, int y, bool locked = false, const QString &name = QString())
{
    auto group = std::make_unique<TGroup>();
    group->ID = id;
    group->X = x;
    group->Y = y;
    group->Config = locked ? 1 : 0;
    group->Name = name.isEmpty() ? QStringLiteral("G%1").arg(id) : name;
    // The adaptor sees each append; outside beginUpdate/endUpdate, each one rebuilds every marker.
    groups.append(std::move(group));
}

// Members are destroyed in reverse order, so the map and the adaptor it owns go before the paint
// area and the group manager they refer to.
struct Fixture
{
    TGroupManager groups;
    TFakeArea area;
    TMap map;
    TGroupManagerAdaptor *adaptor = nullptr;

    // Passing a null image leaves the map empty; the tests of the no-picture behaviour use this.
    explicit Fixture(const QImage &picture = pattern(1000, 800))
    {
        map.AttachPaintBox(&area);
        if (!picture.isNull())
            map.LoadPicture(bmpOf(picture));
        // The map takes ownership; the raw pointer stays valid only while the map keeps this
        // adaptor.
        auto owned = std::make_unique<TGroupManagerAdaptor>(groups);
        adaptor = owned.get();
        map.SetAdaptor(std::move(owned));
    }
    TMapItem *item(int i) const { return adaptor->Items(i); }
};

} // namespace

class TestMap : public QObject
{
    Q_OBJECT
private slots:
    // Worked values: (200, 100, 50) grays to 124, and white grays to 251, not 255. Pure blue grays
    // to 31, and the colour picture keeps its original pixels.
    void grayOfPixels()
    {
        QCOMPARE(rm::grayOf(200, 100, 50), 124);
        QCOMPARE(rm::grayOf(255, 255, 255), 251);
        Fixture f { QImage() };
        QImage picture(2, 1, QImage::Format_RGB888);
        picture.setPixel(0, 0, qRgb(200, 100, 50));
        picture.setPixel(1, 0, qRgb(0, 0, 255));
        QVERIFY(f.map.LoadPicture(bmpOf(picture)));
        QCOMPARE(f.map.grayPicture().pixel(0, 0), qRgb(124, 124, 124));
        QCOMPARE(f.map.grayPicture().pixel(1, 0), qRgb(31, 31, 31));
        QCOMPARE(f.map.Picture().pixel(0, 0), qRgb(200, 100, 50));
    }

    void grayByFileDepth_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("gray");
        QTest::newRow("1-bit") << 1 << false;
        QTest::newRow("4-bit") << 4 << true;
        QTest::newRow("8-bit") << 8 << true;
        QTest::newRow("16-bit") << 16 << false;
        QTest::newRow("24-bit") << 24 << true;
        QTest::newRow("32-bit") << 32 << true;
    }

    // Builds a 2 x 1 BMP by hand at each depth, so that paletted, 16-bit and true-colour files are
    // all covered by one test.
    void grayByFileDepth()
    {
        // Two pixels, (200, 100, 50) and blue, in a BMP file of the given depth.
        QFETCH(int, bits);
        QFETCH(bool, gray);
        // Depths of 8 bits or fewer need a two-entry palette; wider depths store colours directly
        // in the row.
        const int colours = bits <= 8 ? 2 : 0;
        QByteArray row;
        switch (bits) {
        case 1:
            row = QByteArray("\x40", 1);
            break;
        case 4:
            row = QByteArray("\x01", 1);
            break;
        case 8:
            row = QByteArray("\x00\x01", 2);
            break;
        case 16: {
            // The three 5-bit fields are 25, 12 and 6 out of 31, which is about (206, 99, 49) on a
            // 0..255 scale. That is close to (200, 100, 50) but not exact, so the checks further
            // down compare loosely.
            const quint16 first = (25 << 10) | (12 << 5) | 6;
            row = QByteArray(1, char(first & 0xFF)) + char(first >> 8) + QByteArray("\x1F\x00", 2);
            break;
        }
        case 24:
            row = QByteArray("\x32\x64\xC8\xFF\x00\x00", 6);
            break;
        default:
            row = QByteArray("\x32\x64\xC8\x00\xFF\x00\x00\x00", 8);
            break;
        }
        // BMP rows are padded to a multiple of 4 bytes: the 6-byte 24-bit row gets 2 zero bytes,
        // and the 8-byte 32-bit row gets none.
        row.append((4 - row.size() % 4) % 4, '\0');
        // 54 bytes are the 14-byte file header followed by the 40-byte info header.
        QByteArray bmp(54, '\0');
        auto put = [&bmp](int at, quint32 value, int size) {
            for (int i = 0; i < size; ++i)
                bmp[at + i] = char((value >> (8 * i)) & 0xFF);
        };
        // Pixel data starts after the palette at 4 bytes per entry, so it starts at 62 for
        // paletted depths and at 54 otherwise.
        const int offset = 54 + 4 * colours;
        bmp[0] = 'B';
        bmp[1] = 'M';
        // The following fields are the file size, the pixel offset, the info header size, width 2,
        // height 1, one plane, the bit count, the image size and the number of palette colours.
        put(2, quint32(offset + row.size()), 4);
        put(10, quint32(offset), 4);
        put(14, 40, 4);
        put(18, 2, 4);
        put(22, 1, 4);
        put(26, 1, 2);
        put(28, quint32(bits), 2);
        put(34, quint32(row.size()), 4);
        put(46, quint32(colours), 4);
        if (colours)
            bmp.append(QByteArray("\x32\x64\xC8\x00\xFF\x00\x00\x00", 8));
        bmp.append(row);
        // Checks that the loader's header reader sees the depth that was written before the
        // picture is loaded.
        QCOMPARE(rm::bmpBitCount(bmp), bits);

        Fixture f { QImage() };
        QVERIFY(f.map.LoadPicture(bmp));
        const QRgb colour = f.map.Picture().pixel(0, 0);
        QVERIFY(qRed(colour) > qBlue(colour) + 100);
        // At gray depths the gray picture holds grayRgb of the loaded colour; at 1 and 16 bits it
        // keeps the colour unchanged.
        QCOMPARE(f.map.grayPicture().pixel(0, 0), gray ? rm::grayRgb(colour) : colour);
        const QRgb blue = f.map.Picture().pixel(1, 0);
        QVERIFY(qBlue(blue) > qRed(blue) + 100);
        QCOMPARE(f.map.grayPicture().pixel(1, 0), gray ? rm::grayRgb(blue) : blue);
    }

    // Indexed images stay indexed, and only their colour table turns gray. ARGB images keep their
    // format, and alpha 17 survives the conversion.
    void grayOfPalette()
    {
        QImage indexed(2, 2, QImage::Format_Indexed8);
        indexed.setColorTable({ qRgb(200, 100, 50), qRgb(10, 250, 30) });
        indexed.fill(0);
        indexed.setPixel(1, 1, 1);
        const QImage gray = rm::grayCopy(indexed);
        QCOMPARE(gray.format(), QImage::Format_Indexed8);
        QCOMPARE(gray.colorTable(), (QList<QRgb> { qRgb(124, 124, 124), rm::grayRgb(qRgb(10, 250, 30)) }));
        QCOMPARE(rm::grayCopy(QImage(1, 1, QImage::Format_ARGB32)).format(), QImage::Format_ARGB32);
        QImage alpha(1, 1, QImage::Format_ARGB32);
        alpha.setPixel(0, 0, qRgba(200, 100, 50, 17));
        QCOMPARE(rm::grayCopy(alpha).pixel(0, 0), qRgba(124, 124, 124, 17));
    }

    // pictureChanged is counted to show which loads raise it: only the one successful load does.
    void loadingPictures()
    {
        Fixture f { QImage() };
        int changed = 0;
        QObject::connect(&f.map, &TMap::pictureChanged, [&] { ++changed; });
        QString error;
        // A "BM" prefix alone is not enough: the load fails with an error text and the map stays
        // empty.
        QVERIFY(!f.map.LoadPicture(QByteArray("BM not really a bitmap"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(f.map.IsEmpty());
        QVERIFY(f.map.LoadPicture(bmpOf(pattern(30, 20))));
        QCOMPARE(changed, 1);
        QVERIFY(!f.map.LoadPicture(QByteArray("junk"), &error));
        QCOMPARE(f.map.Picture().size(), QSize(30, 20)); // a bad picture keeps the old one
        // A package item can claim any size in its header: refused before any pixel is decoded.
        QByteArray huge = bmpOf(pattern(2, 2));
        // Width sits at offset 18 and height at offset 22 of the BMP header, so this claims a
        // 12000 x 12000 picture from a 2 x 2 file.
        qToLittleEndian<qint32>(12000, huge.data() + 18);
        qToLittleEndian<qint32>(12000, huge.data() + 22);
        error.clear();
        QVERIFY(!f.map.LoadPicture(huge, &error));
        QVERIFY2(error.contains(QStringLiteral("too large")), qPrintable(error));
        QCOMPARE(f.map.Picture().size(), QSize(30, 20));
        QImage back;
        // SavePicture produces BMP bytes that QImage reads back unchanged.
        QVERIFY(back.loadFromData(f.map.SavePicture(), "BMP"));
        QCOMPARE(back.pixel(7, 5), qRgb(7, 5, 77));
        // Empty data clears the map and counts as success.
        QVERIFY(f.map.LoadPicture(QByteArray()));
        QVERIFY(f.map.IsEmpty());
        QCOMPARE(changed, 1); // clearing raises nothing
        QVERIFY(f.map.SavePicture().isEmpty());
    }

    // Zooms from 20 to 300 are accepted; 10 and 310 fall back to 100 instead of stopping at the
    // limit. Without a picture the zoom always stays at 100.
    void zoomLimits_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("expected");
        QTest::newRow("310") << 310 << 100;
        QTest::newRow("10") << 10 << 100;
        QTest::newRow("300") << 300 << 300;
        QTest::newRow("20") << 20 << 20;
        QTest::newRow("110") << 110 << 110;
    }

    void zoomLimits()
    {
        QFETCH(int, percent);
        QFETCH(int, expected);
        Fixture f;
        f.map.SetZoom(percent);
        QCOMPARE(f.map.Zoom(), expected);
        Fixture empty { QImage() };
        empty.map.SetZoom(percent);
        QCOMPARE(empty.map.Zoom(), 100);
    }

    // The largest offset is the picture size minus the view size minus one: 1000 - 201 = 799
    // across and 800 - 151 = 649 down. Here -3 leaves the offset at 799, and a picture narrower
    // than the view keeps offset 0.
    void offsetsAreClamped()
    {
        Fixture f; // 1000 x 800 picture in a 200 x 150 view
        f.map.SetOffsetX(900);
        QCOMPARE(f.map.OffsetX(), 1000 - 201);
        f.map.SetOffsetY(5000);
        QCOMPARE(f.map.OffsetY(), 800 - 151);
        f.map.SetOffsetX(-3);
        QCOMPARE(f.map.OffsetX(), 799);
        f.map.SetOffsetX(10);
        QCOMPARE(f.map.OffsetX(), 10);

        Fixture narrow(pattern(100, 100));
        narrow.map.SetOffsetX(50);
        QCOMPARE(narrow.map.OffsetX(), 0);
    }

    // A marker at x 5 would stick out to the left, so it is moved to x 20. The locked group at the
    // same place shows X 0 instead. Without a picture, X stays 0.
    void markersFollowGroups()
    {
        Fixture f;
        addGroup(f.groups, 1, 5, 300);
        addGroup(f.groups, 2, 5, 300, true);
        addGroup(f.groups, 3, 120, 40);
        QCOMPARE(f.adaptor->Count(), 3);
        QCOMPARE(f.item(0)->X(), 20); // 5 refused, normalised up to the width
        QCOMPARE(f.item(0)->Y(), 300);
        QCOMPARE(f.item(1)->X(), 0); // locked: stays where the refusal left it
        QVERIFY(f.item(1)->Locked());
        QCOMPARE(f.item(2)->X(), 120);
        QCOMPARE(static_cast<TNamedMapItem *>(f.item(2))->Name(), QStringLiteral("G3"));

        // Without a picture nothing is normalised.
        Fixture empty { QImage() };
        addGroup(empty.groups, 1, 5, 5);
        QCOMPARE(empty.item(0)->X(), 0);
    }

    // 500 appends between beginUpdate and endUpdate cost one rebuild and one repaint. The first
    // group, at x 10, is moved to 20 as in markersFollowGroups.
    void oneRebuildPerFetch()
    {
        Fixture f;
        const int before = f.adaptor->rebuildCount();
        const int paintsBefore = f.area.invalidated;
        f.groups.beginUpdate();
        f.groups.Clear();
        for (int i = 1; i <= 500; ++i)
            addGroup(f.groups, i, 10 * i, 30);
        f.groups.endUpdate();
        QCOMPARE(f.adaptor->rebuildCount(), before + 1);
        QCOMPARE(f.area.invalidated, paintsBefore + 1);
        QCOMPARE(f.adaptor->Count(), 500);
        QCOMPARE(f.item(0)->X(), 20);
    }

    // Each hit box runs from x - 10 to x + 9, so the marker at 100 covers 90..109 and the one at
    // 115 covers 105..124. In the overlap 105..109 the first marker wins, as 107 shows; 125 and 89
    // hit nothing.
    void overlappingMarkers()
    {
        Fixture f;
        addGroup(f.groups, 1, 100, 100);
        addGroup(f.groups, 2, 115, 100);
        f.item(0)->setColor(qRgb(0, 255, 0));
        f.item(1)->setColor(qRgb(0, 0, 255));
        QCOMPARE(f.map.ItemAt(107, 100), f.item(0));
        QCOMPARE(f.map.ItemAt(112, 100), f.item(1));
        QCOMPARE(f.map.ItemAt(124, 100), f.item(1));
        QCOMPARE(f.map.ItemAt(125, 100), nullptr); // right edge excluded
        QCOMPARE(f.map.ItemAt(90, 100), f.item(0));
        QCOMPARE(f.map.ItemAt(89, 100), nullptr);
        // Where both inner squares overlap, the first marker's colour shows (blink off).
        if (f.map.Blink())
            f.map.blinkTick();
        QCOMPARE(f.map.backBuffer().pixel(103, 100), qRgb(0, 255, 0));
        QCOMPARE(f.map.backBuffer().pixel(107, 100), qRgb(255, 255, 255)); // first box over second
        QCOMPARE(f.map.backBuffer().pixel(112, 100), qRgb(0, 0, 255));
        // The next tick turns blink on, and the first marker's inner square shows white.
        f.map.blinkTick();
        QCOMPARE(f.map.backBuffer().pixel(103, 100), qRgb(255, 255, 255));
    }

    // Without a picture the buffer shows a black frame, a white field and the red "No Map Image"
    // text, and markers are still drawn on it.
    void rendering()
    {
        Fixture empty { QImage() };
        addGroup(empty.groups, 1, 50, 50);
        const QImage &noMap = empty.map.backBuffer();
        QCOMPARE(noMap.size(), QSize(200, 150));
        QCOMPARE(noMap.pixel(0, 0), qRgb(0, 0, 0)); // frame
        QCOMPARE(noMap.pixel(199, 149), qRgb(0, 0, 0));
        QCOMPARE(noMap.pixel(5, 140), qRgb(255, 255, 255));
        bool red = false;
        for (int y = 60; y < 90 && !red; ++y)
            for (int x = 40; x < 160 && !red; ++x)
                red = qRed(noMap.pixel(x, y)) > 200 && qGreen(noMap.pixel(x, y)) < 80;
        QVERIFY2(red, "\"No Map Image\" is drawn in red in the middle");
        QCOMPARE(noMap.pixel(50, 50), qRgb(255, 255, 255)); // the marker is drawn without a picture
        QCOMPARE(noMap.pixel(40, 40), qRgb(0, 0, 0));

        Fixture f;
        f.map.SetOffsetX(100);
        f.map.SetOffsetY(40);
        // With offset (100, 40) at zoom 100, view pixel (10, 5) shows source pixel (110, 45),
        // which is colour (110, 45, 77) in the pattern.
        QCOMPARE(f.map.backBuffer().pixel(10, 5), qRgb(110, 45, 77));
        // The top-right strip, x 150..198 and y 0..19, is where the zoom text is drawn.
        const QImage zoomText = f.map.backBuffer().copy(150, 0, 49, 20);
        QVERIFY(zoomText.pixel(0, 0) != zoomText.pixel(40, 10)); // the zoom text is there
        // The blue arrows at the left and top edges appear because the offsets are non-zero.
        QCOMPARE(f.map.backBuffer().pixel(22, 8), qRgb(0, 0, 255)); // left arrow
        QCOMPARE(f.map.backBuffer().pixel(8, 22), qRgb(0, 0, 255)); // up arrow
        f.map.SetGrayScale(true);
        QCOMPARE(f.map.backBuffer().pixel(10, 5), rm::grayRgb(qRgb(110, 45, 77)));
        f.map.SetGrayScale(false);
        f.map.SetZoom(200);
        // At zoom 200 view pixel (60, 100) shows source (100 + 60 / 2, 40 + 100 / 2) = (130, 90).
        QCOMPARE(f.map.backBuffer().pixel(60, 100), qRgb(130, 90, 77));
    }

    // Drawing into an empty image sizes it to 20 x 20: a black frame, a white ring and the colour
    // in the centre. Once selected, locked and labelled, the image grows past 30 pixels wide,
    // gains a red frame, a yellow key and a pale label, and stays transparent past the label.
    void namedMarkerDrawing()
    {
        TNamedMapItem item;
        item.setColor(qRgb(0, 128, 0));
        QImage plain;
        item.Draw(plain, false);
        QCOMPARE(plain.size(), QSize(20, 20));
        QCOMPARE(plain.pixel(0, 0), qRgb(0, 0, 0));
        QCOMPARE(plain.pixel(10, 10), qRgb(0, 128, 0));
        QCOMPARE(plain.pixel(3, 3), qRgb(255, 255, 255));
        item.SetSelected(true);
        item.SetLocked(true);
        item.SetName(QStringLiteral("North"));
        item.setShowLabel(true);
        QImage labelled;
        item.Draw(labelled, false);
        QVERIFY(labelled.width() > 30);
        QCOMPARE(labelled.pixel(19, 5), qRgb(255, 0, 0)); // red frame when selected
        QCOMPARE(labelled.pixel(2, 1), qRgb(255, 255, 0)); // the key
        QCOMPARE(labelled.pixel(0, 1), qRgb(255, 0, 0));
        QCOMPARE(labelled.pixel(26, labelled.height() - 3), qRgb(153, 255, 255));
        QCOMPARE(qAlpha(labelled.pixel(labelled.width() - 1, 2)), 0);
    }

    // itemEntered fires once each time the pointer enters a marker. Moving inside the marker adds
    // nothing, and leaving and re-entering fires again.
    void hoverRaisesEnterOncePerEntry()
    {
        Fixture f;
        addGroup(f.groups, 1, 100, 100, true);
        QList<QPoint> entered;
        QObject::connect(
            &f.map, &TMap::itemEntered, [&](TMapItem *, int x, int y) { entered << QPoint(x, y); });
        f.map.mouseMove(100, 100);
        f.map.mouseMove(104, 98);
        QCOMPARE(entered, (QList<QPoint> { QPoint(1100, 2100) }));
        f.map.mouseMove(150, 150);
        f.map.mouseMove(101, 101);
        QCOMPARE(entered.size(), 2);
    }

    // A click selects and reports a marker whether or not AllowDrag is set; only with AllowDrag
    // does a press start a drag.
    void draggingAndClicking()
    {
        Fixture f;
        addGroup(f.groups, 1, 100, 100);
        addGroup(f.groups, 2, 50, 50, true);
        QList<TMapItem *> clicked;
        QObject::connect(&f.map, &TMap::itemClicked, [&](TMapItem *item) { clicked << item; });

        // Without AllowDrag a press on a marker starts nothing.
        f.map.mouseDown(100, 100);
        f.map.mouseMove(130, 120);
        f.map.mouseUp(130, 120);
        QCOMPARE(f.item(0)->X(), 100);
        QCOMPARE(clicked, (QList<TMapItem *> { f.item(0) }));
        QVERIFY(f.item(0)->Selected());

        f.map.AllowDrag = true;
        // At zoom 200 the marker at picture (100, 100) sits at view (200, 200). A move of (60,
        // 100) in the view is (30, 50) in the picture, which gives (130, 150).
        f.map.SetZoom(200);
        f.map.mouseDown(200, 200);
        QVERIFY(f.map.dragging());
        QCOMPARE(f.area.cursor, Qt::ClosedHandCursor);
        f.map.mouseMove(260, 300);
        f.map.mouseUp(260, 300);
        QCOMPARE(f.item(0)->X(), 130);
        QCOMPARE(f.item(0)->Y(), 150);
        QCOMPARE(f.area.cursor, Qt::ArrowCursor);

        // A locked marker does not move; the release still reports it and selects it.
        f.map.mouseDown(100, 100);
        f.map.mouseMove(150, 150);
        f.map.mouseUp(150, 150);
        QCOMPARE(f.item(1)->X(), 50);
        QCOMPARE(f.item(1)->Y(), 50);
        QCOMPARE(clicked.last(), f.item(1));
        QVERIFY(f.item(1)->Selected());
        QVERIFY(!f.item(0)->Selected());

        // A press beside the markers pans.
        f.map.SetZoom(100);
        f.map.mouseDown(10, 140);
        QCOMPARE(f.area.cursor, Qt::SizeAllCursor);
        f.map.mouseMove(5, 130);
        f.map.mouseUp(5, 130);
        QCOMPARE(f.map.OffsetX(), 5);
        QCOMPARE(f.map.OffsetY(), 10);
        QCOMPARE(clicked.size(), 3);
    }

    // A rebuild replaces every marker, so the map must drop its selected marker. The trailing
    // mouseUp checks that the map does not touch the discarded marker.
    void rebuildForgetsHeldMarkers()
    {
        Fixture f;
        addGroup(f.groups, 1, 100, 100);
        f.map.mouseDown(100, 100);
        f.map.mouseUp(100, 100);
        QVERIFY(f.map.selectedItem());
        addGroup(f.groups, 2, 60, 60); // rebuilds every marker
        QCOMPARE(f.map.selectedItem(), nullptr);
        f.map.mouseUp(100, 100);
    }

    // Devices 1 and 3 exist and device 2 does not. Missing devices are skipped, lines follow
    // member order, and each line reads "Name: IP [ Serial ]".
    void balloonLines_data()
    {
        QTest::addColumn<QList<int>>("members");
        QTest::addColumn<QStringList>("lines");
        const QString a = QStringLiteral("North: 10.0.0.1 [ S1 ]");
        const QString c = QStringLiteral("South: 10.0.0.3 [ S3 ]");
        QTest::newRow("middle device missing") << QList<int> { 1, 2, 3 } << QStringList { a, c };
        QTest::newRow("last device missing") << QList<int> { 1, 2 } << QStringList { a };
        QTest::newRow("in member order") << QList<int> { 3, 1 } << QStringList { c, a };
        QTest::newRow("no members") << QList<int> {} << QStringList {};
    }

    void balloonLines()
    {
        QFETCH(QList<int>, members);
        QFETCH(QStringList, lines);
        TDeviceManager devices;
        for (int id : { 1, 3 }) {
            auto device = std::make_unique<TDevice>();
            device->ID = id;
            device->Name = id == 1 ? QStringLiteral("North") : QStringLiteral("South");
            device->IP = QStringLiteral("10.0.0.%1").arg(id);
            device->Serial = QStringLiteral("S%1").arg(id);
            devices.append(std::move(device));
        }
        TGroup group;
        group.ID = 9;
        for (int i = 0; i < members.size(); ++i) {
            auto member = std::make_unique<TGroupRule>();
            member->ID = 100 + i;
            member->GroupID = 9;
            member->DeviceID = members[i];
            QVERIFY(group.AddMember(member));
        }
        QCOMPARE(GroupDeviceLines(group, devices), lines);
    }

    // Markers of one container in two maps: both follow it.
    void everyAdaptorFollowsItsGroups()
    {
        TGroupManager groups;
        TGroupManagerAdaptor first(groups);
        TGroupManagerAdaptor second(groups);
        addGroup(groups, 1, 30, 30);
        QCOMPARE(first.Count(), 1);
        QCOMPARE(second.Count(), 1);
        groups.Clear();
        QCOMPARE(first.Count(), 0);
        QCOMPARE(second.Count(), 0);
    }

    // Destroying one adaptor must end only its own subscription, so the second one still sees the
    // append.
    void adaptorEndsOnlyItsOwnSubscription()
    {
        TGroupManager groups;
        auto first = std::make_unique<TGroupManagerAdaptor>(groups);
        TGroupManagerAdaptor second(groups);
        first.reset();
        addGroup(groups, 1, 30, 30);
        QCOMPARE(second.Count(), 1);
    }
};

QTEST_MAIN(TestMap)
#include "tst_map.moc"
