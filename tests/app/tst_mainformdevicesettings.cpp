/*
 * Drives the main window's device-settings action against a simulated admin server, and in one
 * test against a simulated receiver as well. init starts the simulator, stores a test device whose
 * ports are held but never answered, and opens the main window. It also hooks two window signals
 * so the tests can count the fetch answers the window has taken in and capture every ADMINDE
 * record before it is sent. Each test selects the device, triggers the action and lets m_dialogs
 * drive the settings window that opens. The request codes recorded by m_handled then show what the
 * window's result made the main window send.
 */
#include "AdminLists.h"
#include "AdminSimFixture.h"
#include "Commands.h"
#include "DeviceSettingsForm.h"
#include "FetchAll.h"
#include "ModalDialogs.h"
#include "ReceiverSim.h"
#include "RecordStream.h"
#include "SectionFields.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {
// Server password used both to start the simulator and to log the main window in, so the two
// match.
const QString Password = u"device-settings-test-secret"_s;
// Serial of the device stored in init; testDevice and selectTestDevice fall back to it when no
// serial is given.
const QString Serial = u"RM739999"_s;

} // namespace

// The "Device Settings" action: its rule, what it hands the window and what it sends afterwards.
class TestMainFormDeviceSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void enablingRule_data();
    void enablingRule();
    void handsTheDeviceToTheWindow();
    void sendsWhatTheWindowChanged_data();
    void sendsWhatTheWindowChanged();
    void nothingChangedSendsNothing();
    void cancelSendsNothing();
    void reloadWhileOpen_data();
    void reloadWhileOpen();
    void savedOnAReceiverReachesTheServer();

private:
    void reload();
    TDevice *testDevice(const QString &serial = Serial) const;
    void selectTestDevice(const QString &serial = Serial);
    QStringList requests() const;

    std::unique_ptr<TAdminDatabase> m_db;
    std::unique_ptr<TAdminServerSim> m_sim;
    std::unique_ptr<TMainForm> m_form;
    // Records each requestHandled signal of the simulator; requests() reads the first argument of
    // each record as the request code.
    std::unique_ptr<QSignalSpy> m_handled;
    // Closes every settings window the action opens, whatever its check finds.
    TModalDialogs m_dialogs;
    QList<QByteArray> m_sentDevices; // the records of ADMINDE requests, before scrambling
    int m_fetchesTaken = 0; // fetch answers the main window has taken into its containers
    quint32 m_dataPort = 0; // the test device's ports: held, nobody answers there
    quint32 m_statusPort = 0;
};

void TestMainFormDeviceSettings::init()
{
    m_sentDevices.clear();
    m_fetchesTaken = 0;
    // Untitled message prompts from the main window are answered Ok without being shown, so no
    // test stops on one.
    SetPromptHook([](TPrompt &prompt) -> std::optional<QMessageBox::StandardButton> {
        if (prompt.Kind != TPrompt::pkMessage || !prompt.Title.isEmpty())
            return std::nullopt; // the dialogs' own boxes are real
        return QMessageBox::Ok;
    });
    adminsim::startSimulator(m_db, m_sim, Password);
    QVERIFY(m_sim);
    // A receiver nobody answers for: its window stops at "Device Unreachable!" and closes quietly.
    TDevice device;
    device.IP = u"127.0.0.1"_s;
    // Two separate held ports; handsTheDeviceToTheWindow checks that each reaches the window's
    // parameters unchanged.
    m_dataPort = holdPort(m_sim.get());
    m_statusPort = holdPort(m_sim.get());
    device.DataPort = qint32(m_dataPort);
    device.StatusPort = qint32(m_statusPort);
    device.Name = u"Bench Receiver"_s;
    device.Serial = Serial;
    // 24 characters, more than the settings window's parameters keep, so it arrives cut to its
    // first 16; the 22-character FTP user below is cut the same way.
    device.Password = u"a-device-password-of-24c"_s;
    device.FTPUser = u"an-ftp-user-name-of-22"_s;
    device.FTPPassword = u"ftp-secret"_s;
    // Stored straight in the database, not through the window, and must answer 200; the window
    // only sees the device once it has fetched.
    QCOMPARE(m_db->execute(u"ADMINDA"_s, DeviceRecord(device).Stream), 200);
    // Created before the form so that no request of the window is missed; it is cleared at the end
    // of init.
    m_handled = std::make_unique<QSignalSpy>(m_sim.get(), &TAdminServerSim::requestHandled);
    adminsim::startForm(m_form, m_sim->port(), Password);
    QVERIFY(m_form);
    // The window loads its data asynchronously, so this polls up to 5 s for the stored device to
    // appear in its containers.
    QVERIFY(QTest::qWaitFor([&] { return testDevice() != nullptr; }, 5000));
    TServerConnect *server = m_form->serverConnect();
    // After the window's own subscriber: a fetch counts once the window has taken it.
    connect(server, &TServerConnect::serverEvent, this, [this](TServerState state, const QString &code) {
        // Counts only ready answers to the fetch-all request; other codes and states are ignored.
        if (state == ssReady && code == rm::FetchAllCode)
            ++m_fetchesTaken;
    });
    // Copies the body of every ADMINDE request as the window hands it over, so tests can read the
    // fields sent; a request without data is skipped.
    connect(
        server, &TServerConnect::beforeRequest, this, [this](const QString &code, const QByteArray *data) {
            if (code == u"ADMINDE"_s && data)
                m_sentDevices.append(*data);
        });
    // Drops the login and first fetch, so requests() lists only what a test causes.
    m_handled->clear();
}

// Tears down in reverse order of creation, with the window first and the database last, then
// removes the prompt hook so later code sees real prompts.
void TestMainFormDeviceSettings::cleanup()
{
    m_form.reset();
    m_handled.reset();
    m_sim.reset();
    m_db.reset();
    SetPromptHook({});
}

// Linear search by serial in the window's current data. Returns null before the first load and
// after a reload that no longer has the device. The pointer lives in the window's container, which
// a reload replaces.
TDevice *TestMainFormDeviceSettings::testDevice(const QString &serial) const
{
    if (!m_form || !m_form->adminData())
        return nullptr;
    for (const auto &device : m_form->adminData()->Devices) {
        if (device->Serial == serial)
            return device.get();
    }
    return nullptr;
}

// Switches to the devices page and selects the row whose model item is the device with that
// serial, then recomputes the actions. If no row matches, nothing is selected, but the actions are
// still updated.
void TestMainFormDeviceSettings::selectTestDevice(const QString &serial)
{
    m_form->pages()->setCurrentIndex(TMainForm::tsDevices);
    auto *devices = m_form->lists()->devicesModel();
    for (int row = 0; row < devices->rowCount(); ++row) {
        if (devices->deviceAt(devices->index(row, 0)) == testDevice(serial)) {
            m_form->lists()->vtrDevices->selectionModel()->setCurrentIndex(
                devices->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            break;
        }
    }
    // Called explicitly because the tests read isEnabled right after selecting.
    m_form->updateActions();
}

// Codes of the requests the simulator has handled since the spy was last cleared, in the order
// they were handled.
QStringList TestMainFormDeviceSettings::requests() const
{
    QStringList codes;
    for (const QList<QVariant> &call : *m_handled)
        codes.append(call.at(0).toString());
    return codes;
}

void TestMainFormDeviceSettings::reload()
{
    // The server has answered long before the window has the data: its decoding runs on a
    // thread of its own, and a loaded machine can take any time over it.
    const int taken = m_fetchesTaken;
    m_form->serverConnect()->SendRequest(rm::FetchAllCode);
    QVERIFY(QTest::qWaitFor([&] { return m_fetchesTaken > taken; }, 10000));
}

// Expected outcomes: enabled only on the devices tab with a device row selected while connected;
// every other row expects the action disabled.
void TestMainFormDeviceSettings::enablingRule_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("row");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("devices, row") << int(TMainForm::tsDevices) << true << true << true;
    QTest::newRow("devices, no row") << int(TMainForm::tsDevices) << false << true << false;
    QTest::newRow("devices, row, offline") << int(TMainForm::tsDevices) << true << false << false;
    QTest::newRow("groups") << int(TMainForm::tsGroups) << true << true << false;
    QTest::newRow("users") << int(TMainForm::tsUsers) << true << true << false;
}

void TestMainFormDeviceSettings::enablingRule()
{
    QFETCH(int, tab);
    QFETCH(bool, row);
    QFETCH(bool, connected);
    QFETCH(bool, enabled);
    if (row)
        selectTestDevice();
    // Disconnects and waits until the connection reports itself down before the actions are
    // recomputed.
    if (!connected) {
        m_form->serverConnect()->Disconnect();
        QVERIFY(QTest::qWaitFor([&] { return !m_form->serverConnect()->IsConnected(); }, 5000));
    }
    // The tab is set after selecting, since selectTestDevice always switches to the devices page.
    m_form->pages()->setCurrentIndex(tab);
    m_form->updateActions();
    QCOMPARE(m_form->action(_ac_DeviceSettings)->isEnabled(), enabled);
    // Triggered while disabled (a shortcut, say), it opens nothing.
    if (!enabled) {
        // Resets the counter so closed() counts only windows this trigger opens; 50 ms gives a
        // queued opening time to happen.
        m_dialogs.reset();
        m_form->action(_ac_DeviceSettings)->trigger();
        QTest::qWait(50);
        QCOMPARE(m_dialogs.closed(), 0);
    }
}

void TestMainFormDeviceSettings::handsTheDeviceToTheWindow()
{
    selectTestDevice();
    bool seen = false;
    // Runs on the opened settings window and checks the title and each parameter taken from the
    // device record.
    m_dialogs.on<TDeviceSettingsForm>(TModalDialogs::Accept, [this, &seen](TDeviceSettingsForm *form) {
        seen = true;
        QCOMPARE(form->windowTitle(), u"Device Settings : Bench Receiver"_s);
        const TDeviceParams *params = form->GetDevice()->Config();
        QVERIFY(params);
        QCOMPARE(params->Name, u"Bench Receiver"_s);
        QCOMPARE(params->Serial, Serial);
        // Texts are cut to what the record holds.
        QCOMPARE(params->Password, u"a-device-passwor"_s);
        QCOMPARE(params->Address, u"127.0.0.1"_s);
        QCOMPARE(params->DataPort, m_dataPort);
        QCOMPARE(params->StatusPort, m_statusPort);
        QCOMPARE(params->FTPUser, u"an-ftp-user-name"_s);
        QCOMPARE(params->FTPPassword, u"ftp-secret"_s);
    });
    m_form->action(_ac_DeviceSettings)->trigger();
    QVERIFY(m_dialogs.passed());
    QVERIFY(seen);
    // A text cut on the way in is no change: nothing goes to the server.
    QTest::qWait(200);
    QVERIFY(requests().isEmpty());
    // The window's own record still holds all 24 characters; only the settings window's copy was
    // cut.
    QCOMPARE(testDevice()->Password, u"a-device-password-of-24c"_s);
}

// One row per editable field; the test changes just that field and expects the others as they
// were.
void TestMainFormDeviceSettings::sendsWhatTheWindowChanged_data()
{
    QTest::addColumn<QString>("field");
    for (const char *field : { "password", "data port", "status port", "FTP user", "FTP password" })
        QTest::newRow(field) << QString::fromLatin1(field);
}

void TestMainFormDeviceSettings::sendsWhatTheWindowChanged()
{
    QFETCH(QString, field);
    selectTestDevice();
    // A copy, not the pointer, since the reload after the save replaces the record.
    const TDevice before = *testDevice();
    m_dialogs.on<TDeviceSettingsForm>(TModalDialogs::Accept, [field](TDeviceSettingsForm *form) {
        // What a save to the receiver writes back.
        TDeviceParams *params = form->GetDevice()->Config();
        if (field == u"password"_s)
            params->Password = u"new-password"_s;
        else if (field == u"data port"_s)
            params->DataPort = 4001;
        else if (field == u"status port"_s)
            params->StatusPort = 4002;
        else if (field == u"FTP user"_s)
            params->FTPUser = u"newftp"_s;
        else
            params->FTPPassword = u"newftppass"_s;
    });
    m_form->action(_ac_DeviceSettings)->trigger();
    QVERIFY(m_dialogs.passed());
    // After an accepted change the window sends ADMINDE first and then fetches again; this waits
    // for that fetch request.
    QVERIFY(QTest::qWaitFor([&] { return requests().contains(rm::FetchAllCode); }, 5000));
    QCOMPARE(requests().value(0), u"ADMINDE"_s);
    // The fetch request is handled before the window has decoded the answer, so this waits until
    // the reloaded record shows a new Modified value.
    QVERIFY(QTest::qWaitFor([&] { return testDevice() && testDevice()->Modified != before.Modified; }, 5000));
    const TDevice after = *testDevice();
    QCOMPARE(after.ID, before.ID);
    // Only the chosen field differs; for the row "data port", DataPort must be 4001 while the
    // password, status port and FTP fields keep their earlier values.
    QCOMPARE(after.Password, field == u"password"_s ? u"new-password"_s : before.Password.toString());
    QCOMPARE(after.DataPort, field == u"data port"_s ? 4001 : before.DataPort);
    QCOMPARE(after.StatusPort, field == u"status port"_s ? 4002 : before.StatusPort);
    QCOMPARE(after.FTPUser, field == u"FTP user"_s ? u"newftp"_s : before.FTPUser.toString());
    QCOMPARE(after.FTPPassword, field == u"FTP password"_s ? u"newftppass"_s : before.FTPPassword.toString());
    QCOMPARE(after.Name, before.Name);
    QCOMPARE(after.IP, before.IP);
    // Exactly one ADMINDE record went out for the one accepted window.
    QCOMPARE(m_sentDevices.size(), 1);
}

// Accepting with untouched parameters must send no request within 200 ms.
void TestMainFormDeviceSettings::nothingChangedSendsNothing()
{
    selectTestDevice();
    m_dialogs.on<TDeviceSettingsForm>(TModalDialogs::Accept, [](TDeviceSettingsForm *) {});
    m_form->action(_ac_DeviceSettings)->trigger();
    QVERIFY(m_dialogs.passed());
    QTest::qWait(200);
    QVERIFY(requests().isEmpty());
}

// Changes made before a reject are dropped: no request goes out and the window's record keeps its
// data port.
void TestMainFormDeviceSettings::cancelSendsNothing()
{
    selectTestDevice();
    const int dataPort = testDevice()->DataPort;
    m_dialogs.on<TDeviceSettingsForm>(TModalDialogs::Reject, [](TDeviceSettingsForm *form) {
        form->GetDevice()->Config()->DataPort = 4001;
        form->GetDevice()->Config()->Password = u"changed"_s;
    });
    m_form->action(_ac_DeviceSettings)->trigger();
    QVERIFY(m_dialogs.passed());
    QTest::qWait(200);
    QVERIFY(requests().isEmpty());
    QCOMPARE(testDevice()->DataPort, dataPort);
}

void TestMainFormDeviceSettings::reloadWhileOpen_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::newRow("reloaded") << false;
    QTest::newRow("deleted meanwhile") << true;
}

// A reload while the window is open frees the record it was opened for; afterwards the device is
// found again by its ID.
void TestMainFormDeviceSettings::reloadWhileOpen()
{
    QFETCH(bool, deleted);
    selectTestDevice();
    const qint32 id = testDevice()->ID;
    // Inside the open window, it optionally deletes the device straight from the database, then
    // reloads. It checks whether the window still finds the device and changes the status port
    // before the window closes.
    m_dialogs.on<TDeviceSettingsForm>(TModalDialogs::Accept, [this, deleted, id](TDeviceSettingsForm *form) {
        if (deleted) {
            TDevice gone;
            gone.ID = id;
            // ADMINDD is given a record carrying only the ID.
            QCOMPARE(m_db->execute(u"ADMINDD"_s, DeviceRecord(gone).Stream), 200);
        }
        reload();
        QCOMPARE(testDevice() == nullptr, deleted);
        form->GetDevice()->Config()->StatusPort = 4002;
    });
    // Cleared again, so only the fetch inside the callback and whatever the accepted window causes
    // are counted.
    m_handled->clear();
    m_form->action(_ac_DeviceSettings)->trigger();
    QVERIFY(m_dialogs.passed());
    QTest::qWait(300);
    // When the device was deleted, no ADMINDE goes out and the status memo names the missing
    // device. Otherwise the change is saved once, and the reloaded record carries status port
    // 4002.
    if (deleted) {
        QVERIFY(!requests().contains(u"ADMINDE"_s));
        QVERIFY(m_form->statusMemo()->toPlainText().contains(u"the device is no longer in the database"_s));
    } else {
        QVERIFY(QTest::qWaitFor([&] { return testDevice() && testDevice()->StatusPort == 4002; }, 5000));
        QCOMPARE(requests().count(u"ADMINDE"_s), 1);
    }
}

// The whole road: the window reads a simulated receiver, the operator changes the ports and the
// password of section "1" and presses OK; the receiver keeps them, and the server gets them.
void TestMainFormDeviceSettings::savedOnAReceiverReachesTheServer()
{
    // Own serial, distinct from the device stored in init, and a status every 200 ms.
    TReceiverSim receiver([] {
        TReceiverConfig config;
        config.serial = u"RM730077"_s;
        config.statusIntervalMs = 200;
        return config;
    }());
    QVERIFY(receiver.listen());
    // Stored with the receiver's own ports and credentials, so the settings window can connect to
    // it and read it.
    TDevice device;
    device.IP = u"127.0.0.1"_s;
    device.DataPort = receiver.dataPort();
    device.StatusPort = receiver.statusPort();
    device.Name = u"Simulated Receiver"_s;
    device.Serial = receiver.config().serial;
    device.Password = receiver.config().password;
    device.FTPUser = receiver.config().ftpUser;
    device.FTPPassword = receiver.config().ftpPassword;
    QCOMPARE(m_db->execute(u"ADMINDA"_s, DeviceRecord(device).Stream), 200);
    // The database insert bypasses the window, so a fetch is needed before the device can be
    // selected.
    reload();
    QVERIFY(QTest::qWaitFor([&] { return testDevice(device.Serial) != nullptr; }, 5000));
    const TDevice before = *testDevice(device.Serial);
    selectTestDevice(device.Serial);
    m_handled->clear();

    // Passed to the settings window as LogsFolder; QTemporaryDir removes it when the test ends.
    QTemporaryDir logs;
    QStringList written;
    connect(&receiver, &TReceiverSim::sectionWritten, this,
        [&written](const QString &name) { written.append(name); });
    // The callback accepts the window itself after editing and then checks its result.
    m_dialogs.on<TDeviceSettingsForm>(TModalDialogs::ByCheck, [&logs](TDeviceSettingsForm *form) {
        form->LogsFolder = logs.path();
        // The status picture says so once every section is in.
        const auto *status = form->findChild<QWidget *>(u"StatusImage"_s);
        QVERIFY(status);
        QVERIFY(
            QTest::qWaitFor([status] { return status->accessibleName() == u"Settings Received"_s; }, 30000));
        form->edAppPort->setValue(4101);
        form->edStatusPort->setValue(4102);
        form->edPassword->setText(u"changed77"_s);
        form->accept();
        QVERIFY(QTest::qWaitFor([form] { return !form->isVisible(); }, 30000));
        QCOMPARE(form->result(), int(QDialog::Accepted));
    });
    m_form->action(_ac_DeviceSettings)->trigger();
    QVERIFY(m_dialogs.passed());

    // Section "1" is the one written back to the receiver, and the receiver keeps the new ports
    // and password.
    QCOMPARE(written, QStringList { u"1"_s });
    QCOMPARE(rm::getNumber(receiver.section(u"1"_s), rm::general::AppPort), 4101);
    QCOMPARE(rm::getNumber(receiver.section(u"1"_s), rm::general::StatusPort), 4102);
    QCOMPARE(rm::getText(receiver.section(u"1"_s), rm::general::DevicePassword), u"changed77"_s);

    QVERIFY(QTest::qWaitFor([&] { return requests().contains(rm::FetchAllCode); }, 5000));
    QCOMPARE(requests().value(0), u"ADMINDE"_s);
    QCOMPARE(m_sentDevices.size(), 1);
    QMap<QByteArray, QByteArray> sent;
    // Parses the captured record into a map from field name to value.
    for (const TDRecord &field : ReadFields(m_sentDevices.first()))
        sent.insert(field.Name.toByteArray(), field.Data.toByteArray());
    // The record carries the ID, the new ports and password, and the unchanged name and FTP user.
    QCOMPARE(sent.value("DID"), QByteArray::number(before.ID));
    QCOMPARE(sent.value("DDPORT"), QByteArray("4101"));
    QCOMPARE(sent.value("DSPORT"), QByteArray("4102"));
    QCOMPARE(sent.value("DPASS"), QByteArray("changed77"));
    QCOMPARE(sent.value("DNAME"), QByteArray("Simulated Receiver"));
    QCOMPARE(sent.value("DFTPU"), before.FTPUser.toString().toLatin1());

    // The reloaded record shows the new data port once the window has taken the fetch answer.
    QVERIFY(QTest::qWaitFor(
        [&] { return testDevice(device.Serial) && testDevice(device.Serial)->DataPort == 4101; }, 5000));
    const TDevice after = *testDevice(device.Serial);
    QCOMPARE(after.StatusPort, 4102);
    QCOMPARE(after.Password, u"changed77"_s);
}

QTEST_MAIN(TestMainFormDeviceSettings)
#include "tst_mainformdevicesettings.moc"
