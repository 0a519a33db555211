#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QRgb>

namespace rm {

// The gray tone of a colour with 8-bit channels, weighted roughly like the eye (at most 251).
constexpr int grayOf(int r, int g, int b)
{
    return r / 4 + r / 16 + g / 2 + g / 16 + b / 8;
}

// The colour with all three channels set to its gray tone; the alpha byte is kept.
QRgb grayRgb(QRgb color);

// A gray copy of a picture: palette pictures get a gray palette, true-colour pictures gray
// pixels (their fourth byte kept).
QImage grayCopy(const QImage &picture);

// Bits per pixel of a BMP file image, from its header; 0 when it is not one.
int bmpBitCount(QByteArrayView bmp);
// Whether a BMP picture of that depth gets a gray copy: 4- and 8-bit pictures through their
// palette, 24- and 32-bit ones pixel by pixel. 1-bit pictures stay as they are, and so do 16-bit
// ones, which have no palette to convert.
bool grayConverts(int bitCount);

} // namespace rm
