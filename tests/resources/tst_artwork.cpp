#include "Artwork.h"
#include "DemoData.h"
#include "ItemPackager.h"

#include <QPainter>
#include <QTest>

// The program's icon at every size the desktop asks for, and the demo's map with the package the
// build makes of it.
class TestArtwork : public QObject
{
    Q_OBJECT
private slots:
    void iconSizes_data();
    void iconSizes();
    void iconHasEverySize();
    void demoGroupsStandOnLand();
    void demoPackageHoldsTheMap();
};

void TestArtwork::iconSizes_data()
{
    QTest::addColumn<int>("side");
    for (int side : { 16, 22, 24, 32, 48, 64, 128, 256 })
        QTest::addRow("%d", side) << side;
}

void TestArtwork::iconSizes()
{
    QFETCH(int, side);
    const QImage icon = Artwork::applicationIconImage(side);
    QCOMPARE(icon.size(), QSize(side, side));
    QVERIFY(icon.hasAlphaChannel());
    // Rounded corners stay transparent; the tile is opaque and blue.
    QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(icon.pixel(side - 1, side - 1)), 0);
    const QColor tile = icon.pixelColor(side * 3 / 16, side * 3 / 16);
    QCOMPARE(tile.alpha(), 255);
    QVERIFY(tile.blue() > tile.red() && tile.blue() > tile.green());
    // The waves are there at every size: some yellow right of the mast.
    int yellow = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = side / 2; x < side; ++x) {
            const QColor c = icon.pixelColor(x, y);
            yellow += c.red() > 180 && c.green() > 150 && c.blue() < 140;
        }
    }
    QVERIFY2(yellow >= side / 4, qPrintable(QString::number(yellow)));
}

void TestArtwork::iconHasEverySize()
{
    const QList<QSize> sizes = Artwork::applicationIcon().availableSizes();
    for (int side : { 16, 22, 24, 32, 48, 64, 128, 256 })
        QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
}

// A marker is 20 x 20 pixels around the group's position: all of it lies in the country.
void TestArtwork::demoGroupsStandOnLand()
{
    const QImage map = Artwork::demoMap();
    const QPainterPath country = Artwork::demoMapCountry();
    QVERIFY(QRectF(map.rect()).contains(country.boundingRect()));
    QVERIFY(!demo::Groups().isEmpty());
    for (const demo::TDemoGroup &group : demo::Groups()) {
        const QRectF marker(group.x - 10, group.y - 10, 20, 20);
        QVERIFY2(country.contains(marker), qPrintable(group.name));
    }
}

void TestArtwork::demoPackageHoldsTheMap()
{
    TItemPackager package;
    const TPackLoadResult result = package.LoadFromFile(QStringLiteral(RM_DEMO_PACKAGE));
    QCOMPARE(result.Status, TPackLoad::plLoaded);
    QCOMPARE(package.Count(), 1);
    const TPackItem *item = package.Find(QStringLiteral("Map"));
    QVERIFY(item);
    const QImage stored = QImage::fromData(item->Data(), "BMP");
    QCOMPARE(stored.convertToFormat(QImage::Format_RGB32), Artwork::demoMap());
}

QTEST_MAIN(TestArtwork)
#include "tst_artwork.moc"
