#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

struct TUser;
struct TDevice;
struct TRule;
struct TGroupRule;
class TGroup;
class TGroupManager;

// Records travel as a flat run of named fields: name length and data length (16-bit little-endian
// each), then the name and the data. Integers are decimal text, texts single-byte code-page text,
// date-times the 8 bytes of the day-count double, blocks their raw bytes.

// The longest name or data a field can hold.
inline constexpr qsizetype MaxFieldLength = 0xFFFF;

// One field as read from a stream. Name and Data point into the stream, which must outlive them.
// A field cut short by the end of the stream holds the bytes that are there, so Name and Data can
// be shorter than the lengths the stream declares.
struct TDRecord
{
    quint16 NameLength = 0;
    quint16 DataLength = 0;
    QByteArrayView Name;
    QByteArrayView Data;
    bool HasValue = false; // the data holds at least 8 bytes
    double Value = 0; // the first 8 data bytes as a day-count double
};
using TDRecordArray = std::vector<TDRecord>;

// Walks a stream field by field without copying anything; ReadFields collects what it yields.
class TFieldReader
{
public:
    explicit TFieldReader(QByteArrayView stream)
        : m_stream(stream)
    { }
    // The next field, or false at the end of the stream.
    bool next(TDRecord &field);
    qsizetype position() const { return m_position; }

private:
    QByteArrayView m_stream;
    qsizetype m_position = 0;
};

TDRecordArray ReadFields(QByteArrayView stream);

// The integer a field holds: an optional sign and at least one decimal digit, nothing else, within
// 32 bits. False (value untouched) otherwise.
bool ParseDecimalInt32(QByteArrayView text, qint32 &value);

// The error text for a name or data of that length, or an empty text when it fits in a field.
QString FieldLengthError(QByteArrayView name, qsizetype length);

// The writers append one field. A name or data longer than MaxFieldLength cannot be represented
// (every later field would be misread): the stream is then left as it was, the answer is false and
// error, when given, says why.
bool WriteField(QByteArray &stream, QByteArrayView name, QByteArrayView data, QString *error = nullptr);
// Text data, converted to the code page first.
bool WriteField(QByteArray &stream, QByteArrayView name, const QString &text, QString *error = nullptr);
// Integer data as decimal text.
void WriteIntField(QByteArray &stream, QByteArrayView name, qint64 value);
void WriteDateTimeField(QByteArray &stream, QByteArrayView name, double dateTime);
// A nested stream (a fixed block) as the data.
bool WriteStreamField(
    QByteArray &stream, QByteArrayView name, QByteArrayView nested, QString *error = nullptr);

// XORs the stream with the key repeated from the stream's first byte; the same call undoes it. An
// empty key leaves the stream as it is.
void ScrambleStream(QByteArrayView key, QByteArray &stream);
// The same for a piece of a stream whose first byte sits at streamPosition, for streams that are
// scrambled piece by piece as they are produced or inflated.
void ScrambleBytes(QByteArrayView key, char *data, qsizetype size, qsizetype streamPosition);
// The same from one buffer into another (or the same one), so that a copy costs no extra pass.
void ScrambleBytes(QByteArrayView key, const char *from, char *to, qsizetype size, qsizetype streamPosition);

// A record's stream, or why it cannot be built.
struct TRecordStream
{
    QByteArray Stream;
    QString Error;
    bool ok() const { return Error.isEmpty(); }
};

TRecordStream UserRecord(const TUser &user);
TRecordStream DeviceRecord(const TDevice &device);
TRecordStream RuleRecord(const TRule &rule);
TRecordStream GroupRecord(const TGroup &group);
TRecordStream GroupCoordinatesRecord(const TGroupManager &groups);
TRecordStream MembershipRecord(const TGroupRule &membership);
TRecordStream TemplateRecord(const TGroup &templ);
TRecordStream TemplateRuleRecord(const TRule &rule);
