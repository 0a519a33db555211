#include "AdminDatabase.h"
#include "AdminLists.h"
#include "AdminServerSim.h"
#include "AppPaths.h"
#include "DeviceForm.h"
#include "FetchAll.h"
#include "IPEdit.h"
#include "MainForm.h"
#include "SelForm.h"
#include "SettingsForm.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {
const QString Password = QStringLiteral("actions-test-secret");

// Runs the check on the next modal dialog of the type, then closes it with the result.
template <class T> void onDialog(std::function<void(T *)> check, bool accept)
{
    QTimer::singleShot(0, [check, accept] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        check(dialog);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
}
} // namespace

// The user, device, group, membership and settings actions against the simulator.
class TstMainFormActions : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void enablingRules_data();
    void enablingRules();
    void dependencyChecksSendNothing();
    void confirmationNoSendsNothing();
    void deleteOnYes();
    void cloneOpensCopyAndCancelSendsNothing();
    void addThreeDevices();
    void settingsOkDisconnects();

private:
    void start();
    void select(QTreeView *view, const QModelIndex &index);
    QStringList requests() const;
    int newFreeDevice();

    std::unique_ptr<TAdminDatabase> m_db;
    std::unique_ptr<TAdminServerSim> m_sim;
    std::unique_ptr<TMainForm> m_form;
    std::unique_ptr<QSignalSpy> m_handled;
    QStringList m_boxes;
    QMessageBox::StandardButton m_answer = QMessageBox::Yes;
};

void TstMainFormActions::init()
{
    m_boxes.clear();
    m_answer = QMessageBox::Yes;
    TBaseForm::setMessageBoxHook([this](const QString &text, TMsgKind, QMessageBox::StandardButtons) {
        m_boxes.append(text);
        return m_answer;
    });
    m_db = std::make_unique<TAdminDatabase>();
    QVERIFY(m_db->open(QString()));
    QVERIFY(m_db->seedDemo());
    TAdminSimOptions options;
    options.port = 0;
    options.password = Password;
    m_sim = std::make_unique<TAdminServerSim>(*m_db, options);
    QVERIFY(m_sim->listen());
    m_handled = std::make_unique<QSignalSpy>(m_sim.get(), &TAdminServerSim::requestHandled);
    start();
}

void TstMainFormActions::cleanup()
{
    m_form.reset();
    m_handled.reset();
    m_sim.reset();
    m_db.reset();
    TBaseForm::setMessageBoxHook({});
}

void TstMainFormActions::start()
{
    TDM dm(AppPaths::configFile());
    TAppConfig config = DefaultConfig();
    config.ServerPort = m_sim->port();
    config.ServerPassword = Password;
    QVERIFY(dm.SaveConfig(config));
    m_form = std::make_unique<TMainForm>();
    m_form->PrepareForm();
    m_form->show();
    m_form->StartForm();
    QVERIFY(QTest::qWaitFor([&] { return m_form->adminData()->Devices.Count() > 0; }, 5000));
    m_handled->clear();
}

void TstMainFormActions::select(QTreeView *view, const QModelIndex &index)
{
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_form->updateActions();
}

QStringList TstMainFormActions::requests() const
{
    QStringList codes;
    for (const QList<QVariant> &call : *m_handled)
        codes.append(call.at(0).toString());
    return codes;
}

void TstMainFormActions::enablingRules_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("selection"); // -1 none, 0 top row, 1 member row
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QList<int>>("enabled");
    const QList<int> always{_ac_Connect, _ac_Settings, _ac_Exit};
    QTest::newRow("users, none") << int(TMainForm::tsUsers) << -1 << true << (always + QList<int>{_ac_NewUser});
    QTest::newRow("users, row") << int(TMainForm::tsUsers) << 0 << true
                                << (always + QList<int>{_ac_NewUser, _ac_EditUser, _ac_DeleteUser});
    QTest::newRow("users, row, offline") << int(TMainForm::tsUsers) << 0 << false << always;
    QTest::newRow("devices, none") << int(TMainForm::tsDevices) << -1 << true << (always + QList<int>{_ac_NewDevice});
    QTest::newRow("devices, row") << int(TMainForm::tsDevices) << 0 << true
                                  << (always + QList<int>{_ac_NewDevice, _ac_EditDevice, _ac_CloneDevice, _ac_DeleteDevice});
    QTest::newRow("groups, none") << int(TMainForm::tsGroups) << -1 << true << (always + QList<int>{_ac_NewGroup});
    QTest::newRow("groups, group row") << int(TMainForm::tsGroups) << 0 << true
                                       << (always + QList<int>{_ac_NewGroup, _ac_EditGroup, _ac_DeleteGroup, _ac_AddDevice});
    QTest::newRow("groups, member row") << int(TMainForm::tsGroups) << 1 << true
                                        << (always + QList<int>{_ac_NewGroup, _ac_AddDevice, _ac_RemoveDevice, _ac_EditDevice});
    QTest::newRow("groups, member row, offline") << int(TMainForm::tsGroups) << 1 << false << always;
}

void TstMainFormActions::enablingRules()
{
    QFETCH(int, tab);
    QFETCH(int, selection);
    QFETCH(bool, connected);
    QFETCH(QList<int>, enabled);
    m_form->pages()->setCurrentIndex(tab);
    TAdminLists *lists = m_form->lists();
    QTreeView *view = tab == TMainForm::tsUsers ? lists->vtrUsers
        : tab == TMainForm::tsDevices           ? lists->vtrDevices
                                                : lists->vtrGroups;
    if (selection >= 0) {
        QModelIndex index = view->model()->index(0, 0);
        if (selection == 1) {
            for (int row = 0; row < view->model()->rowCount(); ++row) {
                if (view->model()->rowCount(view->model()->index(row, 0)) > 0) {
                    index = view->model()->index(0, 0, view->model()->index(row, 0));
                    break;
                }
            }
        }
        select(view, index);
        QCOMPARE(lists->SelectedRow(view).Level, selection);
    }
    if (!connected) {
        m_form->serverConnect()->Disconnect();
        QVERIFY(QTest::qWaitFor([&] { return !m_form->serverConnect()->IsConnected(); }, 5000));
        if (selection >= 0)
            select(view, view->model()->index(0, 0)); // the close emptied the lists: nothing selected
    }
    m_form->updateActions();
    for (int id = 0; id < ActionCount; ++id) {
        if (id >= _ac_EditRules && id <= _ac_ClearMap)
            continue; // rules, templates and map belong to other windows
        if (id == _ac_ApplyTemplate)
            continue;
        QVERIFY2(m_form->action(TActionId(id))->isEnabled() == enabled.contains(id),
                 qPrintable(m_form->action(TActionId(id))->objectName()));
    }
}

void TstMainFormActions::dependencyChecksSendNothing()
{
    TAdminData *data = m_form->adminData();
    // A device that is a member of a group.
    m_form->pages()->setCurrentIndex(TMainForm::tsDevices);
    TAdminLists *lists = m_form->lists();
    auto *devices = lists->devicesModel();
    int memberRow = -1;
    for (int row = 0; row < devices->rowCount(); ++row) {
        if (!data->Groups.MembershipsOfDevice(devices->deviceAt(devices->index(row, 0))->ID).isEmpty()) {
            memberRow = row;
            break;
        }
    }
    QVERIFY(memberRow >= 0);
    select(lists->vtrDevices, devices->index(memberRow, 0));
    m_form->action(_ac_DeleteDevice)->trigger();
    QCOMPARE(m_boxes, QStringList{QStringLiteral("Device is registered in some Groups. Remove it from them first.")});

    // A group with members.
    m_form->pages()->setCurrentIndex(TMainForm::tsGroups);
    auto *groups = lists->groupsModel();
    for (int row = 0; row < groups->rowCount(); ++row) {
        if (groups->rowCount(groups->index(row, 0)) > 0) {
            select(lists->vtrGroups, groups->index(row, 0));
            break;
        }
    }
    m_form->action(_ac_DeleteGroup)->trigger();
    QCOMPARE(m_boxes.value(1), QStringLiteral("Empty Group First!"));
    QTest::qWait(100);
    QVERIFY(requests().isEmpty());
}

int TstMainFormActions::newFreeDevice()
{
    // New Device: the dialog filled in, ADMINDA and the reload bring the device into the list.
    m_form->pages()->setCurrentIndex(TMainForm::tsDevices);
    onDialog<TDevForm>([](TDevForm *form) {
        form->edIP->SetText(QStringLiteral("10.9.9.9"));
        form->edName->setText(QStringLiteral("Free"));
        form->edSerial->setText(QStringLiteral("fr000001"));
        form->edPassword->setText(QStringLiteral("pw"));
        form->edSPort->setValue(2000);
    }, true);
    m_form->action(_ac_NewDevice)->trigger();
    auto *devices = m_form->lists()->devicesModel();
    int found = -1;
    (void)QTest::qWaitFor([&] {
        for (int row = 0; row < devices->rowCount(); ++row) {
            if (devices->deviceAt(devices->index(row, 0))->Serial == QStringLiteral("FR000001"))
                found = row;
        }
        return found >= 0;
    }, 5000);
    if (found >= 0)
        select(m_form->lists()->vtrDevices, devices->index(found, 0));
    m_handled->clear();
    return found;
}

void TstMainFormActions::confirmationNoSendsNothing()
{
    QVERIFY(newFreeDevice() >= 0);
    for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Cancel}) {
        m_boxes.clear();
        m_answer = answer;
        m_form->action(_ac_DeleteDevice)->trigger();
        QCOMPARE(m_boxes, QStringList{QStringLiteral("This will remove Device permanently!\r\nAre You Sure?")});
    }
    QTest::qWait(100);
    QVERIFY(requests().isEmpty());
}

void TstMainFormActions::deleteOnYes()
{
    QVERIFY(newFreeDevice() >= 0);
    const int before = m_form->adminData()->Devices.Count();
    m_form->action(_ac_DeleteDevice)->trigger();
    QVERIFY(QTest::qWaitFor([&] { return requests().size() >= 2; }, 5000));
    QCOMPARE(requests(), (QStringList{QStringLiteral("ADMINDD"), QStringLiteral("ADMING")}));
    QVERIFY(QTest::qWaitFor([&] { return m_form->adminData()->Devices.Count() == before - 1; }, 5000));
}

void TstMainFormActions::cloneOpensCopyAndCancelSendsNothing()
{
    m_form->pages()->setCurrentIndex(TMainForm::tsDevices);
    TAdminLists *lists = m_form->lists();
    auto *devices = lists->devicesModel();
    select(lists->vtrDevices, devices->index(0, 0));
    const TDevice source = *devices->deviceAt(devices->index(0, 0));
    bool seen = false;
    onDialog<TDevForm>([&](TDevForm *form) {
        seen = true;
        QCOMPARE(form->edName->text(), QStringLiteral("Copy of ") + source.Name);
        QCOMPARE(form->edIP->Text(), source.IP);
        QVERIFY(form->edSerial->text().isEmpty());
        QVERIFY(form->edPassword->text().isEmpty());
    }, false);
    m_form->action(_ac_CloneDevice)->trigger();
    QVERIFY(seen);

    // Completed and confirmed, the clone is added as a new device.
    const int before = m_form->adminData()->Devices.Count();
    onDialog<TDevForm>([&](TDevForm *form) {
        form->edSerial->setText(QStringLiteral("zz999999"));
        form->edPassword->setText(QStringLiteral("pw"));
        form->edSPort->setValue(form->edDPort->value() + 1);
    }, true);
    m_form->action(_ac_CloneDevice)->trigger();
    QVERIFY(QTest::qWaitFor([&] { return m_form->adminData()->Devices.Count() == before + 1; }, 5000));
    QCOMPARE(requests(), (QStringList{QStringLiteral("ADMINDA"), QStringLiteral("ADMING")}));
    bool found = false;
    for (const auto &device : m_form->adminData()->Devices)
        found |= device->Serial == QStringLiteral("ZZ999999") && device->Name == QStringLiteral("Copy of ") + source.Name;
    QVERIFY(found);
}

void TstMainFormActions::addThreeDevices()
{
    m_form->pages()->setCurrentIndex(TMainForm::tsGroups);
    TAdminLists *lists = m_form->lists();
    auto *groups = lists->groupsModel();
    select(lists->vtrGroups, groups->index(0, 0));
    TGroup *group = groups->groupAt(groups->index(0, 0));
    const qint32 groupID = group->ID;
    const int members = group->MemberCount();
    onDialog<TSelectForm>([](TSelectForm *form) {
        QCOMPARE(form->windowTitle(), QStringLiteral("Devices"));
        QCOMPARE(form->lbInfo->text(), QStringLiteral("Select Devices"));
        QVERIFY(form->EntryCount() >= 3);
        for (int row = 0; row < 3; ++row)
            form->clbSelection->item(row)->setCheckState(Qt::Checked);
    }, true);
    m_form->action(_ac_AddDevice)->trigger();
    QVERIFY(QTest::qWaitFor([&] { return requests().size() >= 6; }, 5000));
    QCOMPARE(requests().count(QStringLiteral("ADMINGRRA")), 3);
    QCOMPARE(requests().count(QStringLiteral("ADMING")), 3);
    QVERIFY(QTest::qWaitFor([&] {
        TGroup *g = m_form->adminData()->Groups.FindByID(groupID);
        return g && g->MemberCount() == members + 3;
    }, 5000));
    QVERIFY(m_boxes.isEmpty());
}

void TstMainFormActions::settingsOkDisconnects()
{
    QVERIFY(m_form->serverConnect()->IsConnected());
    onDialog<TSettingsForm>([](TSettingsForm *form) { form->edPort->setValue(form->edPort->value()); }, true);
    m_form->action(_ac_Settings)->trigger();
    QVERIFY(QTest::qWaitFor([&] { return !m_form->serverConnect()->IsConnected(); }, 5000));
    QVERIFY(QTest::qWaitFor([&] { return m_form->adminData()->Devices.Count() == 0; }, 5000));
    QCOMPARE(m_form->serverConnect()->Password, Password);
    QVERIFY(requests().isEmpty());
}

QTEST_MAIN(TstMainFormActions)
#include "tst_mainformactions.moc"
