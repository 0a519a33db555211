#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <memory>

// The MidWare application-server wire format: request and answer lines carrying record buffers.
// Everything here is pure and shared by the console's client and the simulator's server; the
// sockets only move bytes in and out of these functions.
namespace mw {

inline constexpr char EscSep = '\x7F';
inline constexpr char FldSep = '\x12';
inline constexpr char RecSep = '\x14';

enum TFieldType : int { mwString = 0, mwBlob = 1 };

struct TField
{
    QByteArray data; // unescaped bytes
    int type = mwString;

    bool operator==(const TField &) const = default;
};
using TRecord = QList<TField>;
using TRecords = QList<TRecord>;

// One record buffer: separators, the records (each field escaped and terminated), the end mark.
// No records, or one empty record, gives the empty buffer 7F 12 14 14 14.
QByteArray encodeBuffer(const TRecords &records);

// Reads a record buffer, taking the separators from its first three bytes. False, with a reason
// in *error, for a buffer that is cut short or holds an invalid escape; metadata blocks are
// skipped.
bool decodeBuffer(QByteArrayView buffer, TRecords &records, QString *error = nullptr);

// Reads a record buffer handed over in pieces of any size, by the same rules as decodeBuffer (which
// is built on it), so that an answer carrying a whole database is taken in as it arrives and
// never held whole. Fields are reported as their bytes are unescaped.
class TBufferReader
{
public:
    class TEvents
    {
    public:
        virtual ~TEvents() = default;
        // Unescaped bytes of field `field` of record `record`; a field's bytes may come in many calls.
        virtual void fieldData(qsizetype record, qsizetype field, QByteArrayView bytes) = 0;
        virtual void fieldEnd(qsizetype record, qsizetype field, int type) = 0;
    };

    // False, with the reason in Error(), once the buffer is found invalid; later calls do nothing.
    bool Feed(QByteArrayView piece, TEvents &events);
    // The buffer is complete: false when it is cut short (or failed before).
    bool finish(TEvents &events);
    const QString &Error() const { return m_error; }

private:
    enum TState : quint8 {
        rsStart, // the separators and the first bytes: a buffer of at most five holds nothing
        rsRecordStart, // a record or the end mark
        rsFieldStart, // a field's prefixes
        rsPrefixEscape,
        rsTypeMarker,
        rsData,
        rsDataEscape,
        rsAfterField, // after a field separator: another field or the record's end
        rsMetadata,
        rsMetadataEscape,
        rsDone,
        rsFailed,
    };
    bool fail(const QString &text);
    void endField(TEvents &events);
    bool plainEscape(char e, char &byte) const;
    void dataEscape(char e, TEvents &events);
    void dataRun(const char *&at, const char *end, TEvents &events);
    void step(const char *&at, const char *end, TEvents &events);

    QByteArray m_start; // the first bytes while the buffer may still be five bytes or fewer
    char m_esc = EscSep;
    char m_fld = FldSep;
    char m_rec = RecSep;
    TState m_state = rsStart;
    TState m_afterMetadata = rsData;
    char m_metadataClose = 0;
    int m_type = mwString;
    qsizetype m_record = 0;
    qsizetype m_field = 0;
    QString m_error;
    std::unique_ptr<char[]> m_run; // a data run's unescaped bytes, reused
    qsizetype m_runCapacity = 0;
};

// Field `field` of record `record`, or nullptr when it is missing.
const TField *fieldAt(const TRecords &records, qsizetype record, qsizetype field);

// "CODE" + space + buffer + CR LF.
QByteArray requestLine(QByteArrayView functionCode, const TRecords &records);
// Decimal status + space + buffer + CR LF.
QByteArray answerLine(int status, const TRecords &records);

// A line without its end: the head before the first space (function code or status), then the
// buffer after all following spaces.
struct TLineParts
{
    QByteArray head;
    QByteArray buffer;
};
TLineParts splitLine(QByteArrayView line);
// The same split without copying: views into the line, valid while it lives. An answer line can
// carry a whole database, so the session reads it in place.
struct TLineView
{
    QByteArrayView head;
    QByteArrayView buffer;
};
TLineView splitLineView(QByteArrayView line);

// Lines of length 3 or more starting with '^' are datagrams, never requests or answers.
bool isDatagram(QByteArrayView line);

// A status head as a 32-bit signed decimal number; false when it is anything else.
bool parseStatus(QByteArrayView head, int &status);

// The largest line either side accepts: a whole database travels in one answer line.
inline constexpr qsizetype DefaultMaxLineLength = 256 * 1024 * 1024;

// Splits a byte stream into lines ending in LF (a CR before it is dropped). Bytes are appended as
// they arrive in any chunking; lines come out whole. A line that grows beyond the limit before its
// end arrives makes the reader fail for good: the connection can no longer be trusted.
class TLineReader
{
public:
    enum TResult { rsLine, rsIncomplete, rsTooLong };

    explicit TLineReader(qsizetype maxLineLength = DefaultMaxLineLength);

    void append(QByteArrayView bytes);
    // The limit for the lines still to come (a banner is held to far less than an answer).
    void setMaxLineLength(qsizetype maxLineLength) { m_max = maxLineLength; }
    // Takes the next complete line into `line`.
    TResult next(QByteArray &line);
    void clear();
    qsizetype pending() const { return m_buffer.size() - m_start; }
    // Takes the bytes not handed out as lines yet, for a reader that goes on from here.
    QByteArray takeRest();

private:
    QByteArray m_buffer;
    qsizetype m_start = 0; // first byte not yet returned
    qsizetype m_scanned = 0; // bytes from m_start already known to hold no LF
    qsizetype m_max;
    bool m_failed = false;
};

} // namespace mw
