#include "PrevInst.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Runs the real program: single instance across processes and shutdown on a termination signal.
class TstProgram : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void secondStartActivatesFirst();
    void terminationSignalSavesConfig();
    void commandLineAnswersWithoutWindow_data();
    void commandLineAnswersWithoutWindow();

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

void TstProgram::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("RM7300ADM_HOME", m_home->path().toLocal8Bit());
}

void TstProgram::secondStartActivatesFirst()
{
    TSingleInstance first;
    QVERIFY(first.IsFirstInstance());
    QSignalSpy activated(&first, &TSingleInstance::activationRequested);

    QProcess second;
    second.start(QStringLiteral(RM7300ADM_BINARY), {});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(activated.count() == 1 || activated.wait(5000));
    QCOMPARE(activated.count(), 1);
    // The second copy left nothing behind in the first's folders.
    QVERIFY(!QFile::exists(m_home->filePath(QStringLiteral("conf/rm7300adm.ini"))));
}

void TstProgram::terminationSignalSavesConfig()
{
    QProcess program;
    program.start(QStringLiteral(RM7300ADM_BINARY), {});
    QVERIFY(program.waitForStarted(5000));

    // Ready once it answers on its instance socket and has read its configuration.
    QDeadlineTimer ready(15000);
    bool up = false;
    while (!ready.hasExpired() && !up) {
        QLocalSocket probe;
        probe.connectToServer(TSingleInstance::defaultName());
        up = probe.waitForConnected(200) && QDir(m_home->filePath(QStringLiteral("conf"))).exists();
        if (!up)
            QTest::qWait(100);
    }
    QVERIFY(up);
    QVERIFY(!QFile::exists(m_home->filePath(QStringLiteral("conf/rm7300adm.ini"))));

    QProcess second;
    second.start(QStringLiteral(RM7300ADM_BINARY), {});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(program.state(), QProcess::Running);

    program.terminate();
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(QFile::exists(m_home->filePath(QStringLiteral("conf/rm7300adm.ini"))));
}

void TstProgram::commandLineAnswersWithoutWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::newRow("help") << QStringList { QStringLiteral("--help") } << 0
                          << QByteArray("Usage: rm7300adm [options]") << QByteArray();
    QTest::newRow("version") << QStringList { QStringLiteral("--version") } << 0 << QByteArray("rm7300adm ")
                             << QByteArray();
    QTest::newRow("version after a Qt option")
        << QStringList { QStringLiteral("-style"), QStringLiteral("Fusion"), QStringLiteral("--version") }
        << 0 << QByteArray("rm7300adm ") << QByteArray();
    QTest::newRow("unknown option") << QStringList { QStringLiteral("--bogus") } << 2 << QByteArray()
                                    << QByteArray("rm7300adm: Unknown option 'bogus'.");
}

// With no display to open, a program that made its application object would fail instead.
void TstProgram::commandLineAnswersWithoutWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QProcess program;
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
    QVERIFY2(stdOut.startsWith(out) && (!out.isEmpty() || stdOut.isEmpty()), stdOut.constData());
    QVERIFY2(stdErr.startsWith(err) && (!err.isEmpty() || stdErr.isEmpty()), stdErr.constData());
    QVERIFY(!QFile::exists(m_home->filePath(QStringLiteral("conf"))));
}

QTEST_GUILESS_MAIN(TstProgram)
#include "tst_program.moc"
