#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace rm {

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
