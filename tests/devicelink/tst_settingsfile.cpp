/*
 * Checks the settings-file reader against bytes written by TRemoteSettings, hand-built entries and
 * damaged inputs. As the entry helper builds it, each entry is a little-endian 32-bit name length,
 * the name, a 32-bit data length, the Working bytes, and then the same number of Saved bytes.
 * ReadSettingsFile parses a byte array into a list of TSettingsFileSection and reports failure
 * through an optional error text. LoadSettingsFile does the same starting from a path. The damaged
 * cases also require that a failed read leaves the output list empty.
 */
#include "RemoteSettings.h"
#include "SettingsFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace rm;

namespace {

// Gives the four little-endian bytes that every length field in these tests uses; for example, 256
// becomes 00 01 00 00.
QByteArray int32(qint32 value)
{
    QByteArray out(4, '\0');
    qToLittleEndian(value, out.data());
    return out;
}

// Saved gets no length field of its own, so saved must be as long as working for the entry to be
// well formed; entry("1", "abc", "abd") is 4+1+4+3+3 = 15 bytes.
QByteArray entry(const QByteArray &name, const QByteArray &working, const QByteArray &saved)
{
    return int32(qint32(name.size())) + name + int32(qint32(working.size())) + working + saved;
}

} // namespace

class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatTheContainerWrites();
    void documentedEntry();
    void damagedFiles_data();
    void damagedFiles();
    void fileOnDisk();
};

void TestSettingsFile::readsWhatTheContainerWrites()
{
    TRemoteSettings settings;
    settings.AddSection(QStringLiteral("1"));
    settings.AddSection(QStringLiteral("Mail"));
    settings.AddSection(QStringLiteral("Ch\u00e9")); // a code-page name
    settings.StoreReceived(QStringLiteral("1"), QByteArrayView("\x01\x02\x03", 3));
    // Working is changed after StoreReceived, so the read-back shows that the two copies are kept
    // apart: Saved still ends in 03 while Working ends in 09.
    settings.SectionAt(0)->Working[2] = '\x09';
    // Five bytes with a zero in the middle show that data is taken by its length and is not cut at
    // the zero byte.
    settings.StoreReceived(QStringLiteral("Mail"), QByteArrayView("abc\0e", 5));

    QList<TSettingsFileSection> sections;
    QString error;
    QVERIFY2(ReadSettingsFile(settings.toBytes(), sections, &error), qPrintable(error));
    QCOMPARE(sections.size(), 3);
    QCOMPARE(sections[0].Name, QStringLiteral("1"));
    QCOMPARE(sections[0].Working, QByteArray("\x01\x02\x09"));
    QCOMPARE(sections[0].Saved, QByteArray("\x01\x02\x03"));
    QCOMPARE(sections[1].Name, QStringLiteral("Mail"));
    QCOMPARE(sections[1].Working, QByteArray("abc\0e", 5));
    QCOMPARE(sections[1].Saved, sections[1].Working);
    QCOMPARE(sections[2].Name, QStringLiteral("Ch\u00e9"));
    // A section that was added but never received reads back with both copies empty.
    QVERIFY(sections[2].Working.isEmpty() && sections[2].Saved.isEmpty());
}

void TestSettingsFile::documentedEntry()
{
    QList<TSettingsFileSection> sections;
    // Name length 1, name "1", data length 3, then Working 010203 followed by Saved 010204.
    QVERIFY(ReadSettingsFile(QByteArray::fromHex("01000000 31 03000000 010203 010204"), sections));
    QCOMPARE(sections.size(), 1);
    QCOMPARE(sections[0].Working, QByteArray::fromHex("010203"));
    QCOMPARE(sections[0].Saved, QByteArray::fromHex("010204"));
    // Empty input is a valid file with no sections, and it replaces the list filled by the
    // previous call.
    QVERIFY(ReadSettingsFile(QByteArray(), sections));
    QVERIFY(sections.isEmpty());
}

void TestSettingsFile::damagedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    const QByteArray good = entry("1", "abc", "abd");
    // Two bytes after a complete entry are too few for the next name length, so the error names
    // section 2.
    QTest::newRow("cut in the name length")
        << good + QByteArray("\x01\x00", 2) << QStringLiteral("section 2 is cut short");
    // With good at 15 bytes, the name length ends at byte 4 and the data length at byte 9, so 4,
    // 7, 11 and 14 bytes cut the entry in the name, the length, Working and Saved.
    QTest::newRow("cut in the name") << good.left(4) << QStringLiteral("section 1 is cut short in its name");
    QTest::newRow("cut in the length") << good.left(7) << QStringLiteral("cut short in its length");
    QTest::newRow("cut in Working") << good.left(11) << QStringLiteral("cut short in its data");
    QTest::newRow("cut in Saved") << good.chopped(1) << QStringLiteral("cut short in its data");
    // Negative lengths are refused even though nothing follows them.
    QTest::newRow("negative name length") << int32(-1) << QStringLiteral("name length of -1");
    // A 256-byte name is refused although all 256 bytes are present, so the name bound lies below
    // 256.
    QTest::newRow("name length beyond the bound")
        << int32(256) + QByteArray(256, 'x') << QStringLiteral("name length of 256");
    // A negative data length is refused by its value; the error quotes -4.
    QTest::newRow("negative data length") << int32(1) + "1" + int32(-4) << QStringLiteral("length of -4");
    // Working and Saved together would pass the end although Working alone fits.
    QTest::newRow("length of half the rest plus one")
        << int32(1) + "1" + int32(3) + "abcde" << QStringLiteral("cut short in its data");
    // The length is one past MaxSettingsSectionLength, with room for both copies, so only the
    // bound can fail; the expected text gives that value as 65537.
    QTest::newRow("length beyond the bound") << int32(1) + "1" + int32(MaxSettingsSectionLength + 1)
            + QByteArray(2 * (MaxSettingsSectionLength + 1), 'x')
                                             << QStringLiteral("length of 65537");
    // The largest positive qint32 as a name length must be reported by its value, not read.
    QTest::newRow("largest length") << int32(0x7fffffff) << QStringLiteral("name length of 2147483647");
    QTest::newRow("same name twice") << good + entry("1", "", "") << QStringLiteral("\"1\" appears twice");
    // Names are compared without regard to case, and the error quotes the later spelling.
    QTest::newRow("same name in other case")
        << entry("Mail", "", "") + good + entry("MAIL", "", "") << QStringLiteral("\"MAIL\" appears twice");
    // The expected reason shows that the whole-array size limit of 1048576 bytes is reported for
    // this input rather than any entry error.
    QTest::newRow("larger than a settings file")
        << QByteArray(MaxSettingsFileSize + 1, '\0') << QStringLiteral("larger than 1048576 bytes");
}

void TestSettingsFile::damagedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    // The list is seeded with a dummy entry so that each row proves a failed read clears it
    // instead of keeping old content.
    QList<TSettingsFileSection> sections { TSettingsFileSection { QStringLiteral("kept?"), "x", "x" } };
    QString error;
    QVERIFY(!ReadSettingsFile(bytes, sections, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    QVERIFY(sections.isEmpty());
}

void TestSettingsFile::fileOnDisk()
{
    QTemporaryDir dir;
    // QTemporaryDir removes the directory and its files when the test returns.
    const QString good = dir.filePath(QStringLiteral("good.r7s"));
    TRemoteSettings settings;
    settings.AddSection(QStringLiteral("1"));
    settings.StoreReceived(QStringLiteral("1"), QByteArrayView("xy"));
    QVERIFY(settings.SaveToFile(good));
    QList<TSettingsFileSection> sections;
    QString error;
    QVERIFY2(LoadSettingsFile(good, sections, &error), qPrintable(error));
    QCOMPARE(sections.size(), 1);

    const QString cut = dir.filePath(QStringLiteral("cut.r7s"));
    QFile file(cut);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Dropping the last byte cuts the final Saved copy, the same damage as the "cut in Saved" row.
    file.write(settings.toBytes().chopped(1));
    file.close();
    QVERIFY(!LoadSettingsFile(cut, sections, &error));
    // LoadSettingsFile puts the file name into its error as well as the parse reason.
    QVERIFY(error.contains(QStringLiteral("cut.r7s")) && error.contains(QStringLiteral("cut short")));

    const QString big = dir.filePath(QStringLiteral("big.r7s"));
    QFile large(big);
    QVERIFY(large.open(QIODevice::WriteOnly));
    // resize makes the file one byte over the limit without writing any content.
    QVERIFY(large.resize(MaxSettingsFileSize + 1));
    large.close();
    QVERIFY(!LoadSettingsFile(big, sections, &error));
    QVERIFY(error.contains(QStringLiteral("larger than")));

    // A missing file also fails, and its path appears in the error.
    QVERIFY(!LoadSettingsFile(dir.filePath(QStringLiteral("missing.r7s")), sections, &error));
    QVERIFY(error.contains(QStringLiteral("missing.r7s")));
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
