#pragma once

#include <QByteArray>
#include <QtEndian>

#include <initializer_list>

// Windows metafiles made by hand, for the picture loader's tests and the fuzz seeds.
namespace metafiles {

inline void put16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

inline void put32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

inline void record(QByteArray &out, quint16 function, std::initializer_list<quint16> params)
{
    put32(out, quint32(3 + params.size()));
    put16(out, function);
    for (quint16 p : params)
        put16(out, p);
}

// A placeable Windows metafile of width x height units filled red; at 72 units per inch a unit is
// a pixel.
inline QByteArray redMetafile(quint16 width = 200, quint16 height = 100, quint16 unitsPerInch = 72)
{
    QByteArray body;
    record(body, 0x020B, { 0, 0 }); // SetWindowOrg
    record(body, 0x020C, { height, width }); // SetWindowExt
    record(body, 0x02FC, { 0, 0x00FF, 0x0000, 0 }); // CreateBrushIndirect: solid, red
    record(body, 0x012D, { 0 }); // SelectObject
    record(body, 0x041B, { height, width, 0, 0 }); // Rectangle: bottom, right, top, left
    record(body, 0x0000, {}); // end
    QByteArray header;
    put16(header, 1);
    put16(header, 9);
    put16(header, 0x0300);
    put32(header, quint32((18 + body.size()) / 2));
    put16(header, 1);
    put32(header, 7);
    put16(header, 0);
    QByteArray placeable;
    put32(placeable, 0x9AC6CDD7u);
    for (quint16 v : { quint16(0), quint16(0), quint16(0), width, height, unitsPerInch })
        put16(placeable, v);
    put32(placeable, 0);
    quint16 sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= qFromLittleEndian<quint16>(placeable.constData() + 2 * i);
    put16(placeable, sum);
    return placeable + header + body;
}

} // namespace metafiles
