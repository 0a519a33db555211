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

QTEST_GUILESS_MAIN(TstProgram)
#include "tst_program.moc"
