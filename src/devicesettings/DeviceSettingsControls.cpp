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
#include <QSpinBox>
#include <QTableView>

#include <vector>

using namespace rm;

namespace {

const QString General = QStringLiteral("1");
const QString Gsm = QStringLiteral("3");
const QString Snmp = QStringLiteral("SNMP");
const QString IfMute = QStringLiteral("IFM");

// Column 2..6 of the channel table: the quantity whose levels it shows.
TQuantity quantityOfColumn(int column)
{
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
    return QStringLiteral("%1\t%2").arg(getNumber(section, min)).arg(getNumber(section, max));
}

} // namespace

void TDeviceSettingsForm::createBindings()
{
    auto add = [this](const QString &section, auto read, auto write, auto get, auto set,
                   std::function<bool()> present = {}) {
        TBinding b;
        b.section = section;
        b.read = read;
        b.write = write;
        b.get = get;
        b.set = set;
        b.present = std::move(present);
        m_bindings.append(b);
    };
    auto flag = [&add](const QString &section, QCheckBox *box, TFlagField field,
                    std::function<bool()> present = {}) {
        add(
            section, [field](QByteArrayView s) { return QVariant(getFlag(s, field)); },
            [field](QByteArray &s, const QVariant &v) { setFlag(s, field, v.toBool()); },
            [box] { return QVariant(box->isChecked()); },
            [box](const QVariant &v) { box->setChecked(v.toBool()); }, std::move(present));
    };
    // The first button stands for the set bit.
    auto radio = [&add](QRadioButton *set, QRadioButton *clear, TFlagField field) {
        add(
            General, [field](QByteArrayView s) { return QVariant(getFlag(s, field)); },
            [field](QByteArray &s, const QVariant &v) { setFlag(s, field, v.toBool()); },
            [set] { return QVariant(set->isChecked()); },
            [set, clear](const QVariant &v) { (v.toBool() ? set : clear)->setChecked(true); });
    };
    auto number = [&add](const QString &section, QSpinBox *spin, TNumberField field,
                      std::function<bool()> present = {}) {
        add(
            section, [field](QByteArrayView s) { return QVariant(getNumber(s, field)); },
            [field](QByteArray &s, const QVariant &v) { setNumber(s, field, v.toInt()); },
            [spin] { return QVariant(spin->value()); },
            [spin](const QVariant &v) { showNumber(spin, v.toInt()); }, std::move(present));
    };
    auto text = [&add](const QString &section, QLineEdit *edit, TTextField field,
                    std::function<bool()> present = {}) {
        add(
            section, [field](QByteArrayView s) { return QVariant(getText(s, field)); },
            [field](QByteArray &s, const QVariant &v) { setText(s, field, v.toString()); },
            [edit] { return QVariant(edit->text()); },
            [edit](const QVariant &v) { edit->setText(v.toString()); }, std::move(present));
    };
    auto sw = [&add](const QString &section, QCheckBox *box, TSwitchField field) {
        add(
            section, [field](QByteArrayView s) { return QVariant(getSwitch(s, field)); },
            [field](QByteArray &s, const QVariant &v) { setSwitch(s, field, v.toBool()); },
            [box] { return QVariant(box->isChecked()); },
            [box](const QVariant &v) { box->setChecked(v.toBool()); });
    };
    auto accountOptions = [this] { return gateEmailAccountOptions(m_session->Firmware()); };

    flag(General, cbForcedMono, general::ForcedMono);
    radio(rbDeemph75, rbDeemph50, general::Deemphasis75);
    radio(rbNarrow, rbWide, general::NarrowBandwidth);
    radio(rbRBDS, rbRDS, general::Rbds);
    flag(General, cbDST, general::DaylightSaving);
    flag(General, cbSNTP, general::InternetClockSync);
    // The scheduler and the hold time are written as they change and shown by FillChannelTable;
    // their bindings only keep their place in the order.
    add(
        General, [](QByteArrayView s) { return QVariant(getFlag(s, general::Scheduler)); },
        [](QByteArray &s, const QVariant &v) { setFlag(s, general::Scheduler, v.toBool()); },
        [this] { return QVariant(cbScheduler->isChecked()); }, [](const QVariant &) {});
    flag(General, cbEmail, general::EmailNotification);
    flag(General, cbGSM, general::GsmNotification);
    // An index the list does not have shows no zone and is kept.
    add(
        General, [](QByteArrayView s) { return QVariant(getNumber(s, general::TimeZone)); },
        [](QByteArray &s, const QVariant &v) { setNumber(s, general::TimeZone, v.toInt()); },
        [this] { return QVariant(cbTimeZone->currentIndex()); },
        [this](const QVariant &v) {
            const int index = v.toInt();
            cbTimeZone->setCurrentIndex(index < cbTimeZone->count() ? index : -1);
        });
    add(
        General, [](QByteArrayView s) { return QVariant(getNumber(s, general::HoldTime)); },
        [](QByteArray &s, const QVariant &v) { setNumber(s, general::HoldTime, v.toInt()); },
        [this] { return QVariant(edChannelHoldTime->value()); }, [](const QVariant &) {});
    number(General, edAppPort, general::AppPort);
    number(General, edStatusPort, general::StatusPort);
    number(General, edFTPDataPort, general::FtpDataPort);
    number(General, edFTPCommPort, general::FtpCommandPort);
    number(General, edHTTPPort, general::HttpPort);
    text(General, edSiteName, general::SiteName);
    text(General, edSerVer, general::DeviceId);
    text(General, edFTPUser, general::FtpUser);
    text(General, edFTPPass, general::FtpPassword);

    const struct
    {
        QLineEdit *recipient, *server, *user, *password;
        QSpinBox *port;
        QCheckBox *ssl, *auth;
    } accounts[2] = {
        { edRecepient1, edServer1, edUserName1, edPass1, edPrimaryPort, cbPrimaryUseSSL, cbPrimaryAuth },
        { edRecepient2, edServer2, edUserName2, edPass2, edSecondPort, cbSecondUseSSL, cbSecondAuth },
    };
    for (int a = 0; a < 2; ++a) {
        const QString n = QString::number(a + 1);
        text(QStringLiteral("2To") + n, accounts[a].recipient, email::Text);
        text(QStringLiteral("2Serv") + n, accounts[a].server, email::Text);
        text(QStringLiteral("2User") + n, accounts[a].user, email::Text);
        text(QStringLiteral("2Pass") + n, accounts[a].password, email::Password);
    }
    for (int a = 0; a < 2; ++a) {
        const QString pass = QStringLiteral("2Pass") + QString::number(a + 1);
        number(pass, accounts[a].port, email::Port, accountOptions);
        flag(pass, accounts[a].ssl, email::UseSsl, accountOptions);
        flag(pass, accounts[a].auth, email::Authenticate, accountOptions);
    }

    for (int g = 0; g < gsm::NumberCount; ++g) {
        QLineEdit *edit = (g == 0) ? edGSM1 : (g == 1) ? edGSM2 : edGSM3;
        add(
            Gsm, [g](QByteArrayView s) { return QVariant(gsmNumber(s, g)); },
            [g](QByteArray &s, const QVariant &v) { setGsmNumber(s, g, v.toString()); },
            [edit] { return QVariant(edit->text()); },
            [edit](const QVariant &v) { edit->setText(v.toString()); });
    }
    number(Gsm, edCallDuration, gsm::CallDuration);

    sw(Snmp, cbEnableSNMP, snmp::AgentEnabled);
    sw(Snmp, cbEnableTrap, snmp::TrapsEnabled);
    number(Snmp, edAgentPort, snmp::AgentPort);
    number(Snmp, edManagerPort, snmp::ManagerPort);
    number(Snmp, edAgentID, snmp::AgentId);
    text(Snmp, edCommunity, snmp::Community);
    add(
        Snmp, [](QByteArrayView s) { return QVariant(ipv4ToText(snmpManagerIp(s))); },
        [](QByteArray &s, const QVariant &v) {
            if (const auto address = ipv4FromText(v.toString()))
                setSnmpManagerIp(s, *address);
        },
        [this] { return QVariant(edManagerIP->Text()); },
        [this](const QVariant &v) { edManagerIP->setText(v.toString()); });
    sw(IfMute, cbIFMEnable, ifmute::Enabled);
    number(IfMute, edIFMThr, ifmute::Threshold);
    // The login password last: it is what the receiver asks for next time.
    text(General, edPassword, general::DevicePassword);
}

void TDeviceSettingsForm::SettingsToControls()
{
    TRemoteSettings &settings = m_session->settings();
    for (TBinding &b : m_bindings) {
        const TSettingsSection *section = settings.FindSection(b.section);
        if (!section || !section->Received || (b.present && !b.present())) {
            b.shown = QVariant();
            continue;
        }
        b.set(b.read(section->Working));
        b.shown = b.get();
    }
    FillChannelTable();

    const bool options = gateEmailAccountOptions(m_session->Firmware());
    for (QWidget *w : std::initializer_list<QWidget *> { edPrimaryPort, cbPrimaryUseSSL, cbPrimaryAuth,
             cbPrimaryDefault, edSecondPort, cbSecondUseSSL, cbSecondAuth, cbSecondDefault })
        w->setEnabled(options);
    if (options) {
        for (int a = 1; a <= 2; ++a) {
            const QString n = QString::number(a);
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
    btnTimeSync->setEnabled(general && !getFlag(general->Working, general::InternetClockSync));
}

void TDeviceSettingsForm::ControlsToSettings()
{
    TRemoteSettings &settings = m_session->settings();
    for (TBinding &b : m_bindings) {
        TSettingsSection *section = settings.FindSection(b.section);
        if (!section || !b.shown.isValid() || (b.present && !b.present()))
            continue;
        const QVariant value = b.get();
        // A value the control could not show (a port outside its range, an unknown time zone)
        // stays as the receiver sent it unless the operator changed that control.
        if (value != b.shown) {
            b.write(section->Working, value);
            b.shown = value;
        }
    }
}

void TDeviceSettingsForm::FillChannelTable()
{
    TRemoteSettings &settings = m_session->settings();
    if (!m_session->AllReceived())
        return;
    const QByteArray general = settings.FindSection(General)->Working;
    {
        const QSignalBlocker blockScheduler(cbScheduler);
        cbScheduler->setChecked(getFlag(general, general::Scheduler));
    }
    {
        const QSignalBlocker blockHold(edChannelHoldTime);
        edChannelHoldTime->setValue(getNumber(general, general::HoldTime));
    }
    const bool seconds = getFlag(general, general::DelaysInSeconds);
    ChannelTable->Clear();
    for (int c = 0; c < ChannelCount; ++c) {
        const TSettingsSection *section = settings.FindSection(channelSectionName(c));
        if (!section)
            continue;
        const QByteArray &s = section->Working;
        ChannelTable->SetCell(0, c, QString::number(c + 1));
        ChannelTable->SetCell(1, c, FormatReal(getNumber(s, channel::Frequency) / 100.0));
        ChannelTable->SetCell(2, c, levelPair(s, channel::MpxMin, channel::MpxMax));
        ChannelTable->SetCell(3, c, levelPair(s, channel::RfMin, channel::RfMax));
        ChannelTable->SetCell(4, c, levelPair(s, channel::PilotMin, channel::PilotMax));
        ChannelTable->SetCell(5, c, levelPair(s, channel::RdsMin, channel::RdsMax));
        ChannelTable->SetCell(
            6, c, QStringLiteral("%1\t%2").arg(lrLevel(s, channel::LrMin)).arg(lrLevel(s, channel::LrMax)));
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
    const bool loaded = m_session->Device() && m_session->AllReceived();
    const QByteArray channelBytes
        = loaded && row > 0 && m_session->settings().FindSection(channelSectionName(row - 1))
        ? m_session->settings().FindSection(channelSectionName(row - 1))->Working
        : QByteArray();
    if (phase == 0) {
        QColor brush = Qt::white;
        QColor font = Qt::black;
        if (row == 0) {
            brush = sgChannels->palette().color(QPalette::Button);
        } else if (loaded) {
            const bool active = getFlag(channelBytes, channel::Active);
            const bool selected = state & QStyle::State_Selected;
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
    if (row == 0 || !loaded)
        return;
    const int top = rect.top() + (rect.height() - 16) / 2;
    auto icon
        = [&painter, top](int x, int index) { painter.drawImage(x, top, Artwork::schedulerIcon(index)); };
    if (column >= 2 && column <= 6) {
        const TQuantity q = quantityOfColumn(column);
        icon(rect.left() + 2, getFlag(channelBytes, minCheckField(q)) ? 0 : 1);
        icon(rect.right() - 18, getFlag(channelBytes, maxCheckField(q)) ? 0 : 1);
        rect.adjust(18, 0, -18, 0);
    } else if (column == 9) {
        const quint8 routes = quint8(getNumber(channelBytes, { channel::RoutesOffset, 1 }));
        if (gateNewAlarmRoutes(m_session->Firmware())) {
            const int x0 = rect.left() + (rect.width() - 48) / 3;
            icon(x0, routes & 0x01 ? 4 : 5);
            icon(x0 + 18, routes & 0x02 ? 2 : 3);
            icon(x0 + 37, routes & 0x04 ? 6 : 7);
            rect.setLeft(x0 + 53);
        } else {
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
    if (!m_session->Device() || !linkUp() || !m_session->AllReceived() || c < 0 || c >= ChannelCount)
        return;
    TRemoteSettings &settings = m_session->settings();
    const TSettingsSection *section = settings.FindSection(channelSectionName(c));
    if (!section)
        return;
    // What is shown here is no edit: the change handlers stay quiet.
    std::vector<std::unique_ptr<QSignalBlocker>> quiet;
    for (QWidget *w : gbChannel->findChildren<QWidget *>())
        quiet.push_back(std::make_unique<QSignalBlocker>(w));
    const QByteArray &s = section->Working;
    const bool seconds = getFlag(settings.FindSection(General)->Working, general::DelaysInSeconds);
    gbChannel->setTitle(QStringLiteral("Channel [ %1 ]").arg(c + 1, 2, 10, QLatin1Char('0')));
    edChFreq->setValue(getNumber(s, channel::Frequency) / 100.0);
    const bool active = getFlag(s, channel::Active);
    cbChActive->setChecked(active);
    for (auto [edit, unit, field] : { std::tuple { edChAlarmAfter, cbAAms, channel::AlarmAfter },
             std::tuple { edChAlarmRecovery, cbARms, channel::AlarmRecovery } }) {
        const TDelay delay = delayFromCode(getNumber(s, field), seconds);
        unit->setCurrentIndex(delay.seconds ? 0 : 1);
        // A code beyond the unit's limit is shown as it is.
        const int limit = !seconds ? 255 : delay.seconds ? 59 : 180;
        edit->setRange(0, std::max(limit, delay.value));
        edit->setValue(delay.value);
    }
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
        showNumber(edLevels[size_t(i)],
            level.quantity == qtLr ? lrLevel(s, level.value) : getNumber(s, level.value));
        cbLevelsOO[size_t(i)]->setCurrentIndex(getFlag(s, level.check) ? 1 : 0);
    }
    gbChannel->setEnabled(true);
    EnableChildren(gbChannel, active);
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
    if (!gateSnmp(firmware))
        EnableChildren(gbSNMP, false);
    if (!m_session->settings().HasSection(IfMute))
        EnableChildren(gbIFM, false);
    sgChannels->viewport()->update();
}

void TDeviceSettingsForm::settingsReceived()
{
    applyGates();
    SettingsToControls();
}
