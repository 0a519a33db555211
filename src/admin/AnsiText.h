#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstring>

// A text of the server's records kept as the code-page bytes it came in (see CodePage.h), in the
// space of a QString: a fetch brings up to a million users and devices with several texts each,
// and most of them are short. Texts of up to InlineCapacity bytes live inside the object; longer
// ones in a buffer of their own. The bytes go back to the server as they came, so a byte the code
// page does not define survives a record that is sent again unchanged.
class TAnsiText
{
public:
    static constexpr qsizetype InlineCapacity = 23;

    TAnsiText() noexcept { setInlineSize(0); }
    // Converted as it would be sent (rm::toAnsi, which replaces characters the code page lacks).
    // Implicit, so that a dialog's text can be put into a record as before.
    TAnsiText(const QString &text);
    static TAnsiText fromBytes(QByteArrayView bytes);
    // Takes a dialog's text, but keeps the bytes when they already read as that text: a field the
    // user left alone goes back as it came, even with bytes the code page does not define.
    void setString(const QString &text);

    TAnsiText(const TAnsiText &other) { assign(other.bytes()); }
    TAnsiText(TAnsiText &&other) noexcept
    {
        std::memcpy(m_raw, other.m_raw, sizeof m_raw);
        other.setInlineSize(0);
    }
    TAnsiText &operator=(const TAnsiText &other);
    TAnsiText &operator=(TAnsiText &&other) noexcept;
    ~TAnsiText() { release(); }

    QByteArrayView bytes() const noexcept
    {
        if (isOnHeap())
            return QByteArrayView(heapData(), heapSize());
        return QByteArrayView(m_raw, InlineCapacity - static_cast<unsigned char>(m_raw[TagByte]));
    }
    qsizetype size() const noexcept { return bytes().size(); }
    bool isEmpty() const noexcept { return size() == 0; }
    // The text in Unicode (one conversion each call: a list converts a row's text when the row is
    // shown or its sort key is built, never per comparison).
    QString toString() const;
    operator QString() const { return toString(); }

    friend bool operator==(const TAnsiText &a, const TAnsiText &b) noexcept { return a.bytes() == b.bytes(); }
    // As the user sees the texts: the bytes are converted, not the QString (whose characters the
    // code page lacks would all compare equal to their replacement).
    friend bool operator==(const TAnsiText &a, const QString &b) { return a.toString() == b; }

private:
    static constexpr int TagByte = InlineCapacity; // the last byte of m_raw
    static constexpr unsigned char HeapTag = 0xff;

    bool isOnHeap() const noexcept { return static_cast<unsigned char>(m_raw[TagByte]) == HeapTag; }
    // Inline, the tag byte holds the space left (0 for a full object), so a text of InlineCapacity
    // bytes still fits beside it.
    void setInlineSize(qsizetype size) noexcept { m_raw[TagByte] = static_cast<char>(InlineCapacity - size); }
    char *heapData() const noexcept
    {
        char *data;
        std::memcpy(&data, m_raw, sizeof data);
        return data;
    }
    qsizetype heapSize() const noexcept
    {
        qsizetype size;
        std::memcpy(&size, m_raw + sizeof(char *), sizeof size);
        return size;
    }
    // Replaces the contents; the caller has released the old ones (or there were none).
    void assign(QByteArrayView bytes);
    void release() noexcept;

    alignas(char *) char m_raw[InlineCapacity + 1];
};

static_assert(sizeof(TAnsiText) == sizeof(QString), "a record's text takes the space of a QString");
