/*
 * Without RM_HAVE_MAGICK, reports that no metafile reader exists and refuses every metafile with
 * an explanation.
 */
#include "PictureLoader.h"

#if !defined(RM_HAVE_MAGICK)

namespace rm {

bool HaveMetafileReader()
{
    return false;
}

TPictureLoad ReadWindowsMetafile(const QByteArray &)
{
    return { QImage(),
        QStringLiteral("Windows metafiles (WMF) cannot be read: this build has no metafile "
                       "reader (ImageMagick); save the map as BMP, JPEG or PNG") };
}

} // namespace rm

#endif
