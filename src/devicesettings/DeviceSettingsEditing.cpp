// Editing on the pages "General", "Alarms" and "Scheduler": the channel group and the scheduler
// controls write straight into their sections; "Use Defaults" fills an e-mail account; the
// checks before a save.
#include "DeviceSettingsForm.h"

#include "SettingsSession.h"
#include "SettingsValidation.h"

#include "Balloon.h"
#include "CustomTable.h"
#include "DialogHelpers.h"
#include "SettingsSections.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>

using namespace rm;

namespace {

// The name FindSection is given for the general section, whose working copy holds the
// delays-in-seconds flag, the scheduler flag and the hold time used below.
const QString General = QStringLiteral("1");
// Indices of the unit combos cbAAms and cbARms; delayChange and cbAAmsChange compare
// currentIndex() with them.
constexpr int UnitSeconds = 0;
constexpr int UnitMinutes = 1;

// Blocking the combo's signals keeps currentIndexChanged from calling cbAAmsChange, which would
// call delayChange, which calls setQuietly again.
void setQuietly(QComboBox *combo, int index)
{
    const QSignalBlocker quiet(combo);
    combo->setCurrentIndex(index);
}

} // namespace

// Each lambda passes its own spin box, unit combo and field, so one handler serves both the alarm
// delay and the recovery delay.
void TDeviceSettingsForm::connectEditing()
{
    connect(cbScheduler, &QCheckBox::clicked, this, &TDeviceSettingsForm::cbSchedulerClick);
    connect(edChannelHoldTime, &QSpinBox::valueChanged, this, &TDeviceSettingsForm::edChannelHoldTimeChange);
    connect(btnDeactivateAll, &QPushButton::clicked, this, &TDeviceSettingsForm::btnDeactivateAllClick);
    connect(edChFreq, &QDoubleSpinBox::valueChanged, this, &TDeviceSettingsForm::edChFreqChange);
    connect(edChAlarmAfter, &QSpinBox::valueChanged, this,
        [this] { delayChange(edChAlarmAfter, cbAAms, channel::AlarmAfter); });
    connect(edChAlarmRecovery, &QSpinBox::valueChanged, this,
        [this] { delayChange(edChAlarmRecovery, cbARms, channel::AlarmRecovery); });
    connect(cbAAms, &QComboBox::currentIndexChanged, this,
        [this] { cbAAmsChange(edChAlarmAfter, cbAAms, channel::AlarmAfter); });
    connect(cbARms, &QComboBox::currentIndexChanged, this,
        [this] { cbAAmsChange(edChAlarmRecovery, cbARms, channel::AlarmRecovery); });
    // Ten matches the sizes of edLevels and cbLevelsOO; i is captured by value so each edit
    // reports its own index to levelField.
    for (int i = 0; i < 10; ++i) {
        connect(edLevels[size_t(i)], &QSpinBox::valueChanged, this, [this, i] { edLevelChange(i); });
        connect(
            cbLevelsOO[size_t(i)], &QComboBox::currentIndexChanged, this, [this, i] { cbLevelOOChange(i); });
    }
    connect(cbChActive, &QCheckBox::toggled, this, &TDeviceSettingsForm::cbChActiveClick);
    // The number is the bit within the channel's route byte (channel::RoutesOffset): 0 GSM, 1
    // e-mail, 2 SNMP.
    connect(cbChGSM, &QCheckBox::toggled, this, [this] { cbRouteClick(0, cbChGSM); });
    connect(cbChEmail, &QCheckBox::toggled, this, [this] { cbRouteClick(1, cbChEmail); });
    connect(cbChSNMP, &QCheckBox::toggled, this, [this] { cbRouteClick(2, cbChSNMP); });
    connect(cbChAlarmType, &QComboBox::currentIndexChanged, this, &TDeviceSettingsForm::cbChAlarmTypeChange);
    // The account number goes to defaultAccount: 1 is the primary account, 2 the second.
    connect(cbPrimaryDefault, &QCheckBox::clicked, this, [this] { cbDefaultClick(1); });
    connect(cbSecondDefault, &QCheckBox::clicked, this, [this] { cbDefaultClick(2); });
    // The receiver keeps its site name in capitals.
    connect(edSiteName, &QLineEdit::textEdited, this, [this](const QString &text) {
        // The text is only replaced when it is not already upper case, because setText moves the
        // cursor to the end; the old position is put back. setText does not emit textEdited, so
        // this does not run again.
        if (text != text.toUpper()) {
            const int at = edSiteName->cursorPosition();
            edSiteName->setText(text.toUpper());
            edSiteName->setCursorPosition(at);
        }
    });
}

// Every channel and scheduler edit needs this: a device, a live link, every section received and
// no save under way.
bool TDeviceSettingsForm::channelEditable() const
{
    return m_session->Device() && linkUp() && m_session->AllReceived() && !m_session->Saving();
}

// Points into the working copy of the selected channel's section. It is null when editing is not
// allowed, when no row is selected (c is -1) or past ChannelCount, or when the section is missing;
// each caller returns at once on null.
QByteArray *TDeviceSettingsForm::channelBytes()
{
    const int c = selectedChannel();
    if (!channelEditable() || c < 0 || c >= ChannelCount)
        return nullptr;
    TSettingsSection *section = m_session->settings().FindSection(channelSectionName(c));
    return section ? &section->Working : nullptr;
}

void TDeviceSettingsForm::channelChanged()
{
    FillChannelTable();
}

void TDeviceSettingsForm::edChFreqChange()
{
    QByteArray *s = channelBytes();
    if (!s)
        return;
    // The frequency is stored in hundredths: 98.70 becomes 9870. qRound keeps a value such as 98.7
    // * 100 = 9869.999… from becoming 9869. The section is only written when the code differs.
    const int code = qRound(edChFreq->value() * 100);
    if (code != getNumber(*s, channel::Frequency)) {
        setNumber(*s, channel::Frequency, code);
        channelChanged();
    }
}

void TDeviceSettingsForm::delayChange(QSpinBox *edit, QComboBox *unit, TNumberField field)
{
    QByteArray *s = channelBytes();
    if (!s)
        return;
    // The flag is read from the general section's working copy, so a change to it that has not yet
    // been uploaded already applies here.
    const bool secondsBit
        = getFlag(m_session->settings().FindSection(General)->Working, general::DelaysInSeconds);
    const int value = edit->value();
    // Without the seconds flag, minutes are the only unit. With it, zero minutes becomes zero
    // seconds, and the edit is capped at 59.
    if (!secondsBit) {
        setQuietly(unit, UnitMinutes);
    } else if (unit->currentIndex() == UnitMinutes && value == 0) {
        // No time at all is counted in seconds.
        setQuietly(unit, UnitSeconds);
        edit->setMaximum(59);
    }
    // The unit index is read again because the branches above may have changed it.
    setNumber(*s, field, delayToCode(value, unit->currentIndex() == UnitSeconds, secondsBit));
    channelChanged();
}

// On a unit change the edit's range follows the unit: 0 to 59 for seconds, 0 to 180 for minutes. A
// value above 59 becomes 1 when switching to seconds, so 120 minutes turns into 1 second. The
// edit's signals are blocked so that only the single delayChange at the end writes the section.
void TDeviceSettingsForm::cbAAmsChange(QSpinBox *edit, QComboBox *unit, TNumberField field)
{
    if (!channelBytes())
        return;
    const bool secondsBit
        = getFlag(m_session->settings().FindSection(General)->Working, general::DelaysInSeconds);
    if (!secondsBit) {
        setQuietly(unit, UnitMinutes);
        return;
    }
    {
        const QSignalBlocker quiet(edit);
        if (unit->currentIndex() == UnitSeconds) {
            if (edit->value() > 59)
                edit->setValue(1);
            edit->setRange(0, 59);
        } else {
            edit->setRange(0, 180);
        }
    }
    delayChange(edit, unit, field);
}

void TDeviceSettingsForm::edLevelChange(int index)
{
    QByteArray *s = channelBytes();
    if (!s)
        return;
    // levelField gives the quantity, the number field and the on/off bit for the index. L/R levels
    // go through setLrLevel; every other quantity is written as a plain number.
    const TLevelField level = levelField(index);
    const int value = edLevels[size_t(index)]->value();
    if (level.quantity == qtLr)
        setLrLevel(*s, level.value, value);
    else
        setNumber(*s, level.value, value);
    channelChanged();
}

void TDeviceSettingsForm::cbLevelOOChange(int index)
{
    QByteArray *s = channelBytes();
    if (!s)
        return;
    // Item 1 of the on/off combo means on.
    setFlag(*s, levelField(index).check, cbLevelsOO[size_t(index)]->currentIndex() == 1);
    channelChanged();
}

void TDeviceSettingsForm::cbChActiveClick()
{
    QByteArray *s = channelBytes();
    if (!s)
        return;
    setFlag(*s, channel::Active, cbChActive->isChecked());
    channelChanged();
    ShowChannel();
}

void TDeviceSettingsForm::cbRouteClick(int bit, QCheckBox *box)
{
    QByteArray *s = channelBytes();
    if (!s)
        return;
    setFlag(*s, { channel::RoutesOffset, bit }, box->isChecked());
    channelChanged();
}

void TDeviceSettingsForm::cbChAlarmTypeChange()
{
    QByteArray *s = channelBytes();
    // A cleared combo reports index -1, and nothing is written then.
    if (!s || cbChAlarmType->currentIndex() < 0)
        return;
    setAlarmTypeIndex(*s, cbChAlarmType->currentIndex());
    channelChanged();
}

void TDeviceSettingsForm::cbSchedulerClick()
{
    if (!channelEditable())
        return;
    // The scheduler flag lives in the general section, not in a channel, so only channelEditable
    // is checked.
    setFlag(
        m_session->settings().FindSection(General)->Working, general::Scheduler, cbScheduler->isChecked());
    FillChannelTable();
    ShowChannel();
}

void TDeviceSettingsForm::edChannelHoldTimeChange()
{
    if (!channelEditable())
        return;
    setNumber(
        m_session->settings().FindSection(General)->Working, general::HoldTime, edChannelHoldTime->value());
    FillChannelTable();
    ShowChannel();
}

void TDeviceSettingsForm::btnDeactivateAllClick()
{
    if (!channelEditable())
        return;
    TRemoteSettings &settings = m_session->settings();
    // Channels whose section is missing are skipped.
    for (int c = 0; c < ChannelCount; ++c) {
        if (TSettingsSection *section = settings.FindSection(channelSectionName(c)))
            setFlag(section->Working, channel::Active, false);
    }
    // setChecked does not emit clicked, so cbSchedulerClick does not run; the flag is therefore
    // cleared in the section directly.
    cbScheduler->setChecked(false);
    setFlag(settings.FindSection(General)->Working, general::Scheduler, false);
    FillChannelTable();
    ShowChannel();
}

void TDeviceSettingsForm::cbDefaultClick(int account)
{
    const bool primary = account == 1;
    QCheckBox *box = primary ? cbPrimaryDefault : cbSecondDefault;
    // Checking the box fills the account from m_smtpDefaults, and unchecking it clears the
    // account. Only the controls are written here. Both cases set the port to 25.
    const TSmtpAccount values = box->isChecked() ? defaultAccount(m_smtpDefaults, account) : clearedAccount();
    (primary ? edServer1 : edServer2)->setText(values.server);
    (primary ? edUserName1 : edUserName2)->setText(values.userName);
    (primary ? edPass1 : edPass2)->setText(values.password);
    (primary ? cbPrimaryUseSSL : cbSecondUseSSL)->setChecked(values.useSsl);
    (primary ? cbPrimaryAuth : cbSecondAuth)->setChecked(values.authenticate);
    (primary ? edPrimaryPort : edSecondPort)->setValue(25);
}

bool TDeviceSettingsForm::ValidateSettings()
{
    // The balloon is hidden first so that a message from an earlier check does not stay on screen
    // after this one passes.
    Balloon->Hide();
    TSettingsInput input;
    input.scheduler = cbScheduler->isChecked();
    input.siteName = edSiteName->text();
    input.gsm = { edGSM1->text(), edGSM2->text(), edGSM3->text() };
    input.appPort = edAppPort->value();
    input.httpPort = edHTTPPort->value();
    input.statusPort = edStatusPort->value();
    input.ftpDataPort = edFTPDataPort->value();
    input.ftpCommandPort = edFTPCommPort->value();
    input.community = edCommunity->text();
    // The check gets the sections together with the values of these controls, which may not yet
    // have been taken into the sections.
    const TValidationResult result = rm::ValidateSettings(m_session->settings(), input);
    if (result.ok) {
        // Channel 1 may have been made active.
        FillChannelTable();
        return true;
    }
    QWidget *field = nullptr;
    switch (result.field) {
    case sfScheduler:
        field = cbScheduler;
        break;
    case sfSiteName:
        field = edSiteName;
        break;
    case sfGsm1:
        field = edGSM1;
        break;
    case sfGsm2:
        field = edGSM2;
        break;
    case sfGsm3:
        field = edGSM3;
        break;
    case sfAppPort:
        field = edAppPort;
        break;
    case sfHttpPort:
        field = edHTTPPort;
        break;
    case sfStatusPort:
        field = edStatusPort;
        break;
    case sfFtpDataPort:
        field = edFTPDataPort;
        break;
    case sfFtpCommandPort:
        field = edFTPCommPort;
        break;
    case sfCommunity:
        field = edCommunity;
        break;
    // With no field the balloon is anchored to no control.
    case sfNone:
        break;
    }
    // Only the scheduler and alarm pages are named here; any other page falls back to "General".
    pcMain->setCurrentWidget(result.page == spScheduler ? tabScheduler
            : result.page == spAlarms                   ? tabAlarms
                                                        : tabGeneral);
    Balloon->setCaption(Translate(result.title));
    // The text is translated before its arguments are filled in, so the translation carries the
    // placeholders.
    BalloonLine->setText(fillFormat(Translate(result.text), result.arguments));
    Balloon->setAnchorControl(field);
    Balloon->Show();
    return false;
}
