/*
 * Builds, copies and frees the storage of TAnsiText. assign copies the bytes inline when they fit
 * in InlineCapacity; otherwise it copies them into a malloc'd buffer whose pointer and size are
 * kept in m_raw, with the tag byte set to HeapTag. release frees that buffer. Every replacing
 * operation calls release before assign.
 */
#include "AnsiText.h"

#include "CodePage.h"

#include <cstdlib>
#include <new>

TAnsiText::TAnsiText(const QString &text)
{
    assign(rm::toAnsi(text));
}

TAnsiText TAnsiText::fromBytes(QByteArrayView bytes)
{
    TAnsiText text;
    text.assign(bytes);
    return text;
}

void TAnsiText::setString(const QString &text)
{
    // Compares as Unicode, so text the user left unchanged keeps its original bytes, including
    // ones the code page lacks.
    if (toString() != text)
        *this = TAnsiText(text);
}

TAnsiText &TAnsiText::operator=(const TAnsiText &other)
{
    if (this != &other) {
        release();
        assign(other.bytes());
    }
    return *this;
}

TAnsiText &TAnsiText::operator=(TAnsiText &&other) noexcept
{
    if (this != &other) {
        release();
        // Copies the raw bytes, heap pointer included, then marks the source empty inline so its
        // destructor frees nothing.
        std::memcpy(m_raw, other.m_raw, sizeof m_raw);
        other.setInlineSize(0);
    }
    return *this;
}

QString TAnsiText::toString() const
{
    return rm::fromAnsi(bytes());
}

void TAnsiText::assign(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    if (size <= InlineCapacity) {
        if (size > 0)
            std::memcpy(m_raw, bytes.data(), size_t(size));
        setInlineSize(size);
        return;
    }
    char *data = static_cast<char *>(std::malloc(size_t(size)));
    if (!data)
        throw std::bad_alloc();
    std::memcpy(data, bytes.data(), size_t(size));
    std::memcpy(m_raw, &data, sizeof data);
    std::memcpy(m_raw + sizeof data, &size, sizeof size);
    m_raw[TagByte] = static_cast<char>(HeapTag);
}

void TAnsiText::release() noexcept
{
    if (isOnHeap()) {
        std::free(heapData());
        setInlineSize(0);
    }
}
