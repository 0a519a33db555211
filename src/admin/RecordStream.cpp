/*
 * Serializes admin records into the flat field stream and reads such streams back, and applies the
 * repeating-key XOR used on whole or partial streams. The record builders (UserRecord and the
 * others) give TRecordWriter the field descriptors in order; writeFields picks each field's
 * encoding from its codec and hands it to the checked WriteField family, which appends through
 * appendField. TRecordWriter keeps the first length error, so a record is either complete or empty
 * with the reason. Reading goes the other way: TFieldReader walks the same layout without copying,
 * and ReadFields gathers every field it yields.
 */
#include "RecordStream.h"

#include "CodePage.h"
#include "DeviceManager.h"
#include "GroupManager.h"
#include "RecordFields.h"
#include "RuleManager.h"
#include "UserManager.h"

#include <QtEndian>

#include <array>
#include <bit>
#include <cstring>
#include <limits>

namespace {

// Casts the lengths to 16 bits without checking; callers go through WriteField first, so both
// sizes are at most MaxFieldLength here.
void appendField(QByteArray &stream, QByteArrayView name, QByteArrayView data)
{
    std::array<char, 4> lengths;
    qToLittleEndian<quint16>(static_cast<quint16>(name.size()), lengths.data());
    qToLittleEndian<quint16>(static_cast<quint16>(data.size()), lengths.data() + 2);
    stream.append(lengths.data(), 4);
    stream.append(name.data(), name.size());
    stream.append(data.data(), data.size());
}

// Builds one record and keeps the first error, so that a builder reads as its list of fields.
class TRecordWriter
{
public:
    // Once a field has failed, every later call does nothing, so Error keeps the first failure and
    // no field is appended after a rejected one.
    void bytes(QByteArrayView name, QByteArrayView data)
    {
        if (m_result.ok())
            WriteField(m_result.Stream, name, data, &m_result.Error);
    }
    void text(QByteArrayView name, const QString &text) { bytes(name, rm::toAnsi(text)); }
    void integer(QByteArrayView name, qint64 value) { bytes(name, QByteArray::number(value)); }
    void dateTime(QByteArrayView name, double value)
    {
        if (m_result.ok())
            WriteDateTimeField(m_result.Stream, name, value);
    }
    void block(QByteArrayView name, QByteArrayView block)
    {
        if (m_result.ok())
            WriteStreamField(m_result.Stream, name, block, &m_result.Error);
    }
    // A failed record comes back with an empty stream, so a caller cannot send a partial record by
    // mistake.
    TRecordStream finish()
    {
        if (!m_result.ok())
            m_result.Stream.clear();
        return std::move(m_result);
    }

private:
    TRecordStream m_result;
};

// Writes the fields through their descriptors, in the order given.
template <class R>
void writeFields(TRecordWriter &writer, const R &record, std::initializer_list<rm::fields::TField<R>> fields)
{
    using rm::fields::target;
    // Each codec decides both the member type read through target and the encoding: integers and
    // type bytes become decimal text, texts go through the code page, and configs and flags are
    // written as raw blocks.
    for (const rm::fields::TField<R> &field : fields) {
        switch (field.codec) {
        case rm::fields::fcInteger:
            writer.integer(field.name, target<qint32>(field, record));
            break;
        case rm::fields::fcType:
            writer.integer(field.name, target<quint8>(field, record));
            break;
        case rm::fields::fcText:
            writer.text(field.name, target<QString>(field, record));
            break;
        case rm::fields::fcAnsiText:
            writer.bytes(field.name, target<TAnsiText>(field, record).bytes());
            break;
        case rm::fields::fcDateTime:
            writer.dateTime(field.name, target<double>(field, record));
            break;
        case rm::fields::fcBytes:
            writer.bytes(field.name, target<QByteArray>(field, record));
            break;
        case rm::fields::fcDeviceConfig:
            writer.block(field.name, target<TDeviceConfig>(field, record).toBytes());
            break;
        // The flag is sent as a one-byte block holding the stored value, not as decimal text.
        case rm::fields::fcFlag: {
            const char flag = static_cast<char>(target<quint8>(field, record));
            writer.block(field.name, QByteArrayView(&flag, 1));
            break;
        }
        }
    }
}

} // namespace

// Each call uses at least one byte while any are left, so the loop in ReadFields always ends; a
// field cut short takes whatever bytes remain.
bool TFieldReader::next(TDRecord &field)
{
    const qsizetype size = m_stream.size();
    if (m_position >= size)
        return false;
    const char *p = m_stream.data() + m_position;
    qsizetype left = size - m_position;
    if (left >= 4) {
        field.NameLength = qFromLittleEndian<quint16>(p);
        field.DataLength = qFromLittleEndian<quint16>(p + 2);
    } else {
        // A stream cut inside the lengths: the missing bytes count as zero.
        std::array<char, 4> lengths {};
        std::memcpy(lengths.data(), p, static_cast<size_t>(left));
        field.NameLength = qFromLittleEndian<quint16>(lengths.data());
        field.DataLength = qFromLittleEndian<quint16>(lengths.data() + 2);
    }
    const qsizetype header = std::min<qsizetype>(left, 4);
    p += header;
    left -= header;
    const qsizetype nameSize = std::min<qsizetype>(left, field.NameLength);
    field.Name = QByteArrayView(p, nameSize);
    p += nameSize;
    left -= nameSize;
    const qsizetype dataSize = std::min<qsizetype>(left, field.DataLength);
    field.Data = QByteArrayView(p, dataSize);
    // Any field with 8 or more data bytes gets a Value, including text fields; only date-time
    // fields give it meaning.
    field.HasValue = dataSize >= 8;
    if (field.HasValue)
        field.Value = std::bit_cast<double>(qFromLittleEndian<quint64>(p));
    else
        field.Value = 0;
    // The position moves by the bytes actually consumed, so after a cut field it equals the stream
    // size and the next call returns false.
    m_position += header + nameSize + dataSize;
    return true;
}

TDRecordArray ReadFields(QByteArrayView stream)
{
    TDRecordArray fields;
    TFieldReader reader(stream);
    TDRecord field;
    while (reader.next(field))
        fields.push_back(field);
    return fields;
}

// Empty text or a lone sign fails, and so do spaces or any other non-digit character.
bool ParseDecimalInt32(QByteArrayView text, qint32 &value)
{
    qsizetype i = 0;
    const qsizetype size = text.size();
    bool negative = false;
    if (i < size && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == size)
        return false;
    qint64 magnitude = 0;
    for (; i < size; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        magnitude = magnitude * 10 + (c - '0');
        // The limit is 2^31 and not 2^31-1 so that "-2147483648" parses. Stopping early also keeps
        // a long run of digits from overflowing the 64-bit sum.
        if (magnitude > qint64(1) << 31)
            return false;
    }
    const qint64 result = negative ? -magnitude : magnitude;
    // Only a positive 2^31 gets this far and is too large: "2147483648" fails here, while its
    // negative passes.
    if (result > std::numeric_limits<qint32>::max())
        return false;
    value = static_cast<qint32>(result);
    return true;
}

QString FieldLengthError(QByteArrayView name, qsizetype length)
{
    // The name is checked first, so when both are too long the message names the name length.
    if (name.size() > MaxFieldLength)
        return QStringLiteral("A field name of %1 bytes is too long to be sent; at most %2 bytes fit.")
            .arg(name.size())
            .arg(MaxFieldLength);
    if (length > MaxFieldLength)
        return QStringLiteral(
            "The field %1 holds %2 bytes, which is too long to be sent; at most %3 bytes fit.")
            .arg(QString::fromLatin1(name))
            .arg(length)
            .arg(MaxFieldLength);
    return {};
}

bool WriteField(QByteArray &stream, QByteArrayView name, QByteArrayView data, QString *error)
{
    // Checking before appending leaves the stream as it was on failure, which keeps every later
    // field readable.
    if (name.size() > MaxFieldLength || data.size() > MaxFieldLength) {
        if (error)
            *error = FieldLengthError(name, data.size());
        return false;
    }
    appendField(stream, name, data);
    return true;
}

bool WriteField(QByteArray &stream, QByteArrayView name, const QString &text, QString *error)
{
    return WriteField(stream, name, QByteArrayView(rm::toAnsi(text)), error);
}

void WriteIntField(QByteArray &stream, QByteArrayView name, qint64 value)
{
    WriteField(stream, name, QByteArrayView(QByteArray::number(value)));
}

// The 8 bytes are the double's bit pattern in little-endian order, the same bytes
// TFieldReader::next decodes into Value.
void WriteDateTimeField(QByteArray &stream, QByteArrayView name, double dateTime)
{
    std::array<char, 8> bytes;
    qToLittleEndian<quint64>(std::bit_cast<quint64>(dateTime), bytes.data());
    WriteField(stream, name, QByteArrayView(bytes.data(), 8));
}

bool WriteStreamField(QByteArray &stream, QByteArrayView name, QByteArrayView nested, QString *error)
{
    // The length written is the low 16 bits of the nested size; refusing longer blocks keeps
    // that the same as the size.
    return WriteField(stream, name, nested, error);
}

void ScrambleBytes(QByteArrayView key, char *data, qsizetype size, qsizetype streamPosition)
{
    ScrambleBytes(key, data, data, size, streamPosition);
}

// from and to may be the same buffer: each byte or word is read before the same place is written.
void ScrambleBytes(QByteArrayView key, const char *from, char *to, qsizetype size, qsizetype streamPosition)
{
    const qsizetype keyLength = key.size();
    if (size <= 0)
        return;
    if (keyLength == 0) {
        if (from != to)
            std::memmove(to, from, static_cast<size_t>(size));
        return;
    }
    // Short pieces are XORed byte by byte, so no pattern is built for them.
    if (size < 256) {
        for (qsizetype i = 0; i < size; ++i)
            to[i] = static_cast<char>(from[i] ^ key[(streamPosition + i) % keyLength]);
        return;
    }
    // The key repeated into a pattern a whole number of keys long, so that the inner loop is a
    // plain XOR of two arrays, eight bytes at a time.
    constexpr qsizetype Block = 4096;
    // The pattern length is a whole number of keys just over Block. With a 3-byte key:
    // (4096/3+1)*3 = 4098, so every chunk starts at the same key phase and start can be reused.
    const qsizetype patternLength = (Block / keyLength + 1) * keyLength;
    // The extra keyLength bytes let start move up to keyLength-1 bytes into the pattern and still
    // have patternLength bytes after it.
    std::vector<char> pattern(static_cast<size_t>(patternLength + keyLength));
    for (qsizetype i = 0; i < static_cast<qsizetype>(pattern.size()); ++i)
        pattern[static_cast<size_t>(i)] = key[i % keyLength];
    // For streamPosition 7 and a 3-byte key, the first byte is XORed with key[1], the same byte
    // the unsplit stream would use there.
    const char *start = pattern.data() + streamPosition % keyLength;
    qsizetype done = 0;
    while (done < size) {
        const qsizetype n = std::min(size - done, patternLength);
        const char *in = from + done;
        char *out = to + done;
        qsizetype i = 0;
        for (; i + 8 <= n; i += 8) {
            quint64 word;
            quint64 mask;
            // memcpy does the 8-byte loads and stores without needing aligned pointers.
            std::memcpy(&word, in + i, 8);
            std::memcpy(&mask, start + i, 8);
            word ^= mask;
            std::memcpy(out + i, &word, 8);
        }
        for (; i < n; ++i)
            out[i] = static_cast<char>(in[i] ^ start[i]);
        done += n;
    }
}

void ScrambleStream(QByteArrayView key, QByteArray &stream)
{
    if (key.isEmpty() || stream.isEmpty())
        return;
    ScrambleBytes(key, stream.data(), stream.size(), 0);
}

TRecordStream UserRecord(const TUser &user)
{
    using namespace rm::fields::user;
    TRecordWriter writer;
    writeFields(writer, user, { ID, UID, Name, Info, GSM, Email, Expire });
    return writer.finish();
}

TRecordStream DeviceRecord(const TDevice &device)
{
    using namespace rm::fields::device;
    TRecordWriter writer;
    writeFields(writer, device,
        { ID, IP, DataPort, StatusPort, Name, Serial, Password, GSM, FTPUser, FTPPassword, Config });
    return writer.finish();
}

TRecordStream RuleRecord(const TRule &rule)
{
    using namespace rm::fields::rule;
    TRecordWriter writer;
    writeFields(writer, rule, { ID, Owner, Group, Value, Type });
    return writer.finish();
}

TRecordStream TemplateRuleRecord(const TRule &rule)
{
    using namespace rm::fields::templateRule;
    TRecordWriter writer;
    writeFields(writer, rule, { ID, Owner, Group, Value, Type });
    return writer.finish();
}

TRecordStream GroupRecord(const TGroup &group)
{
    using namespace rm::fields::group;
    TRecordWriter writer;
    writeFields(writer, group, { ID, Name, X, Y, Config });
    return writer.finish();
}

// The coordinates of every group go into a single stream, one ID, X and Y run after another. An
// error stops all later groups, and an empty manager gives an empty stream with no error.
TRecordStream GroupCoordinatesRecord(const TGroupManager &groups)
{
    using namespace rm::fields::group;
    TRecordWriter writer;
    for (const auto &group : groups)
        writeFields(writer, *group, { ID, X, Y });
    return writer.finish();
}

TRecordStream MembershipRecord(const TGroupRule &membership)
{
    using namespace rm::fields::membership;
    TRecordWriter writer;
    writeFields(writer, membership, { ID, Group, Device });
    return writer.finish();
}

TRecordStream TemplateRecord(const TGroup &templ)
{
    using namespace rm::fields::templ;
    TRecordWriter writer;
    writeFields(writer, templ, { ID, Name });
    return writer.finish();
}
