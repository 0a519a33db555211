/*
 * Drives the device settings window end to end against a simulated receiver. Each Window fixture
 * starts a TReceiverSim, creates a TDeviceSettingsForm, starts its session and points its device
 * at the simulator; tests then wait for the session state and status text they need. Message boxes
 * are answered through SetPromptHook, which cleanup clears after each test, and modal dialogs
 * opened by the form are answered by zero-delay timers queued before the click that opens them.
 * The checks cover what the pages show per firmware, how edits land in each section's working
 * bytes, what is uploaded and in which order, loading a copy file, access-code prompts and
 * teardown in every session state.
 */
#include "SessionFixture.h"

#include "Balloon.h"
#include "CopyDifferencesDialog.h"
#include "CustomTable.h"
#include "DeviceMessages.h"
#include "DeviceSettingsForm.h"
#include "DialogPrompts.h"
#include "SectionFields.h"
#include "SettingsSession.h"
#include "SmtpResponse.h"
#include "StatusLogModel.h"
#include "StatusWidgets.h"

#include "EditIPForm.h"
#include "IPEdit.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <functional>

using namespace rm;
using namespace sessiontest;
using namespace Qt::Literals::StringLiterals;

namespace {

// Upper bound in milliseconds for each wait in this file; a wait ends as soon as its condition
// holds, so the bound only matters when a test fails.
constexpr int Wait = 10000;

// A settings window on one simulated receiver, shown without a modal loop of its own.
struct Window
{
    // The simulator listens before the form exists; the stateChanged connection, makeFast and
    // LogsFolder all come before Start so the session begins with them in place, and the device
    // gets the simulator's parameters right after.
    explicit Window(const TReceiverConfig &config)
        : sim(config)
    {
        // ready() checks this first, so a failed listen fails at once instead of waiting out both
        // timeouts.
        listening = sim.listen();
        form = std::make_unique<TDeviceSettingsForm>();
        QObject::connect(form->session(), &TSettingsSession::stateChanged, form.get(),
            [this](int state) { seen.append(state); });
        makeFast(*form->session());
        // Copy files go to a folder of the test's own; what the receiver keeps and logs is noted.
        form->LogsFolder = logs.path();
        // Names of the sections the simulator has stored, in the order they arrived.
        QObject::connect(&sim, &TReceiverSim::sectionWritten, form.get(),
            [this](const QString &name) { written.append(name); });
        QObject::connect(
            &sim, &TReceiverSim::logLine, form.get(), [this](const QString &line) { simLog.append(line); });
        form->session()->Start();
        form->GetDevice()->SetConfig(paramsOf(sim));
        form->show();
    }
    bool waitForState(int state, int ms = Wait)
    {
        return QTest::qWaitFor([&] { return form->session()->acquisitionState() == state; }, ms);
    }
    // A passing state (connecting, say) may be over before a check sees it: seen once is enough.
    bool waitForStateSeen(int state, int ms = Wait)
    {
        return QTest::qWaitFor([&] { return seen.contains(state); }, ms);
    }
    bool waitForStatus(const QString &text, int ms = Wait)
    {
        // The bar's accessible name is its current text, as statusBarBlinks shows, so this waits
        // for a status message.
        return QTest::qWaitFor([&] { return form->StatusImage->accessibleName() == text; }, ms);
    }
    // Each wait may take up to Wait on its own; && stops at the first one that fails.
    bool ready() { return listening && waitForState(acReady) && waitForStatus(u"Settings Received"_s); }

    // All noted lines are searched at once.
    bool simLogged(const QString &text) const { return simLog.join(u'\n').contains(text); }

    // Members are destroyed in reverse order of declaration, so form goes first, then the lists
    // and the temporary folder, and sim last, still there while the form is torn down.
    TReceiverSim sim;
    bool listening = false;
    QList<int> seen;
    // QTemporaryDir removes the folder and what it holds when the fixture is destroyed.
    QTemporaryDir logs;
    QStringList written;
    QStringList simLog;
    std::unique_ptr<TDeviceSettingsForm> form;
};

// Also true for a group with no child widgets; childrenDisabled is true then as well.
bool childrenEnabled(QWidget *group)
{
    for (QWidget *child : group->findChildren<QWidget *>()) {
        if (!child->isEnabled())
            return false;
    }
    return true;
}

bool childrenDisabled(QWidget *group)
{
    for (QWidget *child : group->findChildren<QWidget *>()) {
        if (child->isEnabled())
            return false;
    }
    return true;
}

bool tabVisible(TDeviceSettingsForm *form, QWidget *page)
{
    // The page's index in pcMain decides; a hidden tab still has an index.
    return form->pcMain->isTabVisible(form->pcMain->indexOf(page));
}

QImage grab(QWidget *widget)
{
    // Renders the widget into an image so its pixels can be checked.
    return widget->grab().toImage();
}

// A settings copy as the window writes it, with the receiver's sections changed as given.
bool writeCopy(const QString &path, const QList<TReceivedSection> &sections)
{
    TRemoteSettings settings;
    // The section is added first, then filled with the bytes as if the receiver had sent them.
    for (const TReceivedSection &s : sections) {
        settings.AddSection(s.name);
        settings.StoreReceived(s.name, s.data);
    }
    // Returns whether the file was written.
    return settings.SaveToFile(path);
}

QByteArray &sectionData(QList<TReceivedSection> &sections, const QString &name)
{
    // The returned reference points into the caller's list, so setText and setNumber on it change
    // that list; a name not in the list stops the test with qFatal.
    for (TReceivedSection &s : sections) {
        if (s.name == name)
            return s.data;
    }
    qFatal("no section %s", qPrintable(name));
}

// Answers the next difference dialog: notes its lines, then OK or Cancel.
void answerCopyDialog(QObject *context, QStringList &lines, bool accept)
{
    // Queued before the click that opens the dialog, the timer runs once the dialog's event loop
    // processes events; if no copy-differences dialog is active then, it does nothing. lines is
    // held by reference and must outlive the timer.
    QTimer::singleShot(0, context, [&lines, accept] {
        auto *dialog = qobject_cast<TCopyDifferencesDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        for (int i = 0; i < dialog->lbDifferences->count(); ++i)
            lines.append(dialog->lbDifferences->item(i)->text());
        // accept stands for OK, reject for Cancel.
        accept ? dialog->accept() : dialog->reject();
    });
}

// Changes a control of the pages as the operator would, and gives back how to take the change
// back: a box is clicked, a radio button chosen, anything else set to the value.
std::function<void()> editControl(QWidget *control, const QString &value)
{
    if (auto *radio = qobject_cast<QRadioButton *>(control)) {
        // The button checked before the click is kept, so clicking it again restores the group's
        // choice.
        QAbstractButton *was = radio->group()->checkedButton();
        radio->click();
        return [was] { was->click(); };
    }
    if (auto *box = qobject_cast<QCheckBox *>(control)) {
        box->click();
        // A second click restores a check box.
        return [box] { box->click(); };
    }
    if (auto *spin = qobject_cast<QSpinBox *>(control)) {
        const int was = spin->value();
        // For spin boxes the text is read as a number, for combo boxes as an item index.
        spin->setValue(value.toInt());
        return [spin, was] { spin->setValue(was); };
    }
    if (auto *combo = qobject_cast<QComboBox *>(control)) {
        const int was = combo->currentIndex();
        combo->setCurrentIndex(value.toInt());
        return [combo, was] { combo->setCurrentIndex(was); };
    }
    if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        const QString was = edit->text();
        edit->setText(value);
        return [edit, was] { edit->setText(was); };
    }
    // TIPEdit is read with Text() and written with setText.
    if (auto *address = qobject_cast<TIPEdit *>(control)) {
        const QString was = address->Text();
        address->setText(value);
        return [address, was] { address->setText(was); };
    }
    // Any other control is left alone, and taking back does nothing.
    return [] {};
}

} // namespace

class TestDeviceSettingsForm : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs cleanup after every test function, so a hook set by one test never answers the
    // prompts of the next.
    void cleanup() { SetPromptHook({}); }

    // A form with no device yet: fixed title, modal, minimum size, six tabs with Debug and Status
    // Log hidden, and everything that needs settings disabled.
    void creation()
    {
        TDeviceSettingsForm form;
        QCOMPARE(form.windowTitle(), u"Device Settings"_s);
        QVERIFY(form.isModal());
        QCOMPARE(form.minimumSize(), QSize(760, 515));
        QCOMPARE(form.pcMain->currentWidget(), form.tabStatus);
        QStringList tabs;
        for (int i = 0; i < form.pcMain->count(); ++i)
            tabs.append(form.pcMain->tabText(i));
        QCOMPARE(tabs,
            (QStringList {
                u"Status"_s, u"General"_s, u"Alarms"_s, u"Scheduler"_s, u"Status Log"_s, u"Debug"_s }));
        QVERIFY(!tabVisible(&form, form.tabDebug));
        QVERIFY(!tabVisible(&form, form.tabStatusLog));
        QVERIFY(!form.btnOK->isEnabled());
        QVERIFY(!form.pcMain->isEnabled());
        QVERIFY(!form.btnUpload->isEnabled());
        QVERIFY(!form.btnReset->isEnabled());
        QVERIFY(childrenDisabled(form.gbTest));
        QVERIFY(form.lbDevStatus->text().isEmpty());
        // The \? escapes keep a question-mark pair followed by '-' from being read as a trigraph;
        // the text holds two question marks per byte of the MAC.
        QCOMPARE(form.Label(lbMAC)->text(), u"MAC: ?\?-?\?-?\?-?\?-?\?-?\?"_s);
        QCOMPARE(form.Label(lbMail1)->text(), u"Primary Email:"_s);
        QVERIFY(
            form.cbChGSM->isVisibleTo(form.gbChannel) && !form.cbChAlarmType->isVisibleTo(form.gbChannel));
        QCOMPARE(form.ChannelTable->ColumnCount(), 10);
        QCOMPARE(form.ChannelTable->rowCount(), 50);
        // Column captions use the cell layout: a heading line, then Min and Max halves.
        QCOMPARE(form.ChannelTable->columnCaption(3), u"RF [dB\u00B5V]\nMin\tMax"_s);
        QCOMPARE(form.sgChannels->columnWidth(0), 25);
        QCOMPARE(form.sgChannels->columnWidth(9), 58);

        auto params = std::make_unique<TDeviceParams>();
        params->Name = u"Sofia Center"_s;
        // Giving the device a name appends it to the title after a colon.
        form.GetDevice()->SetConfig(std::move(params));
        QCOMPARE(form.windowTitle(), u"Device Settings : Sofia Center"_s);
    }

    void normalPath_data()
    {
        QTest::addColumn<QString>("firmware");
        // Each row runs the whole path on one firmware; the gate functions decide which checks
        // expect a feature.
        for (const char *v : { "02.07.00", "04.05.00", "04.06.00", "05.01.00" })
            QTest::addRow("%s", v) << QString::fromLatin1(v);
    }
    void normalPath()
    {
        QFETCH(QString, firmware);
        Window w(receiver(firmware));
        QVERIFY(w.ready());
        TDeviceSettingsForm *form = w.form.get();
        // Parsed once so the gate functions can be asked about this version.
        const TFirmware fw = TFirmware::fromVersion(firmware);
        QVERIFY(form->btnOK->isEnabled());
        QVERIFY(form->pcMain->isEnabled());
        QCOMPARE(form->lbDevStatus->text(), u"Device Status: Idle, Serial: RM730001"_s);
        // The firmware and GSM labels are polled, since they may fill in after the ready state is
        // reached.
        QVERIFY(QTest::qWaitFor([&] { return form->Label(lbCVer)->text().startsWith(firmware); }, Wait));
        QVERIFY(
            QTest::qWaitFor([&] { return form->Label(lbGSMPresent)->text() == u"Status: Active"_s; }, Wait));
        QVERIFY(form->gaGSMStrength->isVisibleTo(form));

        // The pages show the receiver's settings.
        QCOMPARE(form->edSiteName->text(), u"RECEIVER"_s);
        // An ephemeral port is outside the editor's usual range and shown as it is.
        QCOMPARE(form->edAppPort->value(), int(w.sim.dataPort()));
        QCOMPARE(form->edStatusPort->value(), int(w.sim.statusPort()));
        QCOMPARE(form->edFTPCommPort->value(), 21);
        QCOMPARE(form->edPassword->text(), u"demo01"_s);
        // The password field masks its text.
        QCOMPARE(form->edPassword->echoMode(), QLineEdit::Password);
        QCOMPARE(form->edFTPUser->text(), u"ftp01"_s);
        QCOMPARE(form->cbTimeZone->currentText(), u"+2.00"_s);
        QVERIFY(form->cbEmail->isChecked() && form->cbGSM->isChecked());
        QCOMPARE(form->edRecepient1->text(), u"alarms@rm7300.example.net"_s);
        QCOMPARE(form->edGSM1->text(), u"+359888123456"_s);
        QCOMPARE(form->edCallDuration->value(), 60);
        QCOMPARE(form->rbDeemph50->isChecked(), true);
        QCOMPARE(form->edChannelHoldTime->value(), 10);
        QVERIFY(!form->cbScheduler->isChecked());
        // The community field holds a value only where the firmware has SNMP; otherwise it is
        // empty.
        QCOMPARE(form->edCommunity->text(), gateSnmp(fw) ? u"public"_s : QString());

        // The channel table.
        QCOMPARE(form->ChannelTable->GetCell(0, 0), u"1"_s);
        // GetCell takes the row first: row 0 is channel 1, column 1 its frequency with two
        // decimals, and level columns hold minimum and maximum separated by a tab.
        QCOMPARE(form->ChannelTable->GetCell(0, 1), u"87.60"_s);
        QCOMPARE(form->ChannelTable->GetCell(0, 2), u"40\t75"_s);
        QCOMPARE(form->ChannelTable->GetCell(0, 3), u"30\t70"_s);
        QCOMPARE(form->ChannelTable->GetCell(0, 6), u"-20\t1"_s);
        // Delays are shown with their unit: column 7 the alarm delay, column 8 the recovery delay.
        QCOMPARE(form->ChannelTable->GetCell(0, 7), u"10 sec."_s);
        QCOMPARE(form->ChannelTable->GetCell(0, 8), u"5 min."_s);
        // Row 49, the last of 50, is channel 50.
        QCOMPARE(form->ChannelTable->GetCell(49, 0), u"50"_s);

        // What the firmware has, the pages offer.
        QCOMPARE(tabVisible(form, form->tabStatusLog), gateStatusLog(fw));
        QCOMPARE(form->btnChangeWAN->isVisibleTo(form), gateWanChange(fw));
        QVERIFY(childrenEnabled(form->gbTest));
        QVERIFY(form->btnReset->isEnabled() && form->btnFormat->isEnabled());
        // gbIFM and gbSNMP are enabled throughout exactly where the firmware has the feature.
        QCOMPARE(childrenEnabled(form->gbIFM), gateIfMute(fw));
        QCOMPARE(childrenEnabled(form->gbSNMP), gateSnmp(fw));
        QCOMPARE(form->cbChGSM->isVisibleTo(form->gbChannel), gateNewAlarmRoutes(fw));
        QCOMPARE(form->cbChAlarmType->isVisibleTo(form->gbChannel), !gateNewAlarmRoutes(fw));
        // The SMTP port editor and the primary account's default box follow the e-mail account
        // gate.
        QCOMPARE(form->edPrimaryPort->isEnabled(), gateEmailAccountOptions(fw));
        QCOMPARE(form->cbPrimaryDefault->isChecked(), gateEmailAccountOptions(fw));
        // Without a fan block the fan label says so; with one its text is not checked here.
        if (!gateFanBlock(fw))
            QCOMPARE(form->Label(lbFanSpeed)->text(), u"Not Present"_s);

        // Editable; an edit taken back leaves nothing to upload.
        QVERIFY(!form->edSiteName->isReadOnly());
        QVERIFY(!form->edAppPort->isReadOnly());
        const bool dst = form->cbDST->isChecked();
        // Two clicks put the box back; the 100 ms pause lets any pending update of the upload
        // button happen before it is checked.
        QTest::mouseClick(form->cbDST, Qt::LeftButton);
        QCOMPARE(form->cbDST->isChecked(), !dst);
        QTest::mouseClick(form->cbDST, Qt::LeftButton);
        QTest::qWait(100);
        QVERIFY(!form->btnUpload->isEnabled());

        // Closing a window that changed nothing asks nothing.
        QStringList asked;
        // Only message boxes are answered here, each with Yes, and their texts noted.
        SetPromptHook([&asked](TPrompt &prompt) -> std::optional<QMessageBox::StandardButton> {
            if (prompt.Kind != TPrompt::pkMessage)
                return std::nullopt; // input boxes are real
            asked.append(prompt.Text);
            return QMessageBox::Yes;
        });
        // reject is the Cancel path; with nothing changed it closes at once with Rejected.
        form->reject();
        QVERIFY(asked.isEmpty());
        QVERIFY(!form->isVisible());
        QCOMPARE(form->result(), int(QDialog::Rejected));
    }

    void showChannel()
    {
        // Model row 6 is channel 07, shown with two digits in the group title.
        Window w(receiver(u"04.06.00"_s));
        QVERIFY(w.ready());
        TDeviceSettingsForm *form = w.form.get();
        // The channel group stays disabled until a row is selected.
        QVERIFY(!form->gbChannel->isEnabled());
        form->sgChannels->setCurrentIndex(form->sgChannels->model()->index(6, 0));
        QCOMPARE(form->gbChannel->title(), u"Channel [ 07 ]"_s);
        QCOMPARE(form->edChFreq->value(), 88.10);
        QVERIFY(!form->cbChActive->isChecked());
        // An inactive channel: everything but "Active" is disabled.
        QVERIFY(form->cbChActive->isEnabled());
        QVERIFY(!form->edChFreq->isEnabled());
        QVERIFY(!form->edLevels[0]->isEnabled());

        form->sgChannels->setCurrentIndex(form->sgChannels->model()->index(0, 0));
        QCOMPARE(form->gbChannel->title(), u"Channel [ 01 ]"_s);
        QCOMPARE(form->edChFreq->value(), 87.60);
        QVERIFY(form->cbChActive->isChecked());
        QVERIFY(form->edChFreq->isEnabled());
        // Alarm delay and recovery delay each have their own unit list, seconds and minutes here,
        // matching the table's "10 sec." and "5 min.".
        QCOMPARE(form->edChAlarmAfter->value(), 10);
        QCOMPARE(form->cbAAms->currentText(), u"sec"_s);
        QCOMPARE(form->edChAlarmRecovery->value(), 5);
        QCOMPARE(form->cbARms->currentText(), u"min"_s);
        QVERIFY(form->cbChGSM->isChecked() && form->cbChEmail->isChecked() && form->cbChSNMP->isChecked());
        // RF, MPX, L/R, pilot, RDS: minimum then maximum.
        QCOMPARE(form->edLevels[0]->value(), 30);
        QCOMPARE(form->edLevels[1]->value(), 70);
        // cbLevelsOO pairs with edLevels by index: the On/Off switch of each minimum and maximum.
        QCOMPARE(form->cbLevelsOO[0]->currentText(), u"On"_s);
        QCOMPARE(form->cbLevelsOO[1]->currentText(), u"On"_s);
        QCOMPARE(form->edLevels[2]->value(), 40);
        QCOMPARE(form->cbLevelsOO[3]->currentText(), u"Off"_s);
        QCOMPARE(form->edLevels[4]->value(), -20);
        QCOMPARE(form->edLevels[5]->value(), 1);

        // Inactive rows are light orange, active ones white; the routes column shows three icons.
        QImage cell(90, 20, QImage::Format_RGB32);
        QPainter painter(&cell);
        // drawCell takes column then row and counts the header as row 0, so row 7 is channel 07,
        // the inactive one, and row 1 further down is the active channel 01.
        form->ChannelTable->drawCell(painter, QRect(0, 0, 90, 20), 0, 7, QStyle::State_Enabled, form->font());
        QCOMPARE(cell.pixelColor(2, 2), QColor(255, 205, 176));
        form->ChannelTable->drawCell(painter, QRect(0, 0, 90, 20), 0, 1, QStyle::State_Enabled, form->font());
        QCOMPARE(cell.pixelColor(2, 2), QColor(Qt::white));
        form->ChannelTable->drawCell(
            painter, QRect(0, 0, 90, 20), 0, 1, QStyle::State_Selected, form->font());
        // A selected row takes the grid's highlight colour instead.
        QCOMPARE(cell.pixelColor(2, 2), form->sgChannels->palette().color(QPalette::Highlight));
        painter.end();
    }

    void oldFirmwareChannelRoutes()
    {
        // On 02.07.00 channel routes use one alarm-type list instead of separate boxes.
        Window w(receiver(u"02.07.00"_s));
        QVERIFY(w.ready());
        TDeviceSettingsForm *form = w.form.get();
        form->sgChannels->setCurrentIndex(form->sgChannels->model()->index(0, 0));
        // The receiver routes to GSM and e-mail in the old layout.
        QCOMPARE(form->cbChAlarmType->currentText(), u"GSM+Email"_s);
        QVERIFY(!form->cbChGSM->isVisibleTo(form->gbChannel));
    }

    void busy()
    {
        TReceiverConfig config = receiver();
        // With mode 2 the simulator reports the monitor mode, which the window shows as busy.
        config.mode = 2;
        Window w(config);
        // No ready state comes here; the status text is the only thing waited for.
        QVERIFY(w.waitForStatus(u"Device Busy!"_s));
        TDeviceSettingsForm *form = w.form.get();
        QCOMPARE(form->lbDevStatus->text(), u"Device Status: Monitor Mode"_s);
        // A busy receiver leaves the pages and OK disabled.
        QVERIFY(!form->pcMain->isEnabled());
        QVERIFY(!form->btnOK->isEnabled());
        // The status bar: red, text in yellow, framed in yellow.
        const QImage bar = grab(form->StatusImage);
        QCOMPARE(bar.height(), TStatusImage::BarHeight);
        // Near the right edge at mid height is background; the corner pixel is the frame.
        QCOMPARE(bar.pixelColor(bar.width() - 3, bar.height() / 2), QColor(Qt::red));
        QCOMPARE(bar.pixelColor(0, 0), QColor(Qt::yellow));
        // Closing before anything is loaded asks nothing.
        QStringList asked;
        SetPromptHook([&asked](TPrompt &prompt) -> std::optional<QMessageBox::StandardButton> {
            if (prompt.Kind != TPrompt::pkMessage)
                return std::nullopt; // input boxes are real
            asked.append(prompt.Text);
            // No is the answer given, though the hook is expected never to be called.
            return QMessageBox::No;
        });
        form->reject();
        QVERIFY(asked.isEmpty());
        QVERIFY(!form->isVisible());
    }

    void wrongPassword()
    {
        TReceiverConfig config = receiver();
        // The simulator wants another password than the one the device is given below.
        config.password = u"other"_s;
        Window w(config);
        w.form->GetDevice()->Config()->Password = u"demo01"_s;
        QVERIFY(w.waitForStatus(u"Disconnected - Wrong Password!"_s));
        const QImage bar = grab(w.form->StatusImage);
        QCOMPARE(bar.pixelColor(bar.width() - 3, bar.height() / 2), QColor(Qt::red));
        // Here the frame is white, not the yellow of the busy bar.
        QCOMPARE(bar.pixelColor(0, 0), QColor(Qt::white));
        QVERIFY(!w.form->pcMain->isEnabled());
    }

    void statusBarBlinks()
    {
        // A bar on its own, 200 pixels wide, without a form.
        TStatusImage bar;
        bar.resize(200, TStatusImage::BarHeight);
        TStatusState state;
        state.Text = u"Connecting"_s;
        state.Background = clRed;
        state.TextColour = clYellow;
        bar.setState(state);
        QCOMPARE(bar.accessibleName(), u"Connecting"_s);
        QImage image = grab(&bar);
        // Away from the text, which begins at x 10, the pixel shows the background colour.
        QCOMPARE(image.pixelColor(150, 11), QColor(Qt::red));
        state.Blink = true;
        bar.setState(state);
        image = grab(&bar);
        // Blinking swaps the colours: the background takes the text colour and the frame the
        // background colour.
        QCOMPARE(image.pixelColor(150, 11), QColor(Qt::yellow));
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::red));
        const QFontMetrics metrics(bar.font());
        // textOrigin puts the text 10 pixels in and centres it vertically.
        QCOMPARE(TStatusImage::textOrigin(22, metrics), QPoint(10, (22 - metrics.height()) / 2));
        // When the bar is shorter than the font the offset is negative and rounds down, not toward
        // zero: with a 16-pixel font (5 - 16) / 2.0 = -5.5 gives -6, where integer division would
        // give -5.
        QCOMPARE(TStatusImage::textOrigin(5, metrics).y(), int(std::floor((5 - metrics.height()) / 2.0)));
    }

    void debugPage()
    {
        Window w(receiver());
        QVERIFY(w.ready());
        TDeviceSettingsForm *form = w.form.get();
        // Key shortcuts reach a window only while it is active, so activation is awaited first.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        // Starting from General shows that the shortcut also switches to the Debug page.
        form->pcMain->setCurrentWidget(form->tabGeneral);
        QTest::keyClick(
            form->btnCancel, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        QVERIFY(tabVisible(form, form->tabDebug));
        QCOMPARE(form->pcMain->currentWidget(), form->tabDebug);
        const QString debug = form->memDebug->toPlainText();
        // The debug log already holds the device status, the status-port step and the first
        // settings section received.
        QVERIFY(debug.contains(u"DS:Idle"_s));
        QVERIFY(debug.contains(u"SPS: Connect to Status Port"_s));
        QVERIFY(debug.contains(u"Settings 1 Received"_s));
        QTest::keyClick(
            form->btnCancel, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        // The same keys hide the tab again, and the Status page at index 0 becomes current.
        QVERIFY(!tabVisible(form, form->tabDebug));
        QCOMPARE(form->pcMain->currentIndex(), 0);
    }

    void replyIconBalloon()
    {
        Window w(receiver(u"04.06.00"_s));
        QVERIFY(w.ready());
        TDeviceSettingsForm *form = w.form.get();
        // One frame of delivery results; its 535 is the code SmtpResponseText turns into the
        // balloon line, and the third field, 0, leaves the secondary icon hidden.
        form->DevicePacket(
            form->GetDevice(), frames({ encodeDeliveryResults({ dbPrimaryMail | dbGsm1, 535, 0 }) }), 1);
        // With only the primary mail and GSM1 bits set, the primary e-mail reads OK and GSM2 reads
        // Fail.
        QCOMPARE(form->Label(lbMail1)->text(), u"Primary Email: OK"_s);
        QCOMPARE(form->Label(lbGSM2)->text(), u"GSM2: Fail"_s);
        QVERIFY(form->imgPrimary->isVisibleTo(form));
        QVERIFY(!form->imgSecondary->isVisibleTo(form));
        // Clicking the error icon opens the balloon at it for five seconds.
        form->imgPrimary->click();
        QVERIFY(form->Balloon->isVisible());
        QCOMPARE(form->Balloon->Caption(), u"Error"_s);
        QCOMPARE(form->Balloon->AnchorControl(), form->imgPrimary);
        QCOMPARE(form->BalloonLine->text(), SmtpResponseText(535));
        QCOMPARE(form->Balloon->Timeout(), 5000);
    }

    void statusLogPage()
    {
        Window w(receiver(u"04.06.00"_s));
        QVERIFY(w.ready());
        TDeviceSettingsForm *form = w.form.get();
        TStatusLogModel *model = form->StatusLogModel;
        // The model holds three lines from the receiver once settings are in.
        QVERIFY(QTest::qWaitFor([&] { return model->rowCount() == 3; }, Wait));
        // Each line has a letter, a number, date, time and text; the R line shares number 042 with
        // the T line.
        form->DevicePacket(form->GetDevice(),
            frames({ encodeStatusLogLine(u"T042 05.03.14  12:00:00  Alarm test"),
                encodeStatusLogLine(u"R042 05.03.14  12:00:05  Primary Email: OK"),
                encodeStatusLogLine(u"X043 05.03.14  12:00:06  odd letter") }),
            3);
        // flush moves the buffered lines into the model before it is counted.
        model->flush();
        // Six lines but five rows: the R line's text became the report of row 3, the T line with
        // the same number, as the next two checks show.
        QCOMPARE(model->rowCount(), 5);
        QCOMPARE(model->index(3, TStatusLogModel::colDescription).data().toString(), u"Alarm test"_s);
        QCOMPARE(model->index(3, TStatusLogModel::colReport).data().toString(), u"Primary Email: OK"_s);
        // The X line is typed System.
        QCOMPARE(model->index(4, TStatusLogModel::colType).data().toString(), u"System"_s);
        // Filters: System leaves 2 rows, Alarms 3, All the 5.
        form->rbSLSystem->click();
        QCOMPARE(model->rowCount(), 2);
        form->rbSLAlarms->click();
        QCOMPARE(model->rowCount(), 3);
        form->rbSLall->click();
        QCOMPARE(model->rowCount(), 5);
        // Row 0 is the receiver's first line.
        QCOMPARE(model->index(0, TStatusLogModel::colDescription).data().toString(), u"System start"_s);
    }

    void closing_data()
    {
        // Columns: whether the site name is edited, the answer the hook gives, whether the
        // question is expected, and whether the window closes.
        QTest::addColumn<bool>("change");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closes");
        QTest::newRow("nothing changed") << false << int(QMessageBox::No) << false << true;
        QTest::newRow("changed, No") << true << int(QMessageBox::No) << true << false;
        QTest::newRow("changed, Cancel") << true << int(QMessageBox::Cancel) << true << false;
        // Only Yes to "Ignore Changes?" closes a changed window; No and Cancel both keep it open.
        QTest::newRow("changed, Yes") << true << int(QMessageBox::Yes) << true << true;
    }
    void closing()
    {
        QFETCH(bool, change);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, closes);
        Window w(receiver());
        // A time zone the list does not have.
        QByteArray section1 = w.sim.section(u"1"_s);
        // Written into the simulator before the window receives settings, so the form loads 45 and
        // the list shows no entry, index -1.
        setNumber(section1, general::TimeZone, 45);
        QVERIFY(w.sim.writeSection(u"1"_s, section1));
        QVERIFY(w.ready());
        TDeviceSettingsForm *form = w.form.get();
        QCOMPARE(form->cbTimeZone->currentIndex(), -1);
        if (change)
            form->edSiteName->setText(u"CHANGED"_s);
        QStringList questions;
        // The question must be a question box with Yes, No and Cancel; otherwise a marker is noted
        // and the comparison fails.
        SetPromptHook([&questions, answer](TPrompt &prompt) -> std::optional<QMessageBox::StandardButton> {
            if (prompt.Kind != TPrompt::pkMessage)
                return std::nullopt; // input boxes are real
            questions.append(prompt.Text);
            if (prompt.Icon != QMessageBox::Question
                || prompt.Buttons != (QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel))
                questions.append(u"wrong kind of box"_s);
            return QMessageBox::StandardButton(answer);
        });
        form->reject();
        QCOMPARE(questions, asked ? QStringList { u"Ignore Changes?"_s } : QStringList());
        QCOMPARE(form->isVisible(), !closes);
        if (change) {
            // The edit is in the working copy, nothing went to the receiver.
            const QByteArray working = form->session()->settings().FindSection(u"1"_s)->Working;
            QCOMPARE(getText(working, general::SiteName), u"CHANGED"_s);
            // The 200 ms pause gives an unintended send time to reach the simulator.
            QTest::qWait(200);
            QCOMPARE(getText(w.sim.section(u"1"_s), general::SiteName), u"RECEIVER"_s);
        }
        if (!closes) {
            QCOMPARE(form->edSiteName->text(), u"CHANGED"_s);
            // Other fields the controls showed were not rewritten: the port beyond the editor's
            // usual range, the time zone the list lacks.
            const QByteArray working = form->session()->settings().FindSection(u"1"_s)->Working;
            QCOMPARE(getNumber(working, general::AppPort), int(w.sim.dataPort()));
            QCOMPARE(getNumber(working, general::TimeZone), 45);
        }
    }

    // Editing a field writes its bits and bytes, nothing else.
    void controlsToSettings()
    {
        Window w(receiver(u"04.06.00"_s));
        QByteArray section1 = w.sim.section(u"1"_s);
        // Byte 0 starts as 0x0F so the check shows which bits the edits touch.
        section1[0] = char(0x0F);
        QVERIFY(w.sim.writeSection(u"1"_s, section1));
        QVERIFY(w.ready());
        TDeviceSettingsForm *form = w.form.get();
        // Unchecking forced mono later leaves 0x0F | 0x20, so 0x80 is the forced-mono bit and 0x20
        // the narrow-band radio.
        form->cbForcedMono->setChecked(true);
        form->rbNarrow->setChecked(true);
        // The site name starts at byte 15: "AB" and a zero overwrite the start of the old
        // "RECEIVER", whose fourth letter E still follows.
        form->edSiteName->setText(u"AB"_s);
        form->edGSM2->setText(u"+359 88 123"_s);
        form->edCommunity->clear();
        form->ControlsToSettings();
        const QByteArray general = form->session()->settings().FindSection(u"1"_s)->Working;
        QCOMPARE(quint8(general[0]), quint8(0x0F | 0x80 | 0x20));
        // The text, one zero byte, then what was there.
        QCOMPARE(general.mid(15, 4), QByteArray("AB\0E", 4));
        const QByteArray gsm = form->session()->settings().FindSection(u"3"_s)->Working;
        // The GSM2 number is stored from byte 21 without spaces, "+35988123" taking 9 bytes, then
        // padded with 11 colons and one zero byte, 21 in all.
        QCOMPARE(gsm.mid(21, 21), QByteArray("+35988123") + QByteArray(11, ':') + QByteArray(1, '\0'));
        const QByteArray snmpBytes = form->session()->settings().FindSection(u"SNMP"_s)->Working;
        // An empty community writes one zero byte at 8; the "ub" after it is what remains of
        // "public".
        QCOMPARE(snmpBytes.mid(8, 3), QByteArray("\0ub", 3));
        // Changing a field back is a change too.
        form->cbForcedMono->setChecked(false);
        form->ControlsToSettings();
        QCOMPARE(quint8(form->session()->settings().FindSection(u"1"_s)->Working[0]), quint8(0x0F | 0x20));
    }

    void delayUnits()
    {
        Window w(receiver(u"04.06.00"_s));
        QVERIFY(w.ready());
        TDeviceSettingsForm *form = w.form.get();
        form->sgChannels->setCurrentIndex(form->sgChannels->model()->index(0, 0));
        // Byte 12 of section 4.0, channel 01, holds the alarm delay with its unit.
        auto code = [form] { return quint8(form->session()->settings().FindSection(u"4.0"_s)->Working[12]); };
        // Unit index 1 is minutes, as the table's "5 min." shows.
        form->cbAAms->setCurrentIndex(1);
        form->edChAlarmAfter->setValue(5);
        // 5 minutes give code 64; back in seconds the value 5 stays and the code becomes 5.
        QCOMPARE(code(), quint8(64));
        QCOMPARE(form->ChannelTable->GetCell(0, 7), u"5 min."_s);
        form->cbAAms->setCurrentIndex(0);
        QCOMPARE(form->edChAlarmAfter->value(), 5);
        QCOMPARE(code(), quint8(5));
        form->cbAAms->setCurrentIndex(1);
        form->edChAlarmAfter->setValue(90);
        // 90 minutes give code 149; switched to seconds, the value drops to 1, the editor's
        // maximum becomes 59, and the code follows as 1.
        QCOMPARE(code(), quint8(149));
        form->cbAAms->setCurrentIndex(0);
        QCOMPARE(form->edChAlarmAfter->value(), 1);
        QCOMPARE(form->edChAlarmAfter->maximum(), 59);
        QCOMPARE(code(), quint8(1));
        // No minutes at all are no seconds either.
        form->cbAAms->setCurrentIndex(1);
        // Zero minutes give code 0, and the unit list falls back to seconds.
        form->edChAlarmAfter->setValue(0);
        QCOMPARE(code(), quint8(0));
        QCOMPARE(form->cbAAms->currentText(), u"sec"_s);
        // The edit reached the section at once: "Upload Changes" follows.
        QVERIFY(QTest::qWaitFor([&] { return form->btnUpload->isEnabled(); }, Wait));
    }

    void channelEdits()
    {
        Window w(receiver(u"04.06.00"_s));
        QVERIFY(w.ready());
        TDeviceSettingsForm *form = w.form.get();
        // Model row 1 is channel 02, kept in section 4.1.
        form->sgChannels->setCurrentIndex(form->sgChannels->model()->index(1, 0));
        auto bytes = [form] { return form->session()->settings().FindSection(u"4.1"_s)->Working; };
        form->edChFreq->setValue(90.55);
        // The frequency is stored in hundredths: 90.55 MHz as 9055.
        QCOMPARE(getNumber(bytes(), channel::Frequency), 9055);
        QCOMPARE(form->ChannelTable->GetCell(1, 1), u"90.55"_s);
        form->edLevels[4]->setValue(-30); // L/R minimum
        // The L/R minimum lands in byte 6 and updates the table's halves.
        QCOMPARE(quint8(bytes()[6]), quint8(5));
        QCOMPARE(form->ChannelTable->GetCell(1, 6), u"-30\t1"_s);
        form->edLevels[9]->setValue(7); // RDS maximum
        // The RDS maximum is byte 11.
        QCOMPARE(quint8(bytes()[11]), quint8(7));
        // Byte 14 is kept to check that only the named bits change.
        const quint8 before14 = quint8(bytes()[14]);
        form->cbLevelsOO[3]->setCurrentIndex(1); // MPX maximum: bit 6 of byte 15
        QVERIFY(getFlag(bytes(), { 15, 6 }));
        form->cbLevelsOO[8]->setCurrentIndex(1); // RDS minimum: bit 3 of byte 14
        QCOMPARE(quint8(bytes()[14]), quint8(before14 | 0x08));
        form->cbChGSM->setChecked(false);
        // Unchecking GSM clears bit 0 of byte 14 and leaves the RDS bit set just before.
        QCOMPARE(quint8(bytes()[14]), quint8((before14 | 0x08) & ~0x01));
        // Made inactive: the row turns orange and only "Active" stays enabled.
        form->cbChActive->setChecked(false);
        QVERIFY(!getFlag(bytes(), channel::Active));
        QVERIFY(!form->edChFreq->isEnabled());
        QVERIFY(form->cbChActive->isEnabled());
        form->cbChActive->setChecked(true);
        QVERIFY(form->edChFreq->isEnabled());
        // Selecting another channel edits nothing.
        const QByteArray channel2 = form->session()->settings().FindSection(u"4.2"_s)->Working;
        form->sgChannels->setCurrentIndex(form->sgChannels->model()->index(2, 0));
        QCOMPARE(form->session()->settings().FindSection(u"4.2"_s)->Working, channel2);
    }

    void schedulerControls()
    {
        Window w(receiver(u"04.06.00"_s));
        QVERIFY(w.ready());
        TDeviceSettingsForm *form = w.form.get();
        auto general = [form] { return form->session()->settings().FindSection(u"1"_s)->Working; };
        // Clicking the scheduler box sets its flag in section 1 at once, without
        // ControlsToSettings.
        form->cbScheduler->click();
        QVERIFY(getFlag(general(), general::Scheduler));
        form->edChannelHoldTime->setValue(42);
        QCOMPARE(getNumber(general(), general::HoldTime), 42);
        // Deactivate All turns the scheduler off too and clears Active in each of the ChannelCount
        // channel sections.
        form->btnDeactivateAll->click();
        QVERIFY(!form->cbScheduler->isChecked());
        QVERIFY(!getFlag(general(), general::Scheduler));
        for (int c = 0; c < ChannelCount; ++c)
            QVERIFY(!getFlag(
                form->session()->settings().FindSection(channelSectionName(c))->Working, channel::Active));
    }

    void alarmTypeByte_data()
    {
        QTest::addColumn<QString>("firmware");
        QTest::newRow("major 3") << u"03.05.00"_s;
        QTest::newRow("major 4") << u"04.06.00"_s;
    }
    void alarmTypeByte()
    {
        QFETCH(QString, firmware);
        Window w(receiver(firmware));
        QByteArray channel0 = w.sim.section(u"4.0"_s);
        // Byte 14 of channel 01 is set to 0x06 before settings come in.
        channel0[14] = char(0x06);
        QVERIFY(w.sim.writeSection(u"4.0"_s, channel0));
        QVERIFY(w.ready());
        TDeviceSettingsForm *form = w.form.get();
        form->sgChannels->setCurrentIndex(form->sgChannels->model()->index(0, 0));
        auto routes
            = [form] { return quint8(form->session()->settings().FindSection(u"4.0"_s)->Working[14]); };
        // Below major 4 the byte is shown as one alarm-type list: 0x06 reads as GSM+Email, index 1
        // writes 0x02 and index 2 writes 0x04.
        if (TFirmware::fromVersion(firmware).major < 4) {
            QCOMPARE(form->cbChAlarmType->currentText(), u"GSM+Email"_s);
            form->cbChAlarmType->setCurrentIndex(1);
            QCOMPARE(routes(), quint8(0x02));
            form->cbChAlarmType->setCurrentIndex(2);
            QCOMPARE(routes(), quint8(0x04));
        } else {
            // From major 4 each bit has its own box: 0x06 leaves GSM unchecked, and checking it
            // adds bit 0 to give 0x07.
            QVERIFY(!form->cbChGSM->isChecked());
            QVERIFY(form->cbChEmail->isChecked() && form->cbChSNMP->isChecked());
            form->cbChGSM->setChecked(true);
            QCOMPARE(routes(), quint8(0x07));
        }
    }

    void validation_data()
    {
        // Columns: the control's object name, the bad value, the page the form must switch to, and
        // the balloon's caption and text.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("scheduler, nothing active")
            << u"cbScheduler"_s << QString() << u"tabScheduler"_s << u"Ambiguous"_s
            << u"Please Activate AT LEAST ONE Channel or disactivate Scheduler!"_s;
        QTest::newRow("site name") << u"edSiteName"_s << u"A-B"_s << u"tabGeneral"_s << u"Erroneous Input"_s
                                   << u"Please enter only alphanumeric characters"_s;
        QTest::newRow("GSM 3") << u"edGSM3"_s << u"08x"_s << u"tabAlarms"_s << u"Erroneous Input"_s
                               << u"Please enter only digits"_s;
        // 22 is refused, since only 21 or 1024 to 5000 pass.
        QTest::newRow("FTP command port 22")
            << u"edFTPCommPort"_s << u"22"_s << u"tabGeneral"_s << u"Erroneous Port"_s
            << u"Port must be equal to 21 or between 1024 and 5000"_s;
        QTest::newRow("application port as FTP data port")
            << u"edAppPort"_s << u"ftpdata"_s << u"tabGeneral"_s << u"Erroneous Port"_s
            << u"Identical Ports are not allowed"_s;
        QTest::newRow("community with a space")
            << u"edCommunity"_s << u"pub lic"_s << u"tabAlarms"_s << u"Erroneous Input"_s
            << u"Spaces and \"\\\" are not allowed"_s;
    }
    void validation()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, page);
        QFETCH(QString, title);
        QFETCH(QString, text);
        Window w(receiver(u"04.06.00"_s));
        QVERIFY(w.ready());
        TDeviceSettingsForm *form = w.form.get();
        QWidget *widget = form->findChild<QWidget *>(field);
        QVERIFY(widget);
        // Deactivating every channel first and then switching the scheduler on leaves it on with
        // no active channel.
        if (field == u"cbScheduler"_s) {
            form->btnDeactivateAll->click();
            form->cbScheduler->click();
        } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            edit->setText(value);
        } else if (auto *spin = qobject_cast<QSpinBox *>(widget)) {
            // For the "ftpdata" row the application port gets the FTP data port's current value,
            // making the two equal.
            spin->setValue(value == u"ftpdata"_s ? form->edFTPDataPort->value() : value.toInt());
        }
        // Starting on Status shows that validation moves to the page of the bad field.
        form->pcMain->setCurrentWidget(form->tabStatus);
        // accept validates first; a failure keeps the window open and points the balloon at the
        // offending control.
        form->accept();
        QVERIFY(form->isVisible());
        QCOMPARE(form->pcMain->currentWidget()->objectName(), page);
        QVERIFY(form->Balloon->isVisible());
        QCOMPARE(form->Balloon->AnchorControl(), widget);
        QCOMPARE(form->Balloon->Caption(), title);
        QCOMPARE(form->BalloonLine->text(), text);
        QTest::qWait(300);
        // After 300 ms the simulator's section 1 still equals the saved bytes, so nothing was
        // uploaded.
        QVERIFY(w.sim.section(u"1"_s) == form->session()->settings().FindSection(u"1"_s)->Saved);
    }

    // "OK": the copy file, the changed sections in order, the window closing after the last.
    void okSavesThenCloses()
    {
        TReceiverConfig config = receiver(u"04.06.00"_s);
        // The slash in the name and the colon in the serial come out as underscores in the copy's
        // file name.
        config.name = u"A/B"_s;
        config.serial = u"12:34"_s;
        Window w(config);
        QVERIFY(w.ready());
        TDeviceSettingsForm *form = w.form.get();
        // Spaces the sections out so the checks below run while the save is under way.
        form->session()->SavePause = 300;
        // Row 7 is channel 08, section 4.7; the password field below edits section 2Pass1.
        form->sgChannels->setCurrentIndex(form->sgChannels->model()->index(7, 0));
        form->edChFreq->setValue(99.95);
        form->edSiteName->setText(u"NEW SITE"_s);
        form->edPass1->setText(u"secret"_s);
        // Any message during the save is answered Yes.
        SetPromptHook([](TPrompt &prompt) -> std::optional<QMessageBox::StandardButton> {
            if (prompt.Kind != TPrompt::pkMessage)
                return std::nullopt; // input boxes are real
            return QMessageBox::Yes;
        });
        // As each section goes out, the window is still open and counts it.
        QStringList progress;
        connect(form->session(), &TSettingsSession::saveProgress, form, [&progress, form] {
            // Each progress text is noted with whether the window was visible then.
            progress.append(form->lbSaveProgress->text() + (form->isVisible() ? u" open"_s : u" closed"_s));
        });
        form->accept();
        // While it runs: nothing to edit, nothing to close with.
        QVERIFY(form->session()->Saving());
        QVERIFY(!form->tabGeneral->isEnabled() && !form->tabScheduler->isEnabled());
        QVERIFY(!form->btnOK->isEnabled() && !form->btnCancel->isEnabled());
        QVERIFY(!form->btnReset->isEnabled());
        // Cancel during the save is refused: the window stays open.
        form->reject();
        QVERIFY(form->isVisible());
        QVERIFY(QTest::qWaitFor([&] { return !form->isVisible(); }, Wait));
        // The window closes by itself after the last section, with Accepted.
        QCOMPARE(form->result(), int(QDialog::Accepted));
        QCOMPARE(progress,
            (QStringList { u"Saved 1 of 3 open"_s, u"Saved 2 of 3 open"_s, u"Saved 3 of 3 open"_s }));
        QVERIFY(QTest::qWaitFor([&] { return w.written.size() == 3; }, Wait));
        // Sections go out in this order, section 1 last, each noted by the simulator as written.
        QCOMPARE(w.written, (QStringList { u"2Pass1"_s, u"4.7"_s, u"1"_s }));
        QCOMPARE(getText(w.sim.section(u"1"_s), general::SiteName), u"NEW SITE"_s);
        QCOMPARE(getNumber(w.sim.section(u"4.7"_s), channel::Frequency), 9995);
        // The logs folder gets exactly one subfolder holding exactly one file.
        const QStringList days = QDir(w.logs.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(days.size(), 1);
        const QFileInfoList files = QDir(w.logs.filePath(days.first())).entryInfoList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY2(files.first().fileName().startsWith(u"A_B_12_34_"_s), qPrintable(files.first().fileName()));
        // The copy is not readable by group or others.
        QCOMPARE(files.first().permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
            QFileDevice::Permissions());
    }

    // "Load Copy...": the differences from the receiver, then the copy's values in the controls
    // and the channel table, nothing sent until "Upload Changes", which sends just those sections.
    void loadCopyThenUpload()
    {
        Window w(receiver(u"04.06.00"_s));
        QVERIFY(w.ready());
        TDeviceSettingsForm *form = w.form.get();
        QVERIFY(form->btnLoadCopy->isEnabled());
        // The simulator's own sections, three of them changed before being written as a copy file.
        QList<TReceivedSection> sections = w.sim.sections();
        setText(sectionData(sections, u"1"_s), general::SiteName, u"COPY SITE"_s);
        setNumber(sectionData(sections, u"4.2"_s), channel::Frequency, 9000);
        setText(sectionData(sections, u"2Pass2"_s), email::Password, u"hidden"_s);
        const QString file = w.logs.filePath(u"copy.r7s"_s);
        QVERIFY(writeCopy(file, sections));
        // Stored in hundredths, divided by 100 to match the dialog's MHz text.
        const double oldFrequency = getNumber(w.sim.section(u"4.2"_s), channel::Frequency) / 100.0;
        // An edit not yet saved gives way to the copy too.
        form->edSiteName->setText(u"TYPED"_s);

        QString folder;
        // ChooseCopy replaces the file dialog: it gets the starting folder, noted to check it is
        // LogsFolder, and returns the copy's path.
        form->ChooseCopy = [&](QWidget *, const QString &start) {
            folder = start;
            return file;
        };
        QStringList lines;
        // Queued before the click, so it answers with OK the dialog the click opens.
        answerCopyDialog(form, lines, true);
        form->btnLoadCopy->click();
        QCOMPARE(folder, w.logs.path());
        // One line per changed field: the site name, then the SMTP password with its value
        // withheld, then the frequency of channel 3, section 4.2.
        QCOMPARE(lines,
            (QStringList {
                u"site name: \"%1\" → \"COPY SITE\""_s.arg(getText(w.sim.section(u"1"_s), general::SiteName)),
                u"e-mail 2 SMTP password: changed (hidden)"_s,
                u"channel 3 frequency: %1 MHz → 90.00 MHz"_s.arg(oldFrequency, 0, 'f', 2) }));
        QCOMPARE(form->edSiteName->text(), u"COPY SITE"_s);
        QCOMPARE(form->edPass2->text(), u"hidden"_s);
        QCOMPARE(form->sgChannels->model()->index(2, 1).data().toString(), u"90.00"_s);
        QVERIFY(QTest::qWaitFor([&] { return form->btnUpload->isEnabled(); }, Wait));
        // Loading only fills the working bytes; nothing has reached the simulator.
        QVERIFY(w.written.isEmpty());

        form->btnUpload->click();
        QVERIFY(QTest::qWaitFor(
            [&] { return form->StatusImage->accessibleName() == u"Save Settings Done"_s; }, Wait));
        // Upload sends just the three changed sections, section 1 last, after which every
        // simulator section equals the copy.
        QCOMPARE(w.written, (QStringList { u"2Pass2"_s, u"4.2"_s, u"1"_s }));
        for (const TReceivedSection &s : std::as_const(sections))
            QCOMPARE(w.sim.section(s.name), s.data);
        // The login password in the device's config still matches the simulator's.
        QCOMPARE(form->GetDevice()->Config()->Password, w.sim.config().password);
    }

    // A bad or unfitting copy, or Cancel in the difference dialog, changes nothing.
    void loadCopyChangesNothingOnBadInput_data()
    {
        QTest::addColumn<QString>("copyFirmware");
        QTest::addColumn<int>("cut"); // bytes cut off the file's end
        QTest::addColumn<QString>("problem"); // empty: the dialog is cancelled
        QTest::newRow("truncated") << u"04.06.00"_s << 7 << u"is not a whole settings file"_s;
        // A copy built for 02.07.00 lacks the SNMP section the 04.06.00 receiver has.
        QTest::newRow("another firmware")
            << u"02.07.00"_s << 0 << u"section \"SNMP\" is missing in the copy"_s;
        QTest::newRow("cancelled") << u"04.06.00"_s << 0 << QString();
    }
    void loadCopyChangesNothingOnBadInput()
    {
        QFETCH(QString, copyFirmware);
        QFETCH(int, cut);
        QFETCH(QString, problem);
        Window w(receiver(u"04.06.00"_s));
        QVERIFY(w.ready());
        TDeviceSettingsForm *form = w.form.get();
        // The copy is built from initialSections for the copy's firmware, not read from the
        // simulator.
        QList<TReceivedSection> sections = initialSections(receiver(copyFirmware));
        setText(sectionData(sections, u"1"_s), general::SiteName, u"COPY SITE"_s);
        const QString file = w.logs.filePath(u"bad.r7s"_s);
        QVERIFY(writeCopy(file, sections));
        // Cutting 7 bytes leaves a file that is not a whole settings file.
        if (cut > 0)
            QVERIFY(QFile::resize(file, QFileInfo(file).size() - cut));
        QStringList messages;
        SetPromptHook([&messages](TPrompt &prompt) -> std::optional<QMessageBox::StandardButton> {
            if (prompt.Kind != TPrompt::pkMessage)
                return std::nullopt; // input boxes are real
            messages.append(prompt.Text);
            return QMessageBox::Ok;
        });
        QStringList lines;
        answerCopyDialog(form, lines, false);
        const QString siteName = form->edSiteName->text();
        // loadCopy reports failure in all three cases.
        QVERIFY(!form->loadCopy(file));
        if (problem.isEmpty()) {
            QVERIFY(messages.isEmpty());
            // When cancelled, the dialog was shown and listed the site name once, but nothing was
            // applied.
            QCOMPARE(lines.filter(u"site name: "_s).size(), 1);
        } else {
            // A bad file gives one message naming the file and the problem, and no dialog.
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages.first().contains(file) && messages.first().contains(problem),
                qPrintable(messages.first()));
            QVERIFY(lines.isEmpty());
            // Lets the queued answer timer fire now, with no dialog open, so it answers nothing
            // later.
            QApplication::processEvents();
        }
        QCOMPARE(form->edSiteName->text(), siteName);
        // No section is left marked modified.
        QVERIFY(!form->session()->settings().AnyModified());
        QTest::qWait(300);
        QVERIFY(!form->btnUpload->isEnabled());
    }

    void uploadChanges()
    {
        Window w(receiver(u"04.06.00"_s));
        QVERIFY(w.ready());
        TDeviceSettingsForm *form = w.form.get();
        QVERIFY(!form->btnUpload->isEnabled());
        // Row 3 is channel 04, section 4.3; edLevels[0] is its RF minimum.
        form->sgChannels->setCurrentIndex(form->sgChannels->model()->index(3, 0));
        form->edLevels[0]->setValue(12);
        QVERIFY(QTest::qWaitFor([&] { return form->btnUpload->isEnabled(); }, Wait));
        form->btnUpload->click();
        QVERIFY(QTest::qWaitFor(
            [&] { return w.form->StatusImage->accessibleName() == u"Save Settings Done"_s; }, Wait));
        // Upload Changes saves without closing the window.
        QVERIFY(form->isVisible());
        QCOMPARE(getNumber(w.sim.section(u"4.3"_s), channel::RfMin), 12);
        // Once the save is done the button disables again and the controls are usable.
        QVERIFY(QTest::qWaitFor([&] { return !form->btnUpload->isEnabled(); }, Wait));
        QVERIFY(form->tabGeneral->isEnabled() && form->btnCancel->isEnabled() && form->btnOK->isEnabled());
    }

    // Any edit on the pages that changes what a save would write enables "Upload Changes"; taken
    // back, it disables it again; uploaded, it sends that section alone. One field of each page
    // and kind of control.
    void uploadFollowsEveryEdit_data()
    {
        // Columns: the control's object name, the value to set (empty for check boxes and radio
        // buttons, an item index for the time zone), and the one section the edit must change.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("section");
        QTest::newRow("General: flag") << u"cbForcedMono"_s << QString() << u"1"_s;
        QTest::newRow("General: radio pair") << u"rbNarrow"_s << QString() << u"1"_s;
        QTest::newRow("General: time zone") << u"cbTimeZone"_s << u"20"_s << u"1"_s;
        QTest::newRow("General: port") << u"edHTTPPort"_s << u"4080"_s << u"1"_s;
        QTest::newRow("General: site name") << u"edSiteName"_s << u"NEW SITE"_s << u"1"_s;
        QTest::newRow("General: FTP password") << u"edFTPPass"_s << u"ftp2"_s << u"1"_s;
        QTest::newRow("General: IF mute switch") << u"cbIFMEnable"_s << QString() << u"IFM"_s;
        QTest::newRow("General: IF mute threshold") << u"edIFMThr"_s << u"30"_s << u"IFM"_s;
        QTest::newRow("Alarms: notification flag") << u"cbEmail"_s << QString() << u"1"_s;
        QTest::newRow("Alarms: recipient") << u"edRecepient2"_s << u"second@example.net"_s << u"2To2"_s;
        QTest::newRow("Alarms: SMTP port") << u"edPrimaryPort"_s << u"587"_s << u"2Pass1"_s;
        QTest::newRow("Alarms: SSL") << u"cbSecondUseSSL"_s << QString() << u"2Pass2"_s;
        QTest::newRow("Alarms: GSM number") << u"edGSM2"_s << u"+359 1"_s << u"3"_s;
        QTest::newRow("Alarms: call duration") << u"edCallDuration"_s << u"120"_s << u"3"_s;
        QTest::newRow("Alarms: SNMP switch") << u"cbEnableTrap"_s << QString() << u"SNMP"_s;
        QTest::newRow("Alarms: agent ID") << u"edAgentID"_s << u"7"_s << u"SNMP"_s;
        QTest::newRow("Alarms: community") << u"edCommunity"_s << u"private"_s << u"SNMP"_s;
        QTest::newRow("Alarms: manager IP") << u"edManagerIP"_s << u"10.1.2.3"_s << u"SNMP"_s;
    }
    void uploadFollowsEveryEdit()
    {
        QFETCH(QString, control);
        QFETCH(QString, value);
        QFETCH(QString, section);
        Window w(receiver(u"05.01.00"_s));
        QVERIFY(w.ready());
        TDeviceSettingsForm *form = w.form.get();
        QWidget *widget = form->findChild<QWidget *>(control);
        QVERIFY(widget);
        // Reads the section's working bytes anew on each call.
        auto working = [form, &section] { return form->session()->settings().FindSection(section)->Working; };
        // The bytes as received, before any edit.
        const QByteArray held = working();
        QVERIFY(!form->btnUpload->isEnabled());

        const std::function<void()> takeBack = editControl(widget, value);
        QVERIFY(QTest::qWaitFor([&] { return form->btnUpload->isEnabled(); }, Wait));
        QVERIFY(working() != held);
        // Taking back must restore the exact bytes and disable the button again.
        takeBack();
        QVERIFY(QTest::qWaitFor([&] { return !form->btnUpload->isEnabled(); }, Wait));
        QCOMPARE(working(), held);

        // The edit is made again, this time to be uploaded; its take-back is not kept.
        editControl(widget, value);
        QVERIFY(QTest::qWaitFor([&] { return form->btnUpload->isEnabled(); }, Wait));
        form->btnUpload->click();
        QVERIFY(QTest::qWaitFor(
            [&] { return form->StatusImage->accessibleName() == u"Save Settings Done"_s; }, Wait));
        // Only the edited section is written, and the simulator then holds the working bytes,
        // which differ from what it first had.
        QCOMPARE(w.written, QStringList { section });
        QCOMPARE(w.sim.section(section), working());
        QVERIFY(w.sim.section(section) != held);
    }

    // An edit taken back leaves the receiver's bytes as they came, also where the control shows
    // them otherwise (a switch byte other than 0 and 1, a GSM number with a colon inside).
    void editTakenBackKeepsTheReceiversBytes_data()
    {
        // Each row patches a section at an offset with bytes a control cannot show as they are;
        // the GSM row's "+359:88" is 7 bytes, then 13 colons and a zero byte make 21.
        QTest::addColumn<QString>("section");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("value");
        QTest::newRow("SNMP agent held as 2")
            << u"SNMP"_s << 0 << QByteArray(1, '\x02') << u"cbEnableSNMP"_s << QString();
        QTest::newRow("IF mute held as 5")
            << u"IFM"_s << 0 << QByteArray(1, '\x05') << u"cbIFMEnable"_s << QString();
        QTest::newRow("GSM number with a colon inside")
            << u"3"_s << 21 << QByteArray("+359:88") + QByteArray(13, ':') + QByteArray(1, '\0')
            << u"edGSM2"_s << u"+359 881"_s;
    }
    void editTakenBackKeepsTheReceiversBytes()
    {
        QFETCH(QString, section);
        QFETCH(int, offset);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, control);
        QFETCH(QString, value);
        Window w(receiver(u"05.01.00"_s));
        QByteArray data = w.sim.section(section);
        // The patch goes into the simulator before the window receives settings.
        data.replace(offset, bytes.size(), bytes);
        QVERIFY(w.sim.writeSection(section, data));
        QVERIFY(w.ready());
        TDeviceSettingsForm *form = w.form.get();
        QWidget *widget = form->findChild<QWidget *>(control);
        QVERIFY(widget);
        const std::function<void()> takeBack = editControl(widget, value);
        QVERIFY(QTest::qWaitFor([&] { return form->btnUpload->isEnabled(); }, Wait));
        takeBack();
        QVERIFY(QTest::qWaitFor([&] { return !form->btnUpload->isEnabled(); }, Wait));
        // The working copy equals the patched bytes, not a rewrite of what the control showed.
        QCOMPARE(form->session()->settings().FindSection(section)->Working, data);
    }

    void linkDroppedMidSave()
    {
        Window w(receiver(u"04.06.00"_s));
        QVERIFY(w.ready());
        TDeviceSettingsForm *form = w.form.get();
        // The receiver goes the moment it has the first section; the next is due long after, so
        // that a slow machine still sees the drop before it.
        form->session()->SavePause = 5000;
        // The simulator drops every connection when any section is written.
        connect(&w.sim, &TReceiverSim::sectionWritten, form, [&w] { w.sim.dropConnections(); });
        // Two sections change: 2To2 is written first, and section 1 never goes out.
        form->edRecepient2->setText(u"second@example.net"_s);
        form->edSiteName->setText(u"DROPPED"_s);
        form->accept();
        // Waits for the save to end; the status then reports one section not sent.
        QVERIFY(QTest::qWaitFor([&] { return !form->session()->Saving(); }, Wait));
        QVERIFY(form->isVisible());
        QCOMPARE(w.written, QStringList { u"2To2"_s });
        QVERIFY2(form->StatusImage->accessibleName().contains(u"Not Sent: 1"_s),
            qPrintable(form->StatusImage->accessibleName()));
        // Cancel is usable again after the failed save.
        QVERIFY(form->btnCancel->isEnabled());
        form->session()->settings().AnyModified();
        // Section 1 is still marked modified.
        QVERIFY(form->session()->settings().FindSection(u"1"_s)->Modified);
        // The device keeps the receiver's login password.
        QCOMPARE(form->GetDevice()->Config()->Password, w.sim.config().password);
        form->reject();
        QVERIFY(!form->isVisible());
    }

    void useDefaults()
    {
        Window w(receiver(u"04.06.00"_s));
        QVERIFY(w.ready());
        TDeviceSettingsForm *form = w.form.get();
        TSmtpDefaults defaults;
        defaults.server = u"smtp.example.org"_s;
        defaults.secondaryAccount = u"second@example.org"_s;
        defaults.password = u"configured"_s;
        // Defaults for the secondary account: server, account name and password.
        form->setSmtpDefaults(defaults);
        form->edSecondPort->setValue(587);
        form->cbSecondUseSSL->setChecked(true);
        // Clicking Use Defaults fills server, user name and password from the defaults and
        // overrides the port and SSL edits just made: port 25, no SSL, authentication on.
        form->cbSecondDefault->click();
        QVERIFY(form->cbSecondDefault->isChecked());
        QCOMPARE(form->edServer2->text(), u"smtp.example.org"_s);
        QCOMPARE(form->edUserName2->text(), u"second@example.org"_s);
        QCOMPARE(form->edPass2->text(), u"configured"_s);
        QCOMPARE(form->edSecondPort->value(), 25);
        QVERIFY(!form->cbSecondUseSSL->isChecked() && form->cbSecondAuth->isChecked());
        // Written into the secondary account's three sections, the result is recognised by
        // isDefaultAccount for account 2.
        form->ControlsToSettings();
        const TSmtpAccount stored
            = readSmtpAccount(form->session()->settings().FindSection(u"2Serv2"_s)->Working,
                form->session()->settings().FindSection(u"2User2"_s)->Working,
                form->session()->settings().FindSection(u"2Pass2"_s)->Working);
        QVERIFY(isDefaultAccount(stored, defaults, 2));
        // The primary account held the built-in defaults; unchecked, it is emptied.
        QVERIFY(form->cbPrimaryDefault->isChecked());
        form->cbPrimaryDefault->click();
        // Unchecking empties the primary fields, turns authentication and SSL off and sets port
        // 25.
        QVERIFY(form->edServer1->text().isEmpty() && form->edUserName1->text().isEmpty()
            && form->edPass1->text().isEmpty());
        QVERIFY(!form->cbPrimaryAuth->isChecked() && !form->cbPrimaryUseSSL->isChecked());
        QCOMPARE(form->edPrimaryPort->value(), 25);
    }

    void accessCodes_data()
    {
        // Each row clicks a button and types an entry, or cancels; only the matching code, case
        // included, sends the command, and Format does not take the Reset code.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("entry"); // "cancel" for Cancel
        QTest::addColumn<bool>("sent");
        QTest::newRow("reset, right code") << u"btnReset"_s << u"ST@RLIGHTER"_s << true;
        QTest::newRow("reset, other case") << u"btnReset"_s << u"st@rlighter"_s << false;
        QTest::newRow("reset, empty") << u"btnReset"_s << QString() << false;
        QTest::newRow("reset, Cancel") << u"btnReset"_s << u"cancel"_s << false;
        QTest::newRow("format, right code") << u"btnFormat"_s << u"er@sed"_s << true;
        QTest::newRow("format, the reset code") << u"btnFormat"_s << u"ST@RLIGHTER"_s << false;
        QTest::newRow("format, Cancel") << u"btnFormat"_s << u"cancel"_s << false;
        // A "configured:" row first sets the reset code through setAccessCodes, then types it.
        QTest::newRow("reset, configured code") << u"btnReset"_s << u"configured:other"_s << true;
    }
    void accessCodes()
    {
        QFETCH(QString, button);
        QFETCH(QString, entry);
        QFETCH(bool, sent);
        Window w(receiver(u"04.06.00"_s));
        QVERIFY(w.ready());
        TDeviceSettingsForm *form = w.form.get();
        if (entry.startsWith(u"configured:"_s)) {
            // mid(11) drops the 11 characters of "configured:", leaving "other".
            entry = entry.mid(11);
            // The first argument is the reset code, as this row's acceptance on Reset shows.
            form->setAccessCodes(entry, u"x"_s);
        }
        QStringList asked;
        QStringList messages;
        // Message boxes are noted and answered Ok; the input box records its title and text and
        // receives the entry in Value.
        SetPromptHook(
            [&asked, &messages, entry](TPrompt &prompt) -> std::optional<QMessageBox::StandardButton> {
                if (prompt.Kind == TPrompt::pkMessage) {
                    messages.append(prompt.Text);
                    return QMessageBox::Ok;
                }
                asked << prompt.Title << prompt.Text;
                if (entry == u"cancel"_s)
                    return QMessageBox::Cancel;
                prompt.Value = entry;
                return QMessageBox::Ok;
            });
        form->findChild<QPushButton *>(button)->click();
        // Exactly one input prompt is asked in every row.
        QCOMPARE(asked, (QStringList { u"Authentication"_s, u"Enter Password:"_s }));
        // Exactly one message follows, Done. or the wrong-password text.
        QCOMPARE(messages, QStringList { sent ? u"Done."_s : u"Wrong Password!!!"_s });
        // What the simulator logs when the command arrives.
        const QString effect = button == u"btnReset"_s ? u"reset"_s : u"storage formatted"_s;
        if (sent) {
            QVERIFY(QTest::qWaitFor([&] { return w.simLogged(effect); }, Wait));
        } else {
            // A 300 ms pause lets a wrongly sent command show up in the log.
            QTest::qWait(300);
            QVERIFY(!w.simLogged(effect));
        }
    }

    // The code is typed into a masked entry.
    void accessCodeEntryIsMasked()
    {
        Window w(receiver(u"04.06.00"_s));
        QVERIFY(w.ready());
        TDeviceSettingsForm *form = w.form.get();
        int echo = -1;
        // Queued before the click, the timer finds the real input box, reads its echo mode and
        // cancels it.
        QTimer::singleShot(0, form, [&echo] {
            if (auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget())) {
                echo = int(dialog->textEchoMode());
                dialog->reject();
            }
        });
        QStringList messages;
        SetPromptHook([&messages](TPrompt &prompt) -> std::optional<QMessageBox::StandardButton> {
            if (prompt.Kind != TPrompt::pkMessage)
                return std::nullopt; // the input box is real: the test reads its echo mode
            messages.append(prompt.Text);
            return QMessageBox::Ok;
        });
        form->btnFormat->click();
        QCOMPARE(echo, int(QLineEdit::Password));
        // Cancelling the box counts as a wrong code.
        QCOMPARE(messages, QStringList { u"Wrong Password!!!"_s });
    }

    void timeSync_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes") << int(QMessageBox::Yes);
        QTest::newRow("No") << int(QMessageBox::No);
        QTest::newRow("Cancel") << int(QMessageBox::Cancel);
    }
    void timeSync()
    {
        QFETCH(int, answer);
        Window w(receiver(u"04.06.00"_s));
        QVERIFY(w.ready());
        TDeviceSettingsForm *form = w.form.get();
        QStringList asked;
        SetPromptHook([&asked, answer](TPrompt &prompt) -> std::optional<QMessageBox::StandardButton> {
            if (prompt.Kind != TPrompt::pkMessage)
                return std::nullopt; // input boxes are real
            asked.append(prompt.Text);
            if (prompt.Buttons != (QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel))
                asked.append(u"wrong buttons"_s);
            return QMessageBox::StandardButton(answer);
        });
        // The button is enabled by the test directly; only the prompt and its answer are under
        // test.
        form->btnTimeSync->setEnabled(true);
        form->btnTimeSync->click();
        // The warning is asked once in every case; only Yes sends the clock command.
        QCOMPARE(asked, QStringList { u"WARNING! This will ERASE ALL Log Files! Are You Sure"_s });
        if (answer == QMessageBox::Yes) {
            QVERIFY(QTest::qWaitFor([&] { return w.simLogged(u"clock set"_s); }, Wait));
        } else {
            QTest::qWait(300);
            QVERIFY(!w.simLogged(u"clock set"_s));
        }
    }

    void changeWan_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("cancelled") << false;
    }
    void changeWan()
    {
        QFETCH(bool, accept);
        Window w(receiver(u"04.06.00"_s));
        QVERIFY(w.ready());
        TDeviceSettingsForm *form = w.form.get();
        // The button and the network block must both be ready before the click.
        QVERIFY(QTest::qWaitFor(
            [&] { return form->btnChangeWAN->isEnabled() && !form->session()->networkBlock().isEmpty(); },
            Wait));
        // Records the codes the session sends from here on.
        Recorder recorder(*form->session());
        QString shown;
        QString caption;
        // The timer answers the WAN dialog: notes its caption and shown address, types a new one,
        // then OK or Cancel.
        QTimer::singleShot(0, form, [&] {
            if (auto *dialog = qobject_cast<TEditIPForm *>(QApplication::activeModalWidget())) {
                shown = dialog->edIP->Text();
                caption = dialog->windowTitle();
                dialog->edIP->setText(u"198.51.100.9"_s);
                accept ? dialog->accept() : dialog->reject();
            }
        });
        form->btnChangeWAN->click();
        QCOMPARE(caption, u"WAN IP"_s);
        QCOMPARE(shown, u"203.0.113.7"_s);
        if (accept) {
            QVERIFY(QTest::qWaitFor([&] { return w.sim.wanAddress() == TIPv4 { 198, 51, 100, 9 }; }, Wait));
            QList<quint8> codes = recorder.sentCodes();
            // Keep-alives may come at any time and are removed before the order is checked.
            codes.removeAll(quint8(mcKeepAlive));
            // Setting the WAN comes first, then a request for the network block.
            QCOMPARE(codes.mid(0, 2), (QList<quint8> { mcSetWan, mcNetwork }));
            // The refreshed block decodes to the new address.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    const auto network = decodeNetwork(form->session()->networkBlock());
                    return network && network->wan == TIPv4 { 198, 51, 100, 9 };
                },
                Wait));
        } else {
            QTest::qWait(300);
            // Cancel sends no set-WAN code and the simulator keeps its address.
            QVERIFY(!recorder.sentCodes().contains(quint8(mcSetWan)));
            QCOMPARE(w.sim.wanAddress(), (TIPv4 { 203, 0, 113, 7 }));
        }
    }

    void requestTest()
    {
        Window w(receiver(u"04.06.00"_s));
        QVERIFY(w.ready());
        TDeviceSettingsForm *form = w.form.get();
        // A failed primary delivery first shows its error icon.
        form->DevicePacket(
            form->GetDevice(), frames({ encodeDeliveryResults({ dbPrimaryMail, 535, 535 }) }), 1);
        QVERIFY(form->imgPrimary->isVisibleTo(form));
        // Request Test hides both icons and resets three labels to their bare captions.
        form->btnRequestTest->click();
        QVERIFY(!form->imgPrimary->isVisibleTo(form) && !form->imgSecondary->isVisibleTo(form));
        QCOMPARE(form->Label(lbReqStatus)->text(), u"Status:"_s);
        QCOMPARE(form->Label(lbReqQueueStatus)->text(), u"Queue:"_s);
        QCOMPARE(form->Label(lbSNMPTrap)->text(), u"SNMP Trap:"_s);
        // The receiver answers with its test status.
        QVERIFY(QTest::qWaitFor(
            [&] { return form->Label(lbReqStatus)->text().startsWith(u"Test Status: "_s); }, Wait));
    }

    // Destroying the window never waits, whatever its session is doing.
    void destroyInEveryState_data()
    {
        // Columns: a simulator option for receiverConfigFromOption, empty for none, and the
        // session state to reach before destroying.
        QTest::addColumn<QString>("option");
        QTest::addColumn<int>("state");
        QTest::newRow("checking the status port") << QString() << int(acWaitStatus);
        QTest::newRow("connecting") << QString() << int(acConnecting);
        QTest::newRow("logging in") << u"fault=silent"_s << int(acAcquiring);
        QTest::newRow("requesting settings") << u"fault=no-sections"_s << int(acAcquiring);
        QTest::newRow("busy") << u"mode=2"_s << int(acDeviceBusy);
        QTest::newRow("stopped") << u"fault=refuse:4"_s << int(acStopped);
        QTest::newRow("ready") << QString() << int(acReady);
    }
    void destroyInEveryState()
    {
        QFETCH(QString, option);
        QFETCH(int, state);
        TReceiverConfig config = receiver();
        // The option adjusts the receiver config; false means it was not understood.
        QVERIFY(receiverConfigFromOption(option, config, nullptr));
        Window w(config);
        QVERIFY(w.waitForStateSeen(state));
        QElapsedTimer clock;
        clock.start();
        // Destroying the form must take under 3 seconds in each state.
        w.form.reset();
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        // Afterwards every simulator session has closed.
        QVERIFY(QTest::qWaitFor([&] { return w.sim.sessionCount() == 0; }, Wait));
    }
};

// QTEST_MAIN supplies main and the application object the widgets need.
QTEST_MAIN(TestDeviceSettingsForm)
#include "tst_devicesettingsform.moc"
