/*
 * Turns a picture's bytes into the opaque 24-bit bitmap the map stores. LoadPictureData sorts the
 * data by its header: enhanced metafiles are refused, Windows metafiles go to ReadWindowsMetafile,
 * and everything else goes through QImageReader in ReadPicture; each successful result is
 * flattened onto white. A process-wide pixel limit, checked against the size a header claims
 * before any decoding, bounds memory. Errors come back as sentences that name the file.
 */
#include "PictureLoader.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

namespace rm {
namespace {

// Flattens any picture onto a white bitmap of its size, as drawing it onto a new bitmap does.
QImage onWhite(const QImage &picture)
{
    // RGB32 has no alpha, so transparent parts of the source end up white over the fill.
    QImage bitmap(picture.size(), QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    QPainter painter(&bitmap);
    painter.drawImage(0, 0, picture);
    painter.end();
    return bitmap;
}

} // namespace

namespace {

quint32 littleEndian(const QByteArray &bytes, qsizetype at, int size)
{
    quint32 value = 0;
    // Bytes are read from the highest address down, so the bytes 0x34, 0x12 with size 2 give
    // 0x1234.
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<uchar>(bytes.at(at + i));
    return value;
}

} // namespace

bool IsWindowsMetafile(const QByteArray &head)
{
    // The placeable-metafile key is matched first, because such a file begins with its own header
    // before the plain one.
    if (head.size() >= 4 && littleEndian(head, 0, 4) == 0x9AC6CDD7u)
        return true; // placeable metafile
    if (head.size() < 18)
        return false;
    const quint32 type = littleEndian(head, 0, 2);
    const quint32 headerWords = littleEndian(head, 2, 2);
    const quint32 version = littleEndian(head, 4, 2);
    // A plain metafile header has type 1 or 2, a header length of 9 words and one of the two
    // accepted version numbers.
    return (type == 1 || type == 2) && headerWords == 9 && (version == 0x0300 || version == 0x0100);
}

bool IsEnhancedMetafile(const QByteArray &head)
{
    // Record type 1 at offset 0 and the signature text at offset 40.
    return head.size() >= 44 && littleEndian(head, 0, 4) == 1 && head.mid(40, 4) == QByteArray(" EMF");
}

namespace {

qint64 maxPixels = DefaultMaxPicturePixels;

} // namespace

qint64 MaxPicturePixels()
{
    return maxPixels;
}

void SetMaxPicturePixels(qint64 pixels)
{
    // Clamped to at least 1; zero or a negative value becomes 1.
    maxPixels = std::max<qint64>(pixels, 1);
}

QString PictureSizeError(qint64 width, qint64 height)
{
    // Dividing instead of multiplying keeps width * height from overflowing: with the default
    // 67108864, 8192 x 8192 passes and 8193 x 8192 fails. A height of 0 or less counts as 1.
    if (width <= maxPixels / std::max<qint64>(height, 1))
        return QString();
    return QStringLiteral("is too large (%1 x %2 pixels; at most %3 pixels are read)")
        .arg(width)
        .arg(height)
        .arg(maxPixels);
}

TPictureLoad ReadPicture(const QByteArray &data, const char *format)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // Pixels are kept as stored, with no rotation from orientation tags.
    reader.setAutoTransform(false);
    // Formats whose header gives no size are held by the allocation limit instead.
    reader.setAllocationLimit(int(std::max<qint64>(maxPixels * 4 / (1024 * 1024), 1)));
    const QSize size = reader.size();
    // An invalid size means the header gave none, so decoding relies on the allocation limit
    // alone.
    if (size.isValid()) {
        const QString tooLarge = PictureSizeError(size.width(), size.height());
        if (!tooLarge.isEmpty())
            return { QImage(), tooLarge };
    }
    QImage picture = reader.read();
    if (picture.isNull())
        return { QImage(), QStringLiteral("cannot be read (%1)").arg(reader.errorString()) };
    return { std::move(picture), QString() };
}

TPictureLoad LoadPictureFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return { QImage(), QStringLiteral("Cannot open \"%1\": %2").arg(path, file.errorString()) };
    // Only the file name, not the whole path, appears in the messages built later.
    return LoadPictureData(file.readAll(), QFileInfo(path).fileName());
}

TPictureLoad LoadPictureData(const QByteArray &data, const QString &fileName)
{
    const QString name
        = fileName.isEmpty() ? QStringLiteral("the picture") : QStringLiteral("\"%1\"").arg(fileName);
    if (data.isEmpty())
        return { QImage(), QStringLiteral("%1 is empty").arg(name) };
    // Both metafile kinds are checked before QImageReader sees the data.
    if (IsEnhancedMetafile(data)) {
        return { QImage(),
            QStringLiteral("%1 is an enhanced metafile (EMF), which can only be read on Windows; "
                           "save the map as WMF, BMP, JPEG or PNG")
                .arg(name) };
    }
    if (IsWindowsMetafile(data)) {
        TPictureLoad metafile = ReadWindowsMetafile(data);
        if (!metafile.ok())
            metafile.Error = QStringLiteral("%1: %2").arg(name, metafile.Error);
        else
            metafile.Image = onWhite(metafile.Image);
        return metafile;
    }
    const TPictureLoad picture = ReadPicture(data);
    if (!picture.ok())
        return { QImage(), QStringLiteral("%1 %2").arg(name, picture.Error) };
    return { onWhite(picture.Image), QString() };
}

QByteArray PictureToBmp(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

} // namespace rm
