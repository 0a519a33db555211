/*
 * Checks the table of settings sections and the codec that turns device messages into sections and
 * back. The table is checked for order, codes and case-insensitive lookup, and firmware versions
 * decide which optional sections exist and how long each must be. decodeSections splits received
 * payloads: single sections, e-mail sections chosen by an index byte, and channel blocks carrying
 * several channel records. encodeSectionWrite and decodeSectionWrite form and read write messages,
 * and a round trip packs every section with encodeSectionMessages and decodes each message back,
 * checking contents and the payload limit.
 */
#include "DeviceMessages.h"
#include "SettingsSections.h"

#include <QTest>

using namespace rm;

// Splits on single spaces, so the expected lists must be written with exactly one space between
// names.
static QStringList words(const char *text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '));
}

class TestSettingsSections : public QObject
{
    Q_OBJECT

    static QByteArray channelBlock(int first)
    {
        // Builds a channel block: the channel code, the first channel index, then ChannelsPerBlock
        // records of ChannelSize bytes, record k filled with 0x10 + k so each decoded record can
        // be matched to its place.
        QByteArray block(1, char(mcChannel));
        block.append(char(first));
        for (int k = 0; k < ChannelsPerBlock; ++k)
            block.append(QByteArray(ChannelSize, char(0x10 + k)));
        return block;
    }

private slots:
    void table()
    {
        const QStringList names = allSectionNames();
        // 62 names: section "1", eight e-mail sections, "3", fifty channels from index 10, then
        // SNMP and IFM, which puts 4.49 at index 59.
        QCOMPARE(names.size(), 1 + 8 + 1 + 50 + 2);
        QCOMPARE(names.first(), QStringLiteral("1"));
        QCOMPARE(names.mid(1, 8), words("2To1 2Serv1 2User1 2Pass1 2To2 2Serv2 2User2 2Pass2"));
        QCOMPARE(names[9], QStringLiteral("3"));
        QCOMPARE(names[10], QStringLiteral("4.0"));
        QCOMPARE(names[59], QStringLiteral("4.49"));
        QCOMPARE(names.mid(60), words("SNMP IFM"));

        // Lookup ignores case: "ifm" finds IFM, which is received with code 42 and written with
        // 43.
        const auto ifm = sectionInfo(QStringLiteral("ifm"));
        QVERIFY(ifm);
        QCOMPARE(ifm->receiveCode, 42);
        QCOMPARE(ifm->writeCode, 43);
        QCOMPARE(sectionInfo(QStringLiteral("2Pass2"))->index, 7);
        QCOMPARE(channelIndexOf(QStringLiteral("4.17")), 17);
        // channelIndexOf gives -1 for a non-channel section, and 4.50, past the fifty channels,
        // has no table entry.
        QCOMPARE(channelIndexOf(QStringLiteral("3")), -1);
        QVERIFY(!sectionInfo(QStringLiteral("4.50")));
    }

    void sectionsByFirmware_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("snmp");
        QTest::addColumn<bool>("ifm");
        // SNMP and IFM depend on version independently: 02.08.01 has IFM without SNMP, and
        // 04.05.00 and 04.06.00 have SNMP without IFM.
        QTest::newRow("02.07.00") << QStringLiteral("02.07.00") << false << false;
        QTest::newRow("02.08.01") << QStringLiteral("02.08.01") << false << true;
        QTest::newRow("04.05.00") << QStringLiteral("04.05.00") << true << false;
        QTest::newRow("04.06.00") << QStringLiteral("04.06.00") << true << false;
        QTest::newRow("05.01.00") << QStringLiteral("05.01.00") << true << true;
    }
    void sectionsByFirmware()
    {
        QFETCH(QString, version);
        QFETCH(bool, snmp);
        QFETCH(bool, ifm);
        const QStringList names = sectionNamesFor(TFirmware::fromVersion(version));
        QCOMPARE(names.contains(QStringLiteral("SNMP")), snmp);
        QCOMPARE(names.contains(QStringLiteral("IFM")), ifm);
        // The 60 sections other than SNMP and IFM are present for every version listed.
        QCOMPARE(names.size(), 60 + int(snmp) + int(ifm));
    }

    void saveOrderEndsWithGeneral()
    {
        // The save order holds every section once, starting with the e-mail sections and ending
        // with SNMP, IFM and finally "1".
        const QStringList order = saveOrder();
        QCOMPARE(order.size(), allSectionNames().size());
        QCOMPARE(order.first(), QStringLiteral("2To1"));
        QCOMPARE(order[8], QStringLiteral("3"));
        QCOMPARE(order[9], QStringLiteral("4.0"));
        QCOMPARE(order.mid(59), words("SNMP IFM 1"));
    }

    void writeMessages_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("payload");
        // A write payload is the write code, an index byte for e-mail and channel sections, then
        // the data: 2User2 is e-mail index 6 and 4.7 is channel 7.
        QTest::newRow("1") << QStringLiteral("1") << QByteArray("ab")
                           << QByteArray("\x06"
                                         "ab");
        QTest::newRow("2User2") << QStringLiteral("2User2") << QByteArray("x") << QByteArray("\x07\x06x");
        // The explicit length 3 keeps the zero index byte that the C-string constructor would
        // drop.
        QTest::newRow("2To1") << QStringLiteral("2To1") << QByteArray("x") << QByteArray("\x07\x00x", 3);
        QTest::newRow("3") << QStringLiteral("3") << QByteArray("z") << QByteArray("\x08z");
        QTest::newRow("channel 7") << QStringLiteral("4.7") << QByteArray(16, 'c')
                                   << QByteArray("\x14\x07") + QByteArray(16, 'c');
        QTest::newRow("SNMP") << QStringLiteral("SNMP") << QByteArray("s") << QByteArray("\x25s");
        QTest::newRow("IFM is written with 43")
            << QStringLiteral("IFM") << QByteArray("\x01\x14") << QByteArray("\x2b\x01\x14");
        // An unknown name, or 254 data bytes that do not fit a frame, gives an empty payload.
        QTest::newRow("unknown") << QStringLiteral("4.50") << QByteArray("x") << QByteArray();
        QTest::newRow("too long for a frame")
            << QStringLiteral("2To1") << QByteArray(254, 'x') << QByteArray();
    }
    void writeMessages()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, payload);
        QCOMPARE(encodeSectionWrite(name, data), payload);
        // Only non-empty payloads are decoded back; names are compared upper-cased, so only the
        // letters must match.
        if (!payload.isEmpty()) {
            const auto decoded = decodeSectionWrite(payload);
            QVERIFY(decoded);
            QCOMPARE(decoded->name.toUpper(), name.toUpper());
            QCOMPARE(decoded->data, data);
        }
    }

    void emailLastByte_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("zeroed");
        // Indices 3 and 7 are 2Pass1 and 2Pass2 in table order; only for these is the last
        // received byte kept, every other e-mail section has it zeroed.
        for (int i = 0; i < 8; ++i)
            QTest::addRow("index %d", i) << i << (i != 3 && i != 7);
    }
    void emailLastByte()
    {
        QFETCH(int, index);
        QFETCH(bool, zeroed);
        QByteArray payload("\x07");
        payload.append(char(index));
        payload.append("abcX");
        const auto sections = decodeSections(payload);
        QCOMPARE(sections.size(), 1);
        QCOMPARE(sections[0].name, emailSectionName(index));
        QCOMPARE(sections[0].data, zeroed ? QByteArray("abc\0", 4) : QByteArray("abcX"));
    }

    void channelBlocks_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("stored");
        // A block of 114 bytes is a full block; records are stored only for channels below 50, so
        // a block from 47 keeps three and one from 49 keeps one.
        QTest::newRow("0") << 0 << 114 << 7;
        QTest::newRow("43") << 43 << 114 << 7;
        QTest::newRow("49: only channel 49") << 49 << 114 << 1;
        QTest::newRow("47") << 47 << 114 << 3;
        QTest::newRow("50 and above: nothing") << 50 << 114 << 0;
        // The row names count 40 bytes after the two header bytes as 2.5 records; only whole
        // records are stored, and the header alone stores none.
        QTest::newRow("cut after 2.5 records") << 0 << 2 + 40 << 2;
        QTest::newRow("index byte only") << 0 << 2 << 0;
    }
    void channelBlocks()
    {
        QFETCH(int, first);
        QFETCH(int, length);
        QFETCH(int, stored);
        const auto sections = decodeSections(channelBlock(first).left(length));
        QCOMPARE(sections.size(), stored);
        for (int k = 0; k < sections.size(); ++k) {
            QCOMPARE(sections[k].name, channelSectionName(first + k));
            QCOMPARE(sections[k].data, QByteArray(ChannelSize, char(0x10 + k)));
        }
    }

    void otherSections()
    {
        // Codes 6, 8, 0x25 and 0x2a each give one section whose data is the rest of the payload.
        QCOMPARE(decodeSections(QByteArray("\x06xyz")).value(0).name, QStringLiteral("1"));
        QCOMPARE(decodeSections(QByteArray("\x08xyz")).value(0).name, QStringLiteral("3"));
        QCOMPARE(decodeSections(QByteArray("\x25xyz")).value(0).name, QStringLiteral("SNMP"));
        QCOMPARE(decodeSections(QByteArray("\x2axyz")).value(0).name, QStringLiteral("IFM"));
        QCOMPARE(decodeSections(QByteArray("\x2axyz")).value(0).data, QByteArray("xyz"));
        // Nothing to store: a bare code, an e-mail index out of range, a message of another code.
        QVERIFY(decodeSections(QByteArray("\x06")).isEmpty());
        // Index 8 lies past the eight e-mail sections, and an index with no data stores nothing.
        QVERIFY(decodeSections(QByteArray("\x07\x08xyz")).isEmpty());
        QVERIFY(decodeSections(QByteArray("\x07\x01")).isEmpty());
        // 0x2b is IFM's write code, not a received section message.
        QVERIFY(decodeSections(QByteArray("\x2bxyz")).isEmpty());
        QVERIFY(decodeSections(QByteArray()).isEmpty());
    }

    void minimumLengths_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<int>("length");
        // Only the password sections' length depends on firmware here, 20 on 04.06.00 and 17 on
        // 02.08.01; names match without case and an unknown name gives 0.
        QTest::newRow("1") << QStringLiteral("1") << QStringLiteral("04.06.00") << 100;
        QTest::newRow("2To1") << QStringLiteral("2To1") << QStringLiteral("02.07.00") << 121;
        QTest::newRow("2User2") << QStringLiteral("2user2") << QStringLiteral("04.06.00") << 121;
        QTest::newRow("2Pass1 with account options")
            << QStringLiteral("2Pass1") << QStringLiteral("04.06.00") << 20;
        QTest::newRow("2Pass2 without") << QStringLiteral("2Pass2") << QStringLiteral("02.08.01") << 17;
        QTest::newRow("3") << QStringLiteral("3") << QStringLiteral("02.07.00") << 76;
        QTest::newRow("4.49") << QStringLiteral("4.49") << QStringLiteral("02.07.00") << 16;
        QTest::newRow("SNMP") << QStringLiteral("SNMP") << QStringLiteral("04.06.00") << 21;
        QTest::newRow("IFM") << QStringLiteral("IFM") << QStringLiteral("05.01.00") << 2;
        QTest::newRow("unknown") << QStringLiteral("4.50") << QStringLiteral("04.06.00") << 0;
    }
    void minimumLengths()
    {
        QFETCH(QString, name);
        QFETCH(QString, firmware);
        QFETCH(int, length);
        QCOMPARE(minimumSectionLength(name, TFirmware::fromVersion(firmware)), qsizetype(length));
    }

    // The receiver's side packs sections into the messages the console splits again.
    void receiverRoundTrip()
    {
        QList<TReceivedSection> sections;
        for (const QString &name : allSectionNames()) {
            const qsizetype size = sectionInfo(name)->layoutSize;
            // Filling with the name's length makes sections differ; the zero last byte survives
            // the e-mail sections that zero their last byte, so the round trip stays exact.
            QByteArray data(size, char(name.size()));
            data.back() = '\0';
            sections.append({ name, data });
        }
        const QList<QByteArray> messages = encodeSectionMessages(sections);
        // 20 messages: one each for "1", the eight e-mail sections and "3", eight channel blocks
        // for fifty channels, then SNMP and IFM.
        QCOMPARE(messages.size(), 1 + 8 + 1 + 8 + 2);
        QList<TReceivedSection> decoded;
        for (const QByteArray &message : messages) {
            QVERIFY(message.size() <= MaxPayload);
            decoded += decodeSections(message);
        }
        // Counts must match too, so no section may be decoded twice or from two messages.
        QCOMPARE(decoded.size(), sections.size());
        for (const TReceivedSection &s : sections) {
            const auto it = std::find_if(decoded.cbegin(), decoded.cend(),
                [&](const TReceivedSection &d) { return d.name == s.name; });
            QVERIFY2(it != decoded.cend(), qPrintable(s.name));
            QCOMPARE(it->data, s.data);
        }
    }
};

QTEST_GUILESS_MAIN(TestSettingsSections)
#include "tst_settingssections.moc"
