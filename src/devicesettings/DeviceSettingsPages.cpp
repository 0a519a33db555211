// The pages "General", "Alarms", "Scheduler" and "Status Log": their controls and layout.
#include "DeviceSettingsForm.h"

#include "SettingsSession.h"

#include "Artwork.h"
#include "CustomTable.h"
#include "IPEdit.h"
#include "InputDialog.h"
#include "SectionFields.h"
#include "StatusLogModel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

#include "AdminTreeView.h"

using namespace rm;

namespace {

// The spin box is parented to the given widget, so Qt deletes it with that widget; its range is
// inclusive, and QSpinBox clamps any value set outside it.
QSpinBox *newSpin(QWidget *parent, const char *name, int min, int max)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(min, max);
    return spin;
}

// The caption is set on the box itself and no state is set, so every box made here starts
// unchecked.
QCheckBox *newCheck(QWidget *parent, const char *name, const QString &caption)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QRadioButton *newRadio(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new QRadioButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// Items are added in list order, so index 0 is the first text and is the current item after
// creation.
QComboBox *newCombo(QWidget *parent, const char *name, const QStringList &items)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->addItems(items);
    return combo;
}

QGroupBox *newGroup(QWidget *parent, const char *name, const QString &caption)
{
    auto *group = new QGroupBox(caption, parent);
    group->setObjectName(QString::fromLatin1(name));
    return group;
}

// The layout is installed on the group box itself, so form->parentWidget() returns that group; the
// add helpers below rely on this to parent their widgets to the right group.
QFormLayout *formOf(QGroupBox *group)
{
    auto *form = new QFormLayout(group);
    form->setContentsMargins(6, 4, 6, 4);
    form->setVerticalSpacing(3);
    return form;
}

QSpinBox *addSpin(QFormLayout *form, const char *name, const QString &caption, int min, int max)
{
    // The spin box is added as a labelled row, and the pointer is returned so the caller can keep
    // it in a member.
    QSpinBox *spin = newSpin(form->parentWidget(), name, min, max);
    form->addRow(caption, spin);
    return spin;
}

QCheckBox *addCheck(QFormLayout *form, const char *name, const QString &caption)
{
    QCheckBox *box = newCheck(form->parentWidget(), name, caption);
    // The row is added without a label, so the box spans the whole form width with its caption
    // beside the tick.
    form->addRow(box);
    return box;
}

// An edit that takes as much text as the field holds.
QLineEdit *fieldEdit(QFormLayout *form, const char *name, const TFieldRow &field)
{
    // The limit is one less than the field's size, so a field of size 33 accepts at most 32
    // characters and one byte of the field is never filled by the edit.
    return NewLineEdit(form->parentWidget(), name, int(field.size) - 1);
}

QLineEdit *addEdit(QFormLayout *form, const char *name, const QString &caption, const TFieldRow &field)
{
    // The limited edit goes into a labelled row; the caller stores the returned edit in its
    // member.
    QLineEdit *edit = fieldEdit(form, name, field);
    form->addRow(caption, edit);
    return edit;
}

// Two radio buttons for the two values of one flag, in a row of their own group.
QWidget *radioPair(QWidget *parent, QRadioButton *first, QRadioButton *second)
{
    // Each pair gets its own row widget and its own QButtonGroup, so checking one button unchecks
    // only its partner, never the buttons of other pairs in the same group box.
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    first->setParent(row);
    second->setParent(row);
    layout->addWidget(first);
    layout->addWidget(second);
    // The trailing stretch keeps both buttons at the left of the form field.
    layout->addStretch(1);
    auto *group = new QButtonGroup(row);
    group->addButton(first);
    group->addButton(second);
    return row;
}

// A password shown masked, with a "Show" box beside it that is no setting of the receiver.
QWidget *maskedEdit(QWidget *parent, QLineEdit *edit, const char *showName)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    edit->setParent(row);
    // The toggle is made by AddShowToggle for this edit and parented to the same row, then tagged
    // with the dynamic property viewOption.
    QCheckBox *show = AddShowToggle(edit, row, showName);
    show->setProperty("viewOption", true);
    // The edit gets stretch 1, so it takes the row's spare width while the toggle keeps its
    // natural size.
    layout->addWidget(edit, 1);
    layout->addWidget(show);
    return row;
}

QLineEdit *addMasked(
    QFormLayout *form, const char *name, const QString &caption, const TFieldRow &field, const char *showName)
{
    QLineEdit *edit = fieldEdit(form, name, field);
    // The form holds the row widget, but the returned pointer is the edit itself, so the caller's
    // member points at the text field.
    form->addRow(caption, maskedEdit(form->parentWidget(), edit, showName));
    return edit;
}

QWidget *row(QWidget *parent, std::initializer_list<QWidget *> widgets)
{
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    // Each widget is moved into the new row in list order, and the stretch after them packs them
    // to the left.
    for (QWidget *w : widgets) {
        w->setParent(box);
        layout->addWidget(w);
    }
    layout->addStretch(1);
    return box;
}

QLabel *iconLabel(QWidget *parent, const char *name, int icon)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // The image comes from Artwork::schedulerIcon for the given index and is converted once to a
    // pixmap.
    label->setPixmap(QPixmap::fromImage(Artwork::schedulerIcon(icon)));
    return label;
}

// The page itself scrolls when the window is at its smallest.
QWidget *scrollPage(QTabWidget *pages, const char *name, const QString &caption, QWidget *&content)
{
    auto *page = new QWidget(pages);
    page->setObjectName(QString::fromLatin1(name));
    auto *scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // content is handed back through the reference; the caller installs its own layout on it. With
    // setWidgetResizable the content grows with the page, and scroll bars appear only when the
    // page is smaller than the content's minimum size.
    content = new QWidget(scroll);
    scroll->setWidget(content);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    // The tab is appended, so the order in which the create functions run decides the tab order in
    // pcMain.
    pages->addTab(page, caption);
    return page;
}

} // namespace

void TDeviceSettingsForm::createGeneralPage()
{
    QWidget *content = nullptr;
    tabGeneral = scrollPage(pcMain, "tabGeneral", QStringLiteral("General"), content);

    QGroupBox *tuner = newGroup(content, "gbTuner", QStringLiteral("Tuner"));
    QFormLayout *form = formOf(tuner);
    cbForcedMono = addCheck(form, "cbForcedMono", QStringLiteral("Forced Mono"));
    // No button of any pair is checked here; the initial choice of each pair is left to whatever
    // fills the controls later.
    rbDeemph50 = newRadio(tuner, "rbDeemph50", QStringLiteral("50 \u00B5s"));
    rbDeemph75 = newRadio(tuner, "rbDeemph75", QStringLiteral("75 \u00B5s"));
    form->addRow(QStringLiteral("De-emphasis"), radioPair(tuner, rbDeemph50, rbDeemph75));
    rbWide = newRadio(tuner, "rbWide", QStringLiteral("Wide"));
    rbNarrow = newRadio(tuner, "rbNarrow", QStringLiteral("Narrow"));
    form->addRow(QStringLiteral("Bandwidth"), radioPair(tuner, rbWide, rbNarrow));
    rbRDS = newRadio(tuner, "rbRDS", QStringLiteral("RDS"));
    rbRBDS = newRadio(tuner, "rbRBDS", QStringLiteral("RBDS"));
    form->addRow(QStringLiteral("Data"), radioPair(tuner, rbRDS, rbRBDS));

    // gbIFM is kept as a member, while tuner, time, ports, site and ftp are locals used only to
    // lay out this page.
    gbIFM = newGroup(content, "gbIFM", QStringLiteral("IF Mute"));
    form = formOf(gbIFM);
    cbIFMEnable = addCheck(form, "cbIFMEnable", QStringLiteral("Enabled"));
    // The threshold accepts 10 to 50 only.
    edIFMThr = addSpin(form, "edIFMThr", QStringLiteral("Threshold [dB\u00B5V]"), 10, 50);

    QGroupBox *time = newGroup(content, "gbTime", QStringLiteral("Time"));
    form = formOf(time);
    // The items come from timeZoneTexts(), so a combo index refers to a position in that list.
    cbTimeZone = newCombo(time, "cbTimeZone", timeZoneTexts());
    form->addRow(QStringLiteral("Time Zone"), cbTimeZone);
    cbDST = addCheck(form, "cbDST", QStringLiteral("Daylight Saving Time"));
    cbSNTP = addCheck(form, "cbSNTP", QStringLiteral("Internet Time Synchronization"));
    btnTimeSync = new QPushButton(QStringLiteral("Sync"), time);
    btnTimeSync->setObjectName(QStringLiteral("btnTimeSync"));
    form->addRow(QStringLiteral("Set the receiver's clock"), btnTimeSync);

    QGroupBox *ports = newGroup(content, "gbPorts", QStringLiteral("Ports"));
    form = formOf(ports);
    // The application, status and FTP data ports accept 1024 to 5000; the FTP command port starts
    // at 21 and HTTP at 80; all five stop at 5000.
    edAppPort = addSpin(form, "edAppPort", QStringLiteral("Application Port"), 1024, 5000);
    edStatusPort = addSpin(form, "edStatusPort", QStringLiteral("Status Port"), 1024, 5000);
    edFTPDataPort = addSpin(form, "edFTPDataPort", QStringLiteral("FTP Data Port"), 1024, 5000);
    edFTPCommPort = addSpin(form, "edFTPCommPort", QStringLiteral("FTP Command Port"), 21, 5000);
    edHTTPPort = addSpin(form, "edHTTPPort", QStringLiteral("HTTP Port"), 80, 5000);

    QGroupBox *site = newGroup(content, "gbSite", QStringLiteral("Device"));
    form = formOf(site);
    edSiteName = addEdit(form, "edSiteName", QStringLiteral("Site Name"), general::SiteName);
    // The device ID edit gets its own QLabel instead of addEdit, so that label and edit can both
    // be hidden; they remain in the form, read-only and invisible.
    edSerVer = fieldEdit(form, "edSerVer", general::DeviceId);
    edSerVer->setReadOnly(true);
    auto *deviceId = new QLabel(QStringLiteral("Device ID"), site);
    deviceId->setObjectName(QStringLiteral("lbSerVer"));
    form->addRow(deviceId, edSerVer);
    deviceId->hide();
    edSerVer->hide();
    // The "Show" box is named cbShowPassword and is added next to the masked edit by addMasked.
    edPassword = addMasked(
        form, "edPassword", QStringLiteral("Current Password"), general::DevicePassword, "cbShowPassword");

    QGroupBox *ftp = newGroup(content, "gbFTPAccount", QStringLiteral("FTP Account"));
    form = formOf(ftp);
    edFTPUser = addEdit(form, "edFTPUser", QStringLiteral("User Name"), general::FtpUser);
    edFTPPass
        = addMasked(form, "edFTPPass", QStringLiteral("Password"), general::FtpPassword, "cbShowFTPPass");

    // Column 0 holds tuner, IF mute and time; column 1 holds ports across rows 0 and 1, then
    // device and FTP account. The stretch on row 4 takes spare height so the groups stay at the
    // top, and both columns share the width equally.
    auto *grid = new QGridLayout(content);
    grid->addWidget(tuner, 0, 0);
    grid->addWidget(gbIFM, 1, 0);
    grid->addWidget(time, 2, 0);
    grid->addWidget(ports, 0, 1, 2, 1);
    grid->addWidget(site, 2, 1);
    grid->addWidget(ftp, 3, 1);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
}

void TDeviceSettingsForm::createAlarmsPage()
{
    QWidget *content = nullptr;
    tabAlarms = scrollPage(pcMain, "tabAlarms", QStringLiteral("Alarms"), content);

    // One entry per email group: the addresses of the form's member pointers to fill, and object
    // names in the order recipient, server, user, password, port, SSL, authentication, defaults,
    // then the password's "Show" box.
    struct TAccount
    {
        const char *group;
        QString caption;
        QLineEdit **recipient, **server, **user, **password;
        QSpinBox **port;
        QCheckBox **ssl, **auth, **defaults;
        const char *names[9];
    };
    // The loop writes each new widget through these addresses, so after it runs the members such
    // as edServer1 and edSecondPort point at live widgets.
    const TAccount accounts[] = {
        { "gbPrimaryEmail", QStringLiteral("Primary Email"), &edRecepient1, &edServer1, &edUserName1,
            &edPass1, &edPrimaryPort, &cbPrimaryUseSSL, &cbPrimaryAuth, &cbPrimaryDefault,
            { "edRecepient1", "edServer1", "edUserName1", "edPass1", "edPrimaryPort", "cbPrimaryUseSSL",
                "cbPrimaryAuth", "cbPrimaryDefault", "cbShowPass1" } },
        { "gbSecondEmail", QStringLiteral("Secondary Email"), &edRecepient2, &edServer2, &edUserName2,
            &edPass2, &edSecondPort, &cbSecondUseSSL, &cbSecondAuth, &cbSecondDefault,
            { "edRecepient2", "edServer2", "edUserName2", "edPass2", "edSecondPort", "cbSecondUseSSL",
                "cbSecondAuth", "cbSecondDefault", "cbShowPass2" } },
    };
    // The groups are collected in array order, so index 0 is the primary account and index 1 the
    // secondary one when the grid places them.
    QList<QGroupBox *> accountGroups;
    for (const TAccount &a : accounts) {
        QGroupBox *group = newGroup(content, a.group, a.caption);
        QFormLayout *form = formOf(group);
        *a.recipient = addEdit(form, a.names[0], QStringLiteral("Recipient"), email::Recipient);
        *a.server = addEdit(form, a.names[1], QStringLiteral("SMTP Server"), email::Server);
        *a.user = addEdit(form, a.names[2], QStringLiteral("User Name"), email::User);
        *a.password = addMasked(form, a.names[3], QStringLiteral("Password"), email::Password, a.names[8]);
        *a.port = addSpin(form, a.names[4], QStringLiteral("Port"), 1, 65535);
        *a.ssl = newCheck(group, a.names[5], QStringLiteral("Use SSL"));
        *a.auth = newCheck(group, a.names[6], QStringLiteral("Authentication"));
        // Use SSL and Authentication share a single row without a label.
        form->addRow(row(group, { *a.ssl, *a.auth }));
        *a.defaults = addCheck(form, a.names[7], QStringLiteral("Use Defaults"));
        // Each group is appended after its form is complete; the grid below places them only after
        // both exist.
        accountGroups.append(group);
    }

    QGroupBox *notification = newGroup(content, "gbNotification", QStringLiteral("Notification"));
    QFormLayout *form = formOf(notification);
    cbEmail = addCheck(form, "cbEmail", QStringLiteral("Email Notification"));
    // The two notification boxes are independent, so both may be checked at once.
    cbGSM = addCheck(form, "cbGSM", QStringLiteral("GSM Notification"));

    QGroupBox *gsmNumbers = newGroup(content, "gbGSMNumbers", QStringLiteral("GSM"));
    form = formOf(gsmNumbers);
    edGSM1 = addEdit(form, "edGSM1", QStringLiteral("GSM Number 1"), gsm::Number1);
    edGSM2 = addEdit(form, "edGSM2", QStringLiteral("GSM Number 2"), gsm::Number2);
    edGSM3 = addEdit(form, "edGSM3", QStringLiteral("GSM Number 3"), gsm::Number3);
    // The call duration accepts 30 to 300 seconds.
    edCallDuration = addSpin(form, "edCallDuration", QStringLiteral("Call Duration [s]"), 30, 300);

    gbSNMP = newGroup(content, "gbSNMP", QStringLiteral("SNMP"));
    form = formOf(gbSNMP);
    cbEnableSNMP = addCheck(form, "cbEnableSNMP", QStringLiteral("Enable SNMP Agent"));
    cbEnableTrap = addCheck(form, "cbEnableTrap", QStringLiteral("Enable Traps"));
    // Both SNMP ports and the agent ID accept the full range 1 to 65535.
    edAgentPort = addSpin(form, "edAgentPort", QStringLiteral("Agent Port"), 1, 65535);
    edManagerPort = addSpin(form, "edManagerPort", QStringLiteral("Manager Port"), 1, 65535);
    edAgentID = addSpin(form, "edAgentID", QStringLiteral("Agent ID"), 1, 65535);
    edCommunity = addEdit(form, "edCommunity", QStringLiteral("Community"), snmp::Community);
    // The manager address uses TIPEdit rather than a line edit and is added as a labelled row.
    edManagerIP = new TIPEdit(gbSNMP);
    edManagerIP->setObjectName(QStringLiteral("edManagerIP"));
    form->addRow(QStringLiteral("Manager IP"), edManagerIP);

    auto *grid = new QGridLayout(content);
    // Each account group spans rows 0 and 1 of its own column; column 2 stacks notification, GSM
    // and SNMP, so SNMP sits in row 2 below the accounts' span.
    grid->addWidget(accountGroups[0], 0, 0, 2, 1);
    grid->addWidget(accountGroups[1], 0, 1, 2, 1);
    grid->addWidget(notification, 0, 2);
    grid->addWidget(gsmNumbers, 1, 2);
    grid->addWidget(gbSNMP, 2, 2);
    // Row 3 takes the spare height and the three columns share the width equally.
    grid->setRowStretch(3, 1);
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);
}

void TDeviceSettingsForm::createSchedulerPage()
{
    QWidget *content = nullptr;
    tabScheduler = scrollPage(pcMain, "tabScheduler", QStringLiteral("Scheduler"), content);

    cbScheduler = newCheck(content, "cbScheduler", QStringLiteral("Scheduler Active"));
    // The channel hold time accepts 1 to 255 and shows the unit as a suffix.
    edChannelHoldTime = newSpin(content, "edChannelHoldTime", 1, 255);
    edChannelHoldTime->setSuffix(QStringLiteral(" s"));
    auto *holdLabel = new QLabel(QStringLiteral("Channel Hold Time"), content);
    holdLabel->setBuddy(edChannelHoldTime);
    btnDeactivateAll = new QPushButton(QStringLiteral("Deactivate All"), content);
    btnDeactivateAll->setObjectName(QStringLiteral("btnDeactivateAll"));
    // The top row has no parent widget yet; it is added to the content's layout at the end of this
    // function.
    auto *top = new QHBoxLayout;
    top->addWidget(cbScheduler);
    top->addSpacing(20);
    top->addWidget(holdLabel);
    top->addWidget(edChannelHoldTime);
    top->addStretch(1);
    top->addWidget(btnDeactivateAll);

    sgChannels = new QTableView(content);
    sgChannels->setObjectName(QStringLiteral("sgChannels"));
    sgChannels->setMinimumHeight(180);
    // The 10 passed here matches the 10 entries of the captions and widths arrays below; each
    // column c gets captions[c] and widths[c].
    ChannelTable = new TCustomTable(10, ChannelCount, this);
    ChannelTable->Attach(sgChannels);
    // Captions keep their newline and tab characters as they are given to SetColumnCaption; they
    // are decoded as UTF-8 because of the µ sign.
    static const char *const captions[10] = { "No", "Frequency\n[MHz]", "MPX [kHz]\nMin\tMax",
        "RF [dB\u00B5V]\nMin\tMax", "PILOT [kHz]\nMin\tMax", "RDS [kHz]\nMin\tMax", "L/R [dB]\nMin\tMax",
        "Alarm\nAfter", "Recovery\nTime", "Alarm\nType" };
    static const int widths[10] = { 25, 60, 90, 90, 90, 90, 90, 50, 55, 58 };
    for (int c = 0; c < 10; ++c) {
        ChannelTable->SetColumnCaption(c, QString::fromUtf8(captions[c]));
        sgChannels->setColumnWidth(c, widths[c]);
    }
    // Rows are fixed at 20 pixels by default.
    sgChannels->verticalHeader()->setDefaultSectionSize(20);
    // Every cell draw is passed to DrawChannelCell with its arguments unchanged; rect is passed by
    // reference, so the callee may change it.
    ChannelTable->setOnDrawCell(
        [this](int phase, int column, QRect &rect, QPainter &painter, QStyle::State state, int gridRow) {
            DrawChannelCell(phase, column, rect, painter, state, gridRow);
        });
    // A click on a caption changes nothing: no one listens to captionClicked.
    connect(sgChannels->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        &TDeviceSettingsForm::ShowChannel);

    // One editor group for the channel chosen in the table; its controls are children of gbChannel
    // so that disabling the group disables all of them.
    gbChannel = newGroup(content, "gbChannel", QStringLiteral("Channel"));
    auto *channel = new QVBoxLayout(gbChannel);
    channel->setContentsMargins(6, 4, 6, 4);
    edChFreq = new QDoubleSpinBox(gbChannel);
    edChFreq->setObjectName(QStringLiteral("edChFreq"));
    edChFreq->setDecimals(2);
    edChFreq->setSingleStep(0.05);
    // The frequency has two decimals, a step of 0.05 and a range of 0 to 655.35.
    edChFreq->setRange(0, 655.35);
    cbChActive = newCheck(gbChannel, "cbChActive", QStringLiteral("Active"));
    edChAlarmAfter = newSpin(gbChannel, "edChAlarmAfter", 0, 255);
    // Index 0 of both unit combos is "sec" and index 1 is "min".
    cbAAms = newCombo(gbChannel, "cbAAms", { QStringLiteral("sec"), QStringLiteral("min") });
    edChAlarmRecovery = newSpin(gbChannel, "edChAlarmRecovery", 0, 255);
    cbARms = newCombo(gbChannel, "cbARms", { QStringLiteral("sec"), QStringLiteral("min") });
    cbChGSM = newCheck(gbChannel, "cbChGSM", QStringLiteral("GSM"));
    cbChEmail = newCheck(gbChannel, "cbChEmail", QStringLiteral("Email"));
    cbChSNMP = newCheck(gbChannel, "cbChSNMP", QStringLiteral("SNMP"));
    // Each icon label is placed before its checkbox in the routes row; the numbers are icon
    // indices passed to Artwork::schedulerIcon.
    imgChGSM = iconLabel(gbChannel, "imgChGSM", 4);
    imgChEmail = iconLabel(gbChannel, "imgChEmail", 2);
    imgChSNMP = iconLabel(gbChannel, "imgChSNMP", 6);
    cbChAlarmType = newCombo(gbChannel, "cbChAlarmType", alarmTypeTexts());
    auto *first = new QHBoxLayout;
    first->addWidget(new QLabel(QStringLiteral("Frequency [MHz]"), gbChannel));
    first->addWidget(edChFreq);
    first->addWidget(cbChActive);
    first->addSpacing(12);
    first->addWidget(new QLabel(QStringLiteral("Alarm After"), gbChannel));
    first->addWidget(edChAlarmAfter);
    first->addWidget(cbAAms);
    first->addSpacing(12);
    first->addWidget(new QLabel(QStringLiteral("Recovery Time"), gbChannel));
    first->addWidget(edChAlarmRecovery);
    first->addWidget(cbARms);
    first->addStretch(1);
    channel->addLayout(first);
    auto *routes = new QHBoxLayout;
    routes->addWidget(new QLabel(QStringLiteral("Alarm Type"), gbChannel));
    // cbChAlarmType is added to the row as well, but it is hidden further down, so only the icons
    // and the three boxes show.
    for (QWidget *w : std::initializer_list<QWidget *> {
             imgChGSM, cbChGSM, imgChEmail, cbChEmail, imgChSNMP, cbChSNMP, cbChAlarmType })
        routes->addWidget(w);
    routes->addStretch(1);
    channel->addLayout(routes);

    // minRange is the range of the minimum spin box and maxRange that of the maximum one; names
    // are min edit, max edit, min on/off, max on/off.
    struct TLevel
    {
        const char *group;
        QString caption;
        const char *names[4];
        int minRange[2];
        int maxRange[2];
    };
    // Level q fills slots 2q and 2q+1 of edLevels and cbLevelsOO in this array's order (RF, MPX,
    // L/R, PILOT, RDS), not in the table's column order; for example L/R is q=2 and uses slots 4
    // and 5, with ranges -35 to 1 and -25 to 2.
    const TLevel levels[5] = {
        { "gbRF", QStringLiteral("RF Level [dB\u00B5V]"), { "edRFMin", "edRFMax", "cbRFMinOO", "cbRFMaxOO" },
            { 9, 70 }, { 10, 75 } },
        { "gbMPX", QStringLiteral("MPX Level [kHz]"), { "edMPXMin", "edMPXMax", "cbMPXMinOO", "cbMPXMaxOO" },
            { 1, 110 }, { 10, 120 } },
        { "gbLR", QStringLiteral("L/R Level [dB]"), { "edLRMin", "edLRMax", "cbLRMinOO", "cbLRMaxOO" },
            { -35, 1 }, { -25, 2 } },
        { "gbPILOT", QStringLiteral("PILOT Level [kHz]"),
            { "edPILOTmin", "edPILOTMax", "cbPILOTMinOO", "cbPILOTMaxOO" }, { 1, 14 }, { 2, 15 } },
        { "gbRDS", QStringLiteral("RDS Level [kHz]"), { "edRDSMin", "edRDSMax", "cbRDSMinOO", "cbRDSMaxOO" },
            { 1, 8 }, { 2, 9 } },
    };
    auto *levelRow = new QHBoxLayout;
    for (int q = 0; q < 5; ++q) {
        const TLevel &level = levels[q];
        QGroupBox *group = newGroup(gbChannel, level.group, level.caption);
        auto *grid = new QGridLayout(group);
        grid->setContentsMargins(4, 2, 4, 2);
        grid->setHorizontalSpacing(3);
        // Index 0 of each on/off combo is "Off" and index 1 is "On".
        const QStringList onOff { QStringLiteral("Off"), QStringLiteral("On") };
        edLevels[size_t(2 * q)] = newSpin(group, level.names[0], level.minRange[0], level.minRange[1]);
        edLevels[size_t(2 * q + 1)] = newSpin(group, level.names[1], level.maxRange[0], level.maxRange[1]);
        cbLevelsOO[size_t(2 * q)] = newCombo(group, level.names[2], onOff);
        cbLevelsOO[size_t(2 * q + 1)] = newCombo(group, level.names[3], onOff);
        // i = 0 is the minimum in grid row 0 and i = 1 the maximum in row 1; the RF minimum, for
        // example, gets the accessible name "RF Level [dBµV] Min", and its combo gets "RF Level
        // [dBµV] Min check".
        for (int i = 0; i < 2; ++i) {
            QSpinBox *edit = edLevels[size_t(2 * q + i)];
            QComboBox *onOffBox = cbLevelsOO[size_t(2 * q + i)];
            edit->setToolTip(i == 0 ? QStringLiteral("Minimum") : QStringLiteral("Maximum"));
            edit->setAccessibleName(
                level.caption + (i == 0 ? QStringLiteral(" Min") : QStringLiteral(" Max")));
            onOffBox->setAccessibleName(edit->accessibleName() + QStringLiteral(" check"));
            grid->addWidget(edit, i, 0);
            grid->addWidget(onOffBox, i, 1);
        }
        levelRow->addWidget(group);
    }
    // The rows of every level group: minimum above, maximum below.
    auto *rowNames = new QVBoxLayout;
    // The stretch above the labels pushes "Min" and "Max" down toward the rows of the level
    // groups.
    rowNames->addStretch(1);
    rowNames->addWidget(new QLabel(QStringLiteral("Min"), gbChannel));
    rowNames->addWidget(new QLabel(QStringLiteral("Max"), gbChannel));
    // Inserted at index 0, the labels sit to the left of the first level group.
    levelRow->insertLayout(0, rowNames);
    channel->addLayout(levelRow);
    // Until a channel is chosen the group shows nothing to change.
    gbChannel->setEnabled(false);
    // The alarm type combo stays in the layout but is never shown by this code.
    cbChAlarmType->hide();

    auto *layout = new QVBoxLayout(content);
    layout->addLayout(top);
    // The table gets stretch 1, so spare height goes to it while the top row and the channel group
    // keep their natural size.
    layout->addWidget(sgChannels, 1);
    layout->addWidget(gbChannel);
}

void TDeviceSettingsForm::createStatusLogPage()
{
    // Unlike the other pages, this one does not scroll; the tree view scrolls by itself.
    tabStatusLog = new QWidget(pcMain);
    tabStatusLog->setObjectName(QStringLiteral("tabStatusLog"));
    rbSLall = newRadio(tabStatusLog, "rbSLall", QStringLiteral("All"));
    rbSLAlarms = newRadio(tabStatusLog, "rbSLAlarms", QStringLiteral("Alarms"));
    rbSLSystem = newRadio(tabStatusLog, "rbSLSystem", QStringLiteral("System"));
    // The three buttons share tabStatusLog as parent and no button group, so Qt's auto-exclusivity
    // makes them a single choice, starting at All.
    rbSLall->setChecked(true);
    // All three buttons go to one slot, which works out the filter from whichever button is
    // checked.
    for (QRadioButton *button : { rbSLall, rbSLAlarms, rbSLSystem })
        connect(button, &QRadioButton::clicked, this, &TDeviceSettingsForm::rbSLallClick);
    auto *filters = new QHBoxLayout;
    filters->addWidget(rbSLall);
    filters->addWidget(rbSLAlarms);
    filters->addWidget(rbSLSystem);
    filters->addStretch(1);

    vtrStatus = new QTreeView(tabStatusLog);
    vtrStatus->setObjectName(QStringLiteral("vtrStatus"));
    // The model wraps the session's status log and is owned by the form, so m_session must already
    // exist when this runs.
    StatusLogModel = new TStatusLogModel(m_session->StatusLog(), this);
    vtrStatus->setModel(StatusLogModel);
    vtrStatus->setItemDelegate(new TGridDelegate(vtrStatus));
    vtrStatus->setRootIsDecorated(false);
    vtrStatus->setUniformRowHeights(true);
    vtrStatus->setAllColumnsShowFocus(true);
    vtrStatus->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Whole rows are selected, several at a time, and no cell can be edited.
    vtrStatus->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vtrStatus->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Column widths come from the model's static columnWidth for each of its ColumnCount columns.
    for (int c = 0; c < TStatusLogModel::ColumnCount; ++c)
        vtrStatus->setColumnWidth(c, TStatusLogModel::columnWidth(c));

    auto *layout = new QVBoxLayout(tabStatusLog);
    layout->addLayout(filters);
    layout->addWidget(vtrStatus, 1);
    // The tab is appended after the three scrolled pages only if this function is called after
    // their create functions.
    pcMain->addTab(tabStatusLog, QStringLiteral("Status Log"));
}

void TDeviceSettingsForm::rbSLallClick()
{
    // All is the fallback: if neither Alarms nor System is checked, the filter stays FilterAll.
    int filter = TStatusLog::FilterAll;
    if (rbSLAlarms->isChecked())
        filter = TStatusLog::FilterAlarms;
    else if (rbSLSystem->isChecked())
        filter = TStatusLog::FilterSystem;
    // The filter is set on the session's status log, the same object the model was built on.
    m_session->StatusLog().SetFilter(filter);
}
