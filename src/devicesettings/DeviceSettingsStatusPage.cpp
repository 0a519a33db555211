// The "Status" page: the receiver's own reports, the device status line's companions and the
// reply icons with their balloon.
#include "DeviceSettingsForm.h"

#include "SettingsSession.h"

#include "Artwork.h"
#include "Balloon.h"
#include "DialogHelpers.h"
#include "StatusWidgets.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace rm;

namespace {

// Makes a captioned group with a vertical layout created here; the box and labels helpers below
// cast group->layout() to QVBoxLayout, which holds only for groups made by this function.
QGroupBox *newGroup(QWidget *parent, const char *name, const QString &caption)
{
    auto *group = new QGroupBox(caption, parent);
    group->setObjectName(QString::fromLatin1(name));
    auto *layout = new QVBoxLayout(group);
    layout->setSpacing(1);
    layout->setContentsMargins(6, 4, 6, 4);
    return group;
}

// Lays two widgets side by side. The first takes all spare width (stretch 1) and the second keeps
// its own size. The row has no parent until a group's layout adopts it through addLayout.
QHBoxLayout *pair(QWidget *first, QWidget *second)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(first, 1);
    row->addWidget(second);
    return row;
}

} // namespace

void TDeviceSettingsForm::createStatusPage()
{
    tabStatus = new QWidget(pcMain);
    tabStatus->setObjectName(QStringLiteral("tabStatus"));
    // One label per TStatusLabel, stored at its enum index so that showView can pair label i with
    // view.Labels[i]. All are built before any group places them.
    for (int i = 0; i < StatusLabelCount; ++i) {
        auto *label = new QLabel(tabStatus);
        label->setObjectName(QString::fromLatin1(StatusLabelName(TStatusLabel(i))));
        // At least one text line high, so a label whose text is empty still holds its row.
        label->setMinimumHeight(label->fontMetrics().height());
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_labels[size_t(i)] = label;
    }
    // Adds the given labels to the group's layout in list order, top to bottom.
    auto labels = [this](QGroupBox *group, std::initializer_list<TStatusLabel> which) {
        for (TStatusLabel l : which)
            static_cast<QVBoxLayout *>(group->layout())->addWidget(Label(l));
    };
    auto box = [](QGroupBox *group) { return static_cast<QVBoxLayout *>(group->layout()); };

    QGroupBox *dateTime = newGroup(tabStatus, "gbDateTime", QStringLiteral("Date / Time"));
    labels(dateTime, { lbDeviceDate, lbDeviceTime, lbLocalTime, lbUTC, lbRelativeTime, lbPowerUp });

    QGroupBox *storage = newGroup(tabStatus, "gbStorage", QStringLiteral("Storage Module"));
    labels(storage, { lbDiskStatus, lbErrorStatus, lbDiskFull, lbDiskSpace, lbDiskFree, lbDiskUsed });
    btnFormat = new QPushButton(QStringLiteral("Format"), storage);
    btnFormat->setObjectName(QStringLiteral("btnFormat"));
    box(storage)->addWidget(btnFormat, 0, Qt::AlignLeft);

    QGroupBox *firmware = newGroup(tabStatus, "gbFirmware", QStringLiteral("Firmware Version"));
    labels(firmware, { lbCVer });
    btnReset = new QPushButton(QStringLiteral("Reset Device"), firmware);
    btnReset->setObjectName(QStringLiteral("btnReset"));
    box(firmware)->addWidget(btnReset, 0, Qt::AlignLeft);

    QGroupBox *temperature = newGroup(tabStatus, "gbTemperature", QStringLiteral("Temperature"));
    labels(temperature, { lbTemp });

    QGroupBox *gsm = newGroup(tabStatus, "gbGSM", QStringLiteral("GSM Module"));
    labels(gsm, { lbGSMPresent });
    gaGSMStrength = new TGauge(gsm);
    gaGSMStrength->setObjectName(QStringLiteral("gaGSMStrength"));
    // The strength label stretches and the gauge keeps its size hint beside it, between the
    // presence label and the error-rate label.
    box(gsm)->addLayout(pair(Label(lbGSMStrength), gaGSMStrength));
    labels(gsm, { lbGSMBER, lbGSMLogo });

    QGroupBox *network = newGroup(tabStatus, "gbNetwork", QStringLiteral("Network Settings"));
    labels(network, { lbIP, lbMask, lbGateway, lbDNS, lbDHCP, lbMAC });
    btnChangeWAN = new QPushButton(QStringLiteral("Change"), network);
    btnChangeWAN->setObjectName(QStringLiteral("btnChangeWAN"));
    box(network)->addLayout(pair(Label(lbWAN), btnChangeWAN));

    QGroupBox *battery = newGroup(tabStatus, "gbBattery", QStringLiteral("Battery"));
    labels(battery, { lbBatteryStatus, lbChargeCycles, lbBatteryVoltage });

    QGroupBox *ftp = newGroup(tabStatus, "gbFTP", QStringLiteral("FTP"));
    labels(ftp, { lbFTPActive, lbRemoteIP, lbRemotePort });

    QGroupBox *fan = newGroup(tabStatus, "gbFan", QStringLiteral("Fan"));
    labels(fan, { lbFanSpeed, lbFanStatus });

    gbTest = newGroup(tabStatus, "gbTest", QStringLiteral("Test Email and GSM Settings"));
    btnRequestTest = new QPushButton(QStringLiteral("Request Test"), gbTest);
    btnRequestTest->setObjectName(QStringLiteral("btnRequestTest"));
    box(gbTest)->addWidget(btnRequestTest, 0, Qt::AlignLeft);
    labels(gbTest, { lbReqStatus, lbQueueCount, lbReqQueueStatus });
    // One icon shared by both reply buttons, scaled down to 16 by 16 pixels with its aspect ratio
    // kept.
    const QIcon replyIcon(
        QPixmap::fromImage(Artwork::balloonIcon(QStringLiteral("ERROR"))
                               .scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    // Builds the primary and the secondary reply button alike, each beside its mail label. The
    // button pointer is written back through icon, so imgPrimary and imgSecondary are set once the
    // loop ends; each stays hidden until showView shows it.
    for (auto [icon, name, label] : { std::tuple { &imgPrimary, "imgPrimary", lbMail1 },
             std::tuple { &imgSecondary, "imgSecondary", lbMail2 } }) {
        QToolButton *button = new QToolButton(gbTest);
        button->setObjectName(QString::fromLatin1(name));
        button->setIcon(replyIcon);
        button->setAutoRaise(true);
        button->setAccessibleName(QStringLiteral("Reply of the mail server"));
        button->setToolTip(QStringLiteral("Reply of the mail server"));
        button->hide();
        // The lambda passes the clicked button, which replyIconClick compares with imgPrimary to
        // pick the text.
        connect(button, &QToolButton::clicked, this, [this, button] { replyIconClick(button); });
        box(gbTest)->addLayout(pair(Label(label), button));
        *icon = button;
    }
    labels(gbTest, { lbGSM1, lbGSM2, lbGSM3, lbSNMPTrap });

    // Three equally stretched columns of four, three and three groups; the stretch after each
    // column's groups keeps them packed at the top.
    auto *grid = new QGridLayout(tabStatus);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(4);
    const QList<QList<QGroupBox *>> columns { { dateTime, storage, firmware, temperature },
        { gsm, network, battery }, { ftp, fan, gbTest } };
    for (int c = 0; c < int(columns.size()); ++c) {
        auto *column = new QVBoxLayout;
        column->setSpacing(4);
        for (QGroupBox *group : columns[c])
            column->addWidget(group);
        column->addStretch(1);
        grid->addLayout(column, 0, c);
        grid->setColumnStretch(c, 1);
    }
    pcMain->addTab(tabStatus, QStringLiteral("Status"));
}

void TDeviceSettingsForm::ClearStatusLabels()
{
    m_session->ClearStatusLabels();
}

// Copies the session's view onto the widgets. Each label takes text, colour and visibility from
// the view entry of the same index, the gauge takes its position and colour, and the reply buttons
// take their visibility.
void TDeviceSettingsForm::showView()
{
    const TStatusView &view = m_session->view();
    for (int i = 0; i < StatusLabelCount; ++i) {
        QLabel *label = m_labels[size_t(i)];
        const TLabelState &state = view.Labels[size_t(i)];
        label->setText(state.Text);
        const QColor colour = toColor(state.Colour);
        // The palette is replaced only when the colour differs, so an unchanged label gets no
        // palette change on each refresh.
        if (label->palette().color(QPalette::WindowText) != colour) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, colour);
            label->setPalette(palette);
        }
        label->setVisible(state.Visible);
    }
    gaGSMStrength->setVisible(view.Gauge.Visible);
    gaGSMStrength->setPosition(view.Gauge.Position, toColor(view.Gauge.Colour));
    imgPrimary->setVisible(view.Primary.Visible);
    imgSecondary->setVisible(view.Secondary.Visible);
    // Nothing may come between two saved sections.
    const bool saving = m_session->Saving();
    // While saving, the action buttons are disabled whatever the view allows, and the whole test
    // group with them.
    EnableChildren(gbTest, view.TestEnabled && !saving);
    btnReset->setEnabled(view.ResetEnabled && !saving);
    btnFormat->setEnabled(view.FormatEnabled && !saving);
    // The Change button's visibility follows the view alone; only its enabled state depends on
    // saving.
    btnChangeWAN->setVisible(view.ChangeWanVisible);
    btnChangeWAN->setEnabled(view.ChangeWanEnabled && !saving);
    pcMain->setTabVisible(pcMain->indexOf(tabStatusLog), view.StatusLogPage);
}

// Opens the error balloon for a reply button. It hides the balloon first, so one already open on
// the other button moves here, then sets anchor, text and caption before showing it again. Any
// button other than imgPrimary shows the secondary reply.
void TDeviceSettingsForm::replyIconClick(QToolButton *icon)
{
    const TStatusView &view = m_session->view();
    Balloon->Hide();
    Balloon->setAnchorControl(icon);
    BalloonLine->setText(icon == imgPrimary ? view.Primary.Text : view.Secondary.Text);
    Balloon->setCaption(Translate(QStringLiteral("Error")));
    Balloon->Show();
}
