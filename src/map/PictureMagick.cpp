#include "PictureLoader.h"

#include <Magick++.h>

#include <mutex>
#include <string_view>

namespace rm {

bool HaveMetafileReader()
{
    return true;
}

TPictureLoad ReadWindowsMetafile(const QByteArray &data)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { Magick::InitializeMagick(nullptr); });
    // A metafile's frame and units can claim any size. ImageMagick is to refuse a picture beyond
    // the limit before it draws, not render it into a temporary file for minutes: its pixel cache
    // gets the memory of the largest picture taken and no disk.
    const auto cacheBytes = MagickCore::MagickSizeType(MaxPicturePixels()) * sizeof(Magick::PixelPacket);
    Magick::ResourceLimits::memory(cacheBytes);
    Magick::ResourceLimits::map(cacheBytes);
    Magick::ResourceLimits::disk(0);
    const QString tooLarge = QStringLiteral("the metafile is too large (more than %1 pixels would be drawn)")
                                 .arg(MaxPicturePixels());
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
            return { QImage(), QStringLiteral("the metafile holds no picture") };
        if (!PictureSizeError(qint64(width), qint64(height)).isEmpty())
            return { QImage(), tooLarge };
        QImage picture(int(width), int(height), QImage::Format_ARGB32);
        // ARGB32 pixels are B, G, R, A bytes in memory on little-endian machines; ask for the
        // order that matches the machine.
        const char *order = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "BGRA" : "ARGB";
        image.write(0, 0, width, height, order, Magick::CharPixel, picture.bits());
        return { picture, QString() };
    } catch (const Magick::ErrorResourceLimit &) {
        return { QImage(), tooLarge };
    } catch (const Magick::Exception &e) {
        // The pixel cache refusing ("cache resources exhausted"), or a side beyond the system's own
        // policy ("width or height exceeds limit"), is the same case.
        const std::string_view what(e.what());
        if (what.find("resources exhausted") != what.npos || what.find("exceeds limit") != what.npos)
            return { QImage(), tooLarge };
        return { QImage(), QString::fromLocal8Bit(e.what()) };
    }
}

} // namespace rm
