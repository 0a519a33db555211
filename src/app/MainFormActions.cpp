// The main window's user, device, group, membership and settings actions: when each is enabled,
// the local dependency checks and questions, the dialogs and the request each one sends.
#include "MainForm.h"

#include "AdminLists.h"
#include "Commands.h"
#include "DevForm.h"
#include "DeviceSettingsForm.h"
#include "FetchAll.h"
#include "GroupForm.h"
#include "IPEdit.h"
#include "RecordStream.h"
#include "SelectForm.h"
#include "SettingsForm.h"
#include "UsrForm.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include <vector>

namespace {
// Only a Yes answer counts as consent; No and Cancel both make the caller send nothing.
bool confirmed(const QString &text)
{
    return TBaseForm::ShowMessageBox(
               text, TMsgKind::mkQuestion, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)
        == QMessageBox::Yes;
}

void errorBox(const QString &text)
{
    TBaseForm::ShowMessageBox(text, TMsgKind::mkError, QMessageBox::Ok);
}
} // namespace

// Each entry pairs an action with the member function that runs it; the table is static, so it is
// built once and outlives this call.
void TMainForm::createUserDeviceGroupActions()
{
    static const TActionHandler handlers[] = {
        { _ac_NewUser, &TMainForm::_ac_NewUserExecute },
        { _ac_EditUser, &TMainForm::_ac_EditUserExecute },
        { _ac_DeleteUser, &TMainForm::_ac_DeleteUserExecute },
        { _ac_NewDevice, &TMainForm::_ac_NewDeviceExecute },
        { _ac_EditDevice, &TMainForm::_ac_EditDeviceExecute },
        { _ac_DeviceSettings, &TMainForm::_ac_DeviceSettingsExecute },
        { _ac_CloneDevice, &TMainForm::_ac_CloneDeviceExecute },
        { _ac_DeleteDevice, &TMainForm::_ac_DeleteDeviceExecute },
        { _ac_NewGroup, &TMainForm::_ac_NewGroupExecute },
        { _ac_EditGroup, &TMainForm::_ac_EditGroupExecute },
        { _ac_DeleteGroup, &TMainForm::_ac_DeleteGroupExecute },
        { _ac_AddDevice, &TMainForm::_ac_AddDeviceExecute },
        { _ac_RemoveDevice, &TMainForm::_ac_RemoveDeviceExecute },
        { _ac_Settings, &TMainForm::_ac_SettingsExecute },
    };
    bindActions(handlers);
}

// A Level of 0 is a top row; on the groups tab a Level of 1 is a device row under its group, and a
// negative Level means no row is selected (see the Add Device check). Every action except Settings
// also needs a live connection with data loaded.
void TMainForm::updateUserDeviceGroupActions()
{
    const bool connected = m_server && m_server->IsConnected() && m_data;
    const int tab = pcMain->currentIndex();
    const bool usersTab = tab == tsUsers;
    const bool devicesTab = tab == tsDevices;
    const bool groupsTab = tab == tsGroups;
    const bool userRow = m_lists->SelectedRow(m_lists->vtrUsers).Level == 0;
    const bool deviceRow = m_lists->SelectedRow(m_lists->vtrDevices).Level == 0;
    const int groupLevel = m_lists->SelectedRow(m_lists->vtrGroups).Level;
    const bool listUser = m_lists->selectedListUser() != nullptr;

    // Settings stays enabled even when disconnected, since it is where the server host, port and
    // password are changed.
    auto set = [this](TActionId id, bool enabled) { action(id)->setEnabled(enabled); };
    set(_ac_NewUser, usersTab && connected);
    set(_ac_EditUser, connected && ((usersTab && userRow) || (tab == tsRules && listUser)));
    set(_ac_DeleteUser, usersTab && userRow && connected);
    set(_ac_NewDevice, devicesTab && connected);
    set(_ac_EditDevice, connected && ((devicesTab && deviceRow) || (groupsTab && groupLevel == 1)));
    set(_ac_DeviceSettings, devicesTab && deviceRow && connected);
    set(_ac_CloneDevice, devicesTab && deviceRow && connected);
    set(_ac_DeleteDevice, devicesTab && deviceRow && connected);
    set(_ac_NewGroup, groupsTab && connected);
    set(_ac_EditGroup, groupsTab && connected && groupLevel == 0);
    set(_ac_DeleteGroup, groupsTab && connected && groupLevel == 0);
    set(_ac_AddDevice, groupsTab && connected && groupLevel >= 0);
    set(_ac_RemoveDevice, groupsTab && connected && groupLevel == 1);
    set(_ac_Settings, true);
}

// A record that failed to build shows its error and nothing is sent; with no server object the
// request is dropped without a message.
void TMainForm::sendRecord(const QString &code, const TRecordStream &record)
{
    if (!record.ok()) {
        errorBox(record.Error);
        return;
    }
    if (!m_server)
        return;
    // SendRequest is handed the address of a local copy, so the const record itself is never
    // passed on.
    QByteArray data = record.Stream;
    m_server->SendRequest(code, &data);
}

TUser *TMainForm::selectedUser() const
{
    // On the rules tab the user comes from that tab's user list; elsewhere it is the users tree
    // row, which is null when no user row is selected.
    if (pcMain->currentIndex() == tsRules)
        return m_lists->selectedListUser();
    return m_lists->SelectedRow(m_lists->vtrUsers).User;
}

TDevice *TMainForm::selectedDevice() const
{
    // On the groups tab only a device row counts: a group row (Level 0) or no row gives null, so
    // Edit Device does nothing there.
    if (pcMain->currentIndex() == tsGroups) {
        const TSelectedRow row = m_lists->SelectedRow(m_lists->vtrGroups);
        return row.Level == 1 ? row.Device : nullptr;
    }
    return m_lists->SelectedRow(m_lists->vtrDevices).Device;
}

// The dialogs are modal: an answer arriving meanwhile may reload the containers, so an edit works
// on a copy of the record and the request carries that copy.

void TMainForm::_ac_NewUserExecute()
{
    TUsrForm form(this);
    // The form's generate handler runs before the dialog opens, as if its button had been clicked.
    form.btnGenUIDClick();
    if (form.exec() != QDialog::Accepted)
        return;
    TUser user;
    form.StoreUser(user);
    sendRecord(rm::UserAddCode, UserRecord(user));
}

void TMainForm::_ac_EditUserExecute()
{
    const TUser *selected = selectedUser();
    if (!selected)
        return;
    TUser user = *selected;
    TUsrForm form(this);
    form.LoadUser(user);
    if (form.exec() != QDialog::Accepted)
        return;
    form.StoreUser(user);
    sendRecord(rm::UserUpdateCode, UserRecord(user));
}

void TMainForm::_ac_DeleteUserExecute()
{
    // Delete reads only the users tree, matching its enabling, which needs the users tab.
    const TUser *selected = m_lists->SelectedRow(m_lists->vtrUsers).User;
    if (!selected)
        return;
    // The check runs locally against the rules in memory, so a user who still owns any rule is
    // refused before any question is asked.
    if (!m_data->Rules.RulesOfOwner(selected->ID).isEmpty()) {
        errorBox(QStringLiteral("There are Rules for this User. Remove them first."));
        return;
    }
    // The copy is taken before the modal question, so the request still has a record if a reload
    // frees the selected one meanwhile.
    const TUser user = *selected;
    if (confirmed(QStringLiteral("This will remove User permanently!\r\nAre You Sure?")))
        sendRecord(rm::UserDeleteCode, UserRecord(user));
}

void TMainForm::_ac_NewDeviceExecute()
{
    TDevForm form(this);
    if (form.exec() != QDialog::Accepted)
        return;
    TDevice device;
    form.StoreDevice(device);
    sendRecord(rm::DeviceAddCode, DeviceRecord(device));
}

void TMainForm::_ac_EditDeviceExecute()
{
    const TDevice *selected = selectedDevice();
    if (!selected)
        return;
    TDevice device = *selected;
    TDevForm form(this);
    form.LoadDevice(device);
    if (form.exec() != QDialog::Accepted)
        return;
    form.StoreDevice(device);
    sendRecord(rm::DeviceUpdateCode, DeviceRecord(device));
}

void TMainForm::_ac_DeviceSettingsExecute()
{
    // Only the devices tree is read, as the action is enabled on the devices tab alone.
    const TDevice *selected = m_lists->SelectedRow(m_lists->vtrDevices).Device;
    if (!selected)
        return;
    // A reload while the window is open frees the record: keep what is needed to find it again.
    const qint32 deviceID = selected->ID;
    const QString deviceName = selected->Name;
    auto params = std::make_unique<TDeviceParams>();
    params->Name = selected->Name;
    params->Serial = selected->Serial;
    params->Password = selected->Password;
    params->Address = selected->IP;
    params->DataPort = quint32(selected->DataPort);
    params->StatusPort = quint32(selected->StatusPort);
    params->FTPUser = selected->FTPUser;
    params->FTPPassword = selected->FTPPassword;
    // The texts are cut to the settings window's sizes before the window sees them.
    params->limitTexts();
    // The comparison below is made against this cut copy, not the device record. Example: a
    // password longer than the window's limit is handed over cut; if the window returns it
    // unchanged it equals handed.Password, no update is sent, and the full password on the server
    // survives.
    const TDeviceParams handed = *params;

    TDeviceSettingsForm form(this);
    rm::TSmtpDefaults smtp;
    smtp.server = Config.SmtpServer;
    smtp.primaryAccount = Config.SmtpPrimaryAccount;
    smtp.secondaryAccount = Config.SmtpSecondaryAccount;
    smtp.password = Config.SmtpPassword;
    form.setSmtpDefaults(smtp);
    form.setAccessCodes(Config.ResetCode, Config.FormatCode);
    // Ownership of params passes to the form's device here, leaving the local pointer empty, which
    // is why handed was copied first.
    form.GetDevice()->SetConfig(std::move(params));
    if (form.exec() != QDialog::Accepted)
        return;
    const TDeviceParams *written = form.GetDevice()->Config();
    // A window that kept no configuration sends nothing.
    if (!written)
        return;
    // Only what the window changed counts: a text it was handed cut to its size is not a change.
    const bool password = written->Password != handed.Password;
    const bool dataPort = written->DataPort != handed.DataPort;
    const bool statusPort = written->StatusPort != handed.StatusPort;
    const bool ftpUser = written->FTPUser != handed.FTPUser;
    const bool ftpPassword = written->FTPPassword != handed.FTPPassword;
    if (!password && !dataPort && !statusPort && !ftpUser && !ftpPassword)
        return;
    // Only %1 is filled here; %2 is left for the reason each failure path adds below.
    const QString notSent
        = QStringLiteral("Device Settings: the ports, password and FTP account saved to the "
                         "receiver of \"%1\" were not sent to the server: %2")
              .arg(deviceName);
    if (!m_server || !m_server->IsConnected() || !m_data) {
        addStatusLine(notSent.arg(QStringLiteral("not connected")));
        return;
    }
    // The device is looked up again by ID, since the selected pointer may have been freed by a
    // reload while the window was open.
    const TDevice *current = m_data->Devices.FindByID(deviceID);
    if (!current) {
        addStatusLine(notSent.arg(QStringLiteral("the device is no longer in the database")));
        return;
    }
    // Starting from the current record keeps whatever the server changed meanwhile; only the five
    // fields the window changed are overwritten, and name, serial and address are never written
    // back.
    TDevice device = *current;
    if (password)
        device.Password = written->Password;
    if (dataPort)
        device.DataPort = qint32(written->DataPort);
    if (statusPort)
        device.StatusPort = qint32(written->StatusPort);
    if (ftpUser)
        device.FTPUser = written->FTPUser;
    if (ftpPassword)
        device.FTPPassword = written->FTPPassword;
    sendRecord(rm::DeviceUpdateCode, DeviceRecord(device));
}

void TMainForm::_ac_CloneDeviceExecute()
{
    const TDevice *source = m_lists->SelectedRow(m_lists->vtrDevices).Device;
    if (!source)
        return;
    TDevForm form(this);
    // Only the name, with a prefix, and the IP are carried over; every other field starts from the
    // dialog's defaults, and the result is sent as an add, so the source device is untouched.
    form.edName->setText(QStringLiteral("Copy of ") + source->Name.toString());
    form.edIP->setText(source->IP);
    if (form.exec() != QDialog::Accepted)
        return;
    TDevice device;
    form.StoreDevice(device);
    sendRecord(rm::DeviceAddCode, DeviceRecord(device));
}

void TMainForm::_ac_DeleteDeviceExecute()
{
    const TDevice *selected = m_lists->SelectedRow(m_lists->vtrDevices).Device;
    if (!selected)
        return;
    // A device that still belongs to any group is refused locally before the question.
    if (!m_data->Groups.MembershipsOfDevice(selected->ID).isEmpty()) {
        errorBox(QStringLiteral("Device is registered in some Groups. Remove it from them first."));
        return;
    }
    const TDevice device = *selected;
    if (confirmed(QStringLiteral("This will remove Device permanently!\r\nAre You Sure?")))
        sendRecord(rm::DeviceDeleteCode, DeviceRecord(device));
}

void TMainForm::_ac_NewGroupExecute()
{
    TGroupForm form(this);
    if (form.exec() != QDialog::Accepted)
        return;
    TGroup group;
    form.StoreGroup(group);
    sendRecord(rm::GroupAddCode, GroupRecord(group));
}

void TMainForm::_ac_EditGroupExecute()
{
    const TSelectedRow row = m_lists->SelectedRow(m_lists->vtrGroups);
    if (row.Level != 0 || !row.Group)
        return;
    // A fresh group receives only the ID, name, position and config, rather than a copy of the
    // whole selected record.
    TGroup group;
    group.ID = row.Group->ID;
    group.Name = row.Group->Name;
    group.X = row.Group->X;
    group.Y = row.Group->Y;
    group.Config = row.Group->Config;
    TGroupForm form(this);
    form.LoadGroup(group);
    if (form.exec() != QDialog::Accepted)
        return;
    form.StoreGroup(group);
    sendRecord(rm::GroupUpdateCode, GroupRecord(group));
}

void TMainForm::_ac_DeleteGroupExecute()
{
    const TSelectedRow row = m_lists->SelectedRow(m_lists->vtrGroups);
    if (row.Level != 0 || !row.Group)
        return;
    // Members are checked before rules, so a group with both reports only that it must be emptied.
    if (row.Group->MemberCount() > 0) {
        errorBox(QStringLiteral("Empty Group First!"));
        return;
    }
    if (!m_data->Rules.RulesOfGroup(row.Group->ID).isEmpty()) {
        errorBox(QStringLiteral("Some Rules Are registered with this Group. Remove Them First!"));
        return;
    }
    // The record is built before the modal question, so it no longer depends on the selected group
    // once the box is open.
    TRecordStream record = GroupRecord(*row.Group);
    if (confirmed(QStringLiteral("This will remove Group permanently!\r\nAre You Sure?")))
        sendRecord(rm::GroupDeleteCode, std::move(record));
}

void TMainForm::_ac_AddDeviceExecute()
{
    const TSelectedRow row = m_lists->SelectedRow(m_lists->vtrGroups);
    if (row.Level < 0 || !row.Group)
        return;
    // An empty device list is reported before the dialog, separately from the case where every
    // device is already a member.
    if (m_data->Devices.Count() == 0) {
        errorBox(QStringLiteral("No Devices!"));
        return;
    }
    // The group ID is kept for the requests, since row.Group may be freed while the dialog is
    // open.
    const qint32 groupID = row.Group->ID;
    // The entries stand for device IDs, which outlive a reload during the dialog.
    std::vector<qint32> deviceIDs;
    // The vector is sized once for every device.
    deviceIDs.reserve(static_cast<size_t>(m_data->Devices.Count()));
    TSelectForm form(this);
    form.setWindowTitle(QStringLiteral("Devices"));
    form.lbInfo->setText(QStringLiteral("Select Devices"));
    for (const auto &device : m_data->Devices) {
        if (!row.Group->FindMemberByDevice(device->ID))
            deviceIDs.push_back(device->ID);
    }
    // Both loops skip the same devices in the same order, so entry n points at deviceIDs[n].
    // Example: devices d1, d2, d3 with d2 already a member give deviceIDs {d1, d3}, and the two
    // entries point at index 0 and 1. The vector is not changed afterwards, so these pointers stay
    // valid through the dialog.
    int index = 0;
    for (const auto &device : m_data->Devices) {
        if (!row.Group->FindMemberByDevice(device->ID))
            form.AddEntry(device->Name.toString() + QLatin1Char(':') + device->IP.toString(),
                &deviceIDs[static_cast<size_t>(index++)]);
    }
    if (form.entryCount() == 0) {
        errorBox(QStringLiteral("No Free Devices!"));
        return;
    }
    if (form.exec() != QDialog::Accepted)
        return;
    // Each ticked device sends its own membership add; ticking none sends nothing.
    for (const qint32 *deviceID : form.Checked<qint32>()) {
        TGroupRule membership;
        membership.GroupID = groupID;
        membership.DeviceID = *deviceID;
        sendRecord(rm::MembershipAddCode, MembershipRecord(membership));
    }
}

void TMainForm::_ac_RemoveDeviceExecute()
{
    const TSelectedRow row = m_lists->SelectedRow(m_lists->vtrGroups);
    if (row.Level != 1 || !row.Group || !row.Device)
        return;
    // The membership is looked up in the selected device's group; if it is not found, no request
    // is sent.
    if (const TGroupRule *membership = row.Group->FindMemberByDevice(row.Device->ID))
        sendRecord(rm::MembershipDeleteCode, MembershipRecord(*membership));
}

void TMainForm::_ac_SettingsExecute()
{
    TSettingsForm form(this);
    form.LoadSettings(Config);
    // The dialog always opens on the page tagged 0.
    form.SelectPageByTag(0);
    if (form.exec() != QDialog::Accepted)
        return;
    form.StoreSettings(Config);
    // The new connection values are copied into the server object, then the current connection is
    // dropped so it does not carry on under the old settings.
    if (m_server) {
        m_server->Host = Config.ServerHost;
        m_server->Port = Config.ServerPort;
        m_server->Password = Config.ServerPassword;
        m_server->Disconnect();
    }
    // The actions are refreshed last, since dropping the connection changes which of them may be
    // enabled.
    ApplyConfig();
    updateActions();
}
