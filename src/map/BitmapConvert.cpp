/*
 * Turns colours and pictures gray with grayOf's weights, and reads the bit depth from a BMP file's
 * header for grayConverts to judge.
 */
#include "BitmapConvert.h"

namespace rm {

QRgb grayRgb(QRgb color)
{
    // White (255, 255, 255) gives 63 + 15 + 127 + 15 + 31 = 251, the highest tone.
    const int gray = grayOf(qRed(color), qGreen(color), qBlue(color));
    return qRgba(gray, gray, gray, qAlpha(color));
}

QImage grayCopy(const QImage &picture)
{
    QImage gray = picture;
    if (gray.isNull())
        return gray;
    // Palette images are graded through their colour table only; their pixel indexes stay as they
    // are.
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

int bmpBitCount(QByteArrayView bmp)
{
    constexpr qsizetype FileHeaderSize = 14;
    // Needs the 14-byte file header and the first 16 bytes of the info header, so the bit count at
    // offset 28 can still be read.
    if (bmp.size() < FileHeaderSize + 16 || bmp[0] != 'B' || bmp[1] != 'M')
        return 0;
    auto word = [&bmp](qsizetype at) {
        return static_cast<int>(static_cast<uchar>(bmp[at]) | (static_cast<uchar>(bmp[at + 1]) << 8));
    };
    // The old OS/2 core header is 12 bytes with 16-bit sizes; all later ones have 32-bit sizes.
    const int infoSize = word(FileHeaderSize) | (word(FileHeaderSize + 2) << 16);
    // The bit count sits at offset 24 after a 12-byte core header and at offset 28 after any
    // larger one.
    return word(FileHeaderSize + (infoSize == 12 ? 10 : 14));
}

bool grayConverts(int bitCount)
{
    return bitCount == 4 || bitCount == 8 || bitCount == 24 || bitCount == 32;
}

} // namespace rm
