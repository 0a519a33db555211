/*
 * Encodes and decodes MidWare record buffers and splits the byte stream into request and answer
 * lines. encodeBuffer escapes each field and writes the separators. decodeBuffer runs a
 * TBufferReader over the whole buffer, with a collector that grows the record list as fields are
 * reported. TBufferReader is a byte-level state machine: Feed takes the separators from the first
 * three bytes, then step moves between states and hands plain stretches to dataRun, and finish
 * turns the state left at the end into a verdict. TLineReader keeps one growing buffer with a
 * start offset and a scanned count, so each next call searches only bytes it has not seen.
 */
#include "MidWare.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace mw {

namespace {

// Each special byte becomes EscSep plus a letter, and EscSep itself is doubled, so an escaped
// field never holds a raw separator, CR, LF or NUL; e.g. the bytes a, LF, b become a, 7F, 'L', b.
void appendEscaped(QByteArray &out, QByteArrayView data)
{
    for (char c : data) {
        switch (c) {
        case EscSep:
            out.append(EscSep).append(EscSep);
            break;
        case FldSep:
            out.append(EscSep).append('F');
            break;
        case RecSep:
            out.append(EscSep).append('R');
            break;
        case '\r':
            out.append(EscSep).append('C');
            break;
        case '\n':
            out.append(EscSep).append('L');
            break;
        case '\0':
            out.append(EscSep).append('N');
            break;
        default:
            out.append(c);
        }
    }
}

bool isUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

bool isMetadataLetter(char c)
{
    // These letters open a metadata block after a prefix escape: any uppercase letter except the
    // data escapes C, F, L, N and R. step tests for 'T' before it asks this.
    return isUpper(c) && c != 'C' && c != 'F' && c != 'L' && c != 'N' && c != 'R';
}

// Gathers the records for decodeBuffer.
class TRecordCollector : public TBufferReader::TEvents
{
public:
    void fieldData(qsizetype record, qsizetype field, QByteArrayView bytes) override
    {
        place(record, field).data.append(bytes);
    }
    void fieldEnd(qsizetype record, qsizetype field, int type) override { place(record, field).type = type; }

    TRecords records;

private:
    // Grows the records, and the fields of the record, so that every index the reader reports
    // exists. Any gap is filled with default string fields.
    TField &place(qsizetype record, qsizetype field)
    {
        while (records.size() <= record)
            records.append(TRecord());
        TRecord &fields = records[record];
        while (fields.size() <= field)
            fields.append(TField());
        return fields[field];
    }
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
            // A non-string type is written as the prefix escape, 'T' and one digit (mwBlob gives
            // 7F 'T' '1'). step reads the digit back as its value minus '0'.
            if (field.type != mwString)
                out.append(EscSep).append('T').append(static_cast<char>('0' + field.type));
            appendEscaped(out, field.data);
            out.append(FldSep);
        }
        out.append(RecSep);
    }
    // An empty list still writes one record end, so no records and one empty record both encode as
    // 7F 12 14 14 14.
    if (records.isEmpty())
        out.append(RecSep);
    // The end mark: a record separator where a record would begin.
    out.append(RecSep);
    return out;
}

bool decodeBuffer(QByteArrayView buffer, TRecords &records, QString *error)
{
    TBufferReader reader;
    TRecordCollector collector;
    // finish runs only when Feed succeeded. On any failure the records are cleared, so the caller
    // never sees part of a buffer.
    const bool ok = reader.Feed(buffer, collector) && reader.finish(collector);
    if (!ok) {
        records.clear();
        if (error)
            *error = reader.Error();
        return false;
    }
    records = std::move(collector.records);
    return true;
}

bool TBufferReader::fail(const QString &text)
{
    m_error = text;
    m_state = rsFailed;
    return false;
}

void TBufferReader::endField(TEvents &events)
{
    events.fieldEnd(m_record, m_field, m_type);
    ++m_field;
    m_type = mwString;
}

// The byte a data escape stands for; false for a metadata mark or an invalid escape.
bool TBufferReader::plainEscape(char e, char &byte) const
{
    if (e == m_esc)
        byte = m_esc;
    else if (e == 'F')
        byte = m_fld;
    else if (e == 'R')
        byte = m_rec;
    else if (e == 'C')
        byte = '\r';
    else if (e == 'L')
        byte = '\n';
    else if (e == 'N')
        byte = '\0';
    else
        return false;
    return true;
}

void TBufferReader::dataEscape(char e, TEvents &events)
{
    char byte = 0;
    if (plainEscape(e, byte)) {
        events.fieldData(m_record, m_field, QByteArrayView(&byte, 1));
        m_state = rsData;
    } else if (isUpper(e) && e != 'T') {
        // The closing letter of a metadata block is the opening letter with bit 0x20 flipped, i.e.
        // its lowercase: 'X' opens the block and an escaped 'x' closes it.
        m_metadataClose = static_cast<char>(e ^ 0x20);
        m_afterMetadata = rsData;
        m_state = rsMetadata;
    } else {
        fail(QStringLiteral("invalid escape sequence in the record buffer"));
    }
}

// From a plain byte at `at`: unescapes into one piece up to a separator, a metadata mark, an
// invalid escape or the input's end. A fetch answer's data field is tens of megabytes with an
// escape every few dozen bytes, so its bytes go over in one call per 64 KiB slice, not per escape.
void TBufferReader::dataRun(const char *&at, const char *end, TEvents &events)
{
    // In slices, so that the room stays small whatever the piece.
    constexpr qsizetype Slice = 64 * 1024;
    const qsizetype most = std::min<qsizetype>(end - at, Slice);
    end = at + most;
    // The run buffer only grows. It is kept between calls, so a long field costs one allocation
    // and not one per slice.
    if (m_runCapacity < most) {
        m_run = std::make_unique<char[]>(static_cast<std::size_t>(most));
        m_runCapacity = most;
    }
    char *out = m_run.get();
    const char *in = at;
    while (in != end) {
        const char c = *in;
        if (c == m_fld || c == m_rec)
            break;
        if (c == m_esc) {
            // An escape that is the slice's last byte, or that is not a plain data escape, stops
            // the run before the escape. step then takes it in rsData and moves to rsDataEscape.
            if (in + 1 == end || !plainEscape(in[1], *out))
                break; // left to step(), byte by byte
            ++out;
            in += 2;
            continue;
        }
        *out++ = c;
        ++in;
    }
    // dataRun is reached only from rsData on a plain byte, so at least one byte is reported and
    // `at` always moves forward.
    events.fieldData(m_record, m_field, QByteArrayView(m_run.get(), out - m_run.get()));
    at = in;
}

// Takes bytes from `at` in the current state; returns with `at` moved past what it took.
void TBufferReader::step(const char *&at, const char *end, TEvents &events)
{
    const char c = *at;
    switch (m_state) {
    case rsStart:
    case rsDone:
    case rsFailed:
        // step never runs in rsStart, because Feed leaves that state first. Done and failed
        // readers drop the rest of the input.
        at = end;
        return;
    case rsRecordStart:
        if (c == m_rec) {
            // The end mark: whatever follows it is not read.
            m_state = rsDone;
            at = end;
            return;
        }
        // This state and rsFieldStart do not advance `at`. They only set up and hand the same byte
        // to the next state, which takes it.
        m_field = 0;
        m_state = rsFieldStart;
        return;
    case rsFieldStart:
        if (c == m_esc) {
            m_state = rsPrefixEscape;
            ++at;
            return;
        }
        m_state = rsData;
        return;
    case rsPrefixEscape:
        ++at;
        if (c == 'T') {
            m_state = rsTypeMarker;
        } else if (isMetadataLetter(c)) {
            m_metadataClose = static_cast<char>(c ^ 0x20);
            m_afterMetadata = rsFieldStart;
            m_state = rsMetadata;
        } else {
            dataEscape(c, events);
        }
        return;
    case rsTypeMarker:
        ++at;
        // 'S' marks a string. Any other byte gives its value minus '0', e.g. '1' gives mwBlob.
        m_type = c == 'S' ? mwString : static_cast<unsigned char>(c) - '0';
        m_state = rsFieldStart;
        return;
    case rsData: {
        if (c == m_fld) {
            ++at;
            endField(events);
            m_state = rsAfterField;
            return;
        }
        if (c == m_rec) {
            ++at;
            endField(events);
            ++m_record;
            m_state = rsRecordStart;
            return;
        }
        if (c == m_esc) {
            ++at;
            m_state = rsDataEscape;
            return;
        }
        dataRun(at, end, events);
        return;
    }
    case rsDataEscape:
        ++at;
        dataEscape(c, events);
        return;
    // A record separator right after a field separator ends the record. So "a FLD REC" and "a REC"
    // both give one record with the single field "a".
    case rsAfterField:
        if (c == m_rec) {
            ++at;
            ++m_record;
            m_state = rsRecordStart;
            return;
        }
        m_state = rsFieldStart;
        return;
    case rsMetadata:
        ++at;
        if (c == m_esc)
            m_state = rsMetadataEscape;
        return;
    case rsMetadataEscape:
        ++at;
        // Inside metadata, only an escape followed by the closing letter ends the block; any other
        // escaped byte stays in it. Reading then resumes where the block began: at a field's
        // prefixes or in its data.
        m_state = c == m_metadataClose ? m_afterMetadata : rsMetadata;
        return;
    }
}

bool TBufferReader::Feed(QByteArrayView piece, TEvents &events)
{
    if (m_state == rsFailed)
        return false;
    if (m_state == rsStart) {
        // A buffer of five bytes or fewer holds no records whatever they are: wait for a sixth.
        const qsizetype take = std::min<qsizetype>(6 - m_start.size(), piece.size());
        m_start.append(piece.first(take));
        piece = piece.sliced(take);
        if (m_start.size() < 6)
            return true;
        m_esc = m_start[0];
        m_fld = m_start[1];
        m_rec = m_start[2];
        m_state = rsRecordStart;
        // The three bytes after the separators may come from earlier pieces. They are stepped from
        // this copy before the current piece, since m_start is cleared.
        char first[6];
        std::memcpy(first, m_start.constData(), sizeof first);
        m_start.clear();
        const char *at = first + 3;
        const char *end = first + sizeof first;
        while (at != end && m_state != rsFailed)
            step(at, end, events);
    }
    const char *at = piece.data();
    const char *end = at + piece.size();
    while (at != end && m_state != rsFailed)
        step(at, end, events);
    return m_state != rsFailed;
}

bool TBufferReader::finish(TEvents &events)
{
    Q_UNUSED(events);
    switch (m_state) {
    case rsStart:
        // Fewer than three bytes lack the separators. Three to five bytes are accepted as an empty
        // buffer, like the five-byte encoding of no records.
        if (m_start.size() < 3)
            return fail(QStringLiteral("record buffer shorter than its three separators"));
        m_state = rsDone;
        return true;
    case rsDone:
        return true;
    case rsFailed:
        return false;
    // The last record was closed but the end mark never came.
    case rsRecordStart:
        return fail(QStringLiteral("record buffer without its end mark"));
    case rsFieldStart:
    case rsData:
    case rsAfterField:
        return fail(QStringLiteral("record buffer cut short inside a record"));
    case rsPrefixEscape:
    case rsDataEscape:
        return fail(QStringLiteral("escape at the end of the record buffer"));
    case rsTypeMarker:
        return fail(QStringLiteral("field type marker cut short"));
    case rsMetadata:
    case rsMetadataEscape:
        return fail(QStringLiteral("metadata block without its end"));
    }
    return false;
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
    // Without a space the whole text is the head and the buffer is empty. Otherwise a run of
    // spaces is skipped: "200   X" gives "200" and "X".
    const qsizetype space = text.indexOf(' ');
    if (space < 0)
        return { text, QByteArrayView() };
    qsizetype pos = space;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    return { text.first(space), text.sliced(pos) };
}

TLineParts splitLine(QByteArrayView text)
{
    const TLineView view = splitLineView(text);
    return { view.head.toByteArray(), view.buffer.toByteArray() };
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
{ }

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
    // Starting at m_start + m_scanned skips bytes already known to hold no LF. A long line
    // arriving in many chunks is therefore scanned once in all.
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
    // The end > m_start test keeps an empty line "\n" from reading the byte before it.
    if (end > m_start && m_buffer[end - 1] == '\r')
        --end;
    // The limit applies to the complete line without its CR LF.
    if (end - m_start > m_max) {
        m_failed = true;
        m_buffer.clear();
        m_start = m_scanned = 0;
        return rsTooLong;
    }
    lineOut = m_buffer.sliced(m_start, end - m_start);
    m_start = lf + 1;
    m_scanned = 0;
    // A buffer emptied by this line is cleared at once, which saves a later compaction.
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    }
    return rsLine;
}

QByteArray TLineReader::takeRest()
{
    // After a failure nothing is handed on. clear also resets the failure, so the reader can be
    // used again.
    QByteArray rest = m_failed ? QByteArray() : m_buffer.sliced(m_start);
    clear();
    return rest;
}

void TLineReader::clear()
{
    m_buffer.clear();
    m_start = m_scanned = 0;
    m_failed = false;
}

} // namespace mw
