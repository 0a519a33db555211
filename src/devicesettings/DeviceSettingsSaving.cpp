// What the window writes to the receiver: the save ("OK", "Upload Changes") with its progress,
// and the maintenance commands of the "Status" and "General" pages.
#include "DeviceSettingsForm.h"

#include "SettingsSession.h"
#include "SettingsValidation.h"

#include "AppPaths.h"
#include "DialogHelpers.h"
#include "DialogPrompts.h"
#include "EditIPForm.h"
#include "IPEdit.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

using namespace rm;

// Returns true only when a save has started, not when it is finished. It refuses while settings
// are still incomplete, the link is down or another save is running, and it copies the controls
// into the settings only after validation passes.
bool TDeviceSettingsForm::SaveSettings(bool closeAfter)
{
    if (!m_session->AllReceived() || !linkUp() || m_session->Saving())
        return false;
    if (!ValidateSettings())
        return false;
    ControlsToSettings();
    // A LogsFolder that is set overrides the default logs folder from AppPaths.
    const QString folder = LogsFolder.isEmpty() ? AppPaths::logsFolder() : LogsFolder;
    const TSettingsSession::TSaveStart start = m_session->beginSave(folder);
    if (!start.ok) {
        ShowDialogMessage(this,
            Translate("The settings copy could not be written; nothing was sent to the receiver.")
                + QStringLiteral("\n") + start.copyFile + QStringLiteral("\n") + start.error,
            QApplication::applicationDisplayName(), QMessageBox::Critical, QMessageBox::Ok);
        return false;
    }
    // The flag is only read by saveFinished, which then decides whether to close.
    m_closeAfterSave = closeAfter;
    return true;
}

void TDeviceSettingsForm::savingChanged(bool saving)
{
    // Only the three editing pages are disabled during a save; the Status Log page stays usable.
    for (QWidget *page : { tabGeneral, tabAlarms, tabScheduler })
        page->setEnabled(!saving);
    btnOK->setEnabled(!saving && m_session->editing());
    btnLoadCopy->setEnabled(!saving && m_session->editing());
    btnCancel->setEnabled(!saving);
    btnUpload->setEnabled(!saving && m_session->uploadEnabled());
    lbSaveProgress->setVisible(saving);
    // A total of -1 makes saveProgress show plain "Saving" until the first real count arrives.
    if (saving)
        saveProgress(0, -1);
    showView();
}

void TDeviceSettingsForm::saveProgress(int sent, int total)
{
    // With sent 3 and total 10 the text is "Saved 3 of 10"; any negative total shows "Saving"
    // instead.
    const QString text
        = total < 0 ? Translate("Saving") : fillFormat(Translate("Saved %0:d of %1:d"), { sent, total });
    lbSaveProgress->setText(text);
    lbSaveProgress->setAccessibleName(text);
}

void TDeviceSettingsForm::saveFinished(bool complete)
{
    // The window closes only if closing was asked for and the save completed; the flag is cleared
    // in every case, so it cannot affect the next save.
    const bool close = m_closeAfterSave && complete;
    m_closeAfterSave = false;
    if (close)
        TCustomDeviceForm::done(QDialog::Accepted);
}

void TDeviceSettingsForm::btnUploadClick()
{
    // Upload saves without closing, and the result is not used.
    SaveSettings(false);
}

void TDeviceSettingsForm::notSent()
{
    ShowDialogMessage(this, Translate("Not sent: the receiver is not connected."),
        QApplication::applicationDisplayName(), QMessageBox::Critical, QMessageBox::Ok);
}

void TDeviceSettingsForm::btnRequestTestClick()
{
    if (!m_session->requestTest())
        notSent();
}

void TDeviceSettingsForm::btnResetClick()
{
    accessCommand(m_resetCode, &TSettingsSession::resetDevice);
}

void TDeviceSettingsForm::btnFormatClick()
{
    accessCommand(m_formatCode, &TSettingsSession::formatStorage);
}

void TDeviceSettingsForm::accessCommand(const QString &code, bool (TSettingsSession::*command)())
{
    // Without a device, nothing is asked and nothing is sent.
    if (!GetDevice())
        return;
    QString entry;
    // Cancel leaves the entry empty, which no code matches.
    InputPasswordQuery(
        this, Translate("Authentication"), Translate("Enter Password") + QLatin1Char(':'), entry);
    // An empty code turns down every entry, so the command cannot run while its code is unset.
    if (code.isEmpty() || entry != code) {
        ShowDialogMessage(this, Translate("Wrong Password") + QStringLiteral("!!!"),
            QApplication::applicationDisplayName(), QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    // The command is called on the session through the member pointer; false means it was not
    // sent.
    if (!(m_session.get()->*command)()) {
        notSent();
        return;
    }
    ShowDialogMessage(this, Translate("Done") + QLatin1Char('.'), QApplication::applicationDisplayName(),
        QMessageBox::Information, QMessageBox::Ok);
}

void TDeviceSettingsForm::btnTimeSyncClick()
{
    const QMessageBox::StandardButton answer
        = ShowDialogMessage(this, Translate("WARNING! This will ERASE ALL Log Files! Are You Sure"),
            QApplication::applicationDisplayName(), QMessageBox::Question,
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Only Yes goes on; No, Cancel and closing the box all return without sending.
    if (answer != QMessageBox::Yes)
        return;
    if (!m_session->setTime())
        notSent();
}

void TDeviceSettingsForm::btnChangeWANClick()
{
    TEditIPForm dialog(this);
    dialog.setWindowTitle(QStringLiteral("WAN IP"));
    const std::optional<TNetworkMessage> network = decodeNetwork(m_session->networkBlock());
    // The edit starts empty when the network block cannot be decoded.
    dialog.edIP->setText(network ? ipv4ToText(network->wan) : QString());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::optional<TIPv4> address = ipv4FromText(dialog.edIP->Text());
    if (!address) {
        ShowDialogMessage(this, Translate("Invalid IP Address"), QApplication::applicationDisplayName(),
            QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    // The session is called only with a parsed address, and false from it means the change was not
    // sent.
    if (!m_session->changeWan(*address))
        notSent();
}
