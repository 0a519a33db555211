/*
 * Stores named data items in one package file, each with its data, a fixed-width ANSI name, an id
 * and creation and change times. SaveToStream deflates every item with zlib and writes a header,
 * the blocks and a little-endian index. LoadFromStream checks that layout bound by bound, inflates
 * each block within per-item and total limits and rebuilds the items. LoadFromFile remembers a
 * file it could not read or did not recognise, and SaveToFile keeps such a file as a .bad copy
 * before replacing it through QSaveFile.
 */
#include "ItemPackager.h"

#include "CodePage.h"
#include "DateTimeDouble.h"
#include "MapLog.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr char Signature[4] = { 'P', 'A', 'C', 'K' };

bool isBlank(char c)
{
    // Any byte up to the space counts as blank, so control bytes and NUL do too.
    return static_cast<unsigned char>(c) <= ' ';
}

// Strips blanks from both ends: "  ab\0\0" becomes "ab", and an all-blank input gives an empty
// array.
QByteArray trimBlanks(const QByteArray &bytes)
{
    qsizetype first = 0;
    qsizetype last = bytes.size();
    while (first < last && isBlank(bytes[first]))
        ++first;
    while (last > first && isBlank(bytes[last - 1]))
        --last;
    return bytes.mid(first, last - first);
}

void putU32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// The double's bit pattern as 8 little-endian bytes, so the file keeps the exact value.
void putDouble(QByteArray &out, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    char bytes[8];
    qToLittleEndian(bits, bytes);
    out.append(bytes, 8);
}

quint32 getU32(QByteArrayView in, qsizetype at)
{
    return qFromLittleEndian<quint32>(in.data() + at);
}

double getDouble(QByteArrayView in, qsizetype at)
{
    const quint64 bits = qFromLittleEndian<quint64>(in.data() + at);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

TPackItem::TPackItem()
    : Created(rm::nowAsDouble())
    , Modified(Created)
    , m_name(NameSize, ' ')
{ }

void TPackItem::SetName(const QString &name)
{
    // m_name always ends up exactly NameSize bytes: a longer encoded name is cut and a shorter one
    // padded with spaces.
    m_name = rm::toAnsi(name).left(NameSize);
    m_name.append(NameSize - m_name.size(), ' ');
    Modified = rm::nowAsDouble();
}

QString TPackItem::GetName() const
{
    // Padding and other blanks at either end are dropped, so Find matches the trimmed name.
    return rm::fromAnsi(trimBlanks(m_name));
}

bool TPackItem::LoadFromStream(QIODevice &stream)
{
    // Reads the whole device from its start; when the seek fails the data is left untouched.
    if (!stream.seek(0))
        return false;
    setData(stream.readAll());
    return true;
}

bool TPackItem::SaveToStream(QIODevice &stream) const
{
    return stream.write(m_data) == m_data.size();
}

void TPackItem::setData(QByteArray data)
{
    m_data = std::move(data);
    Modified = rm::nowAsDouble();
}

TPackItem *TItemPackager::Add()
{
    auto item = std::make_unique<TPackItem>();
    item->Id = m_nextId++;
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

TPackItem *TItemPackager::Find(const QString &name) const
{
    for (const auto &item : m_items) {
        if (item->GetName() == name)
            return item.get();
    }
    return nullptr;
}

std::unique_ptr<TPackItem> TItemPackager::Remove(TPackItem *item)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->get() != item)
            continue;
        std::unique_ptr<TPackItem> taken = std::move(*it);
        // The last item fills the gap, as files written before rely on that order.
        *it = std::move(m_items.back());
        m_items.pop_back();
        return taken;
    }
    return nullptr;
}

void TItemPackager::Clear()
{
    m_items.clear();
    m_nextId = 1;
}

TPackItem *TItemPackager::Items(int index) const
{
    return index >= 0 && index < Count() ? m_items[static_cast<size_t>(index)].get() : nullptr;
}

QByteArray TItemPackager::Compress(QByteArrayView data) const
{
    // compressBound gives the most compress2 can need, so one call suffices and the array is then
    // cut to the size it reports; an empty array signals failure.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    const int rc = compress2(reinterpret_cast<Bytef *>(out.data()), &size,
        reinterpret_cast<const Bytef *>(data.data()), static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK)
        return QByteArray();
    out.truncate(static_cast<qsizetype>(size));
    return out;
}

bool TItemPackager::Decompress(
    QByteArrayView block, QByteArray &data, QString *error, qsizetype maxSize) const
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // Inflates in 64 KiB steps. Every return after inflateInit goes through inflateEnd, and data
    // is written only on success.
    z_stream z {};
    if (inflateInit(&z) != Z_OK)
        return fail(QStringLiteral("the decompressor could not start"));
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(block.data()));
    z.avail_in = static_cast<uInt>(block.size());
    QByteArray out;
    char chunk[64 * 1024];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef *>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&z);
            // Z_BUF_ERROR with output room free means no progress was possible, so the input ended
            // before the stream did.
            if (rc == Z_BUF_ERROR)
                return fail(QStringLiteral("the compressed data is cut short"));
            return fail(QStringLiteral("the compressed data is invalid (%1)")
                            .arg(QString::fromLatin1(z.msg ? z.msg : "zlib error")));
        }
        const qsizetype produced = qsizetype(sizeof chunk) - qsizetype(z.avail_out);
        // Checked before appending: with maxSize 100000, a 40000-byte step after 65536 bytes gives
        // 105536 and fails without growing out.
        if (out.size() + produced > maxSize) {
            inflateEnd(&z);
            return fail(QStringLiteral("the data inflates beyond %1 bytes").arg(maxSize));
        }
        out.append(chunk, produced);
    }
    inflateEnd(&z);
    data = std::move(out);
    return true;
}

QByteArray TItemPackager::SaveToStream() const
{
    QByteArray blocks;
    QByteArray index;
    for (const auto &item : m_items) {
        const QByteArray block = Compress(item->Data());
        // The block's offset from the file start, taken before it is appended: the first block
        // lies at HeaderSize, the next at HeaderSize plus the first one's length.
        putU32(index, static_cast<quint32>(HeaderSize + blocks.size()));
        putU32(index, static_cast<quint32>(block.size()));
        putU32(index, item->Id);
        // On disk the name is trimmed and padded with NUL bytes rather than spaces, then followed
        // by a zero word and the two times.
        QByteArray name = trimBlanks(item->rawName()).left(TPackItem::NameSize);
        name.append(TPackItem::NameSize - name.size(), '\0');
        index.append(name);
        putU32(index, 0);
        putDouble(index, item->Created);
        putDouble(index, item->Modified);
        blocks.append(block);
    }
    QByteArray file;
    file.reserve(HeaderSize + blocks.size() + index.size());
    // Header: signature, then Version, next id, index offset and item count as 32-bit
    // little-endian words; the index follows all blocks.
    file.append(Signature, 4);
    putU32(file, Version);
    putU32(file, m_nextId);
    putU32(file, static_cast<quint32>(HeaderSize + blocks.size()));
    putU32(file, static_cast<quint32>(m_items.size()));
    file.append(blocks);
    file.append(index);
    return file;
}

TPackLoadResult TItemPackager::LoadFromStream(QByteArrayView file)
{
    TPackLoadResult result;
    auto damaged = [&result](const QString &why) {
        result.Status = TPackLoad::plDamaged;
        result.Error = why;
        return result;
    };
    // An empty input returns the default result and leaves the items held as they are.
    if (file.isEmpty())
        return result;
    // A wrong signature, or a different version word when 8 bytes are present, marks the data as
    // foreign rather than damaged.
    if (file.size() < 4 || std::memcmp(file.data(), Signature, 4) != 0
        || (file.size() >= 8 && getU32(file, 4) != Version)) {
        result.Foreign = true;
        return result;
    }
    if (file.size() < HeaderSize)
        return damaged(
            QStringLiteral("the header is cut short (%1 of %2 bytes)").arg(file.size()).arg(HeaderSize));

    const quint32 nextId = getU32(file, 8);
    const quint64 indexOffset = getU32(file, 12);
    const quint32 count = getU32(file, 16);
    const quint64 size = static_cast<quint64>(file.size());
    // A package of no items returns before Clear, so the items held stay.
    if (count == 0)
        return result;
    if (indexOffset < HeaderSize || indexOffset >= size)
        return damaged(QStringLiteral("the index of %1 items lies at %2, outside the file of %3 bytes")
                           .arg(count)
                           .arg(indexOffset)
                           .arg(size));

    // Earlier items go only after the header checks pass. A failure later in the loop returns with
    // the items read so far kept and counted in Loaded.
    Clear();
    m_nextId = nextId;
    qsizetype inflated = 0;
    for (quint32 i = 0; i < count; ++i) {
        if (i == MaxItems)
            return damaged(QStringLiteral("the index claims %1 items; a package holds at most %2")
                               .arg(count)
                               .arg(MaxItems));
        // Sums are taken in 64 bits so no offset can wrap: an offset of 0xFFFFFFF0 plus a length
        // of 0x20 gives 0x100000010, beyond any file, instead of 0x10.
        const quint64 entry = indexOffset + quint64(i) * EntrySize;
        if (entry + EntrySize > size)
            return damaged(QStringLiteral("the index is cut short after %1 of %2 items").arg(i).arg(count));
        const qsizetype at = static_cast<qsizetype>(entry);
        const quint64 offset = getU32(file, at);
        const quint64 length = getU32(file, at + 4);
        if (offset + length > size)
            return damaged(QStringLiteral("item %1 of %2 lies outside the file").arg(i + 1).arg(count));
        QByteArray data;
        QString why;
        // An empty block is never written; read it as an item without data.
        const qsizetype budget = MaxDataSize - inflated;
        if (length > 0
            && !Decompress(file.sliced(static_cast<qsizetype>(offset), static_cast<qsizetype>(length)), data,
                &why, std::min(MaxItemSize, budget)))
            return damaged(QStringLiteral("item %1 of %2: %3%4")
                               .arg(i + 1)
                               .arg(count)
                               .arg(why,
                                   budget < MaxItemSize ? QStringLiteral(" (all items together may inflate "
                                                                         "to %1 bytes)")
                                                              .arg(MaxDataSize)
                                                        : QString()));
        inflated += data.size();

        // Add hands out an id from m_nextId; the stored id replaces it just below.
        TPackItem *item = Add();
        item->setData(std::move(data));
        item->Id = getU32(file, at + 8);
        const QByteArrayView rawName = file.sliced(at + 12, TPackItem::NameSize);
        const qsizetype zero = rawName.indexOf('\0');
        item->SetName(rm::fromAnsi(zero < 0 ? rawName : rawName.first(zero)));
        // Read after setData and SetName, which both stamp the current time into Modified; in the
        // other order the stored times would be lost.
        item->Created = getDouble(file, at + 46);
        item->Modified = getDouble(file, at + 54);
        qCDebug(lcMap, "package item \"%s\": %lld bytes stored, %lld inflated", qPrintable(item->GetName()),
            static_cast<long long>(length), static_cast<long long>(item->Data().size()));
        ++result.Loaded;
        result.Status = TPackLoad::plLoaded;
    }
    return result;
}

TPackLoadResult TItemPackager::LoadFromFile(const QString &path)
{
    // Forgotten at each read, so only the file read last can call for a backup.
    m_unreadFile.clear();
    TPackLoadResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.Status = TPackLoad::plDamaged;
        result.Error = file.errorString();
        // A file that is there but cannot be read must not be replaced unseen either.
        if (file.exists())
            m_unreadFile = QFileInfo(path).absoluteFilePath();
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.Status = TPackLoad::plDamaged;
        result.Error = file.errorString();
    } else {
        result = LoadFromStream(bytes);
    }
    // Damaged and foreign files are both remembered, so a save to the same path keeps them first.
    if (result.Status == TPackLoad::plDamaged || result.Foreign)
        m_unreadFile = QFileInfo(path).absoluteFilePath();
    qCDebug(lcMap, "package %s read: %lld bytes, %d items%s%s", qPrintable(path),
        static_cast<long long>(bytes.size()), result.Loaded, result.Foreign ? ", another format" : "",
        result.Status == TPackLoad::plDamaged ? qPrintable(QStringLiteral(", damaged: ") + result.Error)
                                              : "");
    return result;
}

bool TItemPackager::SaveToFile(const QString &path, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QString target = QFileInfo(path).absoluteFilePath();
    // A missing target needs no backup. Otherwise the first free name among path.bad, path.2.bad,
    // path.3.bad and so on is used, since QFile::copy does not overwrite.
    if (!m_unreadFile.isEmpty() && m_unreadFile == target && QFile::exists(target)) {
        // Never replace a file we could not read without keeping it: it may hold the only copy
        // of the operator's map. An older copy is kept too.
        QString backup = target + QStringLiteral(".bad");
        for (int n = 2; QFile::exists(backup); ++n)
            backup = target + QStringLiteral(".%1.bad").arg(n);
        if (!QFile::copy(target, backup))
            return fail(QStringLiteral("the unreadable file could not be kept as \"%1\"").arg(backup));
        m_backupPath = backup;
        // Cleared after the copy so later saves replace the file without another backup;
        // m_backupPath keeps the copy's name.
        m_unreadFile.clear();
    }
    // QSaveFile writes to a temporary file and replaces the target only at commit, so a failed
    // write leaves the old file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    const QByteArray bytes = SaveToStream();
    if (file.write(bytes) != bytes.size() || !file.commit())
        return fail(file.errorString());
    return true;
}
