/*
 * Drives TDeviceSettingsForm against a TReceiverSim on loopback, through the session the form
 * owns. The Window helper starts the simulator, builds and speeds up the session, starts it,
 * points the device at the simulator and shows the form without a modal loop. Tests then poll the
 * session state or the status bar's text until settings arrive. After that they read widgets, draw
 * cells and grab images to check each firmware's pages, how a busy or refused receiver looks, the
 * status log and debug pages, what closing asks, and that destroying the form does not block.
 * SetDialogMessageHook swaps message boxes for lambdas, and cleanup removes the hook after each
 * test.
 */
#include "SessionFixture.h"

#include "Balloon.h"
#include "CustomTable.h"
#include "DeviceMessages.h"
#include "DeviceSettingsForm.h"
#include "DialogPrompts.h"
#include "SectionFields.h"
#include "SettingsSession.h"
#include "SmtpResponse.h"
#include "StatusLogModel.h"
#include "StatusWidgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>

using namespace rm;
using namespace sessiontest;
using namespace Qt::Literals::StringLiterals;

namespace {

// Milliseconds each polling helper waits before giving up.
constexpr int Wait = 10000;

// A settings window on one simulated receiver, shown without a modal loop of its own.
struct Window
{
    // stateChanged is connected before Start so that every state the session passes through lands
    // in seen, including short ones. A failed listen is only recorded in listening, and ready()
    // reports it instead of the constructor stopping.
    explicit Window(const TReceiverConfig &config)
        : sim(config)
    {
        listening = sim.listen();
        form = std::make_unique<TDeviceSettingsForm>();
        QObject::connect(form->Session(), &TSettingsSession::stateChanged, form.get(),
            [this](int state) { seen.append(state); });
        makeFast(*form->Session());
        form->Session()->Start();
        form->GetDevice()->SetConfig(paramsOf(sim));
        form->show();
    }
    // Looks only at the current AcquisitionState, so a state that has already passed can be
    // missed; waitForStateSeen covers that case.
    bool waitForState(int state, int ms = Wait)
    {
        return QTest::qWaitFor([&] { return form->Session()->AcquisitionState() == state; }, ms);
    }
    // A passing state (connecting, say) may be over before a check sees it: seen once is enough.
    bool waitForStateSeen(int state, int ms = Wait)
    {
        return QTest::qWaitFor([&] { return seen.contains(state); }, ms);
    }
    // The status bar shows its text as its accessible name, set by SetState, so text that is only
    // painted can still be compared.
    bool waitForStatus(const QString &text, int ms = Wait)
    {
        return QTest::qWaitFor([&] { return form->StatusImage->accessibleName() == text; }, ms);
    }
    // Short-circuits in order, so a simulator that never listened fails at once instead of waiting
    // twice for Wait.
    bool ready() { return listening && waitForState(acReady) && waitForStatus(u"Settings Received"_s); }

    // Declared before form, so the simulator is built before the form and destroyed after the form
    // and its session.
    TReceiverSim sim;
    bool listening = false;
    // Every state passed to stateChanged, in order, with repeats kept.
    QList<int> seen;
    std::unique_ptr<TDeviceSettingsForm> form;
};

// Looks at every descendant widget, not only direct children; a group with no child widgets counts
// as enabled, and also as disabled.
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

// Finds the tab by its page widget, so the check does not depend on tab order or on which tabs are
// hidden.
bool tabVisible(TDeviceSettingsForm *form, QWidget *page)
{
    return form->pcMain->isTabVisible(form->pcMain->indexOf(page));
}

QImage grab(QWidget *widget)
{
    return widget->grab().toImage();
}

} // namespace

class TestDeviceSettingsForm : public QObject
{
    Q_OBJECT

private slots:
    // The hooks capture test-local lists by reference, so they are cleared before those lists go
    // out of scope.
    void cleanup() { SetDialogMessageHook({}); }

    // With no receiver at all, the form opens on Status with every editing control disabled and
    // hides the Debug and Status Log tabs.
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
        QCOMPARE(form.Label(lbMAC)->text(), u"MAC: ?\?-?\?-?\?-?\?-?\?-?\?"_s);
        QCOMPARE(form.Label(lbMail1)->text(), u"Primary Email:"_s);
        QVERIFY(
            form.cbChGSM->isVisibleTo(form.gbChannel) && !form.cbChAlarmType->isVisibleTo(form.gbChannel));
        QCOMPARE(form.ChannelTable->ColumnCount(), 10);
        QCOMPARE(form.ChannelTable->RowCount(), 50);
        QCOMPARE(form.ChannelTable->ColumnCaption(3), u"RF [dB\u00B5V]\nMin\tMax"_s);
        QCOMPARE(form.sgChannels->columnWidth(0), 25);
        QCOMPARE(form.sgChannels->columnWidth(9), 58);

        // Giving the device a config with a name adds that name to the window title after a colon.
        auto params = std::make_unique<TDeviceParams>();
        params->Name = u"Sofia Center"_s;
        form.GetDevice()->SetConfig(std::move(params));
        QCOMPARE(form.windowTitle(), u"Device Settings : Sofia Center"_s);
    }

    // One row per firmware version. The expectations come from the gate functions, so each row
    // checks exactly what that version offers.
    void normalPath_data()
    {
        QTest::addColumn<QString>("firmware");
        for (const char *v : { "02.07.00", "04.05.00", "04.06.00", "05.01.00" })
            QTest::addRow("%s", v) << QString::fromLatin1(v);
    }
    void normalPath()
    {
        QFETCH(QString, firmware);
        Window w(receiver(firmware));
        QVERIFY(w.ready());
        TDeviceSettingsForm *form = w.form.get();
        // The parsed version feeds the gate* checks below.
        const TFirmware fw = TFirmware::fromVersion(firmware);
        QVERIFY(form->btnOK->isEnabled());
        QVERIFY(form->pcMain->isEnabled());
        QCOMPARE(form->lbDevStatus->text(), u"Device Status: Idle, Serial: RM730001"_s);
        // The version and GSM labels can be filled after the session is ready, so they are polled
        // rather than read once.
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
        // Firmware without SNMP leaves the community field empty.
        QCOMPARE(form->edCommunity->text(), gateSnmp(fw) ? u"public"_s : QString());

        // The channel table.
        QCOMPARE(form->ChannelTable->GetCell(0, 0), u"1"_s);
        QCOMPARE(form->ChannelTable->GetCell(0, 1), u"87.60"_s);
        QCOMPARE(form->ChannelTable->GetCell(0, 2), u"40\t75"_s);
        QCOMPARE(form->ChannelTable->GetCell(0, 3), u"30\t70"_s);
        QCOMPARE(form->ChannelTable->GetCell(0, 6), u"-20\t1"_s);
        QCOMPARE(form->ChannelTable->GetCell(0, 7), u"10 sec."_s);
        QCOMPARE(form->ChannelTable->GetCell(0, 8), u"5 min."_s);
        QCOMPARE(form->ChannelTable->GetCell(49, 0), u"50"_s);

        // What the firmware has, the pages offer.
        QCOMPARE(tabVisible(form, form->tabStatusLog), gateStatusLog(fw));
        QCOMPARE(form->btnChangeWAN->isVisibleTo(form), gateWanChange(fw));
        QVERIFY(childrenEnabled(form->gbTest));
        QVERIFY(form->btnReset->isEnabled() && form->btnFormat->isEnabled());
        QCOMPARE(childrenEnabled(form->gbIFM), gateIfMute(fw));
        QCOMPARE(childrenEnabled(form->gbSNMP), gateSnmp(fw));
        QCOMPARE(form->cbChGSM->isVisibleTo(form->gbChannel), gateNewAlarmRoutes(fw));
        QCOMPARE(form->cbChAlarmType->isVisibleTo(form->gbChannel), !gateNewAlarmRoutes(fw));
        QCOMPARE(form->edPrimaryPort->isEnabled(), gateEmailAccountOptions(fw));
        QCOMPARE(form->cbPrimaryDefault->isChecked(), gateEmailAccountOptions(fw));
        if (!gateFanBlock(fw))
            QCOMPARE(form->Label(lbFanSpeed)->text(), u"Not Present"_s);

        // Shown, not yet editable.
        QVERIFY(form->edSiteName->isReadOnly());
        QVERIFY(form->edAppPort->isReadOnly());
        // Clicking DST while the page is read-only must leave it as it was, and Upload stays
        // disabled.
        const bool dst = form->cbDST->isChecked();
        QTest::mouseClick(form->cbDST, Qt::LeftButton);
        QCOMPARE(form->cbDST->isChecked(), dst);
        QVERIFY(!form->btnUpload->isEnabled());

        // Closing a window that changed nothing asks nothing.
        QStringList asked;
        // The hook records any question and answers Yes, so a question that should not appear
        // would show up in asked.
        SetDialogMessageHook(
            [&asked](const QString &text, const QString &, QMessageBox::Icon, QMessageBox::StandardButtons) {
                asked.append(text);
                return QMessageBox::Yes;
            });
        form->reject();
        QVERIFY(asked.isEmpty());
        QVERIFY(!form->isVisible());
        QCOMPARE(form->result(), int(QDialog::Rejected));
    }

    // Row 6 shows as channel 07: the title counts from one and pads to two digits. An inactive
    // channel leaves only Active editable.
    void showChannel()
    {
        Window w(receiver(u"04.06.00"_s));
        QVERIFY(w.ready());
        TDeviceSettingsForm *form = w.form.get();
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
        QCOMPARE(form->edChAlarmAfter->value(), 10);
        QCOMPARE(form->cbAAms->currentText(), u"sec"_s);
        QCOMPARE(form->edChAlarmRecovery->value(), 5);
        QCOMPARE(form->cbARms->currentText(), u"min"_s);
        QVERIFY(form->cbChGSM->isChecked() && form->cbChEmail->isChecked() && form->cbChSNMP->isChecked());
        // RF, MPX, L/R, pilot, RDS: minimum then maximum.
        QCOMPARE(form->edLevels[0]->value(), 30);
        QCOMPARE(form->edLevels[1]->value(), 70);
        QCOMPARE(form->cbLevelsOO[0]->currentText(), u"On"_s);
        QCOMPARE(form->cbLevelsOO[1]->currentText(), u"On"_s);
        QCOMPARE(form->edLevels[2]->value(), 40);
        QCOMPARE(form->cbLevelsOO[3]->currentText(), u"Off"_s);
        QCOMPARE(form->edLevels[4]->value(), -20);
        QCOMPARE(form->edLevels[5]->value(), 1);

        // Inactive rows are light orange, active ones white; the routes column shows three icons.
        QImage cell(90, 20, QImage::Format_RGB32);
        QPainter painter(&cell);
        // The same image and painter are reused for each call; pixel (2,2) lies inside the cell
        // background, so each call overwrites what the last one drew there.
        form->ChannelTable->DrawCell(painter, QRect(0, 0, 90, 20), 0, 7, QStyle::State_Enabled, form->font());
        QCOMPARE(cell.pixelColor(2, 2), QColor(255, 205, 176));
        form->ChannelTable->DrawCell(painter, QRect(0, 0, 90, 20), 0, 1, QStyle::State_Enabled, form->font());
        QCOMPARE(cell.pixelColor(2, 2), QColor(Qt::white));
        // A selected cell takes the view palette's highlight colour rather than its row colour.
        form->ChannelTable->DrawCell(
            painter, QRect(0, 0, 90, 20), 0, 1, QStyle::State_Selected, form->font());
        QCOMPARE(cell.pixelColor(2, 2), form->sgChannels->palette().color(QPalette::Highlight));
        painter.end();
    }

    // Old firmware offers a single alarm-type combo instead of the separate route checkboxes.
    void oldFirmwareChannelRoutes()
    {
        Window w(receiver(u"02.07.00"_s));
        QVERIFY(w.ready());
        TDeviceSettingsForm *form = w.form.get();
        form->sgChannels->setCurrentIndex(form->sgChannels->model()->index(0, 0));
        // The receiver routes to GSM and e-mail in the old layout.
        QCOMPARE(form->cbChAlarmType->currentText(), u"GSM+Email"_s);
        QVERIFY(!form->cbChGSM->isVisibleTo(form->gbChannel));
    }

    // Mode 2 makes the receiver report busy, so the session never reaches acReady and the pages
    // stay disabled.
    void busy()
    {
        TReceiverConfig config = receiver();
        config.mode = 2;
        Window w(config);
        QVERIFY(w.waitForStatus(u"Device Busy!"_s));
        TDeviceSettingsForm *form = w.form.get();
        QCOMPARE(form->lbDevStatus->text(), u"Device Status: Monitor Mode"_s);
        QVERIFY(!form->pcMain->isEnabled());
        QVERIFY(!form->btnOK->isEnabled());
        // The status bar: red, text in yellow, framed in yellow.
        const QImage bar = grab(form->StatusImage);
        // The pixel near the right edge at mid height shows the bar's background; the corner pixel
        // shows its frame.
        QCOMPARE(bar.height(), TStatusImage::BarHeight);
        QCOMPARE(bar.pixelColor(bar.width() - 3, bar.height() / 2), QColor(Qt::red));
        QCOMPARE(bar.pixelColor(0, 0), QColor(Qt::yellow));
        // Closing before anything is loaded asks nothing.
        QStringList asked;
        SetDialogMessageHook(
            [&asked](const QString &text, const QString &, QMessageBox::Icon, QMessageBox::StandardButtons) {
                asked.append(text);
                return QMessageBox::No;
            });
        form->reject();
        QVERIFY(asked.isEmpty());
        QVERIFY(!form->isVisible());
    }

    // The simulator expects one password and the form logs in with another, which ends in the
    // wrong-password status and a red bar.
    void wrongPassword()
    {
        TReceiverConfig config = receiver();
        config.password = u"other"_s;
        Window w(config);
        w.form->GetDevice()->Config()->Password = u"demo01"_s;
        QVERIFY(w.waitForStatus(u"Disconnected - Wrong Password!"_s));
        const QImage bar = grab(w.form->StatusImage);
        QCOMPARE(bar.pixelColor(bar.width() - 3, bar.height() / 2), QColor(Qt::red));
        QCOMPARE(bar.pixelColor(0, 0), QColor(Qt::white));
        QVERIFY(!w.form->pcMain->isEnabled());
    }

    // Checks the status bar on its own. With Blink set, the grabbed frame has the text colour
    // where the background was and the background colour at the corner.
    void statusBarBlinks()
    {
        TStatusImage bar;
        bar.resize(200, TStatusImage::BarHeight);
        TStatusState state;
        state.Text = u"Connecting"_s;
        state.Background = clRed;
        state.TextColour = clYellow;
        bar.SetState(state);
        QCOMPARE(bar.accessibleName(), u"Connecting"_s);
        QImage image = grab(&bar);
        QCOMPARE(image.pixelColor(150, 11), QColor(Qt::red));
        state.Blink = true;
        bar.SetState(state);
        image = grab(&bar);
        QCOMPARE(image.pixelColor(150, 11), QColor(Qt::yellow));
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::red));
        const QFontMetrics metrics(bar.font());
        // The text starts 10 pixels in and is centred vertically. When the bar is shorter than the
        // font, the offset is negative and rounds down: a 14-pixel font in a 5-pixel bar gives
        // floor(-4.5) = -5, where integer division would give -4.
        QCOMPARE(TStatusImage::TextOrigin(22, metrics), QPoint(10, (22 - metrics.height()) / 2));
        QCOMPARE(TStatusImage::TextOrigin(5, metrics).y(), int(std::floor((5 - metrics.height()) / 2.0)));
    }

    // The window is activated and waited on first, so the key press with Ctrl, Shift and Alt
    // reaches the form. A second press hides the Debug tab again and returns to the first tab.
    void debugPage()
    {
        Window w(receiver());
        QVERIFY(w.ready());
        TDeviceSettingsForm *form = w.form.get();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        form->pcMain->setCurrentWidget(form->tabGeneral);
        QTest::keyClick(
            form->btnCancel, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        QVERIFY(tabVisible(form, form->tabDebug));
        QCOMPARE(form->pcMain->currentWidget(), form->tabDebug);
        const QString debug = form->memDebug->toPlainText();
        QVERIFY(debug.contains(u"DS:Idle"_s));
        QVERIFY(debug.contains(u"SPS: Connect to Status Port"_s));
        QVERIFY(debug.contains(u"Settings 1 Received"_s));
        QTest::keyClick(
            form->btnCancel, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        QVERIFY(!tabVisible(form, form->tabDebug));
        QCOMPARE(form->pcMain->currentIndex(), 0);
    }

    // Delivery results are handed straight to DevicePacket as if they came from the receiver. This
    // fills the route labels, shows the icon for the primary account, and clicking that icon opens
    // a balloon tied to it with SmtpResponseText of the code.
    void replyIconBalloon()
    {
        Window w(receiver(u"04.06.00"_s));
        QVERIFY(w.ready());
        TDeviceSettingsForm *form = w.form.get();
        form->DevicePacket(
            form->GetDevice(), frames({ encodeDeliveryResults({ dbPrimaryMail | dbGsm1, 535, 0 }) }), 1);
        QCOMPARE(form->Label(lbMail1)->text(), u"Primary Email: OK"_s);
        QCOMPARE(form->Label(lbGSM2)->text(), u"GSM2: Fail"_s);
        QVERIFY(form->imgPrimary->isVisibleTo(form));
        QVERIFY(!form->imgSecondary->isVisibleTo(form));
        form->imgPrimary->click();
        QVERIFY(form->Balloon->isVisible());
        QCOMPARE(form->Balloon->Caption(), u"Error"_s);
        QCOMPARE(form->Balloon->AnchorControl(), form->imgPrimary);
        QCOMPARE(form->BalloonLine->text(), SmtpResponseText(535));
        QCOMPARE(form->Balloon->Timeout(), 5000);
    }

    // The simulator holds three log lines to begin with. Of the three fed in, the R line attaches
    // its report to the T line of the same key, and the X line becomes a System row, which makes
    // five rows. Flush is called before rowCount so the rows include these lines.
    void statusLogPage()
    {
        Window w(receiver(u"04.06.00"_s));
        QVERIFY(w.ready());
        TDeviceSettingsForm *form = w.form.get();
        TStatusLogModel *model = form->StatusLogModel;
        QVERIFY(QTest::qWaitFor([&] { return model->rowCount() == 3; }, Wait));
        form->DevicePacket(form->GetDevice(),
            frames({ encodeStatusLogLine(u"T042 05.03.14  12:00:00  Alarm test"),
                encodeStatusLogLine(u"R042 05.03.14  12:00:05  Primary Email: OK"),
                encodeStatusLogLine(u"X043 05.03.14  12:00:06  odd letter") }),
            3);
        model->Flush();
        QCOMPARE(model->rowCount(), 5);
        QCOMPARE(model->index(3, TStatusLogModel::colDescription).data().toString(), u"Alarm test"_s);
        QCOMPARE(model->index(3, TStatusLogModel::colReport).data().toString(), u"Primary Email: OK"_s);
        QCOMPARE(model->index(4, TStatusLogModel::colType).data().toString(), u"System"_s);
        // The radio buttons set the log filter, and the model's row count follows it; going back
        // to all puts the first system line first again.
        form->rbSLSystem->click();
        QCOMPARE(model->rowCount(), 2);
        form->rbSLAlarms->click();
        QCOMPARE(model->rowCount(), 3);
        form->rbSLall->click();
        QCOMPARE(model->rowCount(), 5);
        QCOMPARE(model->index(0, TStatusLogModel::colDescription).data().toString(), u"System start"_s);
    }

    // Each row sets whether a field was edited, whether OK or Cancel closes, the answer to the
    // question, whether a question is expected, and whether the window closes.
    void closing_data()
    {
        QTest::addColumn<bool>("change");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closes");
        QTest::newRow("nothing changed") << false << false << int(QMessageBox::No) << false << true;
        QTest::newRow("changed, No") << true << false << int(QMessageBox::No) << true << false;
        QTest::newRow("changed, Cancel") << true << false << int(QMessageBox::Cancel) << true << false;
        QTest::newRow("changed, Yes") << true << false << int(QMessageBox::Yes) << true << true;
        QTest::newRow("changed, OK, No") << true << true << int(QMessageBox::No) << true << false;
    }
    void closing()
    {
        QFETCH(bool, change);
        QFETCH(bool, ok);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, closes);
        Window w(receiver());
        // A time zone the list does not have.
        QByteArray section1 = w.sim.section(u"1"_s);
        setNumber(section1, general::TimeZone, 45);
        QVERIFY(w.sim.writeSection(u"1"_s, section1));
        QVERIFY(w.ready());
        TDeviceSettingsForm *form = w.form.get();
        // Time zone 45 is not in the combo list, so no item is selected.
        QCOMPARE(form->cbTimeZone->currentIndex(), -1);
        if (change)
            form->edSiteName->setText(u"CHANGED"_s);
        QStringList questions;
        // Any box other than a question with Yes, No and Cancel adds a second entry, which makes
        // the comparison below fail.
        SetDialogMessageHook([&questions, answer](const QString &text, const QString &,
                                 QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) {
            questions.append(text);
            if (icon != QMessageBox::Question
                || buttons != (QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel))
                questions.append(u"wrong kind of box"_s);
            return QMessageBox::StandardButton(answer);
        });
        // With an edit made, OK asks the same question as Cancel, and answering No keeps the
        // window open.
        if (ok)
            form->accept();
        else
            form->reject();
        QCOMPARE(questions, asked ? QStringList { u"Ignore Changes?"_s } : QStringList());
        QCOMPARE(form->isVisible(), !closes);
        if (change) {
            // The edit is in the working copy, nothing went to the receiver.
            const QByteArray working = form->Session()->Settings().FindSection(u"1"_s)->Working;
            QCOMPARE(getText(working, general::SiteName), u"CHANGED"_s);
            // Gives any upload time to reach the simulator, which must still hold its own site
            // name afterwards.
            QTest::qWait(200);
            QCOMPARE(getText(w.sim.section(u"1"_s), general::SiteName), u"RECEIVER"_s);
        }
        if (!closes) {
            QCOMPARE(form->edSiteName->text(), u"CHANGED"_s);
            // Other fields the controls showed were not rewritten: the port beyond the editor's
            // usual range, the time zone the list lacks.
            const QByteArray working = form->Session()->Settings().FindSection(u"1"_s)->Working;
            // Only the edited field changed in the working copy; fields that the controls could
            // not show exactly keep their raw values.
            QCOMPARE(getNumber(working, general::AppPort), int(w.sim.dataPort()));
            QCOMPARE(getNumber(working, general::TimeZone), 45);
        }
    }

    // Destroying the window never waits, whatever its session is doing.
    void destroyInEveryState_data()
    {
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
    // Each row brings the session to one state before the form is destroyed. Destruction must
    // finish in under three seconds, and the simulator must then see all its sessions end.
    void destroyInEveryState()
    {
        QFETCH(QString, option);
        QFETCH(int, state);
        TReceiverConfig config = receiver();
        // An empty option leaves the default receiver as it is; the other rows add a fault or a
        // mode.
        QVERIFY(receiverConfigFromOption(option, config, nullptr));
        Window w(config);
        QVERIFY(w.waitForStateSeen(state));
        QElapsedTimer clock;
        clock.start();
        w.form.reset();
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(QTest::qWaitFor([&] { return w.sim.sessionCount() == 0; }, Wait));
    }
};

// Widgets are created and grabbed, so a full QApplication is needed.
QTEST_MAIN(TestDeviceSettingsForm)
#include "tst_DeviceSettingsForm.moc"
