#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Whole-buffer zlib streams (RFC 1950), as requests and fetch-all answers carry them. Qt's
// qCompress is not usable: it prepends a length of its own.
namespace rm {

// Compresses at zlib's default level.
QByteArray zlibCompress(QByteArrayView data);

// Inflates one complete zlib stream. False, with a reason in *error, for corrupt or cut-short
// data, for bytes after the stream's end, and for output that would exceed maxSize (a small answer
// must not be able to claim a huge amount of memory).
bool zlibInflate(QByteArrayView data, QByteArray &out, qsizetype maxSize, QString *error = nullptr);

} // namespace rm
