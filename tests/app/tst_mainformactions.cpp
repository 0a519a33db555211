/*
 * Drives the main window's user, device, group, membership and settings actions end to end against
 * a simulated admin server. The tests check which actions are enabled, what message boxes the
 * actions raise, and which requests reach the server. For each test, init starts a fresh simulator
 * and window and installs a prompt hook that records untitled message boxes and answers them with
 * m_answer. start then subscribes to the session so that m_sent keeps every non-fetch request with
 * its record and m_reloads counts fetch answers the window has taken. Dialogs opened by an action
 * are driven by m_dialogs handlers that fill the form and accept or reject it. waitForReload then
 * lets a test compare the reloaded data with the record it expected to be sent.
 */
#include "AdminLists.h"
#include "AdminSimFixture.h"
#include "Commands.h"
#include "DateTimeDouble.h"
#include "DevForm.h"
#include "FetchAll.h"
#include "GroupForm.h"
#include "IPEdit.h"
#include "MainForm.h"
#include "ModalDialogs.h"
#include "RecordStream.h"
#include "SelectForm.h"
#include "SettingsForm.h"
#include "UsrForm.h"

#include <QAction>
#include <QApplication>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {
// Shared by the simulator and the window so the session can log in; settingsOkDisconnects checks
// that the session still holds it after the settings dialog.
const QString Password = QStringLiteral("actions-test-secret");

} // namespace

// The user, device, group, membership and settings actions against the simulator.
class TestMainFormActions : public QObject
{
    Q_OBJECT
private slots:
    // Per-test setup: clears the recorded state, hooks message boxes, starts the simulator and
    // then the window.
    void init();
    // Tears down in reverse of setup, window first, then removes the prompt hook.
    void cleanup();
    void enablingRules_data();
    void enablingRules();
    void dependencyChecksSendNothing();
    void confirmationNoSendsNothing();
    void deleteOnYes();
    void cloneOpensCopyAndCancelSendsNothing();
    void addThreeDevices();
    void addDeviceRefused_data();
    void addDeviceRefused();
    void settingsOkDisconnects();
    void newServerSettingsReachSession();
    void newUser();
    void editUser_data();
    void editUser();
    void deleteUserWithRulesSendsNothing();
    void deleteUserOnYes();
    void editDevice_data();
    void editDevice();
    void newGroup();
    void editGroup_data();
    void editGroup();
    void editUnderReload_data();
    void editUnderReload();
    void removeDevice();
    void deleteGroupWithRulesSendsNothing();

private:
    using TSent = QList<QPair<QString, QByteArray>>;

    // Opens the window on the simulator, waits for its first load and connects the request and
    // reload counters.
    void start();
    // Selects a whole row in a tree view and refreshes the action states.
    void select(QTreeView *view, const QModelIndex &index);
    // Codes the simulator has handled since the spy was last cleared, in the order it handled
    // them.
    QStringList requests() const;
    // Waits until the simulator has answered the request and the reload it brings.
    bool waitForReload(const QString &code);
    // Adds a device that belongs to no group and selects it; answers its row in the devices model,
    // or -1.
    int newFreeDevice();
    // New User through its dialog; answers the reloaded user.
    TUser *addUser(const QString &name);
    // First member row under the first group that has any members, or an invalid index if none
    // has.
    QModelIndex memberIndex() const;

    TSent m_sent; // every request the session sent, with its record before scrambling
    int m_reloads = 0; // fetch answers the window has handled
    // waitForReload only counts a reload once m_reloads has grown past this snapshot.
    int m_reloadsAtSend = 0; // ... when the last request other than a fetch went out

    // Owned here so that cleanup can release window, spy, simulator and database in a fixed order.
    std::unique_ptr<TAdminDatabase> m_db;
    std::unique_ptr<TAdminServerSim> m_sim;
    std::unique_ptr<TMainForm> m_form;
    // Spy on the simulator's requestHandled signal; requests() reads the first argument of each
    // call.
    std::unique_ptr<QSignalSpy> m_handled;
    // Text of each untitled message box the hook caught, in the order shown.
    QStringList m_boxes;
    // Button the hook returns for every caught box; Yes lets confirmations proceed unless a test
    // changes it.
    QMessageBox::StandardButton m_answer = QMessageBox::Yes;
    // Handlers for the modal dialogs that actions open; passed() and closed() tell whether they
    // ran.
    TModalDialogs m_dialogs;
};

void TestMainFormActions::init()
{
    // Each test starts with no recorded boxes, requests or reloads and with no dialog handlers
    // left from the last test.
    m_boxes.clear();
    m_sent.clear();
    m_reloads = 0;
    m_reloadsAtSend = 0;
    m_answer = QMessageBox::Yes;
    m_dialogs.reset();
    // Only untitled message prompts are caught and answered; a titled prompt or any other kind
    // returns nullopt and is shown as usual.
    SetPromptHook([this](TPrompt &prompt) -> std::optional<QMessageBox::StandardButton> {
        if (prompt.Kind != TPrompt::pkMessage || !prompt.Title.isEmpty())
            return std::nullopt; // the dialogs' own boxes are real
        m_boxes.append(prompt.Text);
        return m_answer;
    });
    // startSimulator fills both pointers; a null m_sim means the server did not start, and the
    // test stops here.
    adminsim::startSimulator(m_db, m_sim, Password);
    QVERIFY(m_sim);
    // The spy is created before start() opens the window, and start() clears it after the first
    // load, so the initial fetch is not counted.
    m_handled = std::make_unique<QSignalSpy>(m_sim.get(), &TAdminServerSim::requestHandled);
    start();
}

void TestMainFormActions::cleanup()
{
    // The window goes first while the simulator it is connected to still exists; the spy goes
    // before the simulator whose signal it watches.
    m_form.reset();
    m_handled.reset();
    m_sim.reset();
    m_db.reset();
    // An empty hook removes the lambda that captured this, so no prompt after the test reaches a
    // finished fixture.
    SetPromptHook({});
}

void TestMainFormActions::start()
{
    // startForm fills m_form; a null form means the window could not be opened.
    adminsim::startForm(m_form, m_sim->port(), Password);
    QVERIFY(m_form);
    // Devices in the data mean the initial fetch has been answered and applied, with a 5 s limit.
    QVERIFY(QTest::qWaitFor([&] { return m_form->adminData()->Devices.Count() > 0; }, 5000));
    TServerConnect *server = m_form->serverConnect();
    // beforeRequest fires with the code and the record before scrambling, which is what tests
    // compare with UserRecord and the other record builders.
    connect(
        server, &TServerConnect::beforeRequest, this, [this](const QString &code, const QByteArray *data) {
            // Fetches are left out so m_sent holds only the data-changing requests; a null record
            // is stored as an empty array.
            if (code != rm::FetchAllCode) {
                m_sent.append({ code, data ? *data : QByteArray() });
                // Snapshot of the reload count at this send, so a later reload can be told apart
                // from one already taken.
                m_reloadsAtSend = m_reloads;
            }
        });
    // After the window's own subscriber: a reload counts once the window has taken it.
    connect(server, &TServerConnect::serverEvent, this, [this](TServerState, const QString &code) {
        if (code == rm::FetchAllCode)
            ++m_reloads;
    });
    // Drops the requests made by the startup load so tests see only their own.
    m_handled->clear();
}

void TestMainFormActions::select(QTreeView *view, const QModelIndex &index)
{
    // ClearAndSelect with Rows replaces any earlier selection and selects the whole row, as a
    // click would.
    view->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Action states are refreshed directly so they match the new row before the test triggers an
    // action.
    m_form->updateActions();
}

QStringList TestMainFormActions::requests() const
{
    QStringList codes;
    // Each spy entry is the argument list of one requestHandled emission; the first argument is
    // the request code.
    for (const QList<QVariant> &call : *m_handled)
        codes.append(call.at(0).toString());
    return codes;
}

void TestMainFormActions::enablingRules_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("selection"); // -1 none, 0 top row, 1 member row
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QList<int>>("enabled");
    // Connect, Settings and Exit stay enabled in every row, including the offline ones.
    const QList<int> always { _ac_Connect, _ac_Settings, _ac_Exit };
    QTest::newRow("users, none") << int(TMainForm::tsUsers) << -1 << true
                                 << (always + QList<int> { _ac_NewUser });
    QTest::newRow("users, row")
        << int(TMainForm::tsUsers) << 0 << true
        << (always + QList<int> { _ac_NewUser, _ac_EditUser, _ac_DeleteUser, _ac_ApplyTemplate });
    // Once disconnected only the three always-enabled actions remain, even with a row selected.
    QTest::newRow("users, row, offline") << int(TMainForm::tsUsers) << 0 << false << always;
    QTest::newRow("devices, none") << int(TMainForm::tsDevices) << -1 << true
                                   << (always + QList<int> { _ac_NewDevice });
    QTest::newRow("devices, row") << int(TMainForm::tsDevices) << 0 << true
                                  << (always
                                         + QList<int> { _ac_NewDevice, _ac_EditDevice, _ac_DeviceSettings,
                                             _ac_CloneDevice, _ac_DeleteDevice });
    QTest::newRow("groups, none") << int(TMainForm::tsGroups) << -1 << true
                                  << (always + QList<int> { _ac_NewGroup });
    QTest::newRow("groups, group row")
        << int(TMainForm::tsGroups) << 0 << true
        << (always + QList<int> { _ac_NewGroup, _ac_EditGroup, _ac_DeleteGroup, _ac_AddDevice });
    // A member row enables Remove Device and Edit Device but not Edit Group or Delete Group, which
    // need a group row.
    QTest::newRow("groups, member row")
        << int(TMainForm::tsGroups) << 1 << true
        << (always + QList<int> { _ac_NewGroup, _ac_AddDevice, _ac_RemoveDevice, _ac_EditDevice });
    QTest::newRow("groups, member row, offline") << int(TMainForm::tsGroups) << 1 << false << always;
    // On the Rules tab the selection is the user chosen in lbUsers.
    QTest::newRow("rules, none") << int(TMainForm::tsRules) << -1 << true << always;
    QTest::newRow("rules, list user")
        << int(TMainForm::tsRules) << 0 << true << (always + QList<int> { _ac_EditUser, _ac_ApplyTemplate });
    QTest::newRow("rules, list user, offline") << int(TMainForm::tsRules) << 0 << false << always;
}

void TestMainFormActions::enablingRules()
{
    QFETCH(int, tab);
    QFETCH(int, selection);
    QFETCH(bool, connected);
    QFETCH(QList<int>, enabled);
    m_form->pages()->setCurrentIndex(tab);
    TAdminLists *lists = m_form->lists();
    // The Rules tab has no tree view; its selection is the current item in lbUsers, cleared first
    // so the no-selection row starts empty.
    if (tab == TMainForm::tsRules) {
        QListView *box = lists->lbUsers;
        box->selectionModel()->clearSelection();
        if (selection >= 0)
            box->selectionModel()->setCurrentIndex(
                box->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
        // The list user must exist exactly when a row was asked for, so the rule tested is the one
        // the row names.
        QCOMPARE(lists->selectedListUser() != nullptr, selection >= 0);
        if (!connected) {
            m_form->serverConnect()->Disconnect();
            QVERIFY(QTest::qWaitFor([&] { return !m_form->serverConnect()->IsConnected(); }, 5000));
        }
    }
    // Any tab other than Users and Devices maps to vtrGroups; on the Rules tab the view is not
    // used.
    QTreeView *view = tab == TMainForm::tsUsers ? lists->vtrUsers
        : tab == TMainForm::tsDevices           ? lists->vtrDevices
                                                : lists->vtrGroups;
    if (tab != TMainForm::tsRules && selection >= 0) {
        QModelIndex index = view->model()->index(0, 0);
        if (selection == 1) {
            // For a member row, the first group with children supplies its first child; if no
            // group has children, the top row stays chosen and the Level check fails.
            for (int row = 0; row < view->model()->rowCount(); ++row) {
                if (view->model()->rowCount(view->model()->index(row, 0)) > 0) {
                    index = view->model()->index(0, 0, view->model()->index(row, 0));
                    break;
                }
            }
        }
        select(view, index);
        // Level 0 is a top row and 1 a member row, matching the selection column.
        QCOMPARE(lists->SelectedRow(view).Level, selection);
    }
    // Disconnecting after the selection shows that going offline, not an empty selection, disables
    // the row actions.
    if (tab != TMainForm::tsRules && !connected) {
        m_form->serverConnect()->Disconnect();
        QVERIFY(QTest::qWaitFor([&] { return !m_form->serverConnect()->IsConnected(); }, 5000));
        if (selection >= 0)
            select(view, view->model()->index(0, 0)); // the close emptied the lists: nothing selected
    }
    m_form->updateActions();
    // Every action id is checked both ways: enabled if listed, disabled if not; the failing
    // action's object name is reported.
    for (int id = 0; id < ActionCount; ++id) {
        if (id >= _ac_EditRules && id <= _ac_ClearMap)
            continue; // rules, templates and map belong to other windows
        QVERIFY2(m_form->action(TActionId(id))->isEnabled() == enabled.contains(id),
            qPrintable(m_form->action(TActionId(id))->objectName()));
    }
}

void TestMainFormActions::dependencyChecksSendNothing()
{
    TAdminData *data = m_form->adminData();
    // A device that is a member of a group.
    m_form->pages()->setCurrentIndex(TMainForm::tsDevices);
    TAdminLists *lists = m_form->lists();
    auto *devices = lists->devicesModel();
    int memberRow = -1;
    // Picks the first device that has at least one group membership; the simulator's data must
    // contain one.
    for (int row = 0; row < devices->rowCount(); ++row) {
        if (!data->Groups.MembershipsOfDevice(devices->deviceAt(devices->index(row, 0))->ID).isEmpty()) {
            memberRow = row;
            break;
        }
    }
    QVERIFY(memberRow >= 0);
    select(lists->vtrDevices, devices->index(memberRow, 0));
    // Delete Device on a member device shows the refusal box and stops before any confirmation.
    m_form->action(_ac_DeleteDevice)->trigger();
    QCOMPARE(m_boxes,
        QStringList { QStringLiteral("Device is registered in some Groups. Remove it from them first.") });

    // A group with members.
    m_form->pages()->setCurrentIndex(TMainForm::tsGroups);
    auto *groups = lists->groupsModel();
    // Selects the first group with member rows, so Delete Group meets a non-empty group.
    for (int row = 0; row < groups->rowCount(); ++row) {
        if (groups->rowCount(groups->index(row, 0)) > 0) {
            select(lists->vtrGroups, groups->index(row, 0));
            break;
        }
    }
    m_form->action(_ac_DeleteGroup)->trigger();
    // value(1) is the second caught box; if none was shown it returns an empty string and the
    // comparison fails.
    QCOMPARE(m_boxes.value(1), QStringLiteral("Empty Group First!"));
    // A short wait gives any stray request time to reach the simulator before asserting that none
    // did.
    QTest::qWait(100);
    QVERIFY(requests().isEmpty());
}

int TestMainFormActions::newFreeDevice()
{
    // New Device: the dialog filled in, ADMINDA and the reload bring the device into the list.
    m_form->pages()->setCurrentIndex(TMainForm::tsDevices);
    // The handler fills the fields before accepting; the values are not used in any membership.
    m_dialogs.on<TDevForm>(TModalDialogs::Accept, [](TDevForm *form) {
        form->edIP->setText(QStringLiteral("10.9.9.9"));
        form->edName->setText(QStringLiteral("Free"));
        form->edSerial->setText(QStringLiteral("fr000001"));
        form->edPassword->setText(QStringLiteral("pw"));
        form->edSPort->setValue(2000);
    });
    m_form->action(_ac_NewDevice)->trigger();
    // A dialog that never opened or was not accepted leaves nothing to find.
    if (!m_dialogs.passed())
        return -1;
    auto *devices = m_form->lists()->devicesModel();
    int found = -1;
    (void)QTest::qWaitFor(
        [&] {
            // The search is for the upper-case serial, as the sent record carries it (see
            // editDevice); the last matching row wins.
            for (int row = 0; row < devices->rowCount(); ++row) {
                if (devices->deviceAt(devices->index(row, 0))->Serial == QStringLiteral("FR000001"))
                    found = row;
            }
            return found >= 0;
        },
        5000);
    // The new device is selected so Delete or Clone acts on it; being in no group, it passes the
    // membership check.
    if (found >= 0)
        select(m_form->lists()->vtrDevices, devices->index(found, 0));
    // The add and its reload are cleared so callers see only their own requests.
    m_handled->clear();
    return found;
}

void TestMainFormActions::confirmationNoSendsNothing()
{
    QVERIFY(newFreeDevice() >= 0);
    // No and Cancel are each tried; both must show the same confirmation box once and send
    // nothing.
    for (QMessageBox::StandardButton answer : { QMessageBox::No, QMessageBox::Cancel }) {
        m_boxes.clear();
        m_answer = answer;
        // The selection from newFreeDevice is still in place, since a refused confirmation changes
        // nothing.
        m_form->action(_ac_DeleteDevice)->trigger();
        QCOMPARE(
            m_boxes, QStringList { QStringLiteral("This will remove Device permanently!\r\nAre You Sure?") });
    }
    QTest::qWait(100);
    QVERIFY(requests().isEmpty());
}

void TestMainFormActions::deleteOnYes()
{
    QVERIFY(newFreeDevice() >= 0);
    const int before = m_form->adminData()->Devices.Count();
    // m_answer is still Yes, so the confirmation proceeds and the delete is sent.
    m_form->action(_ac_DeleteDevice)->trigger();
    QVERIFY(QTest::qWaitFor([&] { return requests().size() >= 2; }, 5000));
    // The delete is followed by one reload fetch, in that order, and nothing else reaches the
    // server.
    QCOMPARE(requests(), (QStringList { QStringLiteral("ADMINDD"), QStringLiteral("ADMING") }));
    QVERIFY(QTest::qWaitFor([&] { return m_form->adminData()->Devices.Count() == before - 1; }, 5000));
}

void TestMainFormActions::cloneOpensCopyAndCancelSendsNothing()
{
    m_form->pages()->setCurrentIndex(TMainForm::tsDevices);
    TAdminLists *lists = m_form->lists();
    auto *devices = lists->devicesModel();
    select(lists->vtrDevices, devices->index(0, 0));
    // The source is copied because the reload after the later add can free the record the pointer
    // refers to.
    const TDevice source = *devices->deviceAt(devices->index(0, 0));
    // Rejecting checks the prefilled copy: name prefixed with "Copy of ", same IP, and serial and
    // password left empty.
    m_dialogs.on<TDevForm>(TModalDialogs::Reject, [&](TDevForm *form) {
        QCOMPARE(form->edName->text(), QStringLiteral("Copy of ") + source.Name);
        QCOMPARE(form->edIP->Text(), source.IP);
        QVERIFY(form->edSerial->text().isEmpty());
        QVERIFY(form->edPassword->text().isEmpty());
    });
    m_form->action(_ac_CloneDevice)->trigger();
    QVERIFY(m_dialogs.passed());

    // Completed and confirmed, the clone is added as a new device.
    const int before = m_form->adminData()->Devices.Count();
    // The second clone fills the empty serial and password and sets SPort one above DPort before
    // accepting.
    m_dialogs.on<TDevForm>(TModalDialogs::Accept, [&](TDevForm *form) {
        form->edSerial->setText(QStringLiteral("zz999999"));
        form->edPassword->setText(QStringLiteral("pw"));
        form->edSPort->setValue(form->edDPort->value() + 1);
    });
    m_form->action(_ac_CloneDevice)->trigger();
    QVERIFY(m_dialogs.passed());
    QVERIFY(QTest::qWaitFor([&] { return m_form->adminData()->Devices.Count() == before + 1; }, 5000));
    // One add and one reload, as for New Device.
    QCOMPARE(requests(), (QStringList { QStringLiteral("ADMINDA"), QStringLiteral("ADMING") }));
    bool found = false;
    for (const auto &device : m_form->adminData()->Devices)
        found |= device->Serial == QStringLiteral("ZZ999999")
            && device->Name == QStringLiteral("Copy of ") + source.Name;
    QVERIFY(found);
}

void TestMainFormActions::addThreeDevices()
{
    m_form->pages()->setCurrentIndex(TMainForm::tsGroups);
    TAdminLists *lists = m_form->lists();
    auto *groups = lists->groupsModel();
    select(lists->vtrGroups, groups->index(0, 0));
    TGroup *group = groups->groupAt(groups->index(0, 0));
    // ID and member count are kept as values, since the reloads replace the group the pointer
    // refers to.
    const qint32 groupID = group->ID;
    const int members = group->MemberCount();
    m_dialogs.on<TSelectForm>(TModalDialogs::Accept, [](TSelectForm *form) {
        QCOMPARE(form->windowTitle(), QStringLiteral("Devices"));
        QCOMPARE(form->lbInfo->text(), QStringLiteral("Select Devices"));
        QVERIFY(form->entryCount() >= 3);
        // The select dialog must list at least three devices; the first three are checked.
        for (int row = 0; row < 3; ++row)
            form->clbSelection->item(row)->setCheckState(Qt::Checked);
    });
    m_form->action(_ac_AddDevice)->trigger();
    QVERIFY(m_dialogs.passed());
    // Each chosen device is sent as its own membership add followed by a reload, so three devices
    // give six handled requests.
    QVERIFY(QTest::qWaitFor([&] { return requests().size() >= 6; }, 5000));
    QCOMPARE(requests().count(QStringLiteral("ADMINGRRA")), 3);
    QCOMPARE(requests().count(QStringLiteral("ADMING")), 3);
    // FindByID is looked up again on each poll because every reload replaces the group objects.
    QVERIFY(QTest::qWaitFor(
        [&] {
            TGroup *g = m_form->adminData()->Groups.FindByID(groupID);
            return g && g->MemberCount() == members + 3;
        },
        5000));
    QVERIFY(m_boxes.isEmpty());
}

void TestMainFormActions::addDeviceRefused_data()
{
    QTest::addColumn<bool>("noDevices");
    QTest::addColumn<QString>("box");
    QTest::newRow("no devices") << true << QStringLiteral("No Devices!");
    QTest::newRow("every device a member") << false << QStringLiteral("No Free Devices!");
}

// With nothing to offer, Add Device says why instead of opening its dialog, and sends nothing.
void TestMainFormActions::addDeviceRefused()
{
    QFETCH(bool, noDevices);
    QFETCH(QString, box);
    // The server's data is changed as another console would, then reloaded.
    TAdminData *data = m_form->adminData();
    // The first group in the loaded data is the one both cases target.
    const qint32 groupID = data->Groups.begin()->get()->ID;
    if (noDevices) {
        // Every membership and then every device is removed straight in the database; execute
        // answering 200 marks success.
        for (const auto &group : data->Groups) {
            for (int i = 0; i < group->MemberCount(); ++i)
                QCOMPARE(
                    m_db->execute(QStringLiteral("ADMINGRRD"), MembershipRecord(*group->Members(i)).Stream),
                    200);
        }
        for (const auto &device : data->Devices)
            QCOMPARE(m_db->execute(QStringLiteral("ADMINDD"), DeviceRecord(*device).Stream), 200);
    } else {
        // Otherwise every device not yet in the group is added to it, so no free device remains.
        const TGroup *group = data->Groups.FindByID(groupID);
        for (const auto &device : data->Devices) {
            if (group->FindMemberByDevice(device->ID))
                continue;
            TGroupRule membership;
            membership.GroupID = groupID;
            membership.DeviceID = device->ID;
            QCOMPARE(m_db->execute(QStringLiteral("ADMINGRRA"), MembershipRecord(membership).Stream), 200);
        }
    }
    // The window is made to fetch so it sees the changes made behind its back.
    m_form->serverConnect()->SendRequest(rm::FetchAllCode);
    QVERIFY(QTest::qWaitFor(
        [&] {
            const TGroup *group = data->Groups.FindByID(groupID);
            // Waits until the reloaded data shows no devices, or the group holding every device.
            return group
                && (noDevices ? data->Devices.Count() == 0 : group->MemberCount() == data->Devices.Count());
        },
        5000));
    // The test's own fetch is dropped so only requests sent by Add Device would remain.
    m_handled->clear();

    m_form->pages()->setCurrentIndex(TMainForm::tsGroups);
    auto *groups = m_form->lists()->groupsModel();
    for (int row = 0; row < groups->rowCount(); ++row) {
        if (groups->groupAt(groups->index(row, 0))->ID == groupID)
            select(m_form->lists()->vtrGroups, groups->index(row, 0));
    }
    m_form->action(_ac_AddDevice)->trigger();
    // No dialog was closed, meaning none was opened.
    QCOMPARE(m_dialogs.closed(), 0);
    // One box, naming the reason for this case.
    QCOMPARE(m_boxes, QStringList { box });
    QTest::qWait(100);
    QVERIFY(requests().isEmpty());
}

void TestMainFormActions::settingsOkDisconnects()
{
    QVERIFY(m_form->serverConnect()->IsConnected());
    m_dialogs.on<TSettingsForm>(
        TModalDialogs::Accept, [](TSettingsForm *form) { form->edPort->setValue(form->edPort->value()); });
    m_form->action(_ac_Settings)->trigger();
    QVERIFY(m_dialogs.passed());
    QVERIFY(QTest::qWaitFor([&] { return !m_form->serverConnect()->IsConnected(); }, 5000));
    // Closing the connection empties the loaded data.
    QVERIFY(QTest::qWaitFor([&] { return m_form->adminData()->Devices.Count() == 0; }, 5000));
    QCOMPARE(m_form->serverConnect()->Password, Password);
    // The first server sees no request from the settings change itself.
    QVERIFY(requests().isEmpty());
}

// After the settings dialog's OK the next connection goes to the new host and port with the new
// password: a second server, on another loopback address, with a password of its own.
void TestMainFormActions::newServerSettingsReachSession()
{
    const QString password = QStringLiteral("second-server-secret");
    std::unique_ptr<TAdminDatabase> db;
    std::unique_ptr<TAdminServerSim> sim;
    // A second simulator on another loopback address, so reaching it proves the host was taken
    // from the new settings.
    adminsim::startSimulator(db, sim, password,
        [](TAdminSimOptions &o) { o.address = QHostAddress(QStringLiteral("127.0.0.2")); });
    QVERIFY(sim);
    // A separate spy counts only what the second server handles.
    QSignalSpy handled(sim.get(), &TAdminServerSim::requestHandled);
    // Set where the dialog loads them from, so that the test does not depend on its editors.
    TAppConfig &config = m_form->config();
    config.ServerHost = QStringLiteral("127.0.0.2");
    config.ServerPort = sim->port();
    config.ServerPassword = password;
    // The dialog is accepted untouched; what it saves is what it loaded from the config set above.
    m_dialogs.on<TSettingsForm>(TModalDialogs::Accept, [](TSettingsForm *) {});
    m_form->action(_ac_Settings)->trigger();
    QVERIFY(m_dialogs.passed());
    QVERIFY(QTest::qWaitFor([&] { return !m_form->serverConnect()->IsConnected(); }, 5000));
    // Connect opens the new session; devices in the data show that login with the new password and
    // the load succeeded.
    m_form->action(_ac_Connect)->trigger();
    QVERIFY(QTest::qWaitFor([&] { return m_form->adminData()->Devices.Count() > 0; }, 5000));
    // The second server handled exactly one request, the load.
    QCOMPARE(handled.size(), 1);
    QCOMPARE(handled.at(0).at(0).toString(), QStringLiteral("ADMING"));
    QVERIFY(requests().isEmpty()); // the first server heard nothing more
    QVERIFY(m_boxes.isEmpty());
}

bool TestMainFormActions::waitForReload(const QString &code)
{
    // The window has filled its lists from the fetch that followed the request.
    return QTest::qWaitFor(
        [&] {
            // Example: handled [ADMINUE, fetch] gives at 0 and the fetch at 1; with
            // m_reloadsAtSend 2 and m_reloads 3 the wait ends. A fetch before the request or no
            // new window reload keeps it waiting, up to 5 s.
            const QStringList handled = requests();
            const qsizetype at = handled.indexOf(code);
            // Searching from at with "> at" means the fetch must come after the request, never the
            // request itself.
            return at >= 0 && handled.indexOf(rm::FetchAllCode, at) > at && m_reloads > m_reloadsAtSend;
        },
        5000);
}

TUser *TestMainFormActions::addUser(const QString &name)
{
    m_form->pages()->setCurrentIndex(TMainForm::tsUsers);
    m_form->updateActions();
    // The users table count confirms the add reached the database, not only the window.
    const int before = m_db->count(QStringLiteral("users"));
    QString uid;
    m_dialogs.on<TUsrForm>(TModalDialogs::Accept, [&](TUsrForm *form) {
        // The dialog's generated UID is kept to find the new user after the reload.
        uid = form->edUID->text();
        form->edName->setText(name);
    });
    m_form->action(_ac_NewUser)->trigger();
    if (!m_dialogs.passed())
        return nullptr;
    // Any failed step answers nullptr, which callers check before using the user.
    if (!waitForReload(QStringLiteral("ADMINUA")) || m_db->count(QStringLiteral("users")) != before + 1)
        return nullptr;
    // The pointer answered is owned by the window's data and is freed by the next reload.
    for (const auto &user : m_form->adminData()->Users) {
        if (user->UID == uid)
            return user.get();
    }
    return nullptr;
}

QModelIndex TestMainFormActions::memberIndex() const
{
    auto *groups = m_form->lists()->groupsModel();
    // Walks the top-level groups in view order and stops at the first with child rows.
    for (int row = 0; row < groups->rowCount(); ++row) {
        const QModelIndex group = groups->index(row, 0);
        if (groups->rowCount(group) > 0)
            return groups->index(0, 0, group);
    }
    return {};
}

void TestMainFormActions::newUser()
{
    m_form->pages()->setCurrentIndex(TMainForm::tsUsers);
    m_form->updateActions();
    const int before = m_db->count(QStringLiteral("users"));
    // A fixed expiry that the test converts itself to match what the dialog sends.
    const QDateTime expire(QDate(2031, 5, 17), QTime(12, 30));
    TUser expected;
    m_dialogs.on<TUsrForm>(TModalDialogs::Accept, [&](TUsrForm *form) {
        // The dialog opens with a fresh UID.
        QCOMPARE(form->edUID->text().size(), 40);
        expected.UID = form->edUID->text();
        form->edName->setText(QStringLiteral("Zed"));
        form->memInfo->setPlainText(QStringLiteral("first\nsecond"));
        form->edGSM->setText(QStringLiteral("+359888000111"));
        form->edEmail->setText(QStringLiteral("zed@example.org"));
        form->dtExpire->setDateTime(expire);
    });
    m_form->action(_ac_NewUser)->trigger();
    QVERIFY(m_dialogs.passed());
    expected.Name = QStringLiteral("Zed");
    // The plain-text editor's newline is sent as CR LF, so expected carries "\r\n".
    expected.Info = QStringLiteral("first\r\nsecond");
    expected.GSM = QStringLiteral("+359888000111");
    expected.Email = QStringLiteral("zed@example.org");
    // Expiry is compared as the double rm::dateTimeToDouble gives for the same date and time.
    expected.Expire = rm::dateTimeToDouble(expire);
    // Exactly one request, an add whose record matches one built from expected; fields not set
    // keep TUser's defaults.
    QCOMPARE(m_sent, (TSent { { QStringLiteral("ADMINUA"), UserRecord(expected).Stream } }));
    QVERIFY(waitForReload(QStringLiteral("ADMINUA")));
    // The users table grew by one, so the add reached the database.
    QCOMPARE(m_db->count(QStringLiteral("users")), before + 1);
    bool found = false;
    for (const auto &user : m_form->adminData()->Users) {
        // The reloaded user is found by UID, since the add gave it an ID that expected does not
        // know.
        if (user->UID == expected.UID) {
            found = true;
            QCOMPARE(user->Name, expected.Name);
            QCOMPARE(user->Info, expected.Info);
            QCOMPARE(user->Email, expected.Email);
            QCOMPARE(user->Expire, expected.Expire);
        }
    }
    QVERIFY(found);
    QVERIFY(m_boxes.isEmpty());
}

void TestMainFormActions::editUser_data()
{
    QTest::addColumn<int>("tab");
    QTest::newRow("users tab") << int(TMainForm::tsUsers);
    QTest::newRow("rules tab, lbUsers") << int(TMainForm::tsRules);
}

void TestMainFormActions::editUser()
{
    QFETCH(int, tab);
    TAdminLists *lists = m_form->lists();
    m_form->pages()->setCurrentIndex(tab);
    const TUser *selected = nullptr;
    if (tab == TMainForm::tsUsers) {
        // Row 1 on both tabs, so the two paths edit a user chosen the same way.
        select(lists->vtrUsers, lists->usersModel()->index(1, 0));
        selected = lists->SelectedRow(lists->vtrUsers).User;
    } else {
        lists->lbUsers->selectionModel()->setCurrentIndex(
            lists->lbUsers->model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
        m_form->updateActions();
        selected = lists->selectedListUser();
    }
    QVERIFY(selected);
    // A copy, because the reload after the edit frees the selected user.
    TUser expected = *selected;
    const QDateTime expire(QDate(2030, 1, 2), QTime(3, 4, 5));
    m_dialogs.on<TUsrForm>(TModalDialogs::Accept, [&](TUsrForm *form) {
        QCOMPARE(form->edUID->text(), expected.UID);
        QCOMPARE(form->edName->text(), expected.Name);
        form->edName->setText(QStringLiteral("Renamed"));
        form->memInfo->setPlainText(QStringLiteral("edited"));
        form->dtExpire->setDateTime(expire);
    });
    m_form->action(_ac_EditUser)->trigger();
    QVERIFY(m_dialogs.passed());
    expected.Name = QStringLiteral("Renamed");
    expected.Info = QStringLiteral("edited");
    expected.Expire = rm::dateTimeToDouble(expire);
    // The record sent is the selected user with only name, info and expiry changed; ID and UID are
    // kept.
    QCOMPARE(m_sent, (TSent { { QStringLiteral("ADMINUE"), UserRecord(expected).Stream } }));
    QVERIFY(waitForReload(QStringLiteral("ADMINUE")));
    // Looked up by ID after the reload, since the old pointer no longer holds the data.
    const TUser *reloaded = m_form->adminData()->Users.FindByID(expected.ID);
    QVERIFY(reloaded);
    QCOMPARE(reloaded->Name, expected.Name);
    QCOMPARE(reloaded->Info, expected.Info);
    QCOMPARE(reloaded->UID, expected.UID);
    QCOMPARE(reloaded->Expire, expected.Expire);
    // The reload leaves the edited user selected, wherever its new name sorts it.
    const TUser *reselected
        = tab == TMainForm::tsUsers ? lists->SelectedRow(lists->vtrUsers).User : lists->selectedListUser();
    QVERIFY(reselected);
    QCOMPARE(reselected->ID, expected.ID);
    QVERIFY(m_boxes.isEmpty());
}

void TestMainFormActions::deleteUserWithRulesSendsNothing()
{
    m_form->pages()->setCurrentIndex(TMainForm::tsUsers);
    TAdminLists *lists = m_form->lists();
    select(lists->vtrUsers, lists->usersModel()->index(0, 0));
    const TUser *user = lists->SelectedRow(lists->vtrUsers).User;
    QVERIFY(user);
    // The first user must own rules in the simulator's data for the refusal to be tested.
    QVERIFY(!m_form->adminData()->Rules.RulesOfOwner(user->ID).isEmpty());
    const int before = m_db->count(QStringLiteral("users"));
    m_form->action(_ac_DeleteUser)->trigger();
    // The refusal box comes instead of the confirmation, and nothing is sent or deleted.
    QCOMPARE(m_boxes, QStringList { QStringLiteral("There are Rules for this User. Remove them first.") });
    QTest::qWait(100);
    QVERIFY(m_sent.isEmpty());
    QVERIFY(requests().isEmpty());
    QCOMPARE(m_db->count(QStringLiteral("users")), before);
}

void TestMainFormActions::deleteUserOnYes()
{
    // A user made here owns no rules, so Delete passes the rules check and reaches the
    // confirmation.
    TUser *added = addUser(QStringLiteral("Temporary"));
    QVERIFY(added);
    const TUser expected = *added;
    TAdminLists *lists = m_form->lists();
    auto *users = lists->usersModel();
    // The new user's row is found by ID, since its place in the sorted list is not fixed.
    for (int row = 0; row < users->rowCount(); ++row) {
        if (users->userAt(users->index(row, 0))->ID == expected.ID)
            select(lists->vtrUsers, users->index(row, 0));
    }
    QCOMPARE(lists->SelectedRow(lists->vtrUsers).User->ID, expected.ID);
    // The add and its reload are cleared so only the delete is compared.
    m_sent.clear();
    m_handled->clear();
    const int before = m_db->count(QStringLiteral("users"));
    m_form->action(_ac_DeleteUser)->trigger();
    // The confirmation is answered Yes by the hook, so the delete goes ahead.
    QCOMPARE(m_boxes, QStringList { QStringLiteral("This will remove User permanently!\r\nAre You Sure?") });
    // The record sent is the user as loaded before the delete.
    QCOMPARE(m_sent, (TSent { { QStringLiteral("ADMINUD"), UserRecord(expected).Stream } }));
    QVERIFY(waitForReload(QStringLiteral("ADMINUD")));
    QCOMPARE(m_db->count(QStringLiteral("users")), before - 1);
    QVERIFY(!m_form->adminData()->Users.FindByID(expected.ID));
}

void TestMainFormActions::editDevice_data()
{
    QTest::addColumn<bool>("memberRow");
    QTest::newRow("devices tab") << false;
    QTest::newRow("groups tab, member row") << true;
}

void TestMainFormActions::editDevice()
{
    QFETCH(bool, memberRow);
    TAdminLists *lists = m_form->lists();
    const TDevice *selected = nullptr;
    // A member row on the Groups tab must open the same device dialog as the Devices tab.
    if (memberRow) {
        m_form->pages()->setCurrentIndex(TMainForm::tsGroups);
        const QModelIndex member = memberIndex();
        QVERIFY(member.isValid());
        select(lists->vtrGroups, member);
        selected = lists->SelectedRow(lists->vtrGroups).Device;
    } else {
        m_form->pages()->setCurrentIndex(TMainForm::tsDevices);
        // Row 2 of the devices list; the data must hold at least three devices.
        select(lists->vtrDevices, lists->devicesModel()->index(2, 0));
        selected = lists->SelectedRow(lists->vtrDevices).Device;
    }
    QVERIFY(selected);
    // A copy kept because the reload frees the selected device.
    TDevice expected = *selected;
    m_dialogs.on<TDevForm>(TModalDialogs::Accept, [&](TDevForm *form) {
        QCOMPARE(form->edName->text(), expected.Name);
        QCOMPARE(form->edIP->Text(), expected.IP);
        form->edName->setText(QStringLiteral("Edited"));
        form->edSerial->setText(QStringLiteral("ed123456"));
        form->edPortStream->setValue(5000);
    });
    m_form->action(_ac_EditDevice)->trigger();
    QVERIFY(m_dialogs.passed());
    expected.Name = QStringLiteral("Edited");
    // The serial typed in lower case is sent in upper case.
    expected.Serial = QStringLiteral("ED123456");
    expected.Config.StreamPort = 5000;
    // Exactly one edit request with the copied device and the three changed fields.
    QCOMPARE(m_sent, (TSent { { QStringLiteral("ADMINDE"), DeviceRecord(expected).Stream } }));
    QVERIFY(waitForReload(QStringLiteral("ADMINDE")));
    const TDevice *reloaded = m_form->adminData()->Devices.FindByID(expected.ID);
    QVERIFY(reloaded);
    QCOMPARE(reloaded->Name, expected.Name);
    QCOMPARE(reloaded->Serial, expected.Serial);
    QCOMPARE(reloaded->IP, expected.IP);
    QCOMPARE(reloaded->Config.StreamPort, 5000);
    // Config fields the dialog did not touch must come back unchanged.
    QCOMPARE(reloaded->Config.ConfigA, expected.Config.ConfigA);
    QCOMPARE(reloaded->Config.ConfigFlag, expected.Config.ConfigFlag);
    QVERIFY(m_boxes.isEmpty());
}

void TestMainFormActions::newGroup()
{
    m_form->pages()->setCurrentIndex(TMainForm::tsGroups);
    m_form->updateActions();
    // Groups counted in the database to show the add reached it.
    const int before = m_db->count(QStringLiteral("groups"));
    m_dialogs.on<TGroupForm>(
        TModalDialogs::Accept, [](TGroupForm *form) { form->edName->setText(QStringLiteral("Varna")); });
    m_form->action(_ac_NewGroup)->trigger();
    QVERIFY(m_dialogs.passed());
    // Each field: name length and data length (16 bits, little-endian), the name, the data.
    const QByteArray record = QByteArrayLiteral("\x03\x00\x01\x00GID0"
                                                "\x05\x00\x05\x00GNAMEVarna"
                                                "\x02\x00\x01\x00GX0"
                                                "\x02\x00\x01\x00GY0"
                                                "\x07\x00\x01\x00GCONFIG\x00");
    // The new group's record must match byte for byte, with no other request sent.
    QCOMPARE(m_sent, (TSent { { QStringLiteral("ADMINGRA"), record } }));
    QVERIFY(waitForReload(QStringLiteral("ADMINGRA")));
    QCOMPARE(m_db->count(QStringLiteral("groups")), before + 1);
    bool found = false;
    // The new group is found by name and holds no members.
    for (const auto &group : m_form->adminData()->Groups)
        found |= group->Name == QStringLiteral("Varna") && group->MemberCount() == 0;
    QVERIFY(found);
}

void TestMainFormActions::editGroup_data()
{
    QTest::addColumn<bool>("locked");
    QTest::newRow("unlocked") << false;
    QTest::newRow("locked on the map") << true;
}

void TestMainFormActions::editGroup()
{
    QFETCH(bool, locked);
    m_form->pages()->setCurrentIndex(TMainForm::tsGroups);
    TAdminLists *lists = m_form->lists();
    auto *groups = lists->groupsModel();
    // The ID is kept so the group can be found again after reloads rebuild the model.
    const qint32 groupID = groups->groupAt(groups->index(0, 0))->ID;
    // To lock it, the group's Config is set to 1 straight in the database, then the window
    // reloads.
    if (locked) {
        const TGroup *shown = groups->groupAt(groups->index(0, 0));
        TGroup lock;
        lock.ID = shown->ID;
        lock.Name = shown->Name;
        lock.X = shown->X;
        lock.Y = shown->Y;
        lock.Config = 1;
        QCOMPARE(m_db->execute(QStringLiteral("ADMINGRE"), GroupRecord(lock).Stream), 200);
        m_form->serverConnect()->SendRequest(rm::FetchAllCode);
        QVERIFY(QTest::qWaitFor(
            [&] {
                const TGroup *group = m_form->adminData()->Groups.FindByID(groupID);
                return group && group->Config == 1;
            },
            5000));
        m_handled->clear();
    }
    // Reselects the group by ID, since a reload can move or rebuild its row.
    for (int row = 0; row < groups->rowCount(); ++row) {
        if (groups->groupAt(groups->index(row, 0))->ID == groupID)
            select(lists->vtrGroups, groups->index(row, 0));
    }
    const TGroup *selected = lists->SelectedRow(lists->vtrGroups).Group;
    QVERIFY(selected);
    QCOMPARE(selected->ID, groupID);
    if (locked)
        QCOMPARE(selected->Config, quint8(1));
    // expected copies the selected group's ID, position and Config, so a rename keeps a lock set
    // on the map.
    TGroup expected;
    expected.ID = selected->ID;
    expected.Name = QStringLiteral("Renamed");
    expected.X = selected->X;
    expected.Y = selected->Y;
    expected.Config = selected->Config;
    // The member count before the edit must survive it.
    const int members = selected->MemberCount();
    m_dialogs.on<TGroupForm>(TModalDialogs::Accept, [&](TGroupForm *form) {
        QCOMPARE(form->edName->text(), selected->Name);
        form->edName->setText(QStringLiteral("Renamed"));
    });
    m_form->action(_ac_EditGroup)->trigger();
    QVERIFY(m_dialogs.passed());
    // One group edit with only the name changed.
    QCOMPARE(m_sent, (TSent { { QStringLiteral("ADMINGRE"), GroupRecord(expected).Stream } }));
    QVERIFY(waitForReload(QStringLiteral("ADMINGRE")));
    const TGroup *reloaded = m_form->adminData()->Groups.FindByID(expected.ID);
    QVERIFY(reloaded);
    QCOMPARE(reloaded->Name, expected.Name);
    QCOMPARE(reloaded->X, expected.X);
    QCOMPARE(reloaded->Y, expected.Y);
    QCOMPARE(reloaded->Config, expected.Config);
    // Editing the group leaves its members as they were.
    QCOMPARE(reloaded->MemberCount(), members);
}

void TestMainFormActions::editUnderReload_data()
{
    QTest::addColumn<int>("tab");
    QTest::newRow("user") << int(TMainForm::tsUsers);
    QTest::newRow("device") << int(TMainForm::tsDevices);
    QTest::newRow("group") << int(TMainForm::tsGroups);
}

// A reload that arrives while an edit dialog is open frees the record the dialog was opened for:
// the edit and its request work on what was taken before the dialog opened.
void TestMainFormActions::editUnderReload()
{
    QFETCH(int, tab);
    const QString name = QStringLiteral("Edited under a reload");
    m_form->pages()->setCurrentIndex(tab);
    TAdminLists *lists = m_form->lists();
    QTreeView *view = tab == TMainForm::tsUsers ? lists->vtrUsers
        : tab == TMainForm::tsDevices           ? lists->vtrDevices
                                                : lists->vtrGroups;
    select(view, view->model()->index(0, 0));
    // TSelectedRow is copied so the checks below read the row before any reload.
    const TSelectedRow row = lists->SelectedRow(view);
    QString code;
    TRecordStream expected;
    TActionId edit = _ac_EditUser;
    if (tab == TMainForm::tsUsers) {
        QVERIFY(row.User);
        // Each expected record is built from a copy taken now, while the selected record is still
        // valid.
        TUser user = *row.User;
        user.Name = name;
        code = QStringLiteral("ADMINUE");
        expected = UserRecord(user);
    } else if (tab == TMainForm::tsDevices) {
        QVERIFY(row.Device);
        TDevice device = *row.Device;
        device.Name = name;
        code = QStringLiteral("ADMINDE");
        expected = DeviceRecord(device);
        edit = _ac_EditDevice;
    } else {
        // The first groups row must be a group, not a member, for Edit Group to apply.
        QVERIFY(row.Group && row.Level == 0);
        TGroup group;
        group.ID = row.Group->ID;
        group.Name = name;
        group.X = row.Group->X;
        group.Y = row.Group->Y;
        group.Config = row.Group->Config;
        code = QStringLiteral("ADMINGRE");
        expected = GroupRecord(group);
        edit = _ac_EditGroup;
    }
    bool reloaded = false;
    // With the dialog open, the handler asks for a reload, waits up to 10 s until the window takes
    // it, then types the new name.
    auto reloadThenRename = [&](QLineEdit *edName) {
        const int before = m_reloads;
        m_form->serverConnect()->SendRequest(rm::FetchAllCode);
        reloaded = QTest::qWaitFor([&] { return m_reloads > before; }, 10000);
        edName->setText(name);
    };
    if (tab == TMainForm::tsUsers)
        m_dialogs.on<TUsrForm>(
            TModalDialogs::Accept, [&](TUsrForm *form) { reloadThenRename(form->edName); });
    else if (tab == TMainForm::tsDevices)
        m_dialogs.on<TDevForm>(
            TModalDialogs::Accept, [&](TDevForm *form) { reloadThenRename(form->edName); });
    else
        m_dialogs.on<TGroupForm>(
            TModalDialogs::Accept, [&](TGroupForm *form) { reloadThenRename(form->edName); });
    m_form->action(edit)->trigger();
    QVERIFY(m_dialogs.passed());
    // false means no reload landed while the dialog was open, so the case was not tested.
    QVERIFY(reloaded);
    // The request carries the record as taken before the dialog, with only the new name.
    QCOMPARE(m_sent, (TSent { { code, expected.Stream } }));
    QVERIFY(waitForReload(code));
    QVERIFY(m_boxes.isEmpty());
}

void TestMainFormActions::removeDevice()
{
    m_form->pages()->setCurrentIndex(TMainForm::tsGroups);
    TAdminLists *lists = m_form->lists();
    const QModelIndex member = memberIndex();
    QVERIFY(member.isValid());
    select(lists->vtrGroups, member);
    const TSelectedRow row = lists->SelectedRow(lists->vtrGroups);
    QVERIFY(row.Group && row.Device);
    // The membership is found by the selected device's ID within its group.
    const TGroupRule *membership = row.Group->FindMemberByDevice(row.Device->ID);
    QVERIFY(membership);
    // Copied because the reload after the removal frees the membership.
    const TGroupRule expected = *membership;
    const int members = row.Group->MemberCount();
    const int before = m_db->count(QStringLiteral("memberships"));
    m_form->action(_ac_RemoveDevice)->trigger();
    // No confirmation box is shown for Remove Device; the membership removal is sent straight
    // away.
    QCOMPARE(m_sent, (TSent { { QStringLiteral("ADMINGRRD"), MembershipRecord(expected).Stream } }));
    QVERIFY(waitForReload(QStringLiteral("ADMINGRRD")));
    // One row left the memberships table.
    QCOMPARE(m_db->count(QStringLiteral("memberships")), before - 1);
    const TGroup *reloaded = m_form->adminData()->Groups.FindByID(expected.GroupID);
    QVERIFY(reloaded);
    QCOMPARE(reloaded->MemberCount(), members - 1);
    QVERIFY(!reloaded->FindMemberByDevice(expected.DeviceID));
    QVERIFY(m_form->adminData()->Devices.FindByID(expected.DeviceID)); // the device itself stays
    QVERIFY(m_boxes.isEmpty());
}

void TestMainFormActions::deleteGroupWithRulesSendsNothing()
{
    // An empty group that a rule names, placed on the server directly, then reloaded.
    TGroup group;
    group.Name = QStringLiteral("Ruled");
    // The group is added straight in the database, with TGroup's default fields apart from its
    // name.
    QCOMPARE(m_db->execute(QStringLiteral("ADMINGRA"), GroupRecord(group).Stream), 200);
    m_form->serverConnect()->SendRequest(rm::FetchAllCode);
    const TGroup *added = nullptr;
    QVERIFY(QTest::qWaitFor(
        [&] {
            // Found by name after the reload, since the database chose its ID.
            for (const auto &g : m_form->adminData()->Groups) {
                if (g->Name == group.Name)
                    added = g.get();
            }
            return added != nullptr;
        },
        5000));
    TRule rule;
    // The rule is owned by the first loaded user and names the new group.
    rule.OwnerID = m_form->adminData()->Users.begin()->get()->ID;
    rule.GroupID = added->ID;
    rule.Value = "8700-10800";
    rule.RuleType = 1;
    QCOMPARE(m_db->execute(QStringLiteral("ADMINRA"), RuleRecord(rule).Stream), 200);
    // The ID is saved before the next reload frees the group added points to.
    const qint32 groupID = added->ID;
    m_handled->clear();
    m_form->serverConnect()->SendRequest(rm::FetchAllCode);
    // Waits until the reloaded rules include one for the group, so the window knows of it.
    QVERIFY(
        QTest::qWaitFor([&] { return !m_form->adminData()->Rules.RulesOfGroup(groupID).isEmpty(); }, 5000));

    m_form->pages()->setCurrentIndex(TMainForm::tsGroups);
    TAdminLists *lists = m_form->lists();
    auto *groups = lists->groupsModel();
    for (int row = 0; row < groups->rowCount(); ++row) {
        if (groups->groupAt(groups->index(row, 0))->ID == groupID)
            select(lists->vtrGroups, groups->index(row, 0));
    }
    // The selected group must be the one the rule names.
    QCOMPARE(lists->SelectedRow(lists->vtrGroups).Group->ID, groupID);
    // Earlier requests are cleared so only anything sent by Delete Group would remain.
    m_sent.clear();
    m_handled->clear();
    const int before = m_db->count(QStringLiteral("groups"));
    m_form->action(_ac_DeleteGroup)->trigger();
    // The rules check refuses before any confirmation, so nothing is sent and the table keeps its
    // count.
    QCOMPARE(m_boxes,
        QStringList { QStringLiteral("Some Rules Are registered with this Group. Remove Them First!") });
    QTest::qWait(100);
    QVERIFY(m_sent.isEmpty());
    QVERIFY(requests().isEmpty());
    QCOMPARE(m_db->count(QStringLiteral("groups")), before);
}

// Builds the application object the window needs and runs every private slot as a test, with the
// _data slots feeding their tests.
QTEST_MAIN(TestMainFormActions)
#include "tst_mainformactions.moc"
