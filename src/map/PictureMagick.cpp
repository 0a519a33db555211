#include "PictureLoader.h"

#include <Magick++.h>

#include <mutex>

namespace rm {

bool HaveMetafileReader()
{
    return true;
}

TPictureLoad ReadWindowsMetafile(const QByteArray &data)
{
    // Far beyond any map, and still within memory: a metafile can claim any size.
    constexpr size_t MaxPixels = size_t(100) * 1000 * 1000;
    static std::once_flag initialised;
    std::call_once(initialised, [] { Magick::InitializeMagick(nullptr); });
    try {
        Magick::Image image;
        image.magick("WMF");
        Magick::Blob blob(data.constData(), size_t(data.size()));
        try {
            image.read(blob);
        } catch (const Magick::Warning &) {
            // A warning still leaves a picture; an unusable one is caught below.
        }
        const size_t width = image.columns();
        const size_t height = image.rows();
        if (width == 0 || height == 0)
            return {QImage(), QStringLiteral("the metafile holds no picture")};
        if (width * height > MaxPixels)
            return {QImage(), QStringLiteral("the metafile is too large (%1 x %2)").arg(width).arg(height)};
        QImage picture(int(width), int(height), QImage::Format_ARGB32);
        // ARGB32 pixels are B, G, R, A bytes in memory on little-endian machines; ask for the
        // order that matches the machine.
        const char *order = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "BGRA" : "ARGB";
        image.write(0, 0, width, height, order, Magick::CharPixel, picture.bits());
        return {picture, QString()};
    } catch (const Magick::Exception &e) {
        return {QImage(), QString::fromLocal8Bit(e.what())};
    }
}

} // namespace rm
