#pragma once

#include <QByteArray>

// Record bytes written out by hand, so that the code under test and the expectation cannot share a
// wrong format.

// One field: name length and data length (16-bit little-endian), name, data.
inline QByteArray field(const char *name, const QByteArray &data)
{
    const QByteArray n(name);
    QByteArray out;
    out.append(char(n.size() & 0xFF)).append(char(n.size() >> 8));
    out.append(char(data.size() & 0xFF)).append(char(data.size() >> 8));
    return out + n + data;
}

inline QByteArray ruleBytes(qint32 id, qint32 owner, qint32 group, const QByteArray &value, int type)
{
    return field("RID", QByteArray::number(id)) + field("RUID", QByteArray::number(owner))
        + field("RGID", QByteArray::number(group)) + field("RVALUE", value)
        + field("RTYPE", QByteArray::number(type));
}

inline QByteArray templateRuleBytes(qint32 id, qint32 owner, qint32 group, const QByteArray &value, int type)
{
    return field("TRID", QByteArray::number(id)) + field("TRTID", QByteArray::number(owner))
        + field("TRGID", QByteArray::number(group)) + field("TRVALUE", value)
        + field("TRTYPE", QByteArray::number(type));
}
