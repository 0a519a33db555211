/*
 * Tests for TRemoteSettings, a list of named sections looked up regardless of case, each with
 * Saved and Working bytes and Received and Modified flags. StoreReceived fills sections from
 * device data, and Save compares them, emits aboutToSave, and then copies Working into Saved.
 * SaveToStream and SaveToFile write each section as a four-byte little-endian name length, the
 * name, a four-byte data length, the Working bytes and the Saved bytes. FileSizeLimit caps file
 * size so that SaveToFile fails partway, to check that the old file survives and nothing extra is
 * left behind.
 */
#include "RemoteSettings.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>

#include <sys/resource.h>

namespace {

// Lets expected file bytes be written in hex.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Files this process writes may grow to the given size only, as on a full disk: writing past it
// fails with EFBIG instead of ending the program.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The previous handler is kept so the destructor can put it back.
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        // Only the soft limit changes; the hard limit stays as it was, so the destructor may raise
        // it again.
        limit.rlim_cur = bytes;
        // ok() stays false if the limit could not be set, and the test checks it before relying on
        // the limit.
        m_ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        // Restores the limit first and then the signal handler, the reverse of the order they were
        // set.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_signal);
    }
    bool ok() const { return m_ok; }

private:
    rlimit m_old {};
    void (*m_signal)(int) = nullptr;
    bool m_ok = false;
};

} // namespace

class TestRemoteSettings : public QObject
{
    Q_OBJECT

private slots:
    void addSectionIgnoresCase();
    void lookups();
    void receptions_data();
    void receptions();
    void resetAllAcceptsAnyLength();
    void emptyContainer();
    void compareAndSave();
    void compareDifferentLengths();
    void deleteSection();
    void fileEntryBytes();
    void fileOfUnreceivedAndSeveralSections();
    void saveToFile();
    void saveToFileFails();
    void saveToFileFailingHalfwayKeepsTheOldFile_data();
    void saveToFileFailingHalfwayKeepsTheOldFile();
};

void TestRemoteSettings::addSectionIgnoresCase()
{
    TRemoteSettings settings;
    // A second AddSection whose name differs only in case returns the existing section, which
    // keeps the first spelling and starts unreceived, unmodified and empty.
    TSettingsSection *snmp = settings.AddSection(QStringLiteral("SNMP"));
    QCOMPARE(settings.AddSection(QStringLiteral("snmp")), snmp);
    QCOMPARE(settings.Count(), 1);
    QCOMPARE(snmp->Name, QStringLiteral("SNMP"));
    QVERIFY(!snmp->Received);
    QVERIFY(!snmp->Modified);
    QVERIFY(snmp->Working.isEmpty());
}

void TestRemoteSettings::lookups()
{
    TRemoteSettings settings;
    settings.AddSection(QStringLiteral("1"));
    TSettingsSection *ifm = settings.AddSection(QStringLiteral("IFM"));
    // IndexOf returns -1 for an unknown name; SectionAt returns nullptr for any index outside 0 to
    // Count() - 1.
    QCOMPARE(settings.IndexOf(QStringLiteral("ifm")), 1);
    QCOMPARE(settings.IndexOf(QStringLiteral("2")), -1);
    QVERIFY(settings.HasSection(QStringLiteral("Ifm")));
    QCOMPARE(settings.FindSection(QStringLiteral("iFM")), ifm);
    QCOMPARE(settings.FindSection(QStringLiteral("none")), nullptr);
    QCOMPARE(settings.SectionAt(1), ifm);
    QCOMPARE(settings.SectionAt(2), nullptr);
    QCOMPARE(settings.SectionAt(-1), nullptr);
}

void TestRemoteSettings::receptions_data()
{
    QTest::addColumn<QList<QByteArray>>("blocks");
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<QByteArray>("working");
    QTest::addColumn<bool>("received");

    // The first block fills both Saved and Working; a later block of the same length refreshes
    // Working only, and one of a different length is ignored, so 10 then 12 keeps the 10 in both.
    // With no block, both stay empty and Received stays false.
    const QByteArray ten(10, 'a');
    const QByteArray twelve(12, 'b');
    const QByteArray otherTen(10, 'c');
    QTest::newRow("first fills both") << QList<QByteArray> { ten } << ten << ten << true;
    QTest::newRow("10 then 12 keeps the 10") << QList<QByteArray> { ten, twelve } << ten << ten << true;
    QTest::newRow("same length refreshes working")
        << QList<QByteArray> { ten, otherTen } << ten << otherTen << true;
    QTest::newRow("none") << QList<QByteArray> {} << QByteArray() << QByteArray() << false;
}

void TestRemoteSettings::receptions()
{
    QFETCH(QList<QByteArray>, blocks);
    QFETCH(QByteArray, saved);
    QFETCH(QByteArray, working);
    QFETCH(bool, received);

    TRemoteSettings settings;
    settings.AddSection(QStringLiteral("3"));
    for (const QByteArray &block : blocks)
        settings.StoreReceived(QStringLiteral("3"), block);
    const TSettingsSection *section = settings.SectionAt(0);
    QCOMPARE(section->Saved, saved);
    QCOMPARE(section->Working, working);
    QCOMPARE(section->Received, received);
}

void TestRemoteSettings::resetAllAcceptsAnyLength()
{
    TRemoteSettings settings;
    settings.AddSection(QStringLiteral("1"));
    QVERIFY(settings.StoreReceived(QStringLiteral("1"), hex("0102")));
    // Changing Working is enough for AnyModified to report true.
    settings.SectionAt(0)->Working[0] = 9;
    QVERIFY(settings.AnyModified());
    // ResetAll clears Received, Modified and Working but keeps Saved.
    settings.ResetAll();
    const TSettingsSection *section = settings.SectionAt(0);
    QVERIFY(!section->Received);
    QVERIFY(!section->Modified);
    QVERIFY(section->Working.isEmpty());
    QCOMPARE(section->Saved, hex("0102"));
    QVERIFY(!settings.AllReceived());
    // After a reset, a block of another length, three bytes against the earlier two, is taken as a
    // first reception.
    QVERIFY(settings.StoreReceived(QStringLiteral("1"), hex("0a0b0c")));
    QCOMPARE(section->Saved, hex("0a0b0c"));
    QCOMPARE(section->Working, hex("0a0b0c"));
    QVERIFY(settings.AllReceived());
    // Unknown names are ignored.
    QVERIFY(!settings.StoreReceived(QStringLiteral("nope"), hex("01")));
    // An index past the end is refused.
    QVERIFY(!settings.StoreReceivedAt(5, TSettingsSection {}));
}

void TestRemoteSettings::emptyContainer()
{
    // With no sections, AllReceived is true, AnyModified is false, and saving to a stream succeeds
    // and writes nothing.
    TRemoteSettings settings;
    QVERIFY(settings.AllReceived());
    QVERIFY(!settings.AnyModified());
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(settings.SaveToStream(buffer));
    QVERIFY(buffer.data().isEmpty());
}

void TestRemoteSettings::compareAndSave()
{
    TRemoteSettings settings;
    settings.AddSection(QStringLiteral("1"));
    settings.AddSection(QStringLiteral("3"));
    settings.StoreReceived(QStringLiteral("1"), hex("010203"));
    settings.StoreReceived(QStringLiteral("3"), hex("0405"));
    QVERIFY(!settings.AnyModified());
    // Changes the third byte of section "1" from 03 to 04.
    settings.SectionAt(0)->Working[2] = 4;

    QList<bool> seenModified;
    QByteArray fileDuringSave;
    // Records each section's Modified flag and the serialized bytes at the moment aboutToSave is
    // emitted.
    QObject::connect(&settings, &TRemoteSettings::aboutToSave, [&] {
        for (int i = 0; i < settings.Count(); ++i)
            seenModified.append(settings.SectionAt(i)->Modified);
        fileDuringSave = settings.toBytes();
    });
    settings.Save();
    // By the time aboutToSave is emitted, Save has compared every section, and only section "1"
    // differs.
    QCOMPARE(seenModified, (QList<bool> { true, false }));
    // While the handler runs the file holds the new values and then the device's old ones.
    QVERIFY(fileDuringSave.startsWith(hex("01000000"
                                          "31"
                                          "03000000"
                                          "010204"
                                          "010203")));
    // After Save, Working has become Saved and nothing counts as modified.
    QCOMPARE(settings.SectionAt(0)->Saved, hex("010204"));
    QVERIFY(!settings.AnyModified());
}

void TestRemoteSettings::compareDifferentLengths()
{
    TSettingsSection section;
    section.Saved = hex("01");
    section.Working = hex("0102");
    // Working and Saved of different lengths count as modified; equal bytes do not.
    TRemoteSettings::CompareSection(section);
    QVERIFY(section.Modified);
    section.Working = hex("01");
    TRemoteSettings::CompareSection(section);
    QVERIFY(!section.Modified);
}

void TestRemoteSettings::deleteSection()
{
    TRemoteSettings settings;
    settings.AddSection(QStringLiteral("SNMP"));
    settings.AddSection(QStringLiteral("IFM"));
    // Deletion ignores case, and an unknown name is ignored.
    settings.DeleteSection(QStringLiteral("snmp"));
    settings.DeleteSection(QStringLiteral("unknown"));
    QCOMPARE(settings.Count(), 1);
    QCOMPARE(settings.SectionAt(0)->Name, QStringLiteral("IFM"));
}

void TestRemoteSettings::fileEntryBytes()
{
    TRemoteSettings settings;
    TSettingsSection *section = settings.AddSection(QStringLiteral("1"));
    section->Working = hex("010203");
    section->Saved = hex("010204");
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(settings.SaveToStream(buffer));
    // 01000000 is the one-byte name length, 31 is "1", 03000000 is the data length, then come
    // Working 010203 and Saved 010204.
    QCOMPARE(buffer.data(),
        hex("01000000"
            "31"
            "03000000"
            "010203"
            "010204"));
}

void TestRemoteSettings::fileOfUnreceivedAndSeveralSections()
{
    TRemoteSettings settings;
    settings.AddSection(QStringLiteral("Mail\u00e9"));
    TSettingsSection *received = settings.AddSection(QStringLiteral("SNMP"));
    received->Working = hex("aabb");
    received->Saved = hex("cc"); // shorter: padded so the entry keeps its length
    // The unreceived "Mailé" section writes its five-byte Latin-1 name and a data length of 0 with
    // no data; "SNMP" writes a data length of 2, then aabb and cc00.
    QCOMPARE(settings.toBytes(),
        hex("05000000"
            "4d61696ce9"
            "00000000"
            "04000000"
            "534e4d50"
            "02000000"
            "aabb"
            "cc00"));
}

void TestRemoteSettings::saveToFile()
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("dev.r7s"));
    {
        // The old file is longer than the new one and readable by others, so the test checks that
        // it is fully replaced and that the new file has no group or other permissions.
        QFile old(name);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old contents that are longer than the new file");
    }
    QFile::setPermissions(name, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    TRemoteSettings settings;
    TSettingsSection *section = settings.AddSection(QStringLiteral("1"));
    section->Working = hex("010203");
    section->Saved = hex("010204");
    QVERIFY2(settings.SaveToFile(name), qPrintable(settings.errorString()));
    QFile file(name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(),
        hex("01000000"
            "31"
            "03000000"
            "010203"
            "010204"));
    const QFile::Permissions perms = QFile::permissions(name);
    QVERIFY(!(perms & (QFile::ReadOther | QFile::ReadGroup | QFile::WriteOther | QFile::WriteGroup)));
}

void TestRemoteSettings::saveToFileFails()
{
    QTemporaryDir dir;
    TRemoteSettings settings;
    settings.AddSection(QStringLiteral("1"));
    // A path whose folders do not exist makes the save fail and sets errorString.
    QVERIFY(!settings.SaveToFile(dir.filePath(QStringLiteral("missing/folder/x.r7s"))));
    QVERIFY(!settings.errorString().isEmpty());
}

void TestRemoteSettings::saveToFileFailingHalfwayKeepsTheOldFile_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("limit");
    // In both rows the data exceeds the limit; the row names say at which stage the write is
    // expected to fail.
    QTest::newRow("fails while writing") << 256 * 1024 << 64 * 1024;
    QTest::newRow("fails when the last bytes go out") << 4000 << 1000;
}

void TestRemoteSettings::saveToFileFailingHalfwayKeepsTheOldFile()
{
    QFETCH(int, size);
    QFETCH(int, limit);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("dev.r7s"));
    TRemoteSettings settings;
    settings.AddSection(QStringLiteral("1"))->Working = hex("010203");
    // A save without any limit gives the reference bytes.
    QVERIFY(settings.SaveToFile(name));
    QFile good(name);
    QVERIFY(good.open(QIODevice::ReadOnly));
    const QByteArray goodBytes = good.readAll();
    good.close();

    // The second section makes the file larger than the limit.
    settings.AddSection(QStringLiteral("2"))->Working = QByteArray(size, 'x');
    bool saved = true;
    {
        // The limit lives in its own block, so it is lifted before the checks run.
        FileSizeLimit fileSizeLimit { rlim_t(limit) };
        QVERIFY(fileSizeLimit.ok());
        saved = settings.SaveToFile(name);
    }
    QVERIFY(!saved);
    // errorString must carry the system's text for EFBIG.
    QVERIFY2(settings.errorString().contains(QString::fromLocal8Bit(std::strerror(EFBIG))),
        qPrintable(settings.errorString()));
    // Reopens the same QFile to compare its contents with the first save's bytes.
    QVERIFY(good.open(QIODevice::ReadOnly));
    QCOMPARE(good.readAll(), goodBytes);
    // Nothing is left behind beside it.
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("dev.r7s") });
}

QTEST_GUILESS_MAIN(TestRemoteSettings)
#include "tst_remotesettings.moc"
