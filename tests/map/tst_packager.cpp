/*
 * Tests TItemPackager's file format and loading. As the byte checks show, a package is a 20-byte
 * header ("PACK", version 1, next id, index offset, item count), then each item's zlib block, then
 * an index of 62-byte entries. Each entry holds the block offset, block size, id, a 30-byte name,
 * 4 zero bytes and two doubles for created and modified. Loading reports plKept when the input is
 * not a package or holds no items, and then the current items stay untouched. Otherwise it reports
 * plLoaded, or plDamaged with an error and the number of items accepted before the fault. Saving
 * to a file keeps a damaged original as a backup beside it.
 */
#include "ItemPackager.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstring>

namespace {

// Reads a little-endian 32-bit field at the given byte offset.
quint32 u32(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

void setU32(QByteArray &bytes, qsizetype at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

// Rebuilds a double from its 8 little-endian bytes; memcpy avoids reading the integer's storage
// through a double pointer.
double f64(const QByteArray &bytes, qsizetype at)
{
    const quint64 bits = qFromLittleEndian<quint64>(bytes.constData() + at);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TPackItem *addItem(TItemPackager &pack, const QString &name, const QByteArray &data)
{
    TPackItem *item = pack.Add();
    item->SetName(name);
    item->setData(data);
    return item;
}

QStringList itemNames(const TItemPackager &pack)
{
    QStringList out;
    for (int i = 0; i < pack.Count(); ++i)
        out << pack.Items(i)->GetName();
    return out;
}

// A package of three items as the program writes it.
QByteArray threeItemFile()
{
    TItemPackager pack;
    addItem(pack, QStringLiteral("one"), QByteArray(1000, 'a'));
    addItem(pack, QStringLiteral("two"), QByteArray("second item"));
    addItem(pack, QStringLiteral("three"), QByteArray(5000, 'c'));
    return pack.SaveToStream();
}

} // namespace

class TestPackager : public QObject
{
    Q_OBJECT
private slots:
    // An empty package is the header alone: next id 1, index at offset 20 and count 0.
    void emptyPackageIsTwentyBytes()
    {
        TItemPackager pack;
        const QByteArray file = pack.SaveToStream();
        QCOMPARE(file.size(), 20);
        QCOMPARE(file.left(4), QByteArray("PACK"));
        QCOMPARE(u32(file, 4), 1u);
        QCOMPARE(u32(file, 8), 1u);
        QCOMPARE(u32(file, 12), 20u);
        QCOMPARE(u32(file, 16), 0u);

        // Loading an empty package keeps what the package holds.
        TItemPackager other;
        addItem(other, QStringLiteral("Map"), "x");
        const TPackLoadResult result = other.LoadFromStream(file);
        QCOMPARE(result.Status, TPackLoad::plKept);
        QCOMPARE(other.Count(), 1);
    }

    void layoutIsByteExact()
    {
        TItemPackager pack;
        // The spaces around the name are not stored; the entry holds "Map".
        TPackItem *item = addItem(pack, QStringLiteral("  Map  "), "hello");
        item->Created = 45000.25;
        item->Modified = 45001.5;
        const QByteArray file = pack.SaveToStream();
        const QByteArray block = pack.Compress("hello");
        QCOMPARE(block.at(0), char(0x78)); // zlib header, default level
        // 20 header bytes, then the block, then one 62-byte entry.
        QCOMPARE(file.size(), 20 + block.size() + 62);
        // The next id is 2 because the only item received id 1.
        QCOMPARE(u32(file, 8), 2u);
        QCOMPARE(u32(file, 12), quint32(20 + block.size()));
        QCOMPARE(u32(file, 16), 1u);
        QCOMPARE(file.mid(20, block.size()), block);
        const qsizetype entry = 20 + block.size();
        QCOMPARE(u32(file, entry), 20u);
        QCOMPARE(u32(file, entry + 4), quint32(block.size()));
        QCOMPARE(u32(file, entry + 8), 1u);
        QCOMPARE(file.mid(entry + 12, 30), QByteArray("Map") + QByteArray(27, '\0'));
        QCOMPARE(u32(file, entry + 42), 0u);
        QCOMPARE(f64(file, entry + 46), 45000.25);
        QCOMPARE(f64(file, entry + 54), 45001.5);
    }

    void twoItemsRoundTrip()
    {
        TItemPackager pack;
        // 70000 bytes make the round trip cover an item larger than 64 KiB.
        TPackItem *a = addItem(pack, QStringLiteral("Map"), QByteArray(70000, 'm'));
        TPackItem *b = addItem(pack, QStringLiteral("Other"), QByteArray("\x00\x01\x02", 3));
        a->Created = 40000.5;
        a->Modified = 40001.75;
        b->Created = 41000.125;
        b->Modified = 41002.0;
        b->Id = 7;

        TItemPackager loaded;
        const TPackLoadResult result = loaded.LoadFromStream(pack.SaveToStream());
        QCOMPARE(result.Status, TPackLoad::plLoaded);
        QCOMPARE(result.Loaded, 2);
        QCOMPARE(loaded.Count(), 2);
        QCOMPARE(loaded.Items(0)->GetName(), QStringLiteral("Map"));
        QCOMPARE(loaded.Items(0)->Data(), QByteArray(70000, 'm'));
        QCOMPARE(loaded.Items(0)->Id, 1u);
        QCOMPARE(loaded.Items(0)->Created, 40000.5);
        QCOMPARE(loaded.Items(0)->Modified, 40001.75);
        QCOMPARE(loaded.Items(1)->GetName(), QStringLiteral("Other"));
        QCOMPARE(loaded.Items(1)->Data(), QByteArray("\x00\x01\x02", 3));
        QCOMPARE(loaded.Items(1)->Id, 7u);
        QCOMPARE(loaded.Items(1)->Created, 41000.125);
        QCOMPARE(loaded.Items(1)->Modified, 41002.0);
        // The loading counts on from the stored next id.
        QCOMPARE(loaded.NextId(), 3u + 2u);
    }

    // Names take exactly 30 bytes: short names are zero-padded, a 30-character name has no
    // terminator, and longer ones are cut to 30. A non-ASCII letter is stored as one byte and
    // reads back as the same letter.
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("readBack");
        const QString thirty = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
        QTest::newRow("short") << QStringLiteral("Map") << QByteArray("Map") + QByteArray(27, '\0')
                               << QStringLiteral("Map");
        QTest::newRow("thirty, no zero") << thirty << thirty.toLatin1() << thirty;
        QTest::newRow("longer is cut") << thirty + QStringLiteral("XYZ") << thirty.toLatin1() << thirty;
        QTest::newRow("code page") << QStringLiteral("Karte \u00e4")
                                   << QByteArray("Karte \xe4") + QByteArray(23, '\0')
                                   << QStringLiteral("Karte \u00e4");
    }

    void names()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, stored);
        QFETCH(QString, readBack);
        TItemPackager pack;
        addItem(pack, name, "d");
        const QByteArray file = pack.SaveToStream();
        // The header's index offset locates the only entry, and the name starts 12 bytes into it.
        const qsizetype entry = qsizetype(u32(file, 12));
        QCOMPARE(file.mid(entry + 12, 30), stored);
        TItemPackager loaded;
        QCOMPARE(loaded.LoadFromStream(file).Status, TPackLoad::plLoaded);
        QCOMPARE(loaded.Items(0)->GetName(), readBack);
    }

    void findIsCaseSensitive()
    {
        TItemPackager pack;
        TPackItem *map = addItem(pack, QStringLiteral("Map"), "x");
        QCOMPARE(pack.Find(QStringLiteral("Map")), map);
        QCOMPARE(pack.Find(QStringLiteral("map")), nullptr);
    }

    // Remove moves the last item into the gap, so [first, second, third] becomes [third, second].
    // The caller gets ownership back; an absent item or null yields nullptr.
    void removeMovesLastIntoGap()
    {
        TItemPackager pack;
        TPackItem *first = addItem(pack, QStringLiteral("first"), "1");
        addItem(pack, QStringLiteral("second"), "2");
        addItem(pack, QStringLiteral("third"), "3");
        std::unique_ptr<TPackItem> taken = pack.Remove(first);
        QCOMPARE(taken.get(), first);
        QCOMPARE(itemNames(pack), (QStringList { QStringLiteral("third"), QStringLiteral("second") }));
        QCOMPARE(pack.Remove(first), nullptr);
        QCOMPARE(pack.Remove(nullptr), nullptr);
        QCOMPARE(pack.Count(), 2);
    }

    // Clear also restarts ids, so the next Add gets id 1.
    void clearResetsNextId()
    {
        TItemPackager pack;
        addItem(pack, QStringLiteral("a"), "1");
        addItem(pack, QStringLiteral("b"), "2");
        pack.Clear();
        QCOMPARE(pack.Count(), 0);
        QCOMPARE(pack.Add()->Id, 1u);
    }

    // The test seeks in to offset 5, yet the item receives the whole buffer. On save the bytes are
    // written at the current position, after the "head:" already in place.
    void itemStreams()
    {
        TPackItem item;
        QByteArray source("picture bytes");
        QBuffer in(&source);
        in.open(QIODevice::ReadOnly);
        in.seek(5);
        QVERIFY(item.LoadFromStream(in));
        QCOMPARE(item.Data(), source);
        QByteArray target("head:");
        QBuffer out(&target);
        out.open(QIODevice::ReadWrite);
        out.seek(target.size());
        QVERIFY(item.SaveToStream(out));
        QCOMPARE(target, QByteArray("head:picture bytes"));
    }

    // A wrong version, a wrong signature, empty input or a truncated signature all give plKept:
    // the item, its data and the next id of 2 are left unchanged.
    void foreignFilesChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("file");
        QByteArray version2 = threeItemFile();
        setU32(version2, 4, 2);
        QByteArray otherSignature = threeItemFile();
        otherSignature[0] = 'X';
        QTest::newRow("version 2") << version2;
        QTest::newRow("other signature") << otherSignature;
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("three bytes") << QByteArray("PAC");
    }

    void foreignFilesChangeNothing()
    {
        QFETCH(QByteArray, file);
        TItemPackager pack;
        addItem(pack, QStringLiteral("Map"), "kept");
        const TPackLoadResult result = pack.LoadFromStream(file);
        QCOMPARE(result.Status, TPackLoad::plKept);
        QCOMPARE(pack.Count(), 1);
        QCOMPARE(pack.Items(0)->Data(), QByteArray("kept"));
        QCOMPARE(pack.NextId(), 2u);
    }

    // Each row gives the number of items that load before the fault is found.
    void damagedFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("loaded");
        const QByteArray good = threeItemFile();
        const qsizetype index = qsizetype(u32(good, 12));

        QTest::newRow("header cut") << good.left(12) << 0;
        QByteArray outside = good;
        setU32(outside, 12, quint32(good.size() + 100));
        QTest::newRow("index outside") << outside << 0;
        QByteArray atEnd = good;
        setU32(atEnd, 12, quint32(good.size()));
        QTest::newRow("index at the end") << atEnd << 0;
        QByteArray inHeader = good;
        setU32(inHeader, 12, 4);
        QTest::newRow("index inside the header") << inHeader << 0;
        // The index offset, two full entries and 30 bytes of the third: only two entries can be
        // read.
        QTest::newRow("index cut in the third entry") << good.left(index + 62 * 2 + 30) << 2;
        QByteArray huge = good;
        // The count claims far more entries than the index holds, so three items load before the
        // damage is found.
        setU32(huge, 16, 0xFFFFFFFFu);
        QTest::newRow("count beyond the index") << huge << 3;
        QByteArray badBlock = good;
        // This is the second entry's block offset. Bytes 2 and 3 lie past the two-byte zlib
        // header, and flipping them makes inflation fail after item one.
        const qsizetype second = qsizetype(u32(good, index + 62));
        badBlock[second + 2] = char(badBlock[second + 2] ^ 0x55);
        badBlock[second + 3] = char(badBlock[second + 3] ^ 0x55);
        QTest::newRow("bad zlib block") << badBlock << 1;
        QByteArray shortBlock = good;
        // The second block's size becomes 3, so only the first item loads.
        setU32(shortBlock, index + 62 + 4, 3);
        QTest::newRow("block cut short") << shortBlock << 1;
        QByteArray blockOutside = good;
        // The third block's offset lies far outside the file, so two items load.
        setU32(blockOutside, index + 62 * 2, 0xFFFFFFF0u);
        QTest::newRow("block outside") << blockOutside << 2;
        QByteArray lengthOutside = good;
        // The first entry runs from offset 20 for 0xFFFFFFFF bytes, far past the end, so nothing
        // loads.
        setU32(lengthOutside, index, 20);
        setU32(lengthOutside, index + 4, 0xFFFFFFFFu);
        QTest::newRow("length outside") << lengthOutside << 0;
    }

    void damagedFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, loaded);
        TItemPackager pack;
        addItem(pack, QStringLiteral("before"), "b");
        // A copy the parser cannot read past: the sanitizer build catches any overrun.
        const std::unique_ptr<char[]> exact(new char[size_t(file.size())]);
        std::memcpy(exact.get(), file.constData(), size_t(file.size()));
        const TPackLoadResult result = pack.LoadFromStream(QByteArrayView(exact.get(), file.size()));
        QCOMPARE(result.Status, TPackLoad::plDamaged);
        QVERIFY(!result.Error.isEmpty());
        QCOMPARE(result.Loaded, loaded);
        // When nothing loaded, the package may either keep its earlier item or be empty; otherwise
        // it must hold exactly the prefix that loaded.
        if (loaded == 0 && pack.Count() == 1) {
            QCOMPARE(pack.Items(0)->GetName(), QStringLiteral("before"));
        } else {
            const QStringList all { QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three") };
            QCOMPARE(itemNames(pack), all.mid(0, loaded));
        }
    }

    // First row: 1 MiB per item under an 8 MiB cap, so 8 items fit and the ninth would pass the
    // cap. Second row: the item cap of 5 stops loading after 5.
    void bombsAreDamage_data()
    {
        QTest::addColumn<qsizetype>("itemSize");
        QTest::addColumn<qsizetype>("maxData");
        QTest::addColumn<quint32>("maxItems");
        QTest::addColumn<int>("loaded");
        QTest::newRow("data beyond the package's bound")
            << qsizetype(1024 * 1024) << qsizetype(8 * 1024 * 1024) << 1024u << 8;
        QTest::newRow("items beyond the package's bound")
            << qsizetype(10) << qsizetype(1024 * 1024) << 5u << 5;
    }

    void bombsAreDamage()
    {
        // A small file whose index points at one block again and again.
        QFETCH(qsizetype, itemSize);
        QFETCH(qsizetype, maxData);
        QFETCH(quint32, maxItems);
        QFETCH(int, loaded);
        const QByteArray block = TItemPackager().Compress(QByteArray(itemSize, '\0'));
        constexpr quint32 Count = 40;
        QByteArray file(20, '\0');
        file.replace(0, 4, "PACK");
        setU32(file, 4, 1);
        setU32(file, 8, Count + 1);
        // The index follows the single block; all 40 entries point back at offset 20.
        setU32(file, 12, quint32(20 + block.size()));
        setU32(file, 16, Count);
        file.append(block);
        for (quint32 i = 0; i < Count; ++i) {
            QByteArray entry(62, '\0');
            setU32(entry, 0, 20);
            setU32(entry, 4, quint32(block.size()));
            setU32(entry, 8, i + 1);
            entry.replace(12, 3, "Map");
            file.append(entry);
        }
        // The compressed file is under 8 KiB, although it expands to 40 copies of the item.
        QVERIFY(file.size() < 8 * 1024);
        TItemPackager pack;
        pack.MaxDataSize = maxData;
        pack.MaxItems = maxItems;
        const TPackLoadResult result = pack.LoadFromStream(file);
        QCOMPARE(result.Status, TPackLoad::plDamaged);
        QCOMPARE(result.Loaded, loaded);
        QCOMPARE(pack.Count(), loaded);
        QVERIFY2(!result.Error.isEmpty(), qPrintable(result.Error));
        qsizetype total = 0;
        for (int i = 0; i < pack.Count(); ++i)
            total += pack.Items(i)->Data().size();
        // Whatever loaded stays within MaxDataSize.
        QVERIFY(total <= maxData);
    }

    void zeroSizeBlockIsAnEmptyItem()
    {
        QByteArray file = threeItemFile();
        const qsizetype index = qsizetype(u32(file, 12));
        // The second entry's size becomes 0, which loads as an empty item rather than counting as
        // damage.
        setU32(file, index + 62 + 4, 0);
        TItemPackager pack;
        QCOMPARE(pack.LoadFromStream(file).Status, TPackLoad::plLoaded);
        QCOMPARE(pack.Count(), 3);
        QVERIFY(pack.Items(1)->Data().isEmpty());
    }

    void fileRoundTripAndDamagedCopy()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("main.pck"));
        TItemPackager pack;
        QCOMPARE(pack.LoadFromFile(path).Status, TPackLoad::plDamaged); // missing: the caller decides
        addItem(pack, QStringLiteral("Map"), "picture");
        QVERIFY(pack.SaveToFile(path));
        // Nothing was replaced, so there is no backup path.
        QVERIFY(pack.backupPath().isEmpty());

        TItemPackager again;
        QCOMPARE(again.LoadFromFile(path).Status, TPackLoad::plLoaded);
        QCOMPARE(again.Find(QStringLiteral("Map"))->Data(), QByteArray("picture"));
        QVERIFY(again.SaveToFile(path));
        // Replacing a file that loaded well leaves no .bad copy.
        QVERIFY(!QFile::exists(path + QStringLiteral(".bad")));

        // A damaged file is kept beside the new one before it is replaced; so is an older copy.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Only the first 30 bytes are kept, so loading the file reports damage.
        const QByteArray damaged = f.readAll().left(30);
        f.resize(0);
        f.write(damaged);
        f.close();
        // The first round keeps the damage as ".bad"; the second finds that name taken and uses
        // ".2.bad".
        for (const QString &expected : { path + QStringLiteral(".bad"), path + QStringLiteral(".2.bad") }) {
            TItemPackager hurt;
            addItem(hurt, QStringLiteral("Map"), "new");
            QCOMPARE(hurt.LoadFromFile(path).Status, TPackLoad::plDamaged);
            QString error;
            QVERIFY2(hurt.SaveToFile(path, &error), qPrintable(error));
            QCOMPARE(hurt.backupPath(), expected);
            QFile copy(expected);
            QVERIFY(copy.open(QIODevice::ReadOnly));
            QCOMPARE(copy.readAll(), damaged);
            // Put the damage back for the second round.
            QFile::remove(path);
            QFile back(path);
            QVERIFY(back.open(QIODevice::WriteOnly));
            back.write(damaged);
        }
    }

    void unwritableTargetIsReported()
    {
        QTemporaryDir dir;
        TItemPackager pack;
        QString error;
        // The folder does not exist, so saving fails and fills in the error text.
        QVERIFY(!pack.SaveToFile(dir.filePath(QStringLiteral("missing/folder/main.pck")), &error));
        QVERIFY(!error.isEmpty());
    }
};

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestPackager)
#include "tst_packager.moc"
