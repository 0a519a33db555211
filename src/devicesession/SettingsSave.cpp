// The settings session's save: the copy file, the modified sections paced onto the link, and
// what the device description takes over from section "1".
#include "SettingsSession.h"

#include "DeviceMessages.h"
#include "SectionFields.h"
#include "SettingsCopyFile.h"
#include "SettingsSections.h"

namespace rm {

namespace {

// The name of the section that holds the account and port fields, which are read back after a
// save.
const QString General = QStringLiteral("1");

// "Save Settings " + the section's short name: "2t1" for "2To1", "2p2" for "2Pass2", the other
// names as they are.
QString saveStatusText(const QString &name)
{
    // Names of two characters or fewer, and names not starting with '2', are used as they are.
    // Otherwise only the first character, the second lowered and the last are kept.
    QString shortName = name;
    if (name.size() > 2 && name.startsWith(QLatin1Char('2')))
        shortName = QLatin1Char('2') + name.at(1).toLower() + name.right(1);
    return QStringLiteral("Save Settings ") + shortName;
}

} // namespace

TSettingsSession::TSaveStart TSettingsSession::beginSave(const QString &logsFolder, const QDateTime &now)
{
    TSaveStart start;
    TDeviceParams *params = Params();
    // A save starts only from the ready state, once every section has arrived, while connected,
    // and not during another save or after shutdown.
    if (m_shutDown || m_saving || m_state != acReady || !m_settings->AllReceived() || !m_dev->IsConnected()
        || !params) {
        start.error = QStringLiteral("The settings are not loaded or the receiver is not connected.");
        return start;
    }
    // The call's return value is not used here.
    m_settings->AnyModified();
    // The copy file is written before anything is queued. If it fails, the function returns before
    // any section is sent, and the path that was tried is still reported.
    const TCopyFileResult copy
        = writeSettingsCopy(*m_settings, logsFolder, params->Name, params->Serial, now);
    start.copyFile = copy.path;
    if (!copy.ok) {
        start.error = copy.error;
        emit debugLine(
            QStringLiteral("DS:Settings copy not written: ") + copy.path + QStringLiteral(": ") + copy.error);
        return start;
    }
    m_saveQueue.clear();
    // The queue follows saveOrder, not the container's order, and takes only modified sections.
    // Each entry holds its own copy of Working, so edits made during the save do not change what
    // is sent.
    for (const QString &name : saveOrder()) {
        const TSettingsSection *section = m_settings->FindSection(name);
        if (section && section->Modified)
            m_saveQueue.append({ section->Name, section->Working });
    }
    m_saveNext = 0;
    m_saving = true;
    // The keep-alive waits until the last section is out, so that nothing comes between them.
    m_keepAlive.stop();
    setUpload(false);
    emit savingChanged(true);
    // A zero delay makes the first section go out from the event loop, after beginSave has
    // returned and savingChanged has been handled.
    m_saveTimer.start(0);
    start.ok = true;
    // This can be 0. In that case the first saveStep finds the queue exhausted and ends the save
    // as complete, without showing a "Done" status.
    start.sections = int(m_saveQueue.size());
    return start;
}

QStringList TSettingsSession::unsentSections() const
{
    QStringList names;
    // m_saveNext advances only after a successful send, so a section whose send failed is listed
    // as unsent.
    for (qsizetype i = m_saveNext; i < m_saveQueue.size(); ++i)
        names.append(m_saveQueue[i].name);
    return names;
}

void TSettingsSession::saveStep()
{
    // Guards against a timer that fires after the save was ended or the session shut down.
    if (!m_saving || m_shutDown)
        return;
    if (m_saveNext >= m_saveQueue.size()) {
        endSave(true);
        return;
    }
    const TQueuedSection &next = m_saveQueue[m_saveNext];
    const QByteArray message = encodeSectionWrite(next.name, next.data);
    // An empty encoding counts as a send failure and ends the save as incomplete.
    if (message.isEmpty() || !m_dev->IsConnected() || !Send(message)) {
        endSave(false);
        return;
    }
    if (TSettingsSection *section = m_settings->FindSection(next.name)) {
        // Saved takes the bytes just sent, and the comparison is redone, so the section now
        // matches what the receiver holds.
        section->Saved = next.data;
        TRemoteSettings::CompareSection(*section);
    }
    ++m_saveNext;
    SetStatus(saveStatusText(next.name), clBlue, false, clAqua);
    emit saveProgress(int(m_saveNext), int(m_saveQueue.size()));
    // Single-shot timer: each section is sent SavePause after the previous one. Nothing else goes
    // out meanwhile, because the keep-alive is stopped and commandAllowed refuses commands.
    m_saveTimer.start(SavePause);
}

void TSettingsSession::endSave(bool complete)
{
    m_saveTimer.stop();
    m_saving = false;
    // Section "1" as the receiver now has it: either it was sent or it was not changed.
    const TSettingsSection *general = m_settings->FindSection(General);
    // If section "1" is still modified it was not sent, so the device parameters keep their old
    // ports and credentials.
    if (general && !general->Modified)
        copyParamsFromGeneral();
    if (complete) {
        // An empty queue means nothing was sent, so the status bar is left as it was.
        if (!m_saveQueue.isEmpty())
            SetStatus(QStringLiteral("Save Settings Done"), clBlue, false, clAqua);
        m_saveQueue.clear();
        m_saveNext = 0;
    } else {
        // The queue is kept on failure so that unsentSections can still name what was not sent.
        const QString unsent = unsentSections().join(QStringLiteral(", "));
        emit debugLine(QStringLiteral("DS:Settings not sent: ") + unsent);
        SetStatus(QStringLiteral("Save Interrupted - Not Sent: ") + unsent, clRed, false, clWhite);
    }
    // The keep-alive comes back only if the session is still ready and connected. After a
    // disconnect it stays off.
    if (m_state == acReady && m_dev->IsConnected())
        m_keepAlive.start(KeepAliveInterval);
    emit savingChanged(false);
    emit saveFinished(complete);
}

void TSettingsSession::copyParamsFromGeneral()
{
    TDeviceParams *params = Params();
    const TSettingsSection *general = m_settings->FindSection(General);
    if (!params || !general)
        return;
    const QByteArray &s = general->Working;
    // The texts are cut to the parameter fields' capacities.
    params->DataPort = quint32(getNumber(s, general::AppPort));
    params->StatusPort = quint32(getNumber(s, general::StatusPort));
    params->Password = getText(s, general::DevicePassword).left(TDeviceParams::PasswordCapacity);
    params->FTPUser = getText(s, general::FtpUser).left(TDeviceParams::FTPCapacity);
    params->FTPPassword = getText(s, general::FtpPassword).left(TDeviceParams::FTPCapacity);
}

} // namespace rm

namespace rm {

namespace {
bool commandAllowed(bool shutDown, bool saving, TDev *dev)
{
    // A command between two saved sections would break their spacing.
    return !shutDown && !saving && dev && dev->IsConnected();
}
} // namespace

bool TSettingsSession::requestTest()
{
    if (!commandAllowed(m_shutDown, m_saving, m_dev.get()))
        return false;
    // The view is marked and refreshed before sending, so it shows the request even when Send
    // fails.
    ShowTestRequested(m_view);
    changeView();
    return Send(encodeTestRequest());
}

bool TSettingsSession::resetDevice()
{
    return commandAllowed(m_shutDown, m_saving, m_dev.get()) && Send(encodeRequest(mcReset));
}

bool TSettingsSession::formatStorage()
{
    return commandAllowed(m_shutDown, m_saving, m_dev.get()) && Send(encodeRequest(mcFormat));
}

bool TSettingsSession::setTime(const QDateTime &now)
{
    return commandAllowed(m_shutDown, m_saving, m_dev.get()) && Send(encodeSetTime(setTimeSeconds(now)));
}

bool TSettingsSession::changeWan(const TIPv4 &address)
{
    if (!commandAllowed(m_shutDown, m_saving, m_dev.get()) || !Send(encodeSetWan(address)))
        return false;
    // The network request follows only if the new WAN address was sent. When this second send
    // fails, the result is false even though the address has already gone out.
    return Send(encodeRequest(mcNetwork));
}

} // namespace rm
