/*
 * Tests the rm7300ctl fetch command from end to end. It starts the rm7300sim program once with a
 * password file and a seeded database, reads the admin port from its first output line, and then
 * runs rm7300ctl as a child process against that port with the password in RM7300_PASSWORD. Faults
 * the simulator is not asked to produce come from an in-process scripted server, whose answers are
 * built with ScrambleStream, zlib compression and mw::answerLine. The checks cover JSON and CSV
 * output, exit codes 0 to 3, messages on standard error, that passwords are never echoed, and
 * settings read from the console's configuration file.
 */
#include "AdminDatabase.h"
#include "FetchCommand.h"
#include "MidWare.h"
#include "RecordStream.h"
#include "ServerConnect.h"
#include "Zlib.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A server that sends a banner and answers every request line with one fixed line.
class TScriptedServer
{
public:
    // Listens on a free localhost port and stops the test run if that fails. Each accepted
    // connection first gets the banner plus CRLF. After that it gets the fixed answer on every
    // read that contains a newline. An empty answer means the client only ever sees the banner.
    TScriptedServer(const QByteArray &banner, const QByteArray &answer)
    {
        // Port 0 lets the system choose; tests pass server.serverPort() to rm7300ctl.
        if (!server.listen(QHostAddress::LocalHost, 0))
            qFatal("listen: %s", qPrintable(server.errorString()));
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, banner, answer] {
            // One newConnection signal can stand for several queued connections, so all of them
            // are taken.
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                socket->write(banner + "\r\n");
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, answer] {
                    // The test is per readyRead chunk. A request whose newline arrives in a later
                    // chunk is answered once it arrives, and several lines in one chunk get a
                    // single answer.
                    if (socket->readAll().contains('\n') && !answer.isEmpty())
                        socket->write(answer);
                });
            }
        });
    }
    QTcpServer server;
};

// The ADMING answer line carrying a record stream, scrambled with the test's password.
QByteArray fetchAnswer(QByteArray stream, const QByteArray &code = "ADMING")
{
    // The stream is taken by value and scrambled in place, keyed by the same password runCtl
    // passes by default. It is then compressed and sent as a blob field after the code field in a
    // status-200 answer. Passing another code, such as ADMINGA, lets a test send a well-formed
    // answer to the wrong request.
    ScrambleStream(TServerConnect::ScrambleKey(QStringLiteral("fetch-secret")), stream);
    return mw::answerLine(
        200, { mw::TRecord { mw::TField { code }, mw::TField { rm::zlibCompress(stream), mw::mwBlob } } });
}

// Encodes one named field with WriteField, so tests can join fields into hand-made record streams.
QByteArray field(const QByteArray &name, const QByteArray &data)
{
    QByteArray stream;
    WriteField(stream, name, QByteArrayView(data));
    return stream;
}

} // namespace

// rm7300ctl fetch against the rm7300sim program, both as the operator runs them.
class TestCtlFetch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void jsonHoldsEveryRecord();
    void demoReceiversOnFreePorts();
    void csvTable();
    void wrongPasswordIsAnError();
    // Each _data slot supplies the rows for the test slot of the same name.
    void firstErrorIsReported_data();
    void firstErrorIsReported();
    void damagedDataIsReported_data();
    void damagedDataIsReported();
    void csvQuoting();
    void settingsFromConsoleConfig_data();
    void settingsFromConsoleConfig();

private:
    QByteArray runCtl(const QStringList &args, int &exitCode, QByteArray *errors = nullptr,
        const QByteArray &password = {}, quint16 port = 0);

    // Holds the password file and the simulator databases, and is removed when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    // The shared simulator, alive from initTestCase to cleanupTestCase and used by every test that
    // passes port 0 to runCtl.
    QProcess m_sim;
    // The admin port parsed from the simulator's first output line.
    quint16 m_port = 0;
    // Seeded with the same demo data, so its per-table counts are the reference for the fetched
    // JSON.
    TAdminDatabase m_expected;
};

void TestCtlFetch::initTestCase()
{
    QVERIFY(m_expected.open(QString()));
    QVERIFY(m_expected.seedDemo());
    QFile secret(m_dir.filePath(QStringLiteral("secret")));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    // The password the simulator reads, the same one runCtl puts in RM7300_PASSWORD when no
    // password is given.
    secret.write("fetch-secret\n");
    secret.close();
    m_sim.start(QStringLiteral(RM7300SIM_BINARY),
        { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"), QStringLiteral("--quiet"),
            QStringLiteral("--password-file"), secret.fileName(), QStringLiteral("--db"),
            m_dir.filePath(QStringLiteral("demo.sqlite")) });
    QVERIFY(m_sim.waitForStarted(5000));
    // The first line of standard output announces the port, so the port is only known after this
    // wait.
    QVERIFY(m_sim.waitForReadyRead(10000));
    const QByteArray line = m_sim.readLine().trimmed();
    QVERIFY2(line.startsWith("admin server listening on 127.0.0.1:"), line.constData());
    // Takes the digits after the last colon, e.g. "...127.0.0.1:40123" gives 40123. A line that
    // fails to parse yields 0, which the next check rejects.
    m_port = static_cast<quint16>(line.mid(line.lastIndexOf(':') + 1).toUInt());
    QVERIFY(m_port > 0);
}

void TestCtlFetch::cleanupTestCase()
{
    // Kills the simulator whatever its state, since it does not exit on its own.
    m_sim.kill();
    m_sim.waitForFinished(5000);
}

// Runs "rm7300ctl fetch --port P" plus args. P is port, or the shared simulator's port when port
// is 0. An empty password means fetch-secret. Returns standard output, sets exitCode, and fills
// *errors with standard error when errors is not null. If the program does not start, or does not
// end within 20 seconds, it is killed, exitCode becomes -1 and the result is empty, with *errors
// left untouched.
QByteArray TestCtlFetch::runCtl(
    const QStringList &args, int &exitCode, QByteArray *errors, const QByteArray &password, quint16 port)
{
    QProcess ctl;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RM7300_PASSWORD"),
        QString::fromLatin1(password.isEmpty() ? "fetch-secret" : password));
    ctl.setProcessEnvironment(env);
    ctl.start(QStringLiteral(RM7300CTL_BINARY),
        QStringList {
            QStringLiteral("fetch"), QStringLiteral("--port"), QString::number(port ? port : m_port) }
            + args);
    // The loop runs meanwhile: a scripted server of this test answers from it.
    if (!ctl.waitForStarted(5000)
        || !QTest::qWaitFor([&] { return ctl.state() == QProcess::NotRunning; }, 20000)) {
        ctl.kill();
        exitCode = -1;
        return {};
    }
    exitCode = ctl.exitCode();
    if (errors)
        *errors = ctl.readAllStandardError();
    return ctl.readAllStandardOutput();
}

// JSON is the default format, with one array per table. Each of the seven arrays must be as long
// as the reference table, and a few demo values are then checked in the first user and the last
// device.
void TestCtlFetch::jsonHoldsEveryRecord()
{
    int code = 0;
    QByteArray errors;
    const QByteArray out = runCtl({}, code, &errors);
    QVERIFY2(code == 0, errors.constData());
    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    for (const QString &table : { QStringLiteral("users"), QStringLiteral("devices"),
             QStringLiteral("groups"), QStringLiteral("memberships"), QStringLiteral("rules"),
             QStringLiteral("templates"), QStringLiteral("template_rules") })
        QVERIFY2(root.value(table).toArray().size() == m_expected.count(table), qPrintable(table));
    const QJsonObject user = root.value(QStringLiteral("users")).toArray().first().toObject();
    QCOMPARE(user.value(QStringLiteral("name")).toString(), QStringLiteral("Ivan Petrov"));
    // A CRLF inside a text value must come through unchanged.
    QCOMPARE(user.value(QStringLiteral("info")).toString(), QStringLiteral("Chief engineer\r\nNight shift"));
    const QJsonObject device = root.value(QStringLiteral("devices")).toArray().last().toObject();
    QCOMPARE(device.value(QStringLiteral("data_port")).toInt(), 7320);
    QCOMPARE(device.value(QStringLiteral("serial")).toString(), QStringLiteral("RM730020"));
    // The server password is never echoed.
    QVERIFY(!out.contains("fetch-secret"));
    QVERIFY(!errors.contains("fetch-secret"));
}

// The simulator with its demo receivers on free ports answers with where they listen.
void TestCtlFetch::demoReceiversOnFreePorts()
{
    QProcess sim;
    // Standard error is forwarded, so only standard output is collected below.
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // This simulator takes its password from the environment instead of a password file.
    env.insert(QStringLiteral("RM7300SIM_PASSWORD"), QStringLiteral("fetch-secret"));
    sim.setProcessEnvironment(env);
    sim.start(QStringLiteral(RM7300SIM_BINARY),
        { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"), QStringLiteral("--quiet"),
            QStringLiteral("--demo-receivers"), QStringLiteral("--demo-free-ports"), QStringLiteral("--db"),
            m_dir.filePath(QStringLiteral("free.sqlite")) });
    QVERIFY(sim.waitForStarted(5000));
    // Kills this simulator on every way out of the test, including a failed check.
    const auto stop = qScopeGuard([&] {
        sim.kill();
        sim.waitForFinished(5000);
    });
    QByteArray out;
    QVERIFY(QTest::qWaitFor(
        [&] {
            out += sim.readAllStandardOutput();
            // Waits for 21 lines: the admin line and one line for each of 20 receivers. It also
            // stops early if the simulator exits.
            return out.count('\n') >= 21 || sim.state() == QProcess::NotRunning;
        },
        20000));
    const QList<QByteArray> lines = out.trimmed().split('\n');
    QCOMPARE(lines.size(), 21);
    QVERIFY2(lines[0].startsWith("admin server listening on 127.0.0.1:"), lines[0].constData());
    const auto port = quint16(lines[0].mid(lines[0].lastIndexOf(':') + 1).toUInt());
    // "receiver SERIAL (firmware VERSION) listening on data 127.0.0.1:PORT status 127.0.0.1:PORT"
    QHash<QString, QPair<int, int>> listening;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> words = lines[i].split(' ');
        // Per the format above, words[1] is the serial, words[7] the data address and words[9] the
        // status address.
        QCOMPARE(words.size(), 10);
        const int data = words[7].mid(words[7].lastIndexOf(':') + 1).toInt();
        const int status = words[9].mid(words[9].lastIndexOf(':') + 1).toInt();
        // A free port must differ from 7300+i and 7400+i. For the second receiver line (i = 2),
        // that means neither 7302 nor 7402.
        QVERIFY(data != 7300 + int(i) && status != 7400 + int(i));
        listening.insert(QString::fromLatin1(words[1]), { data, status });
    }

    int code = 0;
    QByteArray errors;
    const QByteArray json = runCtl({}, code, &errors, {}, port);
    QVERIFY2(code == 0, errors.constData());
    const QJsonArray devices
        = QJsonDocument::fromJson(json).object().value(QStringLiteral("devices")).toArray();
    // One device per receiver line, each carrying the ports its receiver announced.
    QCOMPARE(devices.size(), 20);
    for (const QJsonValue &value : devices) {
        const QJsonObject device = value.toObject();
        const QString serial = device.value(QStringLiteral("serial")).toString();
        QVERIFY2(listening.contains(serial), qPrintable(serial));
        QCOMPARE(device.value(QStringLiteral("data_port")).toInt(), listening.value(serial).first);
        QCOMPARE(device.value(QStringLiteral("status_port")).toInt(), listening.value(serial).second);
    }
}

void TestCtlFetch::csvTable()
{
    int code = 0;
    const QByteArray out = runCtl({ QStringLiteral("--format"), QStringLiteral("csv"),
                                      QStringLiteral("--table"), QStringLiteral("groups") },
        code);
    QCOMPARE(code, 0);
    const QList<QByteArray> lines = out.split('\n');
    // Rows end in CRLF and the split is on LF, so every piece keeps a trailing CR.
    QCOMPARE(lines.first(), QByteArray("id,name,x,y,locked,created,modified\r"));
    QCOMPARE(lines.size() - 2, m_expected.count(QStringLiteral("groups"))); // header and the empty tail
    // The first group in the demo data, with its timestamp columns left unchecked.
    QVERIFY(lines[1].startsWith("1,Sofia,120,160,1,"));

    QByteArray errors;
    // CSV without --table is a command-line error with exit code 2, and the message names the
    // missing option.
    runCtl({ QStringLiteral("--format"), QStringLiteral("csv") }, code, &errors);
    QCOMPARE(code, 2); // the command line is wrong
    QVERIFY(errors.contains("--table"));
}

void TestCtlFetch::wrongPasswordIsAnError()
{
    int code = 0;
    QByteArray errors;
    // "not-it" replaces the right password; the error must carry the server's 601 text but never
    // the password that was tried.
    const QByteArray out = runCtl({}, code, &errors, "not-it");
    QCOMPARE(code, 1);
    QVERIFY(out.isEmpty());
    QVERIFY2(errors.contains("601") && errors.contains("Wrong Password!"), errors.constData());
    QVERIFY(!errors.contains("not-it"));
}

void TestCtlFetch::firstErrorIsReported_data()
{
    QTest::addColumn<QByteArray>("banner");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("message");
    // With an empty answer, the client is judged on the banner alone.
    QTest::newRow("wrong banner") << QByteArray("Welcome to MidWare server") << QByteArray()
                                  << QByteArray("is not an RM7300 administration server");
    // A 1000-byte banner is over the 256-byte limit named in the expected message.
    QTest::newRow("banner too long") << QByteArray(1000, 'R') << QByteArray()
                                     << QByteArray("longer than 256 bytes");
    // A well-formed answer whose code is ADMINGA instead of ADMING.
    QTest::newRow("answer to another code")
        << QByteArray("RM7300SRV5") << fetchAnswer(QByteArray(), "ADMINGA")
        << QByteArray("the server answered ADMINGA to ADMING");
    // An answer line that cannot be parsed as a status answer.
    QTest::newRow("answer that is none")
        << QByteArray("RM7300SRV5") << QByteArray("2x0 \x7f\x12\x14\x14\x14\r\n")
        << QByteArray("The server's answer could not be read.");
}

void TestCtlFetch::firstErrorIsReported()
{
    // The close that follows a fault must not hide it, and nothing waits for the time-out.
    QFETCH(QByteArray, banner);
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, message);
    TScriptedServer server(banner, answer);
    int code = 0;
    QByteArray errors;
    QElapsedTimer clock;
    clock.start();
    // With a 60-second timeout, ending within 30 seconds shows that the fault ends the run, not
    // the timeout.
    const QByteArray out = runCtl(
        { QStringLiteral("--timeout"), QStringLiteral("60") }, code, &errors, {}, server.server.serverPort());
    QCOMPARE(code, 1);
    QVERIFY(out.isEmpty());
    QVERIFY2(errors.contains(message), errors.constData());
    // The later connection close must not replace the first error in the report.
    QVERIFY2(!errors.contains("closed"), errors.constData());
    QVERIFY(clock.elapsed() < 30000);
}

void TestCtlFetch::damagedDataIsReported_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QByteArray>("detail");
    QTest::addColumn<int>("users");
    // 64 KiB drawn from the fixed seed 15, so the row is the same on every run.
    QByteArray random(64 * 1024, Qt::Uninitialized);
    QRandomGenerator generator(15);
    for (char &c : random)
        c = char(generator.bounded(256));
    // goodUser is expected to come out as exactly one user in the JSON.
    const QByteArray goodUser
        = field("ID", "4") + field("UNAME", "Kept") + field("UDTLASTCON", QByteArray(8, '\0'));
    // Random bytes leave no user at all.
    QTest::newRow("random bytes") << random << QByteArray("the data ends inside a field") << 0;
    // The second record's ID is not a number, so that record is dropped as damaged and the first
    // is kept.
    QTest::newRow("ID not a number") << goodUser + field("ID", "abc") + field("UNAME", "Lost")
            + field("UDTLASTCON", QByteArray(8, '\0'))
                                     << QByteArray("1 record(s) left out (1 damaged)") << 1;
    // The stream ends after the second record's ID and UNAME, so only the first record survives.
    QTest::newRow("record never closed") << goodUser + field("ID", "5") + field("UNAME", "Open")
                                         << QByteArray("1 record(s) left out (1 not closed)") << 1;
}

void TestCtlFetch::damagedDataIsReported()
{
    QFETCH(QByteArray, stream);
    QFETCH(QByteArray, detail);
    QFETCH(int, users);
    // The scripted server sends the row's stream in reply to any request line.
    TScriptedServer server("RM7300SRV5", fetchAnswer(stream));
    int code = 0;
    QByteArray errors;
    const QByteArray out = runCtl({}, code, &errors, {}, server.server.serverPort());
    // What could be read is printed; the exit code and standard error say that it is not all.
    QCOMPARE(code, 3);
    QVERIFY2(errors.contains("damaged") && errors.contains(detail), errors.constData());
    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(root.value(QStringLiteral("users")).toArray().size(), users);
}

void TestCtlFetch::csvQuoting()
{
    // Table name "t", columns a and b, and two rows, the second holding an integer and an empty
    // string.
    TCtlTable table { QStringLiteral("t"), { QStringLiteral("a"), QStringLiteral("b") },
        { { QStringLiteral("x,y"), QStringLiteral("say \"hi\"\r\nbye") }, { 1, QString() } } };
    // Fields with a comma, quote or line break are quoted and their quotes doubled. The integer is
    // written plainly and the empty string as an empty field. Every row ends in CRLF, the header
    // included.
    QCOMPARE(TableToCsv(table), QByteArray("a,b\r\n\"x,y\",\"say \"\"hi\"\"\r\nbye\"\r\n1,\r\n"));
}

void TestCtlFetch::settingsFromConsoleConfig_data()
{
    QTest::addColumn<QByteArray>("ini"); // "@PORT@" in it stands for the simulator's port
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("envPassword");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("note"); // "FILE" stands for the configuration file's path
    const QStringList none;
    const QStringList port { QStringLiteral("--port"), QStringLiteral("@PORT@") };
    const QStringList all { QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
        QStringLiteral("@PORT@") };
    // A complete file with CRLF line endings, holding host, port and the right password.
    const QByteArray good = "[Server]\r\nHOST=127.0.0.1\r\nPORT=@PORT@\r\nPASS=fetch-secret\r\n";
    QTest::newRow("everything from the file")
        << good << none << QByteArray() << 0 << QByteArray("rm7300ctl: server settings from FILE\n");
    // A lower-case section and keys, spaces around "=" and LF line endings must still be read.
    QTest::newRow("keys matched as the console does")
        << QByteArray("[server]\nport = @PORT@\npass=fetch-secret\n") << none << QByteArray() << 0
        << QByteArray("server settings from FILE");
    // The --port option overrides PORT=1 in the file, while the password still comes from the
    // file.
    QTest::newRow("port given, password from the file")
        << QByteArray("[Server]\r\nPORT=1\r\nPASS=fetch-secret\r\n") << port << QByteArray() << 0
        << QByteArray("server settings from FILE");
    // RM7300_PASSWORD overrides the file's wrong password.
    QTest::newRow("password from the environment wins")
        << QByteArray("[Server]\r\nPORT=@PORT@\r\nPASS=wrong\r\n") << none << QByteArray("fetch-secret") << 0
        << QByteArray("server settings from FILE");
    // With no password in the environment, the file's wrong password is sent and the server
    // rejects it.
    QTest::newRow("the file's password is used")
        << QByteArray("[Server]\r\nPORT=@PORT@\r\nPASS=wrong\r\n") << none << QByteArray() << 1
        << QByteArray("Wrong Password!");
    // 70000 is rejected before any connection is made, with the valid range in the message.
    QTest::newRow("port out of range in the file")
        << QByteArray("[Server]\r\nPORT=70000\r\n") << none << QByteArray("fetch-secret") << 1
        << QByteArray("server port 70000 is not from 1 to 65535");
    // Without a file, --port and the environment password are enough to succeed, and the missing
    // file is noted.
    QTest::newRow("no file: the console's defaults")
        << QByteArray() << port << QByteArray("fetch-secret") << 0
        << QByteArray("rm7300ctl: no configuration file at FILE; the console's defaults are used\n");
    // With host, port and password all given, the file is not read, so its PORT=1 is never used
    // and standard error stays empty.
    QTest::newRow("everything given: no file read")
        << QByteArray("[Server]\r\nPORT=1\r\n") << all << QByteArray("fetch-secret") << 0 << QByteArray();
}

// Run as an operator would after using the console: host, port and password as the console keeps
// them, from the same file the console reads.
void TestCtlFetch::settingsFromConsoleConfig()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, args);
    QFETCH(QByteArray, envPassword);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, note);

    QTemporaryDir home;
    // The configuration file lives under RM7300ADM_HOME in conf/rm7300adm.ini.
    const QString file = home.filePath(QStringLiteral("conf/rm7300adm.ini"));
    // An empty ini means no file, and no conf folder, is created.
    if (!ini.isEmpty()) {
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("conf"))));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // Fills in the port in the fetched copy before writing it.
        out.write(ini.replace("@PORT@", QByteArray::number(m_port)));
    }
    args.replaceInStrings(QStringLiteral("@PORT@"), QString::number(m_port));

    QProcess ctl;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RM7300ADM_HOME"), home.path());
    // The inherited password is removed, so only the row's envPassword can reach the program.
    env.remove(QStringLiteral("RM7300_PASSWORD"));
    if (!envPassword.isEmpty())
        env.insert(QStringLiteral("RM7300_PASSWORD"), QString::fromLatin1(envPassword));
    ctl.setProcessEnvironment(env);
    ctl.start(QStringLiteral(RM7300CTL_BINARY), QStringList { QStringLiteral("fetch") } + args);
    // No scripted server is used here, so a blocking wait without the event loop is enough.
    QVERIFY(ctl.waitForFinished(20000));
    const QByteArray errors = ctl.readAllStandardError();
    const QByteArray out = ctl.readAllStandardOutput();
    QVERIFY2(ctl.exitCode() == exitCode, errors.constData());
    if (note.isEmpty())
        QVERIFY2(errors.isEmpty(), errors.constData());
    else
        QVERIFY2(errors.contains(note.replace("FILE", file.toLocal8Bit())), errors.constData());
    if (exitCode == 0)
        QVERIFY(QJsonDocument::fromJson(out).object().contains(QStringLiteral("users")));
    // The lookup creates no folder.
    if (ini.isEmpty())
        QVERIFY(!QDir(home.filePath(QStringLiteral("conf"))).exists());
}

// Runs the tests with a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestCtlFetch)
#include "tst_ctlfetch.moc"
