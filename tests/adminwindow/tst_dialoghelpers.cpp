/*
 * Checks the dialog helper functions: converting between a 32-bit address value and dotted text in
 * either byte order, disabling and enabling every child of a widget, and looking up message
 * translations in a catalogue folder. The data-driven slots feed each table row through QFETCH
 * into one comparison. textToIP also converts its result back to text when the input is a full
 * four-part address, which checks the round trip.
 */
#include "DialogHelpers.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

class TestDialogHelpers : public QObject
{
    Q_OBJECT
private slots:
    void ipToText_data();
    void ipToText();
    void textToIP_data();
    void textToIP();
    void enableChildrenReachesIntoGroupBox();
    void translate();
};

void TestDialogHelpers::ipToText_data()
{
    QTest::addColumn<quint32>("value");
    QTest::addColumn<bool>("lowByteFirst");
    QTest::addColumn<QString>("text");
    // With lowByteFirst set, the lowest byte is written first: 0x0101A8C0 has bytes C0, A8, 01, 01
    // from low to high, which reads 192.168.1.1.
    QTest::newRow("device order") << 0x0101A8C0u << true << QStringLiteral("192.168.1.1");
    QTest::newRow("edit order") << 0xC0A80101u << false << QStringLiteral("192.168.1.1");
    QTest::newRow("asymmetric low first") << 0x04030201u << true << QStringLiteral("1.2.3.4");
    QTest::newRow("asymmetric high first") << 0x04030201u << false << QStringLiteral("4.3.2.1");
    QTest::newRow("all bits") << 0xFFFFFFFFu << false << QStringLiteral("255.255.255.255");
}

void TestDialogHelpers::ipToText()
{
    QFETCH(quint32, value);
    QFETCH(bool, lowByteFirst);
    QFETCH(QString, text);
    QCOMPARE(IPToText(value, lowByteFirst), text);
}

void TestDialogHelpers::textToIP_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("lowByteFirst");
    QTest::addColumn<quint32>("value");
    QTest::newRow("device order") << QStringLiteral("192.168.1.1") << true << 0x0101A8C0u;
    QTest::newRow("edit order") << QStringLiteral("192.168.1.1") << false << 0xC0A80101u;
    QTest::newRow("asymmetric") << QStringLiteral("1.2.3.4") << true << 0x04030201u;
    // With high byte first, the "x" part counts as 0: (1 << 24) + (0 << 16) + (3 << 8) + 4 =
    // 0x01000304.
    QTest::newRow("not a number is 0") << QStringLiteral("1.x.3.4") << false << 0x01000304u;
    // Parts are shifted in whole, not cut to a byte.
    QTest::newRow("part over 255") << QStringLiteral("1.256") << false << 0x200u;
    QTest::newRow("empty") << QString() << false << 0u;
}

void TestDialogHelpers::textToIP()
{
    QFETCH(QString, text);
    QFETCH(bool, lowByteFirst);
    QFETCH(quint32, value);
    QCOMPARE(TextToIP(text, lowByteFirst), value);
    // The round trip is checked only for texts with three dots and no "x", because the short,
    // malformed and empty rows would not come back as the same text.
    if (text.count(QLatin1Char('.')) == 3 && !text.contains(QLatin1Char('x')))
        QCOMPARE(IPToText(value, lowByteFirst), text);
}

void TestDialogHelpers::enableChildrenReachesIntoGroupBox()
{
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    auto *top = new QLineEdit(&page);
    auto *group = new QGroupBox(QStringLiteral("Group"), &page);
    auto *inner = new QCheckBox(group);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(inner);
    layout->addWidget(top);
    layout->addWidget(group);
    page.show();

    // The page itself stays enabled, and both its direct children and the check box nested inside
    // the group box are switched off.
    EnableChildren(&page, false);
    QVERIFY(page.isEnabled());
    QVERIFY(!top->isEnabled());
    QVERIFY(!group->isEnabled());
    // Disabled by itself, not only through its parent: it stays off if the group is re-enabled.
    QVERIFY(!inner->isEnabledTo(group));

    EnableChildren(&page, true);
    // Enabling again also restores the check box that was disabled in its own right.
    QVERIFY(top->isEnabled() && group->isEnabled() && inner->isEnabled());
}

void TestDialogHelpers::translate()
{
    // Without any catalogue folder set, unknown and empty texts come back unchanged.
    QCOMPARE(Translate(QStringLiteral("Not in any catalogue")), QStringLiteral("Not in any catalogue"));
    QCOMPARE(Translate(QString()), QString());
#ifdef RM_TEST_LOCALE_FOLDER
    SetTranslationFolder(QStringLiteral(RM_TEST_LOCALE_FOLDER));
    QCOMPARE(
        Translate(QStringLiteral("Empty Group First!")), QStringLiteral("Zuerst die Gruppe leeren – bitte!"));
    // A message that is missing from the catalogue falls back to its source text.
    QCOMPARE(Translate(QStringLiteral("No Groups Defined!")), QStringLiteral("No Groups Defined!"));
    // Pointing at a folder that does not exist drops the translation loaded earlier.
    SetTranslationFolder(QStringLiteral("/nonexistent"));
    QCOMPARE(Translate(QStringLiteral("Empty Group First!")), QStringLiteral("Empty Group First!"));
#else
    // Without the build-time folder define, the slot reports a skip rather than a pass.
    QSKIP("msgfmt is not installed");
#endif
}

QTEST_MAIN(TestDialogHelpers)
#include "tst_dialoghelpers.moc"
