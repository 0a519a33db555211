/*
 * Launches the built program as a separate process, with its home folder pointed at a fresh
 * temporary folder, and checks single-instance activation, shutdown on a termination signal with
 * or without a modal box open, saving of the configuration, and command-line handling without a
 * display. init sets the home variable and starts a local TCP server that plays a scripted server:
 * it sends the banner on every connection and the scripted answer once, for the first complete
 * request line seen. Tests write an ini pointing at that server, wait until the program answers on
 * its single-instance socket, then terminate it and inspect the conf folder and the exit code.
 */
#include "MidWare.h"
#include "SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <zlib.h>

#include <functional>

namespace {

// What the stand-in server does once the console has connected.
struct TServerScript
{
    QByteArray banner; // the first line, sent on connection (without its end)
    QByteArray answer; // sent for the first request; nothing when empty
};

// Seeded with a fixed 1, so the same bytes come back on every run; bounded(256) gives each byte a
// value from 0 to 255.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(1);
    for (char &c : bytes)
        c = static_cast<char>(generator.bounded(256));
    return bytes;
}

} // namespace

// Runs the real program: single instance across processes and shutdown on a termination signal,
// also while a box is open.
class TestProgram : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void secondStartActivatesFirst();
    void terminationSignalSavesConfig();
    void terminationSignalWithServerBoxOpen_data();
    void terminationSignalWithServerBoxOpen();
    void terminationSignalWithStartupBoxOpen();
    void terminationSignalWhenConfigCannotBeWritten();
    void commandLineAnswersWithoutWindow_data();
    void commandLineAnswersWithoutWindow();

private:
    QString confPath(const QString &name) const { return m_home->filePath(QStringLiteral("conf/") + name); }
    void writeConfig(quint16 port);
    bool waitUntilUp(QProcess &program);
    bool endsAfterSignal(QProcess &program);

    // Made new in each init, so every test starts with empty folders.
    std::unique_ptr<QTemporaryDir> m_home;
    QTcpServer m_server;
    TServerScript m_script;
    // QPointer lets cleanup skip sockets that were already deleted.
    QList<QPointer<QTcpSocket>> m_clients;
    // Set once the scripted answer was written; keeps it to at most one answer per test.
    bool m_answered = false;
};

void TestProgram::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    // Child processes started by QProcess inherit this environment, so the program uses the
    // temporary folder as its home.
    qputenv("RM7300ADM_HOME", m_home->path().toLocal8Bit());
    m_answered = false;
    m_script = {};
    QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
    // cleanup disconnects this handler, so connecting it again in the next init does not run it
    // twice.
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            m_clients.append(socket);
            socket->write(m_script.banner + "\r\n");
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // Answers only once a full line has arrived, and never when the script has no
                // answer or one was already sent.
                if (!socket->readAll().contains('\n') || m_answered || m_script.answer.isEmpty())
                    return;
                socket->write(m_script.answer);
                m_answered = true;
            });
        }
    });
}

void TestProgram::cleanup()
{
    m_server.close();
    disconnect(&m_server, nullptr, this, nullptr);
    for (const QPointer<QTcpSocket> &client : m_clients) {
        // deleteLater rather than delete, since a socket may still be inside one of its own signal
        // handlers.
        if (client)
            client->deleteLater();
    }
    m_clients.clear();
}

void TestProgram::writeConfig(quint16 port)
{
    QDir().mkpath(m_home->filePath(QStringLiteral("conf")));
    QFile ini(confPath(QStringLiteral("rm7300adm.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // Points the program at the loopback test server with a password; any other settings are left
    // for the program to add.
    ini.write("[Server]\nHOST=127.0.0.1\nPORT=" + QByteArray::number(port) + "\nPASS=secret\n");
}

bool TestProgram::waitUntilUp(QProcess &program)
{
    // The binary path comes from a build-time macro.
    program.start(QStringLiteral(RM7300ADM_BINARY), {});
    if (!program.waitForStarted(5000))
        return false;
    // Up once it answers on its instance socket.
    QDeadlineTimer ready(15000);
    // Polls the single-instance socket for up to 15 s, at most about 300 ms per round; false if
    // the program never answers.
    while (!ready.hasExpired()) {
        QLocalSocket probe;
        probe.connectToServer(TSingleInstance::defaultName());
        if (probe.waitForConnected(200))
            return true;
        QTest::qWait(100);
    }
    return false;
}

bool TestProgram::endsAfterSignal(QProcess &program)
{
    // On Unix terminate sends SIGTERM, the termination signal these tests are about.
    program.terminate();
    // Promptly: without an operator to answer any box.
    if (!QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 10000)) {
        // Killed so no process outlives a failed test; still reported as failure.
        program.kill();
        program.waitForFinished(5000);
        return false;
    }
    return true;
}

void TestProgram::secondStartActivatesFirst()
{
    // The test itself takes the instance name first, so the launched program is the second
    // instance.
    TSingleInstance first;
    QVERIFY(first.IsFirstInstance());
    QSignalSpy activated(&first, &TSingleInstance::activationRequested);

    QProcess second;
    second.start(QStringLiteral(RM7300ADM_BINARY), {});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // The activation may arrive before or after the second process's exit is seen, so it is either
    // already counted or waited for.
    QVERIFY(activated.count() == 1 || activated.wait(5000));
    QCOMPARE(activated.count(), 1);
    // The second copy left nothing behind in the first's folders.
    QVERIFY(!QFile::exists(m_home->filePath(QStringLiteral("conf/rm7300adm.ini"))));
}

void TestProgram::terminationSignalSavesConfig()
{
    QProcess program;
    QVERIFY(waitUntilUp(program));
    // The conf folder appears while the program runs, but the ini is only written on shutdown.
    QVERIFY(QTest::qWaitFor([&] { return QDir(m_home->filePath(QStringLiteral("conf"))).exists(); }, 10000));
    QVERIFY(!QFile::exists(m_home->filePath(QStringLiteral("conf/rm7300adm.ini"))));

    QProcess second;
    second.start(QStringLiteral(RM7300ADM_BINARY), {});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);
    // Starting a second copy leaves the first running.
    QCOMPARE(program.state(), QProcess::Running);

    program.terminate();
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(QFile::exists(m_home->filePath(QStringLiteral("conf/rm7300adm.ini"))));
}

void TestProgram::terminationSignalWithServerBoxOpen_data()
{
    QTest::addColumn<QByteArray>("banner");
    QTest::addColumn<QByteArray>("answer");
    // A short stream is compressed, and only the first half of the result becomes the corrupt
    // answer.
    QByteArray stream = "\x02\x00\x01\x00ID7";
    QByteArray zipped(int(compressBound(uLong(stream.size()))), '\0');
    uLongf size = uLongf(zipped.size());
    compress2(reinterpret_cast<Bytef *>(zipped.data()), &size,
        reinterpret_cast<const Bytef *>(stream.constData()), uLong(stream.size()), Z_DEFAULT_COMPRESSION);
    zipped.truncate(qsizetype(size));
    const QByteArray ok("RM7300SRV5");
    // Rows without an answer raise their box from the banner alone.
    QTest::newRow("wrong banner") << QByteArray("Welcome to MidWare server") << QByteArray();
    QTest::newRow("empty banner") << QByteArray() << QByteArray();
    QTest::newRow("wrong password") << ok << mw::answerLine(601, { mw::TRecord { mw::TField { "ADMING" } } });
    QTest::newRow("corrupt zlib answer")
        << ok
        << mw::answerLine(200,
               { mw::TRecord {
                   mw::TField { "ADMING" }, mw::TField { zipped.left(zipped.size() / 2), mw::mwBlob } } });
    // A mebibyte of random bytes as the whole answer.
    QTest::newRow("random bytes") << ok << randomBytes(1024 * 1024);
}

void TestProgram::terminationSignalWithServerBoxOpen()
{
    // The box is open inside the server session's own calls; the shutdown must wait until they
    // have returned, and still save everything.
    QFETCH(QByteArray, banner);
    QFETCH(QByteArray, answer);
    m_script = { banner, answer };
    writeConfig(m_server.serverPort());
    QProcess program;
    // The program's standard error goes straight to the test's own output, which helps when a row
    // fails.
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QVERIFY(waitUntilUp(program));
    // Connected, and when the row has an answer, that answer was sent.
    QVERIFY(QTest::qWaitFor([&] { return !m_clients.isEmpty() && (answer.isEmpty() || m_answered); }, 10000));
    // The box opens as soon as the console has read the line; give it ample time on a busy machine.
    QTest::qWait(1500);
    QCOMPARE(program.state(), QProcess::Running);

    QVERIFY(endsAfterSignal(program));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(QFile::exists(confPath(QStringLiteral("rm7300adm.ini"))));
    QVERIFY(QFile::exists(confPath(QStringLiteral("main.pck"))));
    QFile ini(confPath(QStringLiteral("rm7300adm.ini")));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    // AUTOLOCK is not among the lines writeConfig wrote, so finding it proves the program saved
    // its own settings.
    QVERIFY(ini.readAll().contains("AUTOLOCK="));
}

void TestProgram::terminationSignalWithStartupBoxOpen()
{
    // A damaged package opens a warning box before the window is shown.
    writeConfig(m_server.serverPort());
    QFile package(confPath(QStringLiteral("main.pck")));
    QVERIFY(package.open(QIODevice::WriteOnly));
    // A package file written as these bytes; the program finds it damaged at startup.
    const QByteArray damaged("PACK\x01\x00\x00\x00\x02\x00\x00\x00\xFF\xFF\x00\x00\x01\x00\x00\x00", 20);
    package.write(damaged);
    package.close();
    QProcess program;
    QVERIFY(waitUntilUp(program));
    QTest::qWait(1000);

    QVERIFY(endsAfterSignal(program));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // What could be saved is: the settings, a fresh package, and the damaged one kept aside.
    QFile ini(confPath(QStringLiteral("rm7300adm.ini")));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY(ini.readAll().contains("AUTOLOCK="));
    QFile bad(confPath(QStringLiteral("main.pck.bad")));
    QVERIFY(bad.open(QIODevice::ReadOnly));
    // The damaged file is kept aside byte for byte.
    QCOMPARE(bad.readAll(), damaged);
    QVERIFY(package.open(QIODevice::ReadOnly));
    // A new package was written in its place, starting with the same four-byte tag and of the same
    // 20-byte size.
    QCOMPARE(package.readAll().left(4), QByteArray("PACK"));
    QCOMPARE(package.size(), 20);
    QVERIFY(m_clients.isEmpty()); // it never got as far as connecting
}

void TestProgram::terminationSignalWhenConfigCannotBeWritten()
{
    // The configuration file's place is taken by a folder: the error goes to standard error
    // instead of a box nobody may be there to close, and the exit code tells.
    QVERIFY(QDir().mkpath(confPath(QStringLiteral("rm7300adm.ini"))));
    QProcess program;
    QVERIFY(waitUntilUp(program));
    QTest::qWait(500);

    QVERIFY(endsAfterSignal(program));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // Exit code 1 tells the configuration could not be saved, while the exit is still a normal
    // one.
    QCOMPARE(program.exitCode(), 1);
    const QByteArray errors = program.readAllStandardError();
    QVERIFY2(errors.contains("could not be saved"), errors.constData());
    // The package is still written even though the ini could not be.
    QVERIFY(QFile::exists(confPath(QStringLiteral("main.pck"))));
}

void TestProgram::commandLineAnswersWithoutWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::newRow("help") << QStringList { QStringLiteral("--help") } << 0
                          << QByteArray("Usage: rm7300adm [options]") << QByteArray();
    QTest::newRow("version") << QStringList { QStringLiteral("--version") } << 0 << QByteArray("rm7300adm ")
                             << QByteArray();
    // A Qt option with its value before the program's own option must not stop it from being
    // recognized.
    QTest::newRow("version after a Qt option")
        << QStringList { QStringLiteral("-style"), QStringLiteral("Fusion"), QStringLiteral("--version") }
        << 0 << QByteArray("rm7300adm ") << QByteArray();
    // An unknown option exits with 2 and names the option on standard error.
    QTest::newRow("unknown option") << QStringList { QStringLiteral("--bogus") } << 2 << QByteArray()
                                    << QByteArray("rm7300adm: Unknown option 'bogus'.");
}

// With no display to open, a program that made its application object would fail instead.
void TestProgram::commandLineAnswersWithoutWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QProcess program;
    // With no display variables and xcb forced, creating a GUI application would fail, so a
    // correct answer shows none was made.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(RM7300ADM_BINARY), arguments);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    const QByteArray stdOut = program.readAllStandardOutput();
    const QByteArray stdErr = program.readAllStandardError();
    QVERIFY2(program.exitCode() == exitCode, stdErr.constData());
    // Output must start with the expected text; when nothing is expected, it must be empty.
    QVERIFY2(stdOut.startsWith(out) && (!out.isEmpty() || stdOut.isEmpty()), stdOut.constData());
    QVERIFY2(stdErr.startsWith(err) && (!err.isEmpty() || stdErr.isEmpty()), stdErr.constData());
    // No conf folder was created: answering options touches no settings.
    QVERIFY(!QFile::exists(m_home->filePath(QStringLiteral("conf"))));
}

// The test itself needs no display; only the launched program may open windows.
QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
