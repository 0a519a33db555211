// Any bytes as a map picture: as a file the operator picks (BMP, JPEG, PNG, icon, Windows metafile
// or another format the image plugins know) and as the BMP image a package item holds. Nothing
// larger than the loader's limit is decoded; what loads is a bitmap that the map stores as BMP and
// reads back the same.
#include "FuzzCheck.h"
#include "PictureLoader.h"

#include <cstdint>

using namespace rm;

namespace {

void checkLoaded(const TPictureLoad &load)
{
    check(load.ok() != load.Image.isNull());
    check(load.ok() || !load.Error.isEmpty());
    if (load.ok())
        check(PictureSizeError(load.Image.width(), load.Image.height()).isEmpty());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The limit's checks are the same at a million pixels; only faster.
    SetMaxPicturePixels(1024 * 1024);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const TPictureLoad file = LoadPictureData(bytes, QStringLiteral("fuzz"));
    checkLoaded(file);
    if (file.ok()) {
        check(file.Image.format() == QImage::Format_RGB32);
        // The map keeps what it was given: the stored BMP reads back to the same pixels.
        const TPictureLoad stored = ReadPicture(PictureToBmp(file.Image), "bmp");
        check(stored.ok() && stored.Image.convertToFormat(QImage::Format_RGB32) == file.Image);
    }

    const TPictureLoad item = ReadPicture(bytes, "bmp");
    checkLoaded(item);
    return 0;
}
