#include "MidWare.h"

#include <limits>

namespace mw {

namespace {

void appendEscaped(QByteArray &out, QByteArrayView data)
{
    for (char c : data) {
        switch (c) {
        case EscSep: out.append(EscSep).append(EscSep); break;
        case FldSep: out.append(EscSep).append('F'); break;
        case RecSep: out.append(EscSep).append('R'); break;
        case '\r': out.append(EscSep).append('C'); break;
        case '\n': out.append(EscSep).append('L'); break;
        case '\0': out.append(EscSep).append('N'); break;
        default: out.append(c);
        }
    }
}

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

// Walks one buffer; positions are indexes into `buf`.
class TDecoder
{
public:
    explicit TDecoder(QByteArrayView buf)
        : b(buf)
    {
    }

    bool run(TRecords &records, QString &error)
    {
        if (b.size() < 3)
            return fail(error, QStringLiteral("record buffer shorter than its three separators"));
        esc = b[0];
        fld = b[1];
        rec = b[2];
        pos = 3;
        records.clear();
        if (b.size() <= 5)
            return true;
        while (pos < b.size() && b[pos] != rec) {
            TRecord record;
            while (pos < b.size() && b[pos] != rec) {
                TField field;
                if (!readField(field, error))
                    return false;
                record.append(std::move(field));
                if (pos < b.size() && b[pos] == fld)
                    ++pos;
            }
            if (pos >= b.size())
                return fail(error, QStringLiteral("record buffer cut short inside a record"));
            ++pos;
            records.append(std::move(record));
        }
        if (pos >= b.size())
            return fail(error, QStringLiteral("record buffer without its end mark"));
        return true;
    }

private:
    bool fail(QString &error, const QString &text)
    {
        error = text;
        return false;
    }

    bool readField(TField &field, QString &error)
    {
        // Prefixes come first: a type marker and any number of metadata blocks.
        while (pos + 1 < b.size() && b[pos] == esc) {
            const char c = b[pos + 1];
            if (c == 'T') {
                if (pos + 2 >= b.size())
                    return fail(error, QStringLiteral("field type marker cut short"));
                const char t = b[pos + 2];
                field.type = t == 'S' ? mwString : static_cast<unsigned char>(t) - '0';
                pos += 3;
            } else if (isUpper(c) && c != 'C' && c != 'F' && c != 'L' && c != 'N' && c != 'R') {
                if (!skipMetadata(c, error))
                    return false;
            } else {
                break;
            }
        }
        while (pos < b.size() && b[pos] != fld && b[pos] != rec) {
            if (b[pos] != esc) {
                // Plain bytes go over as one run: a fetch answer's data field is tens of megabytes.
                qsizetype end = pos + 1;
                while (end < b.size() && b[end] != esc && b[end] != fld && b[end] != rec)
                    ++end;
                field.data.append(b.sliced(pos, end - pos));
                pos = end;
                continue;
            }
            if (pos + 1 >= b.size())
                return fail(error, QStringLiteral("escape at the end of the record buffer"));
            const char e = b[pos + 1];
            if (e == esc)
                field.data.append(esc);
            else if (e == 'F')
                field.data.append(fld);
            else if (e == 'R')
                field.data.append(rec);
            else if (e == 'C')
                field.data.append('\r');
            else if (e == 'L')
                field.data.append('\n');
            else if (e == 'N')
                field.data.append('\0');
            else if (isUpper(e) && e != 'T') {
                if (!skipMetadata(e, error))
                    return false;
                continue;
            } else
                return fail(error, QStringLiteral("invalid escape sequence in the record buffer"));
            pos += 2;
        }
        return true;
    }

    // ESC + capital letter ... ESC + the same letter in lower case.
    bool skipMetadata(char letter, QString &error)
    {
        const char close = static_cast<char>(letter ^ 0x20);
        pos += 2;
        while (pos + 1 < b.size()) {
            if (b[pos] == esc) {
                if (b[pos + 1] == close) {
                    pos += 2;
                    return true;
                }
                pos += 2;
            } else {
                ++pos;
            }
        }
        return fail(error, QStringLiteral("metadata block without its end"));
    }

    QByteArrayView b;
    qsizetype pos = 0;
    char esc = EscSep;
    char fld = FldSep;
    char rec = RecSep;
};

QByteArray line(QByteArrayView head, const TRecords &records)
{
    QByteArray out;
    out.append(head).append(' ').append(encodeBuffer(records)).append("\r\n");
    return out;
}

} // namespace

QByteArray encodeBuffer(const TRecords &records)
{
    QByteArray out;
    out.append(EscSep).append(FldSep).append(RecSep);
    for (const TRecord &record : records) {
        for (const TField &field : record) {
            if (field.type != mwString)
                out.append(EscSep).append('T').append(static_cast<char>('0' + field.type));
            appendEscaped(out, field.data);
            out.append(FldSep);
        }
        out.append(RecSep);
    }
    if (records.isEmpty())
        out.append(RecSep);
    out.append(RecSep);
    return out;
}

bool decodeBuffer(QByteArrayView buffer, TRecords &records, QString *error)
{
    QString reason;
    TDecoder decoder(buffer);
    const bool ok = decoder.run(records, reason);
    if (!ok) {
        records.clear();
        if (error)
            *error = reason;
    }
    return ok;
}

const TField *fieldAt(const TRecords &records, qsizetype record, qsizetype field)
{
    if (record < 0 || record >= records.size() || field < 0 || field >= records[record].size())
        return nullptr;
    return &records[record][field];
}

QByteArray requestLine(QByteArrayView functionCode, const TRecords &records)
{
    return line(functionCode, records);
}

QByteArray answerLine(int status, const TRecords &records)
{
    return line(QByteArray::number(status), records);
}

TLineView splitLineView(QByteArrayView text)
{
    const qsizetype space = text.indexOf(' ');
    if (space < 0)
        return {text, QByteArrayView()};
    qsizetype pos = space;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    return {text.first(space), text.sliced(pos)};
}

TLineParts splitLine(QByteArrayView text)
{
    const TLineView view = splitLineView(text);
    return {view.head.toByteArray(), view.buffer.toByteArray()};
}

bool isDatagram(QByteArrayView text)
{
    return text.size() >= 3 && text[0] == '^';
}

bool parseStatus(QByteArrayView head, int &status)
{
    // Only plain decimal text: no blanks, no plus sign, no hexadecimal.
    if (head.isEmpty() || head.size() > 11)
        return false;
    qsizetype i = head[0] == '-' ? 1 : 0;
    if (i == head.size())
        return false;
    qint64 value = 0;
    for (; i < head.size(); ++i) {
        if (head[i] < '0' || head[i] > '9')
            return false;
        value = value * 10 + (head[i] - '0');
    }
    if (head[0] == '-')
        value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return false;
    status = static_cast<int>(value);
    return true;
}

TLineReader::TLineReader(qsizetype maxLineLength)
    : m_max(maxLineLength)
{
}

void TLineReader::append(QByteArrayView bytes)
{
    if (m_failed)
        return;
    // Drop what has been handed out before the buffer grows again.
    if (m_start > 0 && m_start >= m_buffer.size() / 2) {
        m_buffer.remove(0, m_start);
        m_start = 0;
    }
    m_buffer.append(bytes);
}

TLineReader::TResult TLineReader::next(QByteArray &lineOut)
{
    if (m_failed)
        return rsTooLong;
    const qsizetype lf = m_buffer.indexOf('\n', m_start + m_scanned);
    if (lf < 0) {
        m_scanned = m_buffer.size() - m_start;
        // A CR at the end may begin the line end, which the limit does not count.
        if (m_scanned - (m_buffer.endsWith('\r') ? 1 : 0) > m_max) {
            m_failed = true;
            m_buffer.clear();
            m_start = m_scanned = 0;
            return rsTooLong;
        }
        return rsIncomplete;
    }
    qsizetype end = lf;
    if (end > m_start && m_buffer[end - 1] == '\r')
        --end;
    if (end - m_start > m_max) {
        m_failed = true;
        m_buffer.clear();
        m_start = m_scanned = 0;
        return rsTooLong;
    }
    lineOut = m_buffer.sliced(m_start, end - m_start);
    m_start = lf + 1;
    m_scanned = 0;
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    }
    return rsLine;
}

void TLineReader::clear()
{
    m_buffer.clear();
    m_start = m_scanned = 0;
    m_failed = false;
}

} // namespace mw
