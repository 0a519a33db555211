#include "BitmapConvert.h"

namespace rm {

QRgb grayRgb(QRgb color)
{
    const int gray = grayOf(qRed(color), qGreen(color), qBlue(color));
    return qRgba(gray, gray, gray, qAlpha(color));
}

QImage grayCopy(const QImage &picture)
{
    QImage gray = picture;
    if (gray.isNull())
        return gray;
    if (gray.format() == QImage::Format_Indexed8 || gray.format() == QImage::Format_Mono
        || gray.format() == QImage::Format_MonoLSB) {
        QList<QRgb> table = gray.colorTable();
        for (QRgb &entry : table)
            entry = grayRgb(entry);
        gray.setColorTable(table);
        return gray;
    }
    // Premultiplied pixels would be graded on scaled channels; work on straight ones.
    if (gray.format() != QImage::Format_RGB32 && gray.format() != QImage::Format_ARGB32)
        gray.convertTo(gray.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int width = gray.width();
    for (int y = 0; y < gray.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(gray.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = grayRgb(line[x]);
    }
    return gray;
}

} // namespace rm
