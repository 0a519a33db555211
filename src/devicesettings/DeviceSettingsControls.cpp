// The settings sections shown in the pages' controls: the field bindings behind
// SettingsToControls and ControlsToSettings, the channel table and the channel group, and the
// firmware gates on the pages.
#include "DeviceSettingsForm.h"

#include "SettingsSession.h"

#include "Artwork.h"
#include "CustomTable.h"
#include "DialogHelpers.h"
#include "IPEdit.h"
#include "SectionFields.h"
#include "SettingsSections.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QTableView>

#include <array>
#include <iterator>
#include <vector>

using namespace rm;

namespace {

// Name of the general settings section, passed to FindSection.
const QString General = QStringLiteral("1");
// Name of the section whose presence decides whether the IF mute group stays enabled.
const QString IfMute = QStringLiteral("IFM");

// Column 2..6 of the channel table: the quantity whose levels it shows.
TQuantity quantityOfColumn(int column)
{
    // Any column other than 2 to 5 gives qtLr; DrawChannelCell calls this only for columns 2 to 6.
    switch (column) {
    case 2:
        return qtMpx;
    case 3:
        return qtRf;
    case 4:
        return qtPilot;
    case 5:
        return qtRds;
    default:
        return qtLr;
    }
}

// A value outside the editor's range is shown as it is: the range widens to take it in (the
// receiver keeps it unless the operator changes it).
void showNumber(QSpinBox *spin, int value)
{
    // The first call stores the editor's original range as dynamic properties, and each later call
    // widens from that base again. With a design range of 0..100, showing 130 sets 0..130, and
    // then showing 50 sets 0..100 again.
    if (!spin->property("designMinimum").isValid()) {
        spin->setProperty("designMinimum", spin->minimum());
        spin->setProperty("designMaximum", spin->maximum());
    }
    const int min = spin->property("designMinimum").toInt();
    const int max = spin->property("designMaximum").toInt();
    spin->setRange(std::min(min, value), std::max(max, value));
    spin->setValue(value);
}

} // namespace

// The level edit i (RF, MPX, L/R, pilot, RDS; minimum then maximum): its byte and its check bit.
TLevelField levelField(int index)
{
    // index runs 0..9 and picks the quantity by index / 2 and the side by parity. Example: index 5
    // gives quantities[2] = qtLr, values[5] = LrMax, and as odd it is a maximum with
    // maxCheckField(qtLr).
    static const TQuantity quantities[5] = { qtRf, qtMpx, qtLr, qtPilot, qtRds };
    static const TNumberField values[10]
        = { channel::RfMin, channel::RfMax, channel::MpxMin, channel::MpxMax, channel::LrMin, channel::LrMax,
              channel::PilotMin, channel::PilotMax, channel::RdsMin, channel::RdsMax };
    const TQuantity q = quantities[index / 2];
    const bool minimum = index % 2 == 0;
    return { q, values[index], minimum ? minCheckField(q) : maxCheckField(q) };
}

namespace {

QString levelPair(QByteArrayView section, TNumberField min, TNumberField max)
{
    // "min\tmax" puts the two values into the left and right halves of the table cell.
    return QStringLiteral("%1\t%2").arg(getNumber(section, min)).arg(getNumber(section, max));
}

} // namespace

void TDeviceSettingsForm::createBindings()
{
    // Each bind appends one binding; SettingsToControls and ControlsToSettings walk them in this
    // order.
    bind(cbForcedMono, general::ForcedMono);
    // A radio pair: the first button checked means the flag is set and the second checked means it
    // is clear; controlValue reads only the first button.
    bind(rbDeemph75, rbDeemph50, general::Deemphasis75);
    bind(rbNarrow, rbWide, general::NarrowBandwidth);
    bind(rbRBDS, rbRDS, general::Rbds);
    bind(cbDST, general::DaylightSaving);
    bind(cbSNTP, general::InternetClockSync);
    // The scheduler and the hold time are written by their own handlers as they change, and
    // shown by FillChannelTable.
    bind(cbEmail, general::EmailNotification);
    bind(cbGSM, general::GsmNotification);
    bind(cbTimeZone, general::TimeZone);
    bind(edAppPort, general::AppPort);
    bind(edStatusPort, general::StatusPort);
    bind(edFTPDataPort, general::FtpDataPort);
    bind(edFTPCommPort, general::FtpCommandPort);
    bind(edHTTPPort, general::HttpPort);
    bind(edSiteName, general::SiteName);
    bind(edSerVer, general::DeviceId);
    bind(edFTPUser, general::FtpUser);
    bind(edFTPPass, general::FtpPassword);

    const TFieldRow *const accountFields[] = { &email::Recipient, &email::Server, &email::User,
        &email::Password, &email::Port, &email::UseSsl, &email::Authenticate };
    // Both accounts use the same field rows; the account number 1 or 2 goes to sectionNameOf to
    // pick the section. Each row must follow the order of accountFields.
    const std::array<QWidget *, std::size(accountFields)> accounts[2] = {
        { edRecepient1, edServer1, edUserName1, edPass1, edPrimaryPort, cbPrimaryUseSSL, cbPrimaryAuth },
        { edRecepient2, edServer2, edUserName2, edPass2, edSecondPort, cbSecondUseSSL, cbSecondAuth },
    };
    for (int a = 0; a < 2; ++a) {
        for (size_t i = 0; i < std::size(accountFields); ++i)
            bind(accounts[a][i], *accountFields[i], a + 1);
    }

    bind(edGSM1, gsm::Number1);
    bind(edGSM2, gsm::Number2);
    bind(edGSM3, gsm::Number3);
    bind(edCallDuration, gsm::CallDuration);
    bind(cbEnableSNMP, snmp::AgentEnabled);
    bind(cbEnableTrap, snmp::TrapsEnabled);
    bind(edAgentPort, snmp::AgentPort);
    bind(edManagerPort, snmp::ManagerPort);
    bind(edAgentID, snmp::AgentId);
    bind(edCommunity, snmp::Community);
    bind(edManagerIP, snmp::ManagerIp);
    bind(cbIFMEnable, ifmute::Enabled);
    bind(edIFMThr, ifmute::Threshold);
    // The login password last: it is what the receiver asks for next time.
    bind(edPassword, general::DevicePassword);
}

// account is handed to sectionNameOf to choose the section the field lives in.
void TDeviceSettingsForm::bind(QWidget *control, const TFieldRow &field, int account)
{
    addBinding(control, nullptr, field, account);
}

void TDeviceSettingsForm::bind(QRadioButton *set, QRadioButton *clear, const TFieldRow &field)
{
    addBinding(set, clear, field, 0);
}

void TDeviceSettingsForm::addBinding(
    QWidget *control, QAbstractButton *clear, const TFieldRow &field, int account)
{
    TBinding b;
    b.field = &field;
    b.section = sectionNameOf(field.section, account);
    b.control = control;
    b.clearButton = clear;
    const qsizetype index = m_bindings.size();
    m_bindings.append(b);
    // The lambda captures the binding's position, not a pointer to it, because appending to
    // m_bindings may reallocate it.
    const auto edited = [this, index] { bindingEdited(index); };
    // Radio buttons and check boxes are QAbstractButtons, so the first branch takes them; a
    // control of none of these types is bound but never reports an edit.
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        connect(button, &QAbstractButton::toggled, this, edited);
    else if (auto *spin = qobject_cast<QSpinBox *>(control))
        connect(spin, &QSpinBox::valueChanged, this, edited);
    else if (auto *combo = qobject_cast<QComboBox *>(control))
        connect(combo, &QComboBox::currentIndexChanged, this, edited);
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        connect(edit, &QLineEdit::textChanged, this, edited);
    else if (auto *address = qobject_cast<TIPEdit *>(control))
        connect(address, &TIPEdit::OnChange, this, edited);
}

QVariant TDeviceSettingsForm::controlValue(const TBinding &b) const
{
    // Buttons give a bool, spin boxes an int, combo boxes the index, and line and address edits
    // the text; any other control gives an invalid QVariant.
    if (auto *button = qobject_cast<QAbstractButton *>(b.control))
        return button->isChecked();
    if (auto *spin = qobject_cast<QSpinBox *>(b.control))
        return spin->value();
    if (auto *combo = qobject_cast<QComboBox *>(b.control))
        return combo->currentIndex();
    if (auto *edit = qobject_cast<QLineEdit *>(b.control))
        return edit->text();
    if (auto *address = qobject_cast<TIPEdit *>(b.control))
        return address->Text();
    return {};
}

void TDeviceSettingsForm::showValue(const TBinding &b, const QVariant &value)
{
    if (auto *button = qobject_cast<QAbstractButton *>(b.control)) {
        if (b.clearButton) // a radio pair: the first button stands for the set bit
            (value.toBool() ? button : b.clearButton)->setChecked(true);
        else
            button->setChecked(value.toBool());
    } else if (auto *spin = qobject_cast<QSpinBox *>(b.control)) {
        showNumber(spin, value.toInt());
    } else if (auto *combo = qobject_cast<QComboBox *>(b.control)) {
        // An index the list does not have shows no item and is kept.
        const int index = value.toInt();
        // Example: index 7 on a five-item list shows no item, so controlValue reads -1. That -1
        // becomes the shown value, and takeEdit leaves the stored 7 alone until the operator picks
        // an item.
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
    } else if (auto *edit = qobject_cast<QLineEdit *>(b.control)) {
        edit->setText(value.toString());
    } else if (auto *address = qobject_cast<TIPEdit *>(b.control)) {
        address->setText(value.toString());
    }
}

void TDeviceSettingsForm::bindingEdited(qsizetype index)
{
    TBinding &b = m_bindings[index];
    // Signals raised while SettingsToControls fills the controls are dropped, as are edits to
    // fields not shown and edits made while the session is saving.
    if (m_showingSettings || !b.shown.isValid() || m_session->Saving())
        return;
    if (TSettingsSection *section = m_session->settings().FindSection(b.section))
        takeEdit(b, section->Working);
}

void TDeviceSettingsForm::takeEdit(TBinding &b, QByteArray &working)
{
    const QVariant value = controlValue(b);
    // The field is written only when the control differs from what was shown and setFieldValue
    // accepts the value. b.written records that the working bytes hold an edit of this field.
    if (value != b.shown && setFieldValue(working, *b.field, value)) {
        b.written = true;
    } else if (b.written) {
        // Taken back (or not a value the field can hold): the field is put back as it was shown,
        // so that what the control could not show stays as the receiver sent it.
        copyField(working, b.shownSection, *b.field);
        b.written = false;
    }
}

void TDeviceSettingsForm::SettingsToControls()
{
    TRemoteSettings &settings = m_session->settings();
    const TFirmware firmware = m_session->Firmware();
    {
        // m_showingSettings is true for this block only, so the toggled and changed signals that
        // showValue raises are ignored by bindingEdited.
        const QScopedValueRollback showing(m_showingSettings, true);
        for (TBinding &b : m_bindings) {
            const TSettingsSection *section = settings.FindSection(b.section);
            b.written = false;
            // When the section is missing, not yet received, or the field is absent in this
            // firmware, shown is made invalid so that edits and ControlsToSettings skip the
            // binding; the control keeps whatever it showed before.
            if (!section || !section->Received || !fieldPresent(*b.field, firmware)) {
                b.shown = QVariant();
                b.shownSection.clear();
                continue;
            }
            showValue(b, fieldValue(section->Working, *b.field));
            // The baseline is read back from the control rather than from the field, so a clamped
            // or unselectable value is what later edits are compared against. shownSection keeps
            // the bytes that takeEdit restores from.
            b.shown = controlValue(b);
            b.shownSection = section->Working;
        }
    }
    // Outside the block: FillChannelTable silences its own controls with signal blockers.
    FillChannelTable();

    // The port, SSL, authentication and default boxes of both accounts follow one firmware gate.
    const bool options = gateEmailAccountOptions(firmware);
    for (QWidget *w : std::initializer_list<QWidget *> { edPrimaryPort, cbPrimaryUseSSL, cbPrimaryAuth,
             cbPrimaryDefault, edSecondPort, cbSecondUseSSL, cbSecondAuth, cbSecondDefault })
        w->setEnabled(options);
    if (options) {
        for (int a = 1; a <= 2; ++a) {
            const QString n = QString::number(a);
            // Section names are the prefix followed by the account number; a missing section gives
            // empty bytes.
            auto bytes = [&settings, &n](const char *prefix) {
                const TSettingsSection *s = settings.FindSection(QLatin1String(prefix) + n);
                return s ? s->Working : QByteArray();
            };
            const TSmtpAccount account = readSmtpAccount(bytes("2Serv"), bytes("2User"), bytes("2Pass"));
            (a == 1 ? cbPrimaryDefault : cbSecondDefault)
                ->setChecked(isDefaultAccount(account, m_smtpDefaults, a));
        }
    }
    const TSettingsSection *general = settings.FindSection(General);
    // Manual time sync is offered only when the general section exists and internet clock sync is
    // off.
    btnTimeSync->setEnabled(general && !getFlag(general->Working, general::InternetClockSync));
}

void TDeviceSettingsForm::ControlsToSettings()
{
    TRemoteSettings &settings = m_session->settings();
    const TFirmware firmware = m_session->Firmware();
    for (TBinding &b : m_bindings) {
        TSettingsSection *section = settings.FindSection(b.section);
        // The same skips as in SettingsToControls: no section, nothing shown, or a field absent in
        // this firmware.
        if (!section || !b.shown.isValid() || !fieldPresent(*b.field, firmware))
            continue;
        takeEdit(b, section->Working);
        // What was taken counts as shown from now on: changed back later, it is a change again.
        if (b.written) {
            b.shown = controlValue(b);
            b.shownSection = section->Working;
            b.written = false;
        }
    }
}

void TDeviceSettingsForm::FillChannelTable()
{
    TRemoteSettings &settings = m_session->settings();
    // Nothing is filled until every section has arrived; the general section is then read without
    // a null check.
    if (!m_session->AllReceived())
        return;
    const QByteArray general = settings.FindSection(General)->Working;
    {
        // The blockers keep the scheduler and hold-time handlers, which write the settings when
        // these controls change, from firing on a value that is only being shown.
        const QSignalBlocker blockScheduler(cbScheduler);
        cbScheduler->setChecked(getFlag(general, general::Scheduler));
    }
    {
        const QSignalBlocker blockHold(edChannelHoldTime);
        edChannelHoldTime->setValue(getNumber(general, general::HoldTime));
    }
    const bool seconds = getFlag(general, general::DelaysInSeconds);
    // A channel with no section leaves its row empty, including the channel number.
    ChannelTable->Clear();
    for (int c = 0; c < ChannelCount; ++c) {
        const TSettingsSection *section = settings.FindSection(channelSectionName(c));
        if (!section)
            continue;
        const QByteArray &s = section->Working;
        ChannelTable->SetCell(0, c, QString::number(c + 1));
        // The frequency is stored in hundredths: 10150 is shown as 101.5.
        ChannelTable->SetCell(1, c, FormatReal(getNumber(s, channel::Frequency) / 100.0));
        ChannelTable->SetCell(2, c, levelPair(s, channel::MpxMin, channel::MpxMax));
        ChannelTable->SetCell(3, c, levelPair(s, channel::RfMin, channel::RfMax));
        ChannelTable->SetCell(4, c, levelPair(s, channel::PilotMin, channel::PilotMax));
        ChannelTable->SetCell(5, c, levelPair(s, channel::RdsMin, channel::RdsMax));
        ChannelTable->SetCell(
            6, c, QStringLiteral("%1\t%2").arg(lrLevel(s, channel::LrMin)).arg(lrLevel(s, channel::LrMax)));
        // The delay texts depend on the general section's seconds flag.
        ChannelTable->SetCell(7, c, delayText(getNumber(s, channel::AlarmAfter), seconds));
        ChannelTable->SetCell(8, c, delayText(getNumber(s, channel::AlarmRecovery), seconds));
    }
}

int TDeviceSettingsForm::selectedChannel() const
{
    const QModelIndex current = sgChannels->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TDeviceSettingsForm::DrawChannelCell(
    int phase, int column, QRect &rect, QPainter &painter, QStyle::State state, int row)
{
    // channelBytes stays empty for the header row, before loading, and when the channel's section
    // is missing.
    const bool loaded = m_session->Device() && m_session->AllReceived();
    const QByteArray channelBytes
        = loaded && row > 0 && m_session->settings().FindSection(channelSectionName(row - 1))
        ? m_session->settings().FindSection(channelSectionName(row - 1))->Working
        : QByteArray();
    // Phase 0 replaces the table's default background and pen, then returns.
    if (phase == 0) {
        QColor brush = Qt::white;
        QColor font = Qt::black;
        if (row == 0) {
            brush = sgChannels->palette().color(QPalette::Button);
        } else if (loaded) {
            const bool active = getFlag(channelBytes, channel::Active);
            const bool selected = state & QStyle::State_Selected;
            // An inactive channel is light orange. Selection overrides that with the highlight
            // colour, with white text for an active channel and red for an inactive one.
            if (!active)
                brush = QColor(QRgb(clLightOrange));
            if (selected) {
                brush = sgChannels->palette().color(QPalette::Highlight);
                font = active ? QColor(Qt::white) : QColor(Qt::red);
            }
        }
        painter.fillRect(rect, brush);
        painter.setPen(font);
        return;
    }
    // Phase 1 draws no icons on the header or before the settings are loaded.
    if (row == 0 || !loaded)
        return;
    // The icons are centred as 16 pixels high: in a 24-pixel row they start 4 pixels below the
    // top.
    const int top = rect.top() + (rect.height() - 16) / 2;
    auto icon
        = [&painter, top](int x, int index) { painter.drawImage(x, top, Artwork::schedulerIcon(index)); };
    // In the level columns, each end gets an icon: image 0 when that side's check bit is set,
    // image 1 otherwise. The rectangle then narrows by 18 pixels on each side so the min and max
    // halves sit between the icons.
    if (column >= 2 && column <= 6) {
        const TQuantity q = quantityOfColumn(column);
        icon(rect.left() + 2, getFlag(channelBytes, minCheckField(q)) ? 0 : 1);
        icon(rect.right() - 18, getFlag(channelBytes, maxCheckField(q)) ? 0 : 1);
        rect.adjust(18, 0, -18, 0);
    } else if (column == 9) {
        // Column 9 reads the routes as a one-byte number at RoutesOffset.
        const quint8 routes = quint8(getNumber(channelBytes, { channel::RoutesOffset, 1 }));
        if (gateNewAlarmRoutes(m_session->Firmware())) {
            // Three icons for bits 0x01, 0x02 and 0x04. In a 90-pixel cell, x0 is left + 14, the
            // icons sit at +14, +32 and +51, and the text starts at +67.
            const int x0 = rect.left() + (rect.width() - 48) / 3;
            icon(x0, routes & 0x01 ? 4 : 5);
            icon(x0 + 18, routes & 0x02 ? 2 : 3);
            icon(x0 + 37, routes & 0x04 ? 6 : 7);
            rect.setLeft(x0 + 53);
        } else {
            // Two icons for bits 0x02 and 0x04. In a 90-pixel cell, x0 is left + 27, the icons sit
            // at +27 and +47, and the text starts at +63.
            const int x0 = rect.left() + (rect.width() - 36) / 2;
            icon(x0, routes & 0x02 ? 4 : 5);
            icon(x0 + 20, routes & 0x04 ? 2 : 3);
            rect.setLeft(x0 + 36);
        }
    }
}

void TDeviceSettingsForm::ShowChannel()
{
    const int c = selectedChannel();
    // Needs a device, a live link, every section received and a selected row inside the channel
    // range.
    if (!m_session->Device() || !linkUp() || !m_session->AllReceived() || c < 0 || c >= ChannelCount)
        return;
    TRemoteSettings &settings = m_session->settings();
    const TSettingsSection *section = settings.FindSection(channelSectionName(c));
    if (!section)
        return;
    // What is shown here is no edit: the change handlers stay quiet.
    std::vector<std::unique_ptr<QSignalBlocker>> quiet;
    // Every child of the group is blocked until the vector is destroyed when the function returns.
    for (QWidget *w : gbChannel->findChildren<QWidget *>())
        quiet.push_back(std::make_unique<QSignalBlocker>(w));
    const QByteArray &s = section->Working;
    const bool seconds = getFlag(settings.FindSection(General)->Working, general::DelaysInSeconds);
    // Two-digit channel number: c = 4 gives "Channel [ 05 ]".
    gbChannel->setTitle(QStringLiteral("Channel [ %1 ]").arg(c + 1, 2, 10, QLatin1Char('0')));
    edChFreq->setValue(getNumber(s, channel::Frequency) / 100.0);
    const bool active = getFlag(s, channel::Active);
    cbChActive->setChecked(active);
    for (auto [edit, unit, field] : { std::tuple { edChAlarmAfter, cbAAms, channel::AlarmAfter },
             std::tuple { edChAlarmRecovery, cbARms, channel::AlarmRecovery } }) {
        const TDelay delay = delayFromCode(getNumber(s, field), seconds);
        // The unit box gets index 0 for a delay in seconds and 1 otherwise.
        unit->setCurrentIndex(delay.seconds ? 0 : 1);
        // A code beyond the unit's limit is shown as it is.
        const int limit = !seconds ? 255 : delay.seconds ? 59 : 180;
        edit->setRange(0, std::max(limit, delay.value));
        edit->setValue(delay.value);
    }
    // The firmware gate picks either the three route boxes or the alarm type list; applyGates
    // makes only that set visible.
    if (gateNewAlarmRoutes(m_session->Firmware())) {
        const TAlarmRoutes routes = alarmRoutes(s, true);
        cbChGSM->setChecked(routes.gsm);
        cbChEmail->setChecked(routes.email);
        cbChSNMP->setChecked(routes.snmp);
    } else {
        cbChAlarmType->setCurrentIndex(alarmTypeIndex(s));
    }
    for (int i = 0; i < 10; ++i) {
        const TLevelField level = levelField(i);
        // The L/R levels go through lrLevel and the others are raw numbers; all of them go through
        // showNumber, so out-of-range values widen the editor.
        showNumber(edLevels[size_t(i)],
            level.quantity == qtLr ? lrLevel(s, level.value) : getNumber(s, level.value));
        // Index 1 when the check bit is set, 0 when it is clear.
        cbLevelsOO[size_t(i)]->setCurrentIndex(getFlag(s, level.check) ? 1 : 0);
    }
    gbChannel->setEnabled(true);
    EnableChildren(gbChannel, active);
    // Re-enabled after EnableChildren may have disabled it, so an inactive channel can be switched
    // back on.
    cbChActive->setEnabled(true);
}

void TDeviceSettingsForm::applyGates()
{
    const TFirmware firmware = m_session->Firmware();
    const bool newRoutes = gateNewAlarmRoutes(firmware);
    for (QWidget *w :
        std::initializer_list<QWidget *> { cbChGSM, cbChEmail, cbChSNMP, imgChGSM, imgChEmail, imgChSNMP })
        w->setVisible(newRoutes);
    cbChAlarmType->setVisible(!newRoutes);
    // These groups are only ever disabled here, never re-enabled.
    if (!gateSnmp(firmware))
        EnableChildren(gbSNMP, false);
    if (!m_session->settings().HasSection(IfMute))
        EnableChildren(gbIFM, false);
    // The channel grid is repainted because its route icons depend on the firmware gate.
    sgChannels->viewport()->update();
}

void TDeviceSettingsForm::settingsReceived()
{
    applyGates();
    // The gates come first so the controls are filled on pages already fitted to this firmware.
    SettingsToControls();
}
