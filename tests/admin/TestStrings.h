#pragma once

#include <QStringList>

#include <initializer_list>

// A string list from Latin-1 literals (the build forbids the implicit conversion).
inline QStringList strings(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items)
        out << QString::fromLatin1(item);
    return out;
}
