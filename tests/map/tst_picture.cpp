#include "PictureLoader.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

void put16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void record(QByteArray &out, quint16 function, std::initializer_list<quint16> params)
{
    put32(out, quint32(3 + params.size()));
    put16(out, function);
    for (quint16 p : params)
        put16(out, p);
}

// A placeable Windows metafile of 200 x 100 pixels (72 units per inch) filled red.
QByteArray redMetafile()
{
    QByteArray body;
    record(body, 0x020B, {0, 0}); // SetWindowOrg
    record(body, 0x020C, {100, 200}); // SetWindowExt: height, width
    record(body, 0x02FC, {0, 0x00FF, 0x0000, 0}); // CreateBrushIndirect: solid, red
    record(body, 0x012D, {0}); // SelectObject
    record(body, 0x041B, {100, 200, 0, 0}); // Rectangle: bottom, right, top, left
    record(body, 0x0000, {}); // end
    QByteArray header;
    put16(header, 1);
    put16(header, 9);
    put16(header, 0x0300);
    put32(header, quint32((18 + body.size()) / 2));
    put16(header, 1);
    put32(header, 7);
    put16(header, 0);
    QByteArray placeable;
    put32(placeable, 0x9AC6CDD7u);
    for (quint16 v : {0, 0, 0, 200, 100, 72})
        put16(placeable, v);
    put32(placeable, 0);
    quint16 sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= qFromLittleEndian<quint16>(placeable.constData() + 2 * i);
    put16(placeable, sum);
    return placeable + header + body;
}

QImage sample()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(qRgb(20, 120, 220));
    image.setPixel(5, 5, qRgb(250, 10, 10));
    return image;
}

} // namespace

class TstPicture : public QObject
{
    Q_OBJECT
private slots:
    void qtFormats_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exact");
        QTest::newRow("bmp") << encoded(sample(), "BMP") << QStringLiteral("map.bmp") << true;
        QTest::newRow("png") << encoded(sample(), "PNG") << QStringLiteral("map.png") << true;
        QTest::newRow("jpeg") << encoded(sample(), "JPEG") << QStringLiteral("map.jpg") << false;
        QTest::newRow("icon") << encoded(sample().scaled(32, 32), "ICO") << QStringLiteral("map.ico") << false;
        // The name does not decide the format: a PNG called .bmp is still read.
        QTest::newRow("misnamed") << encoded(sample(), "PNG") << QStringLiteral("map.bmp") << true;
    }

    void qtFormats()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, name);
        QFETCH(bool, exact);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(data);
        file.close();
        const rm::TPictureLoad load = rm::LoadPictureFile(path);
        QVERIFY2(load.ok(), qPrintable(load.Error));
        QCOMPARE(load.Image.format(), QImage::Format_RGB32);
        const QRgb centre = load.Image.pixel(load.Image.width() / 2, load.Image.height() / 2);
        QVERIFY(qAbs(qBlue(centre) - 220) < 12 && qAbs(qRed(centre) - 20) < 12);
        if (exact) {
            QCOMPARE(load.Image.size(), QSize(40, 30));
            QCOMPARE(load.Image.pixel(5, 5), qRgb(250, 10, 10));
        }
        // What the map stores is a BMP image of the same pixels.
        QImage back;
        QVERIFY(back.loadFromData(rm::PictureToBmp(load.Image), "BMP"));
        QCOMPARE(back.convertToFormat(QImage::Format_RGB32), load.Image);
    }

    void transparencyLandsOnWhite()
    {
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        image.setPixel(1, 1, qRgba(0, 0, 255, 255));
        const rm::TPictureLoad load = rm::LoadPictureData(encoded(image, "PNG"));
        QVERIFY(load.ok());
        QCOMPARE(load.Image.pixel(0, 0), qRgb(255, 255, 255));
        QCOMPARE(load.Image.pixel(1, 1), qRgb(0, 0, 255));
    }

    void unreadableFiles_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("this is no picture at all");
        QTest::newRow("cut jpeg") << encoded(sample(), "JPEG").left(20);
        QByteArray emf(44, '\0');
        emf[0] = 1;
        emf.replace(40, 4, " EMF");
        QTest::newRow("enhanced metafile") << emf;
    }

    void unreadableFiles()
    {
        QFETCH(QByteArray, data);
        const rm::TPictureLoad load = rm::LoadPictureData(data, QStringLiteral("x"));
        QVERIFY(!load.ok());
        QVERIFY(load.Image.isNull());
        QVERIFY(load.Error.contains(QStringLiteral("\"x\"")));
    }

    void missingFile()
    {
        const rm::TPictureLoad load = rm::LoadPictureFile(QStringLiteral("/nonexistent/map.bmp"));
        QVERIFY(!load.ok());
    }

    void windowsMetafile()
    {
        const QByteArray wmf = redMetafile();
        QVERIFY(rm::IsWindowsMetafile(wmf));
        QVERIFY(rm::IsWindowsMetafile(wmf.mid(22))); // without the placeable header
        QVERIFY(!rm::IsWindowsMetafile(encoded(sample(), "BMP")));
        const rm::TPictureLoad load = rm::LoadPictureData(wmf, QStringLiteral("map.wmf"));
        if (!rm::HaveMetafileReader()) {
            QVERIFY(!load.ok());
            QVERIFY(load.Error.contains(QStringLiteral("WMF")));
            QSKIP("built without a metafile reader");
        }
        QVERIFY2(load.ok(), qPrintable(load.Error));
        QCOMPARE(load.Image.size(), QSize(200, 100));
        QCOMPARE(load.Image.pixel(100, 50), qRgb(255, 0, 0));

        QByteArray broken = wmf.left(40);
        const rm::TPictureLoad bad = rm::LoadPictureData(broken, QStringLiteral("cut.wmf"));
        QVERIFY(!bad.ok() || !bad.Image.isNull());
    }
};

QTEST_MAIN(TstPicture)
#include "tst_picture.moc"
