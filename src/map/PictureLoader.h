#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace rm {

// The largest picture the loader takes: far beyond any map, while the bitmaps made from it (the
// picture, its copy on white, the map's gray copy) still fit in memory. A picture's header can
// claim any size, so the claim is checked before any pixel is decoded.
inline constexpr qint64 DefaultMaxPicturePixels = qint64(64) * 1024 * 1024;
qint64 MaxPicturePixels();
// Tests and fuzzing lower the limit: large pictures only cost them time.
void SetMaxPicturePixels(qint64 pixels);

// A picture file read into a bitmap, or why it could not be.
struct TPictureLoad
{
    QImage Image;
    QString Error;
    bool ok() const { return Error.isEmpty(); }
};

// Reads a map picture: BMP, JPEG, PNG and icon files (and the other formats the platform's image
// plugins know) and Windows metafiles. The result is a 24-bit colour bitmap of the picture's
// size with the picture drawn on white, as the map stores it.
TPictureLoad LoadPictureFile(const QString &path);
TPictureLoad LoadPictureData(const QByteArray &data, const QString &fileName = QString());

// Reads a picture of the given format (any the platform's image plugins know when none), as it is
// stored, refusing one larger than MaxPicturePixels. Error completes a sentence about the picture:
// "is too large (...)" or "cannot be read (...)".
TPictureLoad ReadPicture(const QByteArray &data, const char *format = nullptr);

// "is too large (...)" for a picture of that size beyond MaxPicturePixels, empty otherwise.
QString PictureSizeError(qint64 width, qint64 height);

// The bitmap as a BMP file image.
QByteArray PictureToBmp(const QImage &image);

// The two Windows metafile kinds, recognised by their headers.
bool IsWindowsMetafile(const QByteArray &head);
bool IsEnhancedMetafile(const QByteArray &head);

// Renders a Windows metafile (placeable or not); defined by the ImageMagick reader when it is
// built in, otherwise it explains that it is not.
TPictureLoad ReadWindowsMetafile(const QByteArray &data);
bool HaveMetafileReader();

} // namespace rm
