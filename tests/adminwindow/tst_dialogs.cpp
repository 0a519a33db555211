/*
 * Tests the validation rules of the user, device, group and server dialogs, and how the forms
 * apply those rules. The Validate functions return a TInputError that holds the failing field id
 * (-1 when every rule passes) and its message. The tables also fix which rule wins when several
 * inputs are wrong. The form tests drive accept and reject: a failing accept keeps the dialog open
 * and anchors an error balloon at the field. LoadX and StoreX copy records into the editors and
 * back again, without disturbing record values that the editors do not touch.
 */
#include "Balloon.h"
#include "DevForm.h"
#include "DeviceManager.h"
#include "DialogValidation.h"
#include "GroupForm.h"
#include "GroupManager.h"
#include "IPEdit.h"
#include "SelectForm.h"
#include "UserManager.h"
#include "UsrForm.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

// Registering TDeviceInput lets it serve as a column type in the QTest data tables.
Q_DECLARE_METATYPE(TDeviceInput)

namespace {
// A UID of exactly 40 characters, the only length that ValidateUser accepts.
const QString Uid40 = QString(40, QLatin1Char('a'));

// Builds an input that passes every device rule, so each table row changes only what it tests.
// StreamIP 0 keeps the stream-port rule out of play, which is why the stream port may equal the
// status port here.
TDeviceInput goodDevice()
{
    TDeviceInput in;
    in.IP = 0x0A000005;
    in.DataPort = 5000;
    in.StatusPort = 5001;
    in.Name = QStringLiteral("Tx1");
    in.Serial = QStringLiteral("AB123456");
    in.Password = QStringLiteral("secret");
    in.StreamIP = 0;
    in.StreamPort = 5001;
    return in;
}
} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT
private slots:
    void userRules_data();
    void userRules();
    void deviceRules_data();
    void deviceRules();
    void groupAndServerRules();

    void userOkKeepsDialogOpenAtField();
    void cancelNeverValidates();
    void userLoadStoreRoundTrip();
    void newUidHasFortyDigits();
    void deviceStoreUpperCasesSerialAndKeepsConfig();
    void deviceStreamButtons();
    void devicePortsOutsideEditorRange_data();
    void devicePortsOutsideEditorRange();
    void deviceStreamPortRefusedUntilNoStream();
    void passwordsMaskedWithShowToggle();
    void groupLoadStore();
    void selectionSortedAndTicked();
};

void TestDialogs::userRules_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("message");
    // The UID is checked before the name, so a 39-character UID together with an empty name
    // reports the UID.
    QTest::newRow("39-char UID before empty name")
        << QString(39, QLatin1Char('a')) << QString() << int(ufUID) << "UID must be 40 symbols!";
    QTest::newRow("41-char UID") << QString(41, QLatin1Char('a')) << "Bob" << int(ufUID)
                                 << "UID must be 40 symbols!";
    QTest::newRow("empty name") << Uid40 << QString() << int(ufName) << "Please Specify Name!";
    // A name made only of spaces passes, because the rule rejects only an empty name. Field -1
    // with an empty message means no error.
    QTest::newRow("blank name accepted") << Uid40 << "  " << -1 << QString();
    // Only the UID's length is checked; its characters are not.
    QTest::newRow("any UID characters") << QString(40, QLatin1Char('#')) << "Bob" << -1 << QString();
}

void TestDialogs::userRules()
{
    QFETCH(QString, uid);
    QFETCH(QString, name);
    QFETCH(int, field);
    QFETCH(QString, message);
    const TInputError error = ValidateUser(uid, name);
    QCOMPARE(error.Field, field);
    QCOMPARE(error.Message, message);
}

void TestDialogs::deviceRules_data()
{
    QTest::addColumn<TDeviceInput>("input");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("message");

    TDeviceInput in = goodDevice();
    QTest::newRow("acceptable") << in << -1 << QString();

    in = goodDevice();
    in.StatusPort = in.DataPort;
    in.Name.clear();
    in.Serial.clear();
    in.Password.clear();
    // Every rule is broken at once, and the equal data and status ports are reported first, at the
    // status-port field.
    QTest::newRow("equal ports before everything")
        << in << int(dfStatusPort) << "Data and Status Ports must be different!";
    in = goodDevice();
    in.Name.clear();
    in.Serial = QStringLiteral("1");
    // The serial "1" is wrong too, but the empty name is reported first.
    QTest::newRow("empty name before serial") << in << int(dfName) << "Please Specify Name!";
    in = goodDevice();
    in.Serial = QStringLiteral("AB12345");
    in.Password.clear();
    // With a 7-character serial and an empty password, the serial is reported; it must have
    // exactly 8 characters.
    QTest::newRow("7-char serial") << in << int(dfSerial) << "Serial must be 8 symbols";
    in = goodDevice();
    in.Password.clear();
    QTest::newRow("empty password") << in << int(dfPassword) << "Please Specify Password!";

    in = goodDevice();
    // When the stream goes to the device's own address, its port must differ from both the data
    // port and the status port.
    in.StreamIP = in.IP;
    in.StreamPort = in.StatusPort;
    QTest::newRow("same address, stream = status port")
        << in << int(dfStreamPort) << "Stream Port must be different from Data and Status Ports!";
    in.StreamPort = in.DataPort;
    QTest::newRow("same address, stream = data port")
        << in << int(dfStreamPort) << "Stream Port must be different from Data and Status Ports!";
    in.StreamPort = 6000;
    // On the same address, a third port such as 6000 passes.
    QTest::newRow("same address, other port") << in << -1 << QString();
    in = goodDevice();
    in.StreamIP = 0x0A000006;
    in.StreamPort = in.DataPort;
    // A different stream address may use any port, even the device's data port.
    QTest::newRow("other address, any port") << in << -1 << QString();
}

void TestDialogs::deviceRules()
{
    QFETCH(TDeviceInput, input);
    QFETCH(int, field);
    QFETCH(QString, message);
    const TInputError error = ValidateDevice(input);
    QCOMPARE(error.Field, field);
    QCOMPARE(error.Message, message);
}

void TestDialogs::groupAndServerRules()
{
    // A blank group name passes, just like a blank user name; only an empty one is refused.
    QCOMPARE(ValidateGroup(QString()).Message, QStringLiteral("Please Specify Name!"));
    QVERIFY(ValidateGroup(QStringLiteral(" ")).ok());
    // An empty server password is refused at sfPassword.
    QCOMPARE(ValidateServerSettings(QString()).Field, int(sfPassword));
    QCOMPARE(ValidateServerSettings(QString()).Message, QStringLiteral("Please Specify Password!"));
    QVERIFY(ValidateServerSettings(QStringLiteral("x")).ok());
}

// Each refused accept keeps the form visible and moves the balloon to the next failing field. Once
// every rule passes, the dialog closes with Accepted and the balloon hides.
void TestDialogs::userOkKeepsDialogOpenAtField()
{
    TUsrForm form;
    form.show();
    form.edUID->setText(QString(39, QLatin1Char('a')));
    form.accept();
    QVERIFY(form.isVisible());
    // The balloon pointer is taken once and used for every later check, so one balloon object
    // serves all the errors of the form.
    TBalloon *balloon = form.errorBalloon().balloon();
    QVERIFY(balloon->isVisible());
    QCOMPARE(balloon->AnchorControl(), form.edUID);
    QCOMPARE(balloon->Caption(), QStringLiteral("Error"));
    QCOMPARE(form.errorBalloon().messageLine()->text(), QStringLiteral("UID must be 40 symbols!"));
    // The balloon closes by itself after 5000 ms.
    QCOMPARE(balloon->Timeout(), 5000);
    QCOMPARE(form.edUID->text().size(), 39); // the input stays as typed

    form.edUID->setText(Uid40);
    form.accept();
    QVERIFY(form.isVisible());
    QCOMPARE(balloon->AnchorControl(), form.edName);
    QCOMPARE(form.errorBalloon().messageLine()->text(), QStringLiteral("Please Specify Name!"));

    form.edName->setText(QStringLiteral("Bob"));
    form.accept();
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QVERIFY(!balloon->isVisible());
}

// Reject closes the dialog without running any check, so no balloon appears even though the fresh
// ports are invalid.
void TestDialogs::cancelNeverValidates()
{
    TDevForm form;
    form.show();
    form.reject();
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QVERIFY(!form.errorBalloon().balloon()->isVisible());

    // A fresh device dialog has equal ports (both 1024): OK is refused at the status port.
    TDevForm again;
    again.show();
    again.accept();
    QVERIFY(again.isVisible());
    QCOMPARE(again.errorBalloon().balloon()->AnchorControl(), again.edSPort);
}

void TestDialogs::userLoadStoreRoundTrip()
{
    TUser user;
    user.ID = 7;
    user.UID = Uid40;
    user.Name = QStringLiteral("Bob");
    // The memo shows CRLF line breaks as LF only, and StoreUser writes CRLF back, so Info compares
    // equal.
    user.Info = QStringLiteral("line 1\r\nline 2");
    user.GSM = QStringLiteral("+100");
    user.Email = QStringLiteral("bob@example.org");
    // Expire is a day-count double whose fraction is half a day; it is compared exactly after the
    // round trip.
    user.Expire = 45000.5;
    TUsrForm form;
    form.LoadUser(user);
    QCOMPARE(form.memInfo->toPlainText(), QStringLiteral("line 1\nline 2"));
    TUser back;
    back.ID = 7;
    form.StoreUser(back);
    QCOMPARE(back.UID, user.UID);
    QCOMPARE(back.Name, user.Name);
    QCOMPARE(back.Info, user.Info);
    QCOMPARE(back.GSM, user.GSM);
    QCOMPARE(back.Email, user.Email);
    QCOMPARE(back.Expire, user.Expire);

    TUsrForm empty;
    QVERIFY(empty.edUID->text().isEmpty());
    // A new form's expiry date defaults to the current time, within a minute.
    QVERIFY(qAbs(empty.dtExpire->dateTime().secsTo(QDateTime::currentDateTime())) < 60);
}

// A generated UID has 40 characters and passes ValidateUser. Its button is kept out of the tab
// chain.
void TestDialogs::newUidHasFortyDigits()
{
    TUsrForm form;
    form.btnGenUIDClick();
    QCOMPARE(form.edUID->text().size(), 40);
    QVERIFY(ValidateUser(form.edUID->text(), QStringLiteral("n")).ok());
    QVERIFY(!(form.btnGenUID->focusPolicy() & Qt::TabFocus));
}

void TestDialogs::deviceStoreUpperCasesSerialAndKeepsConfig()
{
    TDevice device;
    device.IP = QStringLiteral("10.0.0.5");
    device.DataPort = 5000;
    device.StatusPort = 5001;
    device.Name = QStringLiteral("Tx1");
    device.Serial = QStringLiteral("AB123456");
    device.Password = QStringLiteral("pw");
    device.FTPUser = QStringLiteral("ftp");
    device.FTPPassword = QStringLiteral("ftppw");
    device.Config.ConfigA = 11;
    device.Config.ConfigB = -22;
    device.Config.ConfigFlag = 7;
    device.Config.StreamIP = 0xC0A80101;
    device.Config.StreamPort = 7000;

    TDevForm form;
    form.LoadDevice(device);
    // The stream address 0xC0A80101 is shown high byte first, as 192.168.1.1.
    QCOMPARE(form.edIPStream->Text(), QStringLiteral("192.168.1.1"));
    form.edSerial->setText(QStringLiteral("ab12cd34"));
    // input() returns the serial exactly as typed; the upper-casing happens only in StoreDevice.
    QVERIFY(form.input().Serial == QStringLiteral("ab12cd34"));
    form.show();
    // The lower-case serial still passes accept, because the serial rule checks only its length.
    form.accept();
    QVERIFY(!form.isVisible());

    TDevice stored = device;
    // The stream port is zeroed in the target, so reading 7000 afterwards proves that StoreDevice
    // writes it from the editor.
    stored.Config.StreamPort = 0;
    form.StoreDevice(stored);
    QCOMPARE(stored.Serial, QStringLiteral("AB12CD34"));
    // The address, ports, FTP password and config values come back as they were loaded.
    QCOMPARE(stored.IP, device.IP);
    QCOMPARE(stored.DataPort, 5000);
    QCOMPARE(stored.StatusPort, 5001);
    QCOMPARE(stored.FTPPassword, device.FTPPassword);
    QCOMPARE(stored.Config.ConfigA, 11);
    QCOMPARE(stored.Config.ConfigB, -22);
    QCOMPARE(int(stored.Config.ConfigFlag), 7);
    QCOMPARE(stored.Config.StreamIP, 0xC0A80101u);
    QCOMPARE(stored.Config.StreamPort, 7000);
}

void TestDialogs::deviceStreamButtons()
{
    TDevForm form;
    QCOMPARE(form.edIP->Text(), QStringLiteral("0.0.0.0"));
    QCOMPARE(form.edPortStream->value(), 1024);
    form.edIP->setText(QStringLiteral("10.0.0.5"));
    form.edPortStream->setValue(6000);
    form.Button1Click();
    QCOMPARE(form.edIPStream->Text(), QStringLiteral("10.0.0.5"));
    form.Button2Click();
    QCOMPARE(form.edIPStream->Text(), QStringLiteral("0.0.0.0"));
    QCOMPARE(form.edPortStream->value(), 6000);
}

void TestDialogs::devicePortsOutsideEditorRange_data()
{
    // Each list holds the data, status and stream ports, in that order.
    QTest::addColumn<QList<int>>("ports"); // data, status and stream port of the record
    QTest::addColumn<QString>("changed"); // the editor the operator sets to 6000, if any
    QTest::addColumn<QList<int>>("stored");
    QTest::newRow("no streaming port, renamed only")
        << QList<int> { 5000, 5001, 0 } << QString() << QList<int> { 5000, 5001, 0 };
    // Ports below the editor minimum of 1024 are written back unchanged.
    QTest::newRow("low ports kept") << QList<int> { 80, 502, 0 } << QString() << QList<int> { 80, 502, 0 };
    QTest::newRow("beyond 65535 kept")
        << QList<int> { 70000, 5001, 5002 } << QString() << QList<int> { 70000, 5001, 5002 };
    QTest::newRow("stream port set by the operator")
        << QList<int> { 5000, 5001, 0 } << QStringLiteral("edPortStream") << QList<int> { 5000, 5001, 6000 };
    QTest::newRow("data port set by the operator")
        << QList<int> { 80, 502, 0 } << QStringLiteral("edDPort") << QList<int> { 6000, 502, 0 };
}

// The editors take 1024 to 65535; a record holding a port outside that range shows it clamped
// but keeps it unless the operator changes that editor.
void TestDialogs::devicePortsOutsideEditorRange()
{
    QFETCH(QList<int>, ports);
    QFETCH(QString, changed);
    QFETCH(QList<int>, stored);
    TDevice device;
    device.IP = QStringLiteral("10.0.0.5");
    device.DataPort = ports[0];
    device.StatusPort = ports[1];
    device.Config.StreamPort = ports[2];
    device.Name = QStringLiteral("Tx1");
    device.Serial = QStringLiteral("AB123456");
    device.Password = QStringLiteral("pw");
    TDevForm form;
    form.LoadDevice(device);
    form.edName->setText(QStringLiteral("Tx2"));
    if (!changed.isEmpty())
        form.findChild<QSpinBox *>(changed)->setValue(6000);
    // When the editor is untouched, input() reports the record's port rather than the clamped
    // editor value, so the checks see 80 and 502 as two different ports.
    QCOMPARE(form.input().DataPort, stored[0]); // what the checks see
    form.show();
    form.accept();
    QVERIFY(!form.isVisible());
    TDevice out = device;
    form.StoreDevice(out);
    QCOMPARE(QList<int>({ out.DataPort, out.StatusPort, out.Config.StreamPort }), stored);
    QCOMPARE(out.Name, QStringLiteral("Tx2"));
}

void TestDialogs::deviceStreamPortRefusedUntilNoStream()
{
    TDevForm form;
    form.edIP->setText(QStringLiteral("10.0.0.5"));
    form.edIPStream->setText(QStringLiteral("10.0.0.5"));
    form.edDPort->setValue(5000);
    form.edSPort->setValue(5001);
    form.edPortStream->setValue(5001);
    form.edName->setText(QStringLiteral("Tx"));
    form.edSerial->setText(QStringLiteral("12345678"));
    form.edPassword->setText(QStringLiteral("p"));
    form.show();
    form.accept();
    QVERIFY(form.isVisible());
    QCOMPARE(form.errorBalloon().balloon()->AnchorControl(), form.edPortStream);
    form.Button2Click();
    form.accept();
    QVERIFY(!form.isVisible());
}

void TestDialogs::passwordsMaskedWithShowToggle()
{
    TDevForm form;
    form.edPassword->setText(QStringLiteral("pw"));
    // Both the device password and the FTP password start masked. Each toggle switches its editor
    // to plain text and back without changing what it holds.
    for (auto [edit, toggle] : { std::pair { form.edPassword, form.cbShowPassword },
             std::pair { form.edFTPP, form.cbShowFTPPassword } }) {
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QVERIFY(!toggle->isChecked());
        toggle->setChecked(true);
        QCOMPARE(edit->echoMode(), QLineEdit::Normal);
        toggle->setChecked(false);
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
    }
    QCOMPARE(form.edPassword->text(), QStringLiteral("pw"));
}

void TestDialogs::groupLoadStore()
{
    TGroup group;
    group.Name = QStringLiteral("North");
    TGroupForm form;
    // The window title is "Group". StoreGroup copies the edited name, and accepting with an empty
    // name is refused at edName.
    QCOMPARE(form.windowTitle(), QStringLiteral("Group"));
    form.LoadGroup(group);
    form.edName->setText(QStringLiteral("South"));
    form.StoreGroup(group);
    QCOMPARE(group.Name, QStringLiteral("South"));
    form.edName->clear();
    form.show();
    form.accept();
    QVERIFY(form.isVisible());
    QCOMPARE(form.errorBalloon().balloon()->AnchorControl(), form.edName);
}

void TestDialogs::selectionSortedAndTicked()
{
    int a = 1, b = 2, c = 3;
    TSelectForm form;
    QCOMPARE(form.lbInfo->text(), QStringLiteral("Select:"));
    // Entries are added in the order tx2, Tx3, TX1 and come out sorted without regard to case.
    form.AddEntry(QStringLiteral("tx2:10.0.0.2"), &b);
    form.AddEntry(QStringLiteral("Tx3:10.0.0.3"), &c);
    form.AddEntry(QStringLiteral("TX1:10.0.0.1"), &a);
    QCOMPARE(form.entryCount(), 3);
    QCOMPARE(form.clbSelection->item(0)->text(), QStringLiteral("TX1:10.0.0.1"));
    QCOMPARE(form.clbSelection->item(2)->text(), QStringLiteral("Tx3:10.0.0.3"));
    QVERIFY(form.Checked<int>().isEmpty());
    form.clbSelection->item(2)->setCheckState(Qt::Checked);
    form.clbSelection->item(0)->setCheckState(Qt::Checked);
    // Item 2 is ticked before item 0, yet Checked returns the data pointers in list order, &a then
    // &c.
    QCOMPARE(form.Checked<int>(), (QList<int *> { &a, &c }));
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
