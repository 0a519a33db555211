#pragma once

#include "Colours.h"
#include "CustomDeviceForm.h"
#include "SectionFields.h"
#include "SmtpDefaults.h"
#include "StatusDisplay.h"

#include <QList>
#include <QStyle>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QToolButton;
class QTreeView;
class TBalloon;
class TCustomTable;
class TGauge;
class TIPEdit;
class TStatusImage;
class TStatusLogModel;
namespace rm {
class TSettingsSession;
}

// One level edit of the channel group (RF, MPX, L/R, pilot, RDS; minimum then maximum): its
// quantity, its byte and its on/off bit.
struct TLevelField
{
    rm::TQuantity quantity;
    rm::TNumberField value;
    rm::TFlagField check;
};
TLevelField levelField(int index);

// The modal window that drives one receiver session: it checks the receiver's status port,
// connects, logs in, loads every settings section and shows them on its pages, keeps the session
// alive and shows the receiver's status. The session itself (rm::TSettingsSession) holds no
// widgets; this window shows what it announces and hands it the device session's events.
//
// The caller gives the device session its description (GetDevice()->SetConfig) after creating the
// window, runs it modally, reads the description back and destroys the window.
class TDeviceSettingsForm : public TCustomDeviceForm
{
    Q_OBJECT
public:
    static constexpr int MinClientWidth = 760;
    static constexpr int MinClientHeight = 515;
    static constexpr int DebugLineLimit = 5000;

    explicit TDeviceSettingsForm(QWidget *owner = nullptr);
    ~TDeviceSettingsForm() override;

    rm::TSettingsSession *session() const { return m_session.get(); }

    void SetStatus(const QString &text, rm::TRgb background, bool blink, rm::TRgb textColour);
    // The "OK" button and the pages together.
    void EnableEditing(bool on);
    void ClearStatusLabels();
    // The settings sections into the controls of the pages, and back (only what the operator
    // changed since they were shown is written, so that a value a control cannot show is kept).
    void SettingsToControls();
    void ControlsToSettings();
    // The channel table from the sections, and the channel of the selected row into the channel
    // group.
    void FillChannelTable();
    void ShowChannel();
    int selectedChannel() const;
    void setSmtpDefaults(const rm::TSmtpDefaults &defaults) { m_smtpDefaults = defaults; }
    const rm::TSmtpDefaults &smtpDefaults() const { return m_smtpDefaults; }
    // What the operator must enter before "Reset Device" and "Format" are sent.
    void setAccessCodes(const QString &reset, const QString &format)
    {
        m_resetCode = reset;
        m_formatCode = format;
    }
    // The checks before a save; on a failure its page comes to the front with the balloon at the
    // field. With no active channel and the scheduler off, channel 1 becomes active.
    bool ValidateSettings();
    // Validates, takes the controls into the sections and starts the save (the copy file, then
    // the modified sections paced onto the link); false when nothing was started. With closeAfter
    // the window closes with OK once every section is out.
    bool SaveSettings(bool closeAfter);

    // Where the settings copy files go; empty: the program's logs folder.
    QString LogsFolder;
    // "Load Copy...": the file the operator picks in the copies' folder (tests answer for the
    // file dialog here), then loadCopy. loadCopy reads and checks the copy, shows what it changes
    // and on OK puts its values into the working copies and the controls; false when nothing was
    // taken (a bad file, a copy that does not fit, Cancel).
    std::function<QString(QWidget *owner, const QString &folder)> ChooseCopy = chooseCopyFile;
    bool loadCopy(const QString &fileName);
    static QString chooseCopyFile(QWidget *owner, const QString &folder);

    QLabel *Label(rm::TStatusLabel label) const { return m_labels[size_t(label)]; }

    void SetDevice(TDev *device) override;
    void DeviceStatus(TDev *dev, TConnStatus status) override;
    void DevicePacket(TDev *dev, const TChangeArray &packet, int length) override;
    void DeviceAction(TDev *dev, TdAction action) override;

    // Closing: with every section in and the link up, Cancel (or the close box) asks before
    // changed settings are dropped; otherwise the window closes without a word.
    void done(int result) override;

    QTabWidget *pcMain = nullptr;
    QWidget *tabStatus = nullptr;
    QWidget *tabGeneral = nullptr;
    QWidget *tabAlarms = nullptr;
    QWidget *tabScheduler = nullptr;
    QWidget *tabStatusLog = nullptr;
    QWidget *tabDebug = nullptr;
    QPlainTextEdit *memDebug = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnUpload = nullptr;
    QPushButton *btnLoadCopy = nullptr;
    QLabel *lbDevStatus = nullptr;
    QLabel *lbSaveProgress = nullptr;
    TStatusImage *StatusImage = nullptr;
    TBalloon *Balloon = nullptr;
    QLabel *BalloonLine = nullptr;

    // "Status"
    TGauge *gaGSMStrength = nullptr;
    QGroupBox *gbTest = nullptr;
    QPushButton *btnRequestTest = nullptr;
    QToolButton *imgPrimary = nullptr;
    QToolButton *imgSecondary = nullptr;
    QPushButton *btnFormat = nullptr;
    QPushButton *btnReset = nullptr;
    QPushButton *btnChangeWAN = nullptr;

    // "General"
    QCheckBox *cbForcedMono = nullptr;
    QRadioButton *rbDeemph75 = nullptr;
    QRadioButton *rbDeemph50 = nullptr;
    QRadioButton *rbNarrow = nullptr;
    QRadioButton *rbWide = nullptr;
    QRadioButton *rbRBDS = nullptr;
    QRadioButton *rbRDS = nullptr;
    QCheckBox *cbDST = nullptr;
    QCheckBox *cbSNTP = nullptr;
    QComboBox *cbTimeZone = nullptr;
    QPushButton *btnTimeSync = nullptr;
    QSpinBox *edAppPort = nullptr;
    QSpinBox *edStatusPort = nullptr;
    QSpinBox *edFTPDataPort = nullptr;
    QSpinBox *edFTPCommPort = nullptr;
    QSpinBox *edHTTPPort = nullptr;
    QLineEdit *edSiteName = nullptr;
    QLineEdit *edSerVer = nullptr;
    QLineEdit *edFTPUser = nullptr;
    QLineEdit *edFTPPass = nullptr;
    QLineEdit *edPassword = nullptr;
    QGroupBox *gbIFM = nullptr;
    QCheckBox *cbIFMEnable = nullptr;
    QSpinBox *edIFMThr = nullptr;

    // "Alarms"
    QCheckBox *cbEmail = nullptr;
    QCheckBox *cbGSM = nullptr;
    QLineEdit *edRecepient1 = nullptr;
    QLineEdit *edServer1 = nullptr;
    QLineEdit *edUserName1 = nullptr;
    QLineEdit *edPass1 = nullptr;
    QSpinBox *edPrimaryPort = nullptr;
    QCheckBox *cbPrimaryUseSSL = nullptr;
    QCheckBox *cbPrimaryAuth = nullptr;
    QCheckBox *cbPrimaryDefault = nullptr;
    QLineEdit *edRecepient2 = nullptr;
    QLineEdit *edServer2 = nullptr;
    QLineEdit *edUserName2 = nullptr;
    QLineEdit *edPass2 = nullptr;
    QSpinBox *edSecondPort = nullptr;
    QCheckBox *cbSecondUseSSL = nullptr;
    QCheckBox *cbSecondAuth = nullptr;
    QCheckBox *cbSecondDefault = nullptr;
    QLineEdit *edGSM1 = nullptr;
    QLineEdit *edGSM2 = nullptr;
    QLineEdit *edGSM3 = nullptr;
    QSpinBox *edCallDuration = nullptr;
    QGroupBox *gbSNMP = nullptr;
    QCheckBox *cbEnableSNMP = nullptr;
    QCheckBox *cbEnableTrap = nullptr;
    QSpinBox *edAgentPort = nullptr;
    QSpinBox *edManagerPort = nullptr;
    QSpinBox *edAgentID = nullptr;
    QLineEdit *edCommunity = nullptr;
    TIPEdit *edManagerIP = nullptr;

    // "Scheduler"
    QCheckBox *cbScheduler = nullptr;
    QSpinBox *edChannelHoldTime = nullptr;
    QPushButton *btnDeactivateAll = nullptr;
    QTableView *sgChannels = nullptr;
    TCustomTable *ChannelTable = nullptr;
    QGroupBox *gbChannel = nullptr;
    QDoubleSpinBox *edChFreq = nullptr;
    QCheckBox *cbChActive = nullptr;
    QSpinBox *edChAlarmAfter = nullptr;
    QComboBox *cbAAms = nullptr;
    QSpinBox *edChAlarmRecovery = nullptr;
    QComboBox *cbARms = nullptr;
    QCheckBox *cbChGSM = nullptr;
    QCheckBox *cbChEmail = nullptr;
    QCheckBox *cbChSNMP = nullptr;
    QLabel *imgChGSM = nullptr;
    QLabel *imgChEmail = nullptr;
    QLabel *imgChSNMP = nullptr;
    QComboBox *cbChAlarmType = nullptr;
    // The level edits and their on/off boxes, minimum and maximum, in the order RF, MPX, L/R,
    // pilot, RDS.
    std::array<QSpinBox *, 10> edLevels {};
    std::array<QComboBox *, 10> cbLevelsOO {};

    // "Status Log"
    QRadioButton *rbSLall = nullptr;
    QRadioButton *rbSLAlarms = nullptr;
    QRadioButton *rbSLSystem = nullptr;
    QTreeView *vtrStatus = nullptr;
    TStatusLogModel *StatusLogModel = nullptr;

private:
    // One control showing one field (a row of the field table) of one section. An edit reaches
    // the working copy at once, so that "Upload Changes" follows it; taken back, the field is put
    // back as it was shown.
    struct TBinding
    {
        const rm::TFieldRow *field = nullptr;
        QString section;
        QWidget *control = nullptr;
        QAbstractButton *clearButton = nullptr; // a radio pair: the button of the clear bit
        QVariant shown; // what the control showed after SettingsToControls; none: not shown
        QByteArray shownSection; // the section as it was then
        bool written = false; // the working copy holds an edit of the control since then
    };

    void FormCreate();
    void createStatusPage();
    void createGeneralPage();
    void createAlarmsPage();
    void createSchedulerPage();
    void createStatusLogPage();
    void createDebugPage();
    void createBindings();
    void bind(QWidget *control, const rm::TFieldRow &field, int account = 0);
    void bind(QRadioButton *set, QRadioButton *clear, const rm::TFieldRow &field);
    void addBinding(QWidget *control, QAbstractButton *clear, const rm::TFieldRow &field, int account);
    QVariant controlValue(const TBinding &b) const;
    void showValue(const TBinding &b, const QVariant &value);
    void bindingEdited(qsizetype index);
    void takeEdit(TBinding &b, QByteArray &working);
    void connectSession();
    void connectEditing();

    // Editing: the channel group, the scheduler controls, "Use Defaults".
    bool channelEditable() const;
    QByteArray *channelBytes();
    void channelChanged();
    void edChFreqChange();
    void delayChange(QSpinBox *edit, QComboBox *unit, rm::TNumberField field);
    void cbAAmsChange(QSpinBox *edit, QComboBox *unit, rm::TNumberField field);
    void edLevelChange(int index);
    void cbLevelOOChange(int index);
    void cbChActiveClick();
    void cbRouteClick(int bit, QCheckBox *box);
    void cbChAlarmTypeChange();
    void cbSchedulerClick();
    void edChannelHoldTimeChange();
    void btnDeactivateAllClick();
    void cbDefaultClick(int account);

    // Saving and the maintenance commands.
    void savingChanged(bool saving);
    void saveProgress(int sent, int total);
    void saveFinished(bool complete);
    void btnUploadClick();
    void btnLoadCopyClick();
    bool copyLoadable() const;
    void btnRequestTestClick();
    void btnResetClick();
    void btnFormatClick();
    void accessCommand(const QString &code, bool (rm::TSettingsSession::*command)());
    void btnTimeSyncClick();
    void btnChangeWANClick();
    void notSent();

    void addDebugLine(const QString &line);
    void toggleDebugPage();
    void showStatusBar();
    void showView();
    void showDevStatus(const QString &text);
    void sessionStarted();
    void applyGates();
    void settingsReceived();
    void replyIconClick(QToolButton *icon);
    void rbSLallClick();
    void DrawChannelCell(int phase, int column, QRect &rect, QPainter &painter, QStyle::State state, int row);
    bool linkUp() const;

    std::unique_ptr<rm::TSettingsSession> m_session;
    std::array<QLabel *, rm::StatusLabelCount> m_labels {};
    QList<TBinding> m_bindings;
    bool m_showingSettings = false;
    rm::TSmtpDefaults m_smtpDefaults;
    QString m_resetCode = QLatin1String(rm::DefaultResetCode);
    QString m_formatCode = QLatin1String(rm::DefaultFormatCode);
    bool m_closeAfterSave = false;
};
