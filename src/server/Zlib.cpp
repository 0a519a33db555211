#include "Zlib.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace rm {

QByteArray zlibCompress(QByteArrayView data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    const int rc = compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                             reinterpret_cast<const Bytef *>(data.data()), static_cast<uLong>(data.size()),
                             Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK)
        return {};
    out.truncate(static_cast<qsizetype>(size));
    return out;
}

bool zlibInflate(QByteArrayView data, QByteArray &out, qsizetype maxSize, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return fail(QStringLiteral("zlib could not be initialised"));
    QByteArray result;
    zs.next_in = const_cast<Bytef *>(reinterpret_cast<const Bytef *>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    int rc = Z_OK;
    QString reason;
    while (true) {
        const qsizetype chunk = std::clamp<qsizetype>(data.size() * 4, 4096, 4 * 1024 * 1024);
        const qsizetype used = result.size();
        if (used >= maxSize + 1) {
            reason = QStringLiteral("the unpacked data exceeds %1 bytes").arg(maxSize);
            break;
        }
        const qsizetype room = std::min(chunk, maxSize + 1 - used);
        result.resize(used + room);
        zs.next_out = reinterpret_cast<Bytef *>(result.data() + used);
        zs.avail_out = static_cast<uInt>(room);
        rc = inflate(&zs, Z_NO_FLUSH);
        result.resize(used + room - static_cast<qsizetype>(zs.avail_out));
        if (rc == Z_STREAM_END)
            break;
        if (rc == Z_BUF_ERROR && zs.avail_in == 0) {
            reason = QStringLiteral("the compressed data is cut short");
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            reason = QStringLiteral("the compressed data is corrupt (%1)")
                         .arg(QString::fromLatin1(zs.msg ? zs.msg : "zlib error"));
            break;
        }
        if (zs.avail_in == 0 && zs.avail_out != 0) {
            reason = QStringLiteral("the compressed data is cut short");
            break;
        }
    }
    const uInt leftOver = zs.avail_in;
    inflateEnd(&zs);
    if (!reason.isEmpty())
        return fail(reason);
    if (result.size() > maxSize)
        return fail(QStringLiteral("the unpacked data exceeds %1 bytes").arg(maxSize));
    if (leftOver != 0)
        return fail(QStringLiteral("unexpected bytes after the compressed data"));
    out = std::move(result);
    return true;
}

} // namespace rm
