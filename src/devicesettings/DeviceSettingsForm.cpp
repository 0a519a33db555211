// The settings window's life: what it creates, how it follows the session, the debug page,
// closing and destruction. The pages are built in DeviceSettingsPages.cpp and
// DeviceSettingsStatusPage.cpp; the settings are shown in DeviceSettingsControls.cpp.
#include "DeviceSettingsForm.h"

#include "SettingsSession.h"

#include "Balloon.h"
#include "CustomTable.h"
#include "DialogHelpers.h"
#include "DialogPrompts.h"
#include "StatusLogModel.h"
#include "StatusWidgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

using namespace rm;

// All building happens in FormCreate.
TDeviceSettingsForm::TDeviceSettingsForm(QWidget *owner)
    : TCustomDeviceForm(owner)
{
    FormCreate();
}

// The steps run in this order for these reasons. Signals are cut first, so nothing the session
// emits during shutdown reaches half-destroyed widgets. The model is detached from the tree before
// it is deleted, so the view never reads a freed model. The device is released before the session
// shuts down and is freed.
TDeviceSettingsForm::~TDeviceSettingsForm()
{
    // Nothing the session announces while it ends may reach widgets that are going.
    m_session->disconnect(this);
    if (vtrStatus)
        vtrStatus->setModel(nullptr);
    delete StatusLogModel;
    StatusLogModel = nullptr;
    SetDevice(nullptr);
    m_session->shutdown();
    m_session.reset();
}

void TDeviceSettingsForm::FormCreate()
{
    setObjectName(QStringLiteral("DeviceSettingsForm"));
    setWindowTitle(QStringLiteral("Device Settings"));
    setModal(true);
    setMinimumSize(MinClientWidth, MinClientHeight);
    resize(MinClientWidth + 40, MinClientHeight + 80);

    // The session must exist before the pages, because the create and connect calls below and
    // showView read it.
    m_session = std::make_unique<TSettingsSession>();

    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    createStatusPage();
    createGeneralPage();
    createAlarmsPage();
    createSchedulerPage();
    createStatusLogPage();
    createDebugPage();
    // The debug tab stays hidden until the Ctrl+Shift+Alt+D shortcut.
    pcMain->setCurrentWidget(tabStatus);
    pcMain->setTabVisible(pcMain->indexOf(tabDebug), false);

    Balloon = new TBalloon(this);
    Balloon->setObjectName(QStringLiteral("Balloon"));
    Balloon->setAnchorControl(nullptr);
    Balloon->setVertAnchor(2);
    Balloon->setHorzAnchor(1);
    Balloon->setCaption(QString());
    Balloon->LoadIcon(QStringLiteral("ERROR"));
    Balloon->setTimeout(5000);
    BalloonLine = new QLabel(Balloon);
    BalloonLine->setObjectName(QStringLiteral("BalloonLine"));
    Balloon->AddLine(BalloonLine);

    lbDevStatus = new QLabel(this);
    lbDevStatus->setObjectName(QStringLiteral("lbDevStatus"));
    btnUpload = new QPushButton(QStringLiteral("Upload Changes"), this);
    btnUpload->setObjectName(QStringLiteral("btnUpload"));
    // The upload button is enabled only by the session, through uploadEnabledChanged.
    btnUpload->setEnabled(false);
    connect(btnUpload, &QPushButton::clicked, this, &TDeviceSettingsForm::btnUploadClick);
    btnLoadCopy = new QPushButton(Translate("Load Copy..."), this);
    btnLoadCopy->setObjectName(QStringLiteral("btnLoadCopy"));
    // Load Copy follows EnableEditing once the session allows editing.
    btnLoadCopy->setEnabled(false);
    connect(btnLoadCopy, &QPushButton::clicked, this, &TDeviceSettingsForm::btnLoadCopyClick);
    lbSaveProgress = new QLabel(this);
    lbSaveProgress->setObjectName(QStringLiteral("lbSaveProgress"));
    lbSaveProgress->hide();
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Both buttons end in the done override, which decides whether the window really closes.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    StatusImage = new TStatusImage(this);
    StatusImage->setObjectName(QStringLiteral("StatusImage"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lbDevStatus, 1);
    buttons->addWidget(lbSaveProgress);
    buttons->addWidget(btnLoadCopy);
    buttons->addWidget(btnUpload);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(4);
    layout->addWidget(pcMain, 1);
    layout->addLayout(buttons);
    layout->addWidget(StatusImage);

    auto *debugKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_D), this);
    debugKey->setContext(Qt::WindowShortcut);
    connect(debugKey, &QShortcut::activated, this, &TDeviceSettingsForm::toggleDebugPage);

    // The bindings and the editing handlers attach to widgets that the page builders above
    // created, so they come after those builders.
    createBindings();
    connectEditing();
    connect(btnRequestTest, &QPushButton::clicked, this, &TDeviceSettingsForm::btnRequestTestClick);
    connect(btnReset, &QPushButton::clicked, this, &TDeviceSettingsForm::btnResetClick);
    connect(btnFormat, &QPushButton::clicked, this, &TDeviceSettingsForm::btnFormatClick);
    connect(btnTimeSync, &QPushButton::clicked, this, &TDeviceSettingsForm::btnTimeSyncClick);
    connect(btnChangeWAN, &QPushButton::clicked, this, &TDeviceSettingsForm::btnChangeWANClick);
    // The session's signals are connected before Start, so nothing it announces at its start is
    // missed.
    connectSession();
    ClearStatusLabels();
    lbDevStatus->clear();
    showView();
    // Giving the form the session's device also hands that device the session's connection (see
    // SetDevice).
    SetDevice(m_session->Device());
    // The pages stay disabled until the session emits editingChanged.
    EnableEditing(false);
    m_session->Start();
}

void TDeviceSettingsForm::connectSession()
{
    TSettingsSession *s = m_session.get();
    connect(s, &TSettingsSession::statusChanged, this, &TDeviceSettingsForm::showStatusBar);
    connect(s, &TSettingsSession::debugLine, this, &TDeviceSettingsForm::addDebugLine);
    connect(s, &TSettingsSession::viewChanged, this, &TDeviceSettingsForm::showView);
    connect(s, &TSettingsSession::devStatusChanged, this, &TDeviceSettingsForm::showDevStatus);
    connect(s, &TSettingsSession::editingChanged, this, &TDeviceSettingsForm::EnableEditing);
    connect(s, &TSettingsSession::uploadEnabledChanged, btnUpload, &QPushButton::setEnabled);
    connect(s, &TSettingsSession::sessionStarted, this, &TDeviceSettingsForm::sessionStarted);
    connect(s, &TSettingsSession::gatesApplied, this, &TDeviceSettingsForm::applyGates);
    connect(s, &TSettingsSession::settingsReceived, this, &TDeviceSettingsForm::settingsReceived);
    connect(s, &TSettingsSession::savingChanged, this, &TDeviceSettingsForm::savingChanged);
    connect(s, &TSettingsSession::saveProgress, this, &TDeviceSettingsForm::saveProgress);
    connect(s, &TSettingsSession::saveFinished, this, &TDeviceSettingsForm::saveFinished);
}

void TDeviceSettingsForm::createDebugPage()
{
    tabDebug = new QWidget(pcMain);
    tabDebug->setObjectName(QStringLiteral("tabDebug"));
    memDebug = new QPlainTextEdit(tabDebug);
    memDebug->setObjectName(QStringLiteral("memDebug"));
    memDebug->setReadOnly(true);
    // A session that runs for days must not fill the memory with its debug lines.
    memDebug->setMaximumBlockCount(DebugLineLimit);
    auto *layout = new QVBoxLayout(tabDebug);
    layout->addWidget(memDebug);
    pcMain->addTab(tabDebug, QStringLiteral("Debug"));
}

void TDeviceSettingsForm::SetDevice(TDev *device)
{
    // The base class takes the device first; a null device gets no connection.
    TCustomDeviceForm::SetDevice(device);
    if (device)
        device->SetConnection(m_session->Connection());
}

void TDeviceSettingsForm::DeviceStatus(TDev *dev, TConnStatus status)
{
    // The device session's events are handed to the session; the window only shows what the
    // session announces back.
    m_session->DeviceStatus(dev, status);
}

void TDeviceSettingsForm::DevicePacket(TDev *dev, const TChangeArray &packet, int length)
{
    m_session->DevicePacket(dev, packet, length);
}

void TDeviceSettingsForm::DeviceAction(TDev *dev, TdAction action)
{
    // The base class handles the action before the session; a configuration change also renames
    // the window after the device's description.
    TCustomDeviceForm::DeviceAction(dev, action);
    m_session->DeviceAction(dev, action);
    if (action == daChangeConfig && dev && dev->Config())
        setWindowTitle(QStringLiteral("Device Settings : ") + dev->Config()->Name);
}

void TDeviceSettingsForm::SetStatus(const QString &text, TRgb background, bool blink, TRgb textColour)
{
    // The status goes to the session, which emits statusChanged; showStatusBar then draws it.
    m_session->SetStatus(text, background, blink, textColour);
}

void TDeviceSettingsForm::EnableEditing(bool on)
{
    // OK and Load Copy also stay disabled while a save is running. Upload is driven separately by
    // the session.
    btnOK->setEnabled(on && !m_session->Saving());
    btnLoadCopy->setEnabled(on && !m_session->Saving());
    pcMain->setEnabled(on);
}

void TDeviceSettingsForm::showStatusBar()
{
    StatusImage->setState(m_session->Status());
}

void TDeviceSettingsForm::addDebugLine(const QString &line)
{
    memDebug->appendPlainText(line);
}

void TDeviceSettingsForm::toggleDebugPage()
{
    const int index = pcMain->indexOf(tabDebug);
    // Showing the tab also brings it to the front; hiding it returns to the first tab.
    const bool show = !pcMain->isTabVisible(index);
    pcMain->setTabVisible(index, show);
    pcMain->setCurrentIndex(show ? index : 0);
}

void TDeviceSettingsForm::showDevStatus(const QString &text)
{
    lbDevStatus->setText(text);
}

void TDeviceSettingsForm::sessionStarted()
{
    // The session emptied the log and reset the labels; the pages follow in showView.
    Balloon->Hide();
}

bool TDeviceSettingsForm::linkUp() const
{
    // A device that exists but is not connected counts as no link.
    return m_session->Device() && m_session->Device()->IsConnected();
}

void TDeviceSettingsForm::done(int result)
{
    // A save under way finishes first (it takes at most a few seconds, or ends with the link).
    if (m_session->Saving())
        return;
    // Without every section or without a link, nothing can be saved or compared, so the window
    // closes without asking.
    if (m_session->AllReceived() && linkUp()) {
        // OK saves and closes once the last section is out; a check that fails, or a copy file
        // that cannot be written, keeps the window open.
        if (result == QDialog::Accepted) {
            SaveSettings(true);
            return;
        }
        // Edits still held only in the controls are taken into the sections first, so that
        // AnyModified sees them.
        ControlsToSettings();
        if (m_session->settings().AnyModified()) {
            const QMessageBox::StandardButton answer = ShowDialogMessage(this,
                Translate(QStringLiteral("Ignore Changes?")), QApplication::applicationDisplayName(),
                QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            // No and Cancel both keep the window open; only Yes drops the changes and closes it.
            if (answer != QMessageBox::Yes)
                return;
        }
    }
    TCustomDeviceForm::done(result);
}
