/*
 * Drives the main window against an in-process admin server simulator and checks what the operator
 * sees: status memo lines, the third status panel's text, critical message boxes, and the loaded
 * data and list models. Each test starts the simulator, optionally tuned to force a status per
 * request code, delay, or corrupt answers. It then starts the form on the simulator's port with
 * the shared password and waits for the initial fetch's "Ready:ADMING:200" line before acting.
 * init installs a prompt hook that records boxes instead of showing them, and cleanup destroys
 * form, simulator and database in that order.
 */
#include "../admin/AdminDump.h"
#include "AdminLists.h"
#include "AdminSimFixture.h"
#include "Commands.h"
#include "FetchAll.h"
#include "MainForm.h"
#include "MidWare.h"
#include "RecordStream.h"
#include "StatusSweep.h"
#include "Zlib.h"

#include <QAction>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace {
// Given to both the simulator and the form, and used again in droppedRecordsAreReported to derive
// the scramble key, so all three sides agree.
const QString Password = QStringLiteral("window-test-secret");
}

// The main window against the simulator: status log lines, third panel, error boxes, reloads.
class TestMainFormServer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startLoadsEverything();
    void answerMessages_data();
    void answerMessages();
    void fetchAnswer400IsProcessed();
    void wrongPasswordClearsData();
    void connectFailed();
    void wrongServer();
    void unreadableAnswerKeepsData_data();
    void unreadableAnswerKeepsData();
    void cutAnswerKeepsData();
    void serverTimeouts_data();
    void serverTimeouts();
    void connectActionToggles();
    void statesFollowTheSession();
    void droppedRecordsAreReported_data();
    void droppedRecordsAreReported();

private:
    // tune edits the simulator options before it starts listening; an empty function leaves the
    // defaults.
    void startSimulator(const std::function<void(TAdminSimOptions &)> &tune = {});
    void startForm(quint16 port);
    // Empty lines are dropped, so a trailing newline never shows up as an extra entry in
    // comparisons.
    QStringList memo() const
    {
        return m_form->statusMemo()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Spins the event loop until the memo holds exactly this line; returns false on timeout so the
    // calling QVERIFY fails instead of hanging.
    bool waitForLine(const QString &line, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return memo().contains(line); }, ms);
    }

    std::unique_ptr<TAdminDatabase> m_db;
    std::unique_ptr<TAdminServerSim> m_sim;
    std::unique_ptr<TMainForm> m_form;
    // Texts of critical untitled boxes caught by the prompt hook, in the order they were raised;
    // emptied by init before each test.
    QStringList m_boxes;
};

void TestMainFormServer::init()
{
    m_boxes.clear();
    // Untitled message prompts are answered Ok without ever showing, so no test blocks in a modal
    // loop; only critical ones are recorded, so warnings or information boxes never count toward a
    // test's expected box list.
    SetPromptHook([this](TPrompt &prompt) -> std::optional<QMessageBox::StandardButton> {
        if (prompt.Kind != TPrompt::pkMessage || !prompt.Title.isEmpty())
            return std::nullopt; // the dialogs' own boxes are real
        if (prompt.Icon == QMessageBox::Critical)
            m_boxes.append(prompt.Text);
        return QMessageBox::Ok;
    });
}

void TestMainFormServer::cleanup()
{
    // The form goes first, so its connection ends before the simulator it talks to, which goes
    // before the database it reads from.
    m_form.reset();
    m_sim.reset();
    m_db.reset();
}

void TestMainFormServer::startSimulator(const std::function<void(TAdminSimOptions &)> &tune)
{
    adminsim::startSimulator(m_db, m_sim, Password, tune);
}

void TestMainFormServer::startForm(quint16 port)
{
    adminsim::startForm(m_form, port, Password);
}

void TestMainFormServer::startLoadsEverything()
{
    startSimulator();
    startForm(m_sim->port());
    QVERIFY(waitForLine(QStringLiteral("Ready:ADMING:200")));
    // The whole memo is compared, so any line beyond the connect and the initial fetch fails the
    // test.
    QCOMPARE(memo(), QStringList({ QStringLiteral("Connected::0"), QStringLiteral("Ready:ADMING:200") }));
    QCOMPARE(m_form->statusPanelText(2), QStringLiteral("Server Connected"));
    QCOMPARE(m_form->adminData()->Users.Count(), m_db->count(QStringLiteral("users")));
    // Devices is checked against a fixed 20, the count every test here expects after a full load.
    QCOMPARE(m_form->adminData()->Devices.Count(), 20);
    QCOMPARE(m_form->adminData()->Templates.Count(), m_db->count(QStringLiteral("templates")));
    QVERIFY(m_boxes.isEmpty());
    QAction *connect = m_form->action(_ac_Connect);
    QVERIFY(connect->isEnabled());
    QCOMPARE(connect->text(), QStringLiteral("Disconnect"));
    // The picture is 14 while connected; connectActionToggles sees 13 after disconnecting.
    QCOMPARE(connect->property("picture").toInt(), 14);
}

void TestMainFormServer::answerMessages_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("reload");
    // Each row gives a request code and the box text expected for statuses 201, 202 and 203;
    // nullptr means that status raises no box.
    const struct
    {
        const char *code, *failed, *duplicate, *dependants;
    } table[] = {
        { "ADMINUE", "User Update Fail!", "User UID Duplicated!", nullptr },
        { "ADMINUA", "User Creation Fail!", "User UID Duplicated!", nullptr },
        { "ADMINUD", "User Deletion Fail!", nullptr, "User has Rule Dependencies!" },
        { "ADMINDA", "Device Creation Fail!", "Device SERIAL Duplicated!", nullptr },
        { "ADMINDE", "Device Update Fail!", "Device SERIAL Duplicated!", nullptr },
        { "ADMINDD", "Device Deletion Fail!", nullptr, "Device has Group Dependencies!" },
        { "ADMINRA", "Rule Creation Fail!", "Rule Duplicated!", nullptr },
        { "ADMINRE", "Rule Update Fail!", "Rule Duplicated!", nullptr },
        { "ADMINRD", "Rule Delete Fail!", nullptr, nullptr },
        { "ADMINCOOR", "Device Coordinates Fail!", nullptr, nullptr },
        { "ADMINGRA", "Group Creation Fail!", nullptr, nullptr },
        { "ADMINGRE", "Group Update Fail!", nullptr, nullptr },
        { "ADMINGRD", "Group Deletion Fail!", nullptr, "Group has Dependencies or Not Empty!" },
        { "ADMINGRRA", "Group Rule Creation Fail!", "Group Rule Duplicated!", nullptr },
        { "ADMINGRRD", "Group Rule Deletion Fail!", nullptr, nullptr },
        { "ADMINTA", "Template Creation Fail!", nullptr, nullptr },
        { "ADMINTE", "Template Update Fail!", nullptr, nullptr },
        { "ADMINTD", "Template Deletion Fail!", nullptr, "Template has Dependencies or Not Empty!" },
        { "ADMINTRA", "Template Rule Creation Fail!", "Template Rule Duplicated!", nullptr },
        { "ADMINTRE", "Template Rule Update Fail!", "Template Rule Duplicated!", nullptr },
        { "ADMINTRD", "Template Rule Delete Fail!", nullptr, nullptr },
    };
    // A 200 answer to one of these codes is not followed by a reload, so only one
    // "Ready:ADMING:200" line is expected; every other code reloads the full data.
    const QStringList ruleCodes { QStringLiteral("ADMINRE"), QStringLiteral("ADMINRA"),
        QStringLiteral("ADMINRD"), QStringLiteral("ADMINTRE"), QStringLiteral("ADMINTRA"),
        QStringLiteral("ADMINTRD") };
    for (const auto &row : table) {
        const QString code = QString::fromLatin1(row.code);
        // Five rows per code: 200 expects no box and a reload unless it is a rule code, 201 to 203
        // expect the table's box and no reload, 400 expects neither.
        QTest::addRow("%s 200", row.code) << code << 200 << QString() << !ruleCodes.contains(code);
        QTest::addRow("%s 201", row.code) << code << 201 << QString::fromLatin1(row.failed) << false;
        QTest::addRow("%s 202", row.code) << code << 202 << QString::fromLatin1(row.duplicate) << false;
        // fromLatin1 of nullptr yields a null string, which answerMessages reads as no box
        // expected.
        QTest::addRow("%s 203", row.code) << code << 203 << QString::fromLatin1(row.dependants) << false;
        QTest::addRow("%s 400", row.code) << code << 400 << QString() << false;
    }
    // Two extra rows for 6xx statuses, checked in answerMessages' close branch: each expects one
    // box and the end of the session.
    QTest::newRow("602") << QStringLiteral("ADMINUE") << 602 << QStringLiteral("Remote Access Restricted!")
                         << false;
    QTest::newRow("603") << QStringLiteral("ADMINGRA") << 603 << QStringLiteral("Another Session Underway!")
                         << false;
}

void TestMainFormServer::answerMessages()
{
    QFETCH(QString, code);
    QFETCH(int, status);
    QFETCH(QString, box);
    QFETCH(bool, reload);
    // The simulator answers this code with the forced status, whatever the request holds.
    startSimulator([&](TAdminSimOptions &o) { o.forcedStatus.insert(code, status); });
    startForm(m_sim->port());
    QVERIFY(waitForLine(QStringLiteral("Ready:ADMING:200")));

    // A fixed 7-byte body passed as the request data for every code.
    QByteArray data("\x02\x00\x01\x00ID0", 7);
    m_form->serverConnect()->SendRequest(code, &data);
    // For example, ADMINUE with 200 expects "Ready:ADMINUE:200", with 201 "Request
    // Fail:ADMINUE:201".
    const QString expectedLine = status == 200 ? QStringLiteral("Ready:%1:200").arg(code)
                                               : QStringLiteral("Request Fail:%1:%2").arg(code).arg(status);
    QVERIFY(waitForLine(expectedLine));
    // Whatever follows (a reload, a close) has had time to arrive.
    if (reload)
        QVERIFY(QTest::qWaitFor([&] { return memo().count(QStringLiteral("Ready:ADMING:200")) == 2; }, 5000));
    // 6xx answers are followed by a close, so they get the longer pause before the checks.
    QTest::qWait(status >= 600 ? 100 : 50);
    // Exactly one load line without a reload and two with one; an unwanted reload would show here
    // as 2.
    QCOMPARE(memo().count(QStringLiteral("Ready:ADMING:200")), reload ? 2 : 1);
    QCOMPARE(m_boxes, box.isEmpty() ? QStringList() : QStringList { box });
    // A 6xx status ends the session: a close line, emptied data and a disconnected panel; below
    // that the connection stays up with its 20 devices.
    if (status >= 600) {
        QVERIFY(memo().contains(QStringLiteral("Close::0")));
        QCOMPARE(m_form->adminData()->Users.Count(), 0);
        QCOMPARE(m_form->statusPanelText(2), QStringLiteral("Server Disconnected"));
    } else {
        QVERIFY(m_form->serverConnect()->IsConnected());
        QCOMPARE(m_form->adminData()->Devices.Count(), 20);
    }
}

// A 400 answer to a fetch is processed as data: the stream the previous answer left in the session
// fills the lists again, here after a close had emptied them.
void TestMainFormServer::fetchAnswer400IsProcessed()
{
    startSimulator();
    startForm(m_sim->port());
    QVERIFY(waitForLine(QStringLiteral("Ready:ADMING:200")));
    QAction *connect = m_form->action(_ac_Connect);
    // While connected the action reads Disconnect, so this trigger closes the session and empties
    // the data at once.
    connect->trigger();
    QCOMPARE(m_form->adminData()->Devices.Count(), 0);
    // Forced only after the close, so the reconnect's initial fetch is the request that gets 400.
    m_sim->options().forcedStatus.insert(QStringLiteral("ADMING"), 400);
    connect->trigger();
    QVERIFY(waitForLine(QStringLiteral("Request Fail:ADMING:400")));
    QCOMPARE(m_form->adminData()->Devices.Count(), 20);
    // The list model is checked too, not only the data, so the view was refilled as well.
    QCOMPARE(m_form->lists()->devicesModel()->rowCount(), 20);
    QVERIFY(m_boxes.isEmpty());
}

void TestMainFormServer::wrongPasswordClearsData()
{
    startSimulator();
    startForm(m_sim->port());
    QVERIFY(waitForLine(QStringLiteral("Ready:ADMING:200")));
    QVERIFY(m_form->adminData()->Users.Count() > 0);
    // Changing the password on the live session makes the next request be refused; the connection
    // itself stays open until that answer.
    m_form->serverConnect()->Password = QStringLiteral("wrong");
    m_form->serverConnect()->SendRequest(QStringLiteral("ADMING"));
    QVERIFY(waitForLine(QStringLiteral("Close::0")));
    // mid(2) skips the startup lines, leaving only the refusal and the close it causes.
    QCOMPARE(memo().mid(2),
        QStringList({ QStringLiteral("Request Fail:ADMING:601"), QStringLiteral("Close::0") }));
    QCOMPARE(m_boxes, QStringList { QStringLiteral("Wrong Password!") });
    const TAdminData *data = m_form->adminData();
    // All six containers are summed, so any one left filled fails the test.
    QCOMPARE(data->Users.Count() + data->Devices.Count() + data->Groups.Count() + data->Rules.Count()
            + data->Templates.Count() + data->TemplateRules.Count(),
        0);
    QCOMPARE(m_form->statusPanelText(2), QStringLiteral("Server Disconnected"));
    QCOMPARE(m_form->action(_ac_Connect)->text(), QStringLiteral("Connect"));
}

void TestMainFormServer::connectFailed()
{
    quint16 port = 0;
    {
        // Listening on port 0 lets the system pick a free port; the probe closes at the end of
        // this block, leaving a port nobody listens on.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    startForm(port);
    QVERIFY(waitForLine(QStringLiteral("Connect Failed:E:0")));
    QVERIFY(waitForLine(QStringLiteral("Request Fail:E:10061")));
    // A refused connection raises one box and shows the same text on the panel, and the action
    // offers Connect again.
    QCOMPARE(m_boxes, QStringList { QStringLiteral("Unable to Connect to Server!") });
    QCOMPARE(m_form->statusPanelText(2), QStringLiteral("Unable to Connect to Server!"));
    QCOMPARE(m_form->action(_ac_Connect)->text(), QStringLiteral("Connect"));
}

void TestMainFormServer::wrongServer()
{
    // Any banner other than the one the form expects makes it reject the server.
    startSimulator([](TAdminSimOptions &o) { o.banner = "Welcome to MidWare server"; });
    startForm(m_sim->port());
    QVERIFY(waitForLine(QStringLiteral("Request Fail:E:10004")));
    // The rejection, the close and the failed request follow the connect in this exact order, with
    // nothing loaded.
    QCOMPARE(memo(),
        QStringList({ QStringLiteral("Connected::0"), QStringLiteral("Wrong Server::0"),
            QStringLiteral("Close::0"), QStringLiteral("Request Fail:E:10004") }));
    QCOMPARE(m_boxes, QStringList { QStringLiteral("Wrong Server Identification") });
    // The close came after the refusal, and its text is the last the panel shows.
    QCOMPARE(m_form->statusPanelText(2), QStringLiteral("Server Disconnected"));
    // No request reached the simulator: the form gave up on the banner alone.
    QCOMPARE(m_sim->requestCount(), 0);
}

void TestMainFormServer::unreadableAnswerKeepsData_data()
{
    QTest::addColumn<QString>("kind");
    // Only the unreadable status ends the connection; the other two kinds leave the session open.
    QTest::addColumn<bool>("closes");
    QTest::newRow("corrupt zlib") << QStringLiteral("zlib") << false;
    QTest::newRow("status not a number") << QStringLiteral("status") << true;
    QTest::newRow("no data field") << QStringLiteral("nodata") << false;
}

void TestMainFormServer::unreadableAnswerKeepsData()
{
    QFETCH(QString, kind);
    QFETCH(bool, closes);
    startSimulator();
    startForm(m_sim->port());
    QVERIFY(waitForLine(QStringLiteral("Ready:ADMING:200")));
    const int users = m_form->adminData()->Users.Count();
    // What is shown stays as it was: the same records, the same rows.
    const QByteArray shown = dump(*m_form->adminData());
    // The pointer to the first user, compared at the end, proves the records were kept and not
    // replaced by equal copies.
    const TUser *firstUser = m_form->adminData()->Users.Items(0);
    m_sim->options().corrupt = kind;
    // Two requests queued back to back: where the session survives, both fail the same way; where
    // the first closes it, the second fails on the dead connection.
    m_form->serverConnect()->SendRequest(QStringLiteral("ADMING"));
    m_form->serverConnect()->SendRequest(QStringLiteral("ADMING"));
    // Two startup lines plus at least two from the queued requests.
    QVERIFY(QTest::qWaitFor([&] { return memo().size() >= 4; }, 5000));
    QTest::qWait(100);
    // Only the prefix of the first failure line is fixed here.
    QVERIFY(memo().at(2).startsWith(QStringLiteral("Request Fail:E:2000")));
    // An answer that is no answer ends the connection; the request behind it fails quietly.
    if (closes)
        QCOMPARE(memo().mid(3),
            QStringList({ QStringLiteral("Fail:E:0"), QStringLiteral("Request Fail:E:10004") }));
    else
        QCOMPARE(memo().mid(3), QStringList({ memo().at(2) }));
    // One box when the first failure closes the session, two otherwise, and the first one always
    // starts with "The server's".
    QCOMPARE(m_boxes.size(), closes ? 1 : 2);
    QVERIFY2(m_boxes[0].startsWith(QStringLiteral("The server's")), qPrintable(m_boxes[0]));
    QCOMPARE(m_form->adminData()->Users.Count(), users);
    QCOMPARE(dump(*m_form->adminData()), shown);
    QCOMPARE(m_form->adminData()->Users.Items(0), firstUser);
    QCOMPARE(m_form->lists()->usersModel()->rowCount(), users);
    QCOMPARE(m_form->serverConnect()->IsConnected(), !closes);
}

// A connection that ends in the middle of an answer loses nothing shown: the window keeps the last
// good data until the next connection brings new data.
void TestMainFormServer::cutAnswerKeepsData()
{
    startSimulator();
    startForm(m_sim->port());
    QVERIFY(waitForLine(QStringLiteral("Ready:ADMING:200")));
    const int users = m_form->adminData()->Users.Count();
    const QByteArray shown = dump(*m_form->adminData());
    const TUser *firstUser = m_form->adminData()->Users.Items(0);
    // "cut" makes the simulator end the connection in the middle of the fetch answer.
    m_sim->options().corrupt = QStringLiteral("cut");
    m_form->serverConnect()->SendRequest(rm::FetchAllCode);
    QVERIFY(waitForLine(QStringLiteral("Request Fail:E:10004")));
    // After the startup lines, only the close and the failed request appear; no load line follows.
    QCOMPARE(
        memo().mid(2), QStringList({ QStringLiteral("Close::0"), QStringLiteral("Request Fail:E:10004") }));
    QCOMPARE(m_form->statusPanelText(2), QStringLiteral("Server Disconnected"));
    QCOMPARE(dump(*m_form->adminData()), shown);
    QCOMPARE(m_form->adminData()->Users.Items(0), firstUser);
    QCOMPARE(m_form->lists()->usersModel()->rowCount(), users);
    QCOMPARE(m_form->lists()->devicesModel()->rowCount(), 20);

    // A close that cuts no answer still empties the window.
    m_sim->options().corrupt.clear();
    // Reconnecting with clean answers loads again, giving the second load line.
    m_form->action(_ac_Connect)->trigger();
    QVERIFY(QTest::qWaitFor([&] { return memo().count(QStringLiteral("Ready:ADMING:200")) == 2; }, 5000));
    QCOMPARE(m_form->lists()->usersModel()->rowCount(), users);
    m_form->action(_ac_Connect)->trigger();
    // Checked without waiting: the close line and the emptying happen inside the trigger call
    // itself.
    QCOMPARE(memo().last(), QStringLiteral("Close::0"));
    QCOMPARE(m_form->lists()->usersModel()->rowCount(), 0);
    QCOMPARE(m_form->adminData()->Users.Count(), 0);
}

void TestMainFormServer::serverTimeouts_data()
{
    QTest::addColumn<bool>("banner");
    QTest::addColumn<QString>("detail");
    // banner true delays the identification line; false delays the answer to the initial fetch.
    QTest::newRow("no banner") << true << QStringLiteral("The server sent no identification within 1 s.");
    QTest::newRow("no answer") << false
                               << QStringLiteral(
                                      "The answer to ADMING did not arrive: nothing was received for 1 s.");
}

void TestMainFormServer::serverTimeouts()
{
    QFETCH(bool, banner);
    QFETCH(QString, detail);
    // A 60 s delay is far beyond the form's 1 s timeouts, so the timeout always fires first.
    startSimulator([&](TAdminSimOptions &o) {
        if (banner)
            o.bannerDelayMs = 60000;
        else
            o.answerDelayMs = 60000;
    });
    // Called directly rather than through startForm, to shorten both timeouts in the form's
    // configuration; the expected texts say "1 s", so the values are seconds.
    adminsim::startForm(m_form, m_sim->port(), Password, [](TAppConfig &config) {
        config.BannerTimeout = 1;
        config.AnswerTimeout = 1;
    });
    // 10 s leaves room for the 1 s timeout on a slow machine.
    QVERIFY(waitForLine(QStringLiteral("Request Fail:E:10060"), 10000));
    QCOMPARE(memo(),
        QStringList({ QStringLiteral("Connected::0"), QStringLiteral("Fail:E:10060"),
            QStringLiteral("Request Fail:E:10060") }));
    // The box joins a fixed first line, a CR LF and the row's detail.
    QCOMPARE(m_boxes, QStringList { QStringLiteral("The connection timed out.\r\n") + detail });
    QCOMPARE(m_form->statusPanelText(2), QStringLiteral("Server Disconnected"));
    // isOpen false: the timeout closed the socket, not only the session state.
    QVERIFY(!m_form->serverConnect()->isOpen());
    QCOMPARE(m_form->action(_ac_Connect)->text(), QStringLiteral("Connect"));
}

void TestMainFormServer::connectActionToggles()
{
    startSimulator();
    startForm(m_sim->port());
    QVERIFY(waitForLine(QStringLiteral("Ready:ADMING:200")));
    QAction *connect = m_form->action(_ac_Connect);
    // The menu item is a separate action found by object name; its text carries an ampersand
    // mnemonic and follows the toolbar action.
    auto *menuItem = m_form->menuBar()->findChild<QAction *>(QStringLiteral("_ac_Connect_menu"));
    QVERIFY(menuItem);
    QCOMPARE(menuItem->text(), QStringLiteral("&Disconnect"));
    connect->trigger();
    // Disconnecting is synchronous: the close line, the texts, the picture and the emptied data
    // are all checked without waiting.
    QCOMPARE(memo().last(), QStringLiteral("Close::0"));
    QCOMPARE(connect->text(), QStringLiteral("Connect"));
    QCOMPARE(connect->toolTip(), QStringLiteral("Connect"));
    QCOMPARE(connect->property("picture").toInt(), 13);
    QCOMPARE(menuItem->text(), QStringLiteral("&Connect"));
    QCOMPARE(m_form->adminData()->Devices.Count(), 0);
    // The texts switch to Disconnect at once, while the data only arrives with the later load
    // line.
    connect->trigger();
    QCOMPARE(connect->text(), QStringLiteral("Disconnect"));
    QCOMPARE(menuItem->text(), QStringLiteral("&Disconnect"));
    QVERIFY(QTest::qWaitFor([&] { return memo().count(QStringLiteral("Ready:ADMING:200")) == 2; }, 5000));
    QCOMPARE(m_form->adminData()->Devices.Count(), 20);
    // Exit ends the message loop; the session goes when the window does, on a clear stack.
    QSignalSpy closed(m_form.get(), &TMainForm::closed);
    m_form->action(_ac_Exit)->trigger();
    QVERIFY(!m_form->isVisible());
    // Exit hides the window and emits closed exactly once.
    QCOMPARE(closed.count(), 1);
    m_form->SaveForm();
    // By the time SaveForm has run after the exit, the form no longer holds a session object.
    QVERIFY(m_form->serverConnect() == nullptr);
}

void TestMainFormServer::statesFollowTheSession()
{
    startSimulator();
    startForm(m_sim->port());
    // The sweep and the Check Now action are found by object name, so renaming either fails here
    // first.
    auto *sweep = m_form->findChild<rm::TStatusSweep *>(QStringLiteral("stateSweep"));
    QVERIFY(sweep);
    auto *checkNow = m_form->findChild<QAction *>(QStringLiteral("acCheckNow"));
    QVERIFY(checkNow);
    QVERIFY(waitForLine(QStringLiteral("Ready:ADMING:200")));
    QVERIFY(sweep->isRunning());
    // After the load the sweep runs over all 20 devices at the interval from the form's
    // configuration.
    QCOMPARE(sweep->targetCount(), 20);
    QCOMPARE(sweep->interval(), m_form->config().StateInterval);

    // Check Now on a selected device: its status port is held without a listener.
    TAdminLists *lists = m_form->lists();
    // Check Now stays disabled until a device row is selected.
    QVERIFY(!checkNow->isEnabled());
    lists->vtrDevices->selectRow(lists->devicesModel()->index(0, 0));
    QVERIFY(checkNow->isEnabled());
    sweep->setInterval(0); // only the one check
    const qint32 id = lists->SelectedRow(lists->vtrDevices).Device->ID;
    checkNow->trigger();
    // Up to 20 s for the probe to give up on the unreachable device.
    QTRY_COMPARE_WITH_TIMEOUT(sweep->State(id).Kind, rm::TReceiverState::rsUnreachable, 20000);
    const QModelIndex state = lists->devicesModel()->index(0, TDeviceListModel::colState);
    QTRY_COMPARE_WITH_TIMEOUT(state.data().toString(), QStringLiteral("Unreachable"), 5000);
    // The state column shows the text and a tooltip telling that no answer came yet.
    QCOMPARE(state.data(Qt::ToolTipRole).toString(), QStringLiteral("No answer yet"));

    // A reload keeps the states; a disconnect ends the checks.
    m_form->serverConnect()->SendRequest(rm::FetchAllCode);
    QVERIFY(QTest::qWaitFor([&] { return memo().count(QStringLiteral("Ready:ADMING:200")) == 2; }, 5000));
    // The reload replaced the device records, yet the sweep kept this device's state by its ID.
    QCOMPARE(sweep->State(id).Kind, rm::TReceiverState::rsUnreachable);
    m_form->action(_ac_Connect)->trigger();
    // Disconnecting stops the sweep, drops all targets and leaves no probe running, and Check Now
    // is disabled again.
    QVERIFY(!sweep->isRunning());
    QCOMPARE(sweep->targetCount(), 0);
    QCOMPARE(sweep->probesRunning(), 0);
    QVERIFY(!checkNow->isEnabled());
}

void TestMainFormServer::droppedRecordsAreReported_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("line"); // the status log line after the load; empty: none

    // Laid out as the server sends them: each record ends with its closing field.
    QByteArray userRecord;
    WriteField(userRecord, "ID", QByteArrayView("3"));
    WriteField(userRecord, "UNAME", QByteArrayView("Three"));
    WriteDateTimeField(userRecord, "UDTEXPIRE", 3);
    WriteDateTimeField(userRecord, "UDTCR", 1);
    WriteDateTimeField(userRecord, "UDTMOD", 2);
    WriteDateTimeField(userRecord, "UDTLASTCON", 4);
    QByteArray orphanRecord; // a membership of group 77, which the answer does not hold
    WriteField(orphanRecord, "GRID", QByteArrayView("9"));
    WriteField(orphanRecord, "GRGID", QByteArrayView("77"));
    WriteField(orphanRecord, "GRDID", QByteArrayView("1"));
    WriteDateTimeField(orphanRecord, "GRDTMOD", 2);

    // A single clean record produces no Fetch line at all.
    QTest::newRow("all taken") << userRecord << QString();
    // The second copy of the user is dropped as a duplicate and the membership as orphaned, giving
    // 2 left out.
    QTest::newRow("duplicate and orphan")
        << userRecord + userRecord + orphanRecord
        << QStringLiteral("Fetch: 2 records left out: 1 duplicated, 1 orphaned, 0 damaged, 0 unfinished");
    // The whole record plus the first 6 bytes of another: the second record is counted unfinished,
    // and the reason names the field it stopped in.
    QTest::newRow("cut short") << userRecord + userRecord.first(6)
                               << QStringLiteral(
                                      "Fetch: 1 records left out: 0 duplicated, 0 orphaned, 0 damaged, "
                                      "1 unfinished; the data ended inside a field");
}

// Records the containers refused are counted in the status log, so the operator knows that not
// all of the server's data is shown.
void TestMainFormServer::droppedRecordsAreReported()
{
    QFETCH(QByteArray, stream);
    QFETCH(QString, line);
    QByteArray scrambled = stream;
    // The record stream is scrambled with the key derived from the password, then compressed, as
    // the form expects to find it in the blob.
    ScrambleStream(TServerConnect::ScrambleKey(Password), scrambled);
    const QByteArray answer = mw::answerLine(200,
        { { mw::TField { QByteArrayLiteral("ADMING") },
            mw::TField { rm::zlibCompress(scrambled), mw::mwBlob } } });

    // A bare TCP server replaces the simulator here, so the answer's bytes are exactly what the
    // test built.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    connect(&server, &QTcpServer::newConnection, &server, [&server, answer] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            // The identification line, sent at once on each connection.
            socket->write("RM7300SRV5\r\n");
            connect(socket, &QTcpSocket::readyRead, socket, [socket, answer] {
                // Every read holding a newline gets the same answer, so every request is answered
                // with the built stream.
                if (socket->readAll().contains('\n'))
                    socket->write(answer);
            });
        }
    });
    startForm(server.serverPort());
    QVERIFY(waitForLine(QStringLiteral("Ready:ADMING:200")));
    // In every row exactly one user is kept, whatever was dropped.
    QCOMPARE(m_form->adminData()->Users.Count(), 1);
    // Only lines containing "Fetch:" are compared; an empty expected line means none may appear.
    const QStringList fetchLines = memo().filter(QStringLiteral("Fetch:"));
    QCOMPARE(fetchLines, line.isEmpty() ? QStringList() : QStringList { line });
}

QTEST_MAIN(TestMainFormServer)

#include "tst_mainformserver.moc"
