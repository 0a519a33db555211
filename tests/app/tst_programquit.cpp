#include "AppPaths.h"
#include "MainForm.h"
#include "Program.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

namespace {

TMainForm *runningForm()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *form = qobject_cast<TMainForm *>(widget))
            return form;
    }
    return nullptr;
}

} // namespace

// The program's message loop, run here in-process: every way of closing the main window ends it,
// also while the window is hidden in the tray or a box is open, and the settings are saved once
// every call stack has unwound.
class TestProgramQuit : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void closingHiddenWindowEndsLoop_data();
    void closingHiddenWindowEndsLoop();
    void signalWithBoxOpen();

private:
    // Runs the program; `step` runs once its window is up. False when it did not end by itself.
    bool runProgram(const std::function<void(TMainForm *)> &step, int &exitCode);

    std::unique_ptr<QTemporaryDir> m_home;
};

void TestProgramQuit::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("RM7300ADM_HOME", m_home->path().toLocal8Bit());
    // A port nobody listens on: the console's connection fails and shows its box.
    quint16 port = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    QDir().mkpath(m_home->filePath(QStringLiteral("conf")));
    QFile ini(AppPaths::configFile());
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Server]\nHOST=127.0.0.1\nPORT=" + QByteArray::number(port) + "\n");
    SetPromptHook([](TPrompt &) -> std::optional<QMessageBox::StandardButton> { return QMessageBox::Ok; });
}

void TestProgramQuit::cleanup()
{
    SetPromptHook({});
    TBaseForm::setUnattended(false);
}

bool TestProgramQuit::runProgram(const std::function<void(TMainForm *)> &step, int &exitCode)
{
    bool stuck = false;
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (TMainForm *form = runningForm(); form && form->isVisible()) {
            poll.stop();
            step(form);
        }
    });
    poll.start();
    // Should the program not end by itself, end it here so that the failure is reported.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, this, [&] {
        stuck = true;
        QCoreApplication::exit(0);
    });
    watchdog.start(15000);
    exitCode = RunProgram();
    return !stuck;
}

void TestProgramQuit::closingHiddenWindowEndsLoop_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Exit from the tray menu") << QStringLiteral("exit");
    QTest::newRow("close") << QStringLiteral("close");
    QTest::newRow("SIGTERM") << QStringLiteral("term");
    QTest::newRow("SIGHUP") << QStringLiteral("hup");
}

void TestProgramQuit::closingHiddenWindowEndsLoop()
{
    QFETCH(QString, how);
    int exitCode = -1;
    const bool ended = runProgram(
        [how](TMainForm *form) {
            // As minimising into the tray does, where a tray exists.
            form->hide();
            form->trayIcon()->show();
            QTimer::singleShot(50, form, [form, how] {
                if (how == QLatin1String("exit"))
                    form->trayIcon()->contextMenu()->actions().last()->trigger();
                else if (how == QLatin1String("close"))
                    form->close();
                else
                    std::raise(how == QLatin1String("term") ? SIGTERM : SIGHUP);
            });
        },
        exitCode);
    QVERIFY(ended);
    QCOMPARE(exitCode, 0);
    QVERIFY(runningForm() == nullptr);
    QVERIFY(QFile(AppPaths::configFile()).size() > 100);
    QVERIFY(QFile::exists(AppPaths::packageFile()));
}

void TestProgramQuit::signalWithBoxOpen()
{
    // The connection's failure box is open inside the server session's own calls when the
    // signal comes: the box closes, its callers return, and only then is the session freed.
    bool boxOpen = false;
    bool boxClosed = false;
    SetPromptHook([&](TPrompt &) -> std::optional<QMessageBox::StandardButton> {
        if (boxOpen)
            return QMessageBox::Ok;
        boxOpen = true;
        QTimer::singleShot(50, [] { std::raise(SIGTERM); });
        QEventLoop modal; // as a modal box runs one
        modal.exec();
        boxClosed = true;
        return QMessageBox::Ok;
    });
    int exitCode = -1;
    QVERIFY(runProgram([](TMainForm *) {}, exitCode));
    QVERIFY(boxOpen);
    QVERIFY(boxClosed);
    QCOMPARE(exitCode, 0);
    QVERIFY(QFile(AppPaths::configFile()).size() > 100);
}

QTEST_MAIN(TestProgramQuit)
#include "tst_programquit.moc"
