#pragma once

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

} // namespace rm
