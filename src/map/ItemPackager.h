#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <vector>

class QIODevice;

// One named item of a package: raw bytes with an id, a 30-character name and two time stamps.
class TPackItem
{
public:
    static constexpr int NameSize = 30;

    TPackItem();
    virtual ~TPackItem() = default;

    quint32 Id = 0;
    quint32 Reserved = 0;
    double Created = 0; // day-count double, local time
    double Modified = 0;

    // Keeps at most 30 code-page characters, blank-padded; Modified := now.
    virtual void SetName(const QString &name);
    // The name without leading and trailing blanks.
    virtual QString GetName() const;
    // The name as stored: 30 code-page bytes, blank-padded.
    QByteArray rawName() const { return m_name; }

    // Replaces the data with the whole content of the device, read from its start; Modified := now.
    virtual bool LoadFromStream(QIODevice &stream);
    // Appends the data at the device's current position.
    virtual bool SaveToStream(QIODevice &stream) const;

    void setData(QByteArray data);
    const QByteArray &Data() const { return m_data; }

private:
    QByteArray m_name;
    QByteArray m_data;
};

// What loading a package found.
enum class TPackLoad {
    plLoaded, // the items of the file replaced the package's items
    plKept, // nothing to load (empty file, no items, another signature or version): items kept
    plDamaged // the file is damaged; Error says where, the items read before the fault are kept
};

struct TPackLoadResult
{
    TPackLoad Status = TPackLoad::plKept;
    QString Error;
    int Loaded = 0; // items read from the file
    bool Foreign = false; // another signature or version
};

// A set of named items kept in one file: the header "PACK", the zlib-compressed item data back
// to back, and an index of 62-byte entries at the end. The whole file is read and written at once.
class TItemPackager
{
public:
    static constexpr int HeaderSize = 20;
    static constexpr int EntrySize = 62;
    static constexpr quint32 Version = 1;
    // No package of ours comes near these: the program keeps one map picture, which the picture
    // reader would refuse beyond 128 MiB anyway. Blocks inflating beyond them, or more items, are
    // taken as damage rather than allowed to exhaust memory (a small file whose index points at
    // one block many times would otherwise inflate it again and again).
    static constexpr qsizetype MaxItemSize = qsizetype(256) * 1024 * 1024;
    qsizetype MaxDataSize = MaxItemSize; // all items' data together, when loading
    quint32 MaxItems = 1024;

    TItemPackager() = default;
    TItemPackager(const TItemPackager &) = delete;
    TItemPackager &operator=(const TItemPackager &) = delete;
    virtual ~TItemPackager() = default;

    // A new item with the next id, appended to the package.
    TPackItem *Add();
    // The first item whose name equals the text exactly, or none.
    TPackItem *Find(const QString &name) const;
    // Takes the item out of the package (the last item moves into its place) and hands it over;
    // none when it is not in the package.
    std::unique_ptr<TPackItem> Remove(TPackItem *item);
    void Clear();
    int Count() const { return static_cast<int>(m_items.size()); }
    TPackItem *Items(int index) const;
    quint32 NextId() const { return m_nextId; }

    // The file image of the package.
    QByteArray SaveToStream() const;
    // Reads a file image; never reads outside it.
    TPackLoadResult LoadFromStream(QByteArrayView file);

    // Reads the file. A missing file is reported as an error; the caller decides whether that is
    // one. Remembers whether the file held something this package did not take in whole, so that
    // SaveToFile can keep a copy before replacing it.
    TPackLoadResult LoadFromFile(const QString &path);
    // Writes the package atomically. A file at that path that could not be read in whole at the
    // last LoadFromFile is first copied beside it (".bad"); backupPath() names the copy.
    bool SaveToFile(const QString &path, QString *error = nullptr);
    QString backupPath() const { return m_backupPath; }

    // The zlib stream (RFC 1950, default level) of the data.
    virtual QByteArray Compress(QByteArrayView data) const;
    // Inflates a zlib stream; false with a reason when it is not one, is cut short or inflates
    // beyond maxSize. Bytes after the end of the stream are ignored.
    virtual bool Decompress(QByteArrayView block, QByteArray &data, QString *error = nullptr,
        qsizetype maxSize = MaxItemSize) const;

private:
    std::vector<std::unique_ptr<TPackItem>> m_items;
    quint32 m_nextId = 1;
    QString m_unreadFile; // the file of the last load when it was not taken in whole
    QString m_backupPath;
};
