/*
 * Tests the picture loader. Pictures in Qt-readable formats, and Windows metafiles, must load into
 * RGB32 images whatever the file name says. Transparency must become white, and unreadable or
 * oversized data must fail with an error that quotes the given name. Helpers either encode a real
 * 40 x 30 sample or hand-build BMP, PNG and JPEG data whose headers claim huge sizes over a few
 * bytes of pixels, so only the header can cause the refusal. The pixel limit is global state,
 * which lowerLimit lowers and then restores.
 */
#include "Metafiles.h"
#include "PictureLoader.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <zlib.h>

namespace {

using namespace metafiles;

// Saves the image in the named Qt format into memory; if Qt cannot write that format, the result
// stays empty.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A BMP header claiming width x height pixels of 24 bits, followed by a few bytes of pixels.
QByteArray bmpClaiming(qint32 width, qint32 height)
{
    QByteArray out("BM");
    // The header adds up to 54 bytes: 2 for the signature, three 32-bit fields, then a 40-byte
    // block of three 32-bit fields, two 16-bit fields and six 32-bit zeros. The file-size field
    // here also counts the 16 pixel bytes appended at the end.
    put32(out, 54 + 16);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, quint32(width));
    // The height is written as given, so a positive value describes bottom-up rows, as in the
    // "bottom-up" test row.
    put32(out, quint32(height));
    put16(out, 1);
    put16(out, 24);
    for (int i = 0; i < 6; ++i)
        put32(out, 0);
    return out + QByteArray(16, '\x7f');
}

void putBig32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// A PNG whose header claims width x height pixels of 24 bits; its image data is a few bytes.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    // Each chunk is the data length, then the type and data, then the zlib CRC-32 of type plus
    // data, with the checksum started from 0.
    auto chunk = [](QByteArray &out, const char *type, const QByteArray &data) {
        putBig32(out, quint32(data.size()));
        const QByteArray typed = QByteArray(type) + data;
        out += typed;
        putBig32(
            out, quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))));
    };
    QByteArray header;
    putBig32(header, width);
    putBig32(header, height);
    header += QByteArray::fromHex("0802000000"); // 8-bit RGB, deflate, no filter, no interlace
    QByteArray out = QByteArray::fromHex("89504e470d0a1a0a");
    chunk(out, "IHDR", header);
    // The image data is a fixed stream of a few bytes, far too short for the claimed size, so the
    // expected "is too large" error can only come from the header.
    chunk(out, "IDAT", QByteArray::fromHex("789c636000000002000100"));
    chunk(out, "IEND", QByteArray());
    return out;
}

// A real JPEG with the size in its frame header changed to width x height.
QByteArray jpegClaiming(quint16 width, quint16 height);

// A 40 x 30 image of 1200 pixels, blue except for one red pixel at (5, 5) that the exact checks
// look for.
QImage sample()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(qRgb(20, 120, 220));
    image.setPixel(5, 5, qRgb(250, 10, 10));
    return image;
}

QByteArray jpegClaiming(quint16 width, quint16 height)
{
    QByteArray jpeg = encoded(sample(), "JPEG");
    // Offsets count from the frame marker: two marker bytes, a two-byte length and one precision
    // byte put the big-endian height at +5 and the width at +7. If no marker is found, an empty
    // array is returned.
    const qsizetype frame = jpeg.indexOf("\xff\xc0");
    if (frame < 0)
        return QByteArray();
    qToBigEndian(height, jpeg.data() + frame + 5);
    qToBigEndian(width, jpeg.data() + frame + 7);
    return jpeg;
}

} // namespace

class TestPicture : public QObject
{
    Q_OBJECT
private slots:
    // Rows marked exact must keep the size and the red pixel. JPEG is lossy and the icon is scaled
    // to 32 x 32, so those two rows only check the centre colour.
    void qtFormats_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exact");
        QTest::newRow("bmp") << encoded(sample(), "BMP") << QStringLiteral("map.bmp") << true;
        QTest::newRow("png") << encoded(sample(), "PNG") << QStringLiteral("map.png") << true;
        QTest::newRow("jpeg") << encoded(sample(), "JPEG") << QStringLiteral("map.jpg") << false;
        QTest::newRow("icon") << encoded(sample().scaled(32, 32), "ICO") << QStringLiteral("map.ico")
                              << false;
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
        // The centre, (20, 15) for the sample, lies far from the red pixel, and a tolerance of 12
        // per channel allows for JPEG loss.
        const QRgb centre = load.Image.pixel(load.Image.width() / 2, load.Image.height() / 2);
        QVERIFY(qAbs(qBlue(centre) - 220) < 12 && qAbs(qRed(centre) - 20) < 12);
        if (exact) {
            QCOMPARE(load.Image.size(), QSize(40, 30));
            QCOMPARE(load.Image.pixel(5, 5), qRgb(250, 10, 10));
        }
        // What the map stores is a BMP image of the same pixels.
        QImage back;
        // Round trip: the BMP bytes the map stores must decode back to exactly the loaded pixels.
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
        // Fully transparent pixels come out white, while the opaque blue pixel keeps its colour.
        QCOMPARE(load.Image.pixel(0, 0), qRgb(255, 255, 255));
        QCOMPARE(load.Image.pixel(1, 1), qRgb(0, 0, 255));
    }

    void unreadableFiles_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("this is no picture at all");
        QTest::newRow("cut jpeg") << encoded(sample(), "JPEG").left(20);
        // A zeroed 44-byte block with a leading 1 and " EMF" at offset 40 stands for an enhanced
        // metafile, which must be refused like the other unreadable rows.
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
        // The error quotes the name that was passed to the loader.
        QVERIFY(load.Error.contains(QStringLiteral("\"x\"")));
    }

    // A header may claim any size; the loader refuses before decoding, whatever the format.
    void oversizedPictures_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("metafile");
        QTest::newRow("bmp 16000 x 16000") << bmpClaiming(16000, 16000) << false;
        QTest::newRow("bmp 8193 x 8193") << bmpClaiming(8193, 8193) << false;
        QTest::newRow("bmp bottom-up 1 x 67108865") << bmpClaiming(1, 67108865) << false;
        QTest::newRow("png 100000 x 100000") << pngClaiming(100000, 100000) << false;
        QTest::newRow("jpeg 60000 x 60000") << jpegClaiming(60000, 60000) << false;
        // 30000 units at one unit per inch is over two million pixels a side at 72 dots per inch.
        QTest::newRow("wmf 30000 inches") << redMetafile(30000, 30000, 1) << true;
        // Sides the system's image policy allows; drawn, it would go to a temporary file.
        QTest::newRow("wmf 9000 x 9000") << redMetafile(9000, 9000) << true;
    }

    void oversizedPictures()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, metafile);
        // Metafile rows need the optional reader; without it they are skipped, not failed.
        if (metafile && !rm::HaveMetafileReader())
            QSKIP("built without a metafile reader");
        const rm::TPictureLoad load = rm::LoadPictureData(data, QStringLiteral("huge"));
        QVERIFY(!load.ok());
        QVERIFY(load.Image.isNull());
        QVERIFY2(load.Error.contains(QStringLiteral("is too large")), qPrintable(load.Error));
        QVERIFY(load.Error.contains(QStringLiteral("\"huge\"")));
    }

    void largestPictureSizes_data()
    {
        QTest::addColumn<qint64>("width");
        QTest::addColumn<qint64>("height");
        QTest::addColumn<bool>("accepted");
        // The limit is on pixel count. 8192 x 8192 is 67108864 = 2^26 pixels and passes, while
        // 8192 x 8193 is 67117056 and fails. A 0 x 0 size is accepted, and 2^40 x 2 is rejected.
        QTest::newRow("8192 x 8192") << qint64(8192) << qint64(8192) << true;
        QTest::newRow("8192 x 8193") << qint64(8192) << qint64(8193) << false;
        QTest::newRow("1 x 2^26") << qint64(1) << qint64(67108864) << true;
        QTest::newRow("2^26 + 1 x 1") << qint64(67108865) << qint64(1) << false;
        QTest::newRow("0 x 0") << qint64(0) << qint64(0) << true;
        QTest::newRow("2^40 x 2") << (qint64(1) << 40) << qint64(2) << false;
        QTest::newRow("2 x 2^40") << qint64(2) << (qint64(1) << 40) << false;
    }

    void largestPictureSizes()
    {
        QFETCH(qint64, width);
        QFETCH(qint64, height);
        QFETCH(bool, accepted);
        QCOMPARE(rm::PictureSizeError(width, height).isEmpty(), accepted);
    }

    void lowerLimit()
    {
        // The limit is restored before any check, because a failing check returns early and would
        // otherwise leave later tests with a 1000-pixel limit. With the limit at 1000, the
        // 1200-pixel sample is refused, a 20 x 20 one of 400 pixels passes, and the 200 x 100
        // metafile is refused.
        rm::SetMaxPicturePixels(1000);
        const rm::TPictureLoad png = rm::LoadPictureData(encoded(sample(), "PNG")); // 1200 pixels
        const rm::TPictureLoad small = rm::LoadPictureData(encoded(sample().scaled(20, 20), "PNG"));
        const rm::TPictureLoad wmf = rm::LoadPictureData(redMetafile()); // 20000 pixels
        rm::SetMaxPicturePixels(rm::DefaultMaxPicturePixels);
        QVERIFY2(!png.ok() && png.Error.contains(QStringLiteral("is too large")), qPrintable(png.Error));
        QVERIFY2(small.ok(), qPrintable(small.Error));
        if (rm::HaveMetafileReader())
            QVERIFY2(!wmf.ok() && wmf.Error.contains(QStringLiteral("too large")), qPrintable(wmf.Error));
    }

    void missingFile()
    {
        const rm::TPictureLoad load = rm::LoadPictureFile(QStringLiteral("/nonexistent/map.bmp"));
        QVERIFY(!load.ok());
    }

    void windowsMetafile()
    {
        const QByteArray wmf = redMetafile();
        // Recognition works with and without the placeable header, and a BMP is not mistaken for a
        // metafile.
        QVERIFY(rm::IsWindowsMetafile(wmf));
        QVERIFY(rm::IsWindowsMetafile(wmf.mid(22))); // without the placeable header
        QVERIFY(!rm::IsWindowsMetafile(encoded(sample(), "BMP")));
        const rm::TPictureLoad load = rm::LoadPictureData(wmf, QStringLiteral("map.wmf"));
        // Without a reader, the data is still recognised as a metafile and the error names WMF.
        if (!rm::HaveMetafileReader()) {
            QVERIFY(!load.ok());
            QVERIFY(load.Error.contains(QStringLiteral("WMF")));
            QSKIP("built without a metafile reader");
        }
        QVERIFY2(load.ok(), qPrintable(load.Error));
        QCOMPARE(load.Image.size(), QSize(200, 100));
        QCOMPARE(load.Image.pixel(100, 50), qRgb(255, 0, 0));

        // Cut to 40 bytes, the metafile may fail or may load, but it must never report success
        // with a null image.
        QByteArray broken = wmf.left(40);
        const rm::TPictureLoad bad = rm::LoadPictureData(broken, QStringLiteral("cut.wmf"));
        QVERIFY(!bad.ok() || !bad.Image.isNull());
    }
};

QTEST_MAIN(TestPicture)
#include "tst_picture.moc"
