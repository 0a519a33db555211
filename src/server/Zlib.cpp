/*
 * Compresses and inflates whole zlib streams. Compression is one compress2 call into a buffer
 * sized for the worst case. Inflation feeds all the data to a TInflater capped at maxSize and
 * gathers the pieces it hands back.
 */
#include "Zlib.h"

#include "Inflater.h"

#include <zlib.h>

namespace rm {

QByteArray zlibCompress(QByteArrayView data)
{
    // compressBound is the largest output compress2 can produce for this input, so the call cannot
    // run out of room. size then receives the real length, which the truncate applies.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    const int rc = compress2(reinterpret_cast<Bytef *>(out.data()), &size,
        reinterpret_cast<const Bytef *>(data.data()), static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK)
        return {};
    out.truncate(static_cast<qsizetype>(size));
    return out;
}

bool zlibInflate(QByteArrayView data, QByteArray &out, qsizetype maxSize, QString *error)
{
    TInflater inflater(maxSize);
    QByteArray result;
    const bool ok = inflater.Feed(data, [&result](char *piece, qsizetype size) {
        result.append(piece, size);
        return true;
    }) && inflater.finish();
    if (!ok) {
        if (error)
            *error = inflater.Error();
        return false;
    }
    out = std::move(result);
    return true;
}

} // namespace rm
