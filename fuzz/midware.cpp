// Any bytes as what the administration server sends: split into lines in chunks and with a line
// limit the input chooses, each line taken apart as an answer (status, record buffer) and its data
// field inflated. Lines must match a plain reading of the stream, and every buffer that reads must
// read back the same after encoding.
#include "MidWare.h"
#include "FuzzCheck.h"
#include "Zlib.h"

#include <cstdint>

namespace {

// The lines of a stream without the reader's incremental state: up to each LF, one CR before it
// dropped; what follows the last LF is not a line yet.
QList<QByteArray> plainLines(QByteArrayView stream)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype lf = stream.indexOf('\n'); lf >= 0; lf = stream.indexOf('\n', start)) {
        qsizetype end = lf;
        if (end > start && stream[end - 1] == '\r')
            --end;
        lines.append(stream.sliced(start, end - start).toByteArray());
        start = lf + 1;
    }
    return lines;
}

void checkAnswer(const QByteArray &line)
{
    const mw::TLineParts parts = mw::splitLine(line);
    const mw::TLineView view = mw::splitLineView(line);
    check(parts.head == view.head && parts.buffer == view.buffer);
    check(parts.head.size() + parts.buffer.size() <= line.size());
    (void)mw::isDatagram(line);

    int status = 0;
    if (mw::parseStatus(parts.head, status)) {
        bool ok = false;
        check(parts.head.toLongLong(&ok) == status && ok);
    }

    mw::TRecords records;
    QString error;
    if (!mw::decodeBuffer(parts.buffer, records, &error)) {
        check(!error.isEmpty() && records.isEmpty());
        return;
    }
    // What reads must survive writing: the answer line the server would send for it reads back
    // to the same records.
    const QByteArray again = mw::answerLine(200, records);
    check(again.endsWith("\r\n") && again.count('\n') == 1);
    mw::TRecords back;
    check(mw::decodeBuffer(mw::splitLine(again.chopped(2)).buffer, back));
    check(back == records);

    // A fetch answer's data field is a zlib stream; a small limit makes the size bound reachable.
    if (const mw::TField *data = mw::fieldAt(records, 0, 1)) {
        QByteArray inflated;
        if (rm::zlibInflate(data->data, inflated, 4096, &error))
            check(inflated.size() <= 4096);
        else
            check(!error.isEmpty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const qsizetype chunk = 1 + data[0] % 64;
    const qsizetype maxLine = 8 + qsizetype(data[1]) * 16;
    const QByteArrayView stream(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    mw::TLineReader reader(maxLine);
    QList<QByteArray> lines;
    bool tooLong = false;
    for (qsizetype at = 0; at < stream.size() && !tooLong; at += chunk) {
        reader.append(stream.sliced(at, std::min(chunk, stream.size() - at)));
        QByteArray line;
        for (;;) {
            const mw::TLineReader::TResult result = reader.next(line);
            if (result == mw::TLineReader::rsIncomplete)
                break;
            if (result == mw::TLineReader::rsTooLong) {
                tooLong = true;
                break;
            }
            check(line.size() <= maxLine && !line.contains('\n'));
            lines.append(line);
        }
    }
    const QList<QByteArray> plain = plainLines(stream);
    if (tooLong) {
        // The reader gives up only on a line beyond its limit, after handing out the ones before.
        check(lines.size() <= plain.size());
        check(lines == plain.first(lines.size()));
        check(lines.size() == plain.size() || plain[lines.size()].size() > maxLine);
    } else {
        check(lines == plain);
        check(reader.pending() == stream.size() - (stream.lastIndexOf('\n') + 1));
    }
    for (const QByteArray &line : lines)
        checkAnswer(line);

    // The stream as one zlib block: corrupt or cut-short data is refused with a reason.
    QByteArray inflated;
    QString error;
    if (!rm::zlibInflate(stream, inflated, 1 << 16, &error))
        check(!error.isEmpty());
    QByteArray back;
    check(rm::zlibInflate(rm::zlibCompress(stream), back, stream.size()) && back == stream);
    return 0;
}
