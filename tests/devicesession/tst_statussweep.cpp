#include "ReceiverSim.h"
#include "StatusSweep.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <memory>
#include <vector>

using namespace rm;
using namespace Qt::Literals::StringLiterals;

// The background checks of the receivers' status ports against simulated receivers on loopback:
// free, busy, silent, refusing and answering with another serial.
class TestStatusSweep : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void statesOfReceivers();
    void reloadDuringSweep();
    void changedReceiverCheckedAgain();
    void stopEndsEverything();
    void interval();
    void probesBounded();
    void threadsStartedAndJoinedInBatches();

private:
    // A receiver listening on loopback; its target names it with the ID.
    TSweepTarget addReceiver(qint32 id, quint8 mode, TReceiverFault fault = rfNone);
    // A status port nobody listens on.
    TSweepTarget refusing(qint32 id);
    std::unique_ptr<TStatusSweep> makeSweep();

    std::vector<std::unique_ptr<TReceiverSim>> m_receivers;
};

void TestStatusSweep::cleanup()
{
    m_receivers.clear();
}

TSweepTarget TestStatusSweep::addReceiver(qint32 id, quint8 mode, TReceiverFault fault)
{
    TReceiverConfig config;
    config.serial = u"RM%1"_s.arg(id, 6, 10, QLatin1Char('0'));
    config.mode = mode;
    config.fault = fault;
    auto receiver = std::make_unique<TReceiverSim>(config);
    QString error;
    if (!receiver->listen(&error))
        qFatal("receiver %d: %s", id, qPrintable(error));
    const TSweepTarget target { id, u"127.0.0.1"_s, receiver->statusPort(), config.serial };
    m_receivers.push_back(std::move(receiver));
    return target;
}

TSweepTarget TestStatusSweep::refusing(qint32 id)
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        qFatal("no free port");
    const quint16 port = server.serverPort();
    server.close();
    return { id, u"127.0.0.1"_s, port, u"RM-none"_s };
}

std::unique_ptr<TStatusSweep> TestStatusSweep::makeSweep()
{
    auto sweep = std::make_unique<TStatusSweep>();
    sweep->StepInterval = 10;
    sweep->WaitTimeout = 500;
    sweep->PollInterval = 10;
    sweep->NotifyInterval = 0;
    return sweep;
}

void TestStatusSweep::statesOfReceivers()
{
    struct TExpected
    {
        TSweepTarget target;
        TReceiverState::TKind kind;
        int mode;
        bool busy;
        bool answered;
    };
    const std::vector<TExpected> expected = {
        { addReceiver(1, 0), TReceiverState::rsMode, 0, false, true },
        { addReceiver(2, 1), TReceiverState::rsMode, 1, false, true },
        { addReceiver(3, 3), TReceiverState::rsMode, 3, true, true },
        { addReceiver(4, 0, rfWrongSerial), TReceiverState::rsSerialMismatch, 0, false, true },
        { addReceiver(5, 0, rfStatusSilent), TReceiverState::rsUnreachable, 0, false, false },
        { refusing(6), TReceiverState::rsUnreachable, 0, false, false },
        // Not probed at all: a name (resolving it would hold a thread up), a port out of range.
        { { 7, u"receiver.invalid"_s, 7401, u"RM7"_s }, TReceiverState::rsUnreachable, 0, false, false },
        { { 8, u"127.0.0.1"_s, 0, u"RM8"_s }, TReceiverState::rsUnreachable, 0, false, false },
    };
    auto sweep = makeSweep();
    QList<TSweepTarget> targets;
    for (const TExpected &e : expected)
        targets.append(e.target);
    sweep->setTargets(targets);
    QCOMPARE(sweep->State(1).Kind, TReceiverState::rsUnknown);
    QSignalSpy finished(sweep.get(), &TStatusSweep::sweepFinished);
    QSignalSpy changed(sweep.get(), &TStatusSweep::statesChanged);
    sweep->Start();
    QVERIFY(finished.wait(20000));
    QVERIFY(changed.count() >= 1);
    for (const TExpected &e : expected) {
        const TReceiverState state = sweep->State(e.target.ID);
        QVERIFY2(
            state.Kind == e.kind, qPrintable(u"receiver %1: kind %2"_s.arg(e.target.ID).arg(state.Kind)));
        QCOMPARE(state.Mode, e.mode);
        QCOMPARE(state.Busy(), e.busy);
        QCOMPARE(state.LastAnswer.isValid(), e.answered);
        QVERIFY(state.Checked.isValid());
    }
    QCOMPARE(sweep->State(5).Result, stConnectTimeout);
    QCOMPARE(sweep->State(6).Result, stUnableToConnect);
    // Between sweeps no probe is left running.
    QCOMPARE(sweep->probesRunning(), 0);
    QVERIFY(!sweep->Busy());
}

void TestStatusSweep::reloadDuringSweep()
{
    auto sweep = makeSweep();
    sweep->setMaxProbes(1);
    QList<TSweepTarget> targets = { addReceiver(1, 0, rfStatusSilent), addReceiver(2, 0), addReceiver(3, 2) };
    sweep->setTargets(targets);
    QSignalSpy finished(sweep.get(), &TStatusSweep::sweepFinished);
    sweep->Start();
    QTRY_COMPARE_WITH_TIMEOUT(sweep->probesRunning(), 1, 5000);
    // Receiver 1 is being probed (silent: it takes the whole wait) when the reload deletes it and
    // receiver 2, and brings in receiver 4.
    targets = { targets[2], addReceiver(4, 4) };
    sweep->setTargets(targets);
    QVERIFY(finished.wait(20000));
    QCOMPARE(sweep->targetCount(), 2);
    QCOMPARE(sweep->State(1).Kind, TReceiverState::rsUnknown);
    QCOMPARE(sweep->State(2).Kind, TReceiverState::rsUnknown);
    QCOMPARE(sweep->State(3).Kind, TReceiverState::rsMode);
    QCOMPARE(sweep->State(4).Kind, TReceiverState::rsMode);
    QCOMPARE(sweep->State(4).Mode, 4);
}

void TestStatusSweep::changedReceiverCheckedAgain()
{
    auto sweep = makeSweep();
    sweep->setInterval(0); // only the checks the reload asks for
    TSweepTarget target = addReceiver(1, 0);
    sweep->setTargets({ target });
    sweep->Start();
    QCOMPARE(sweep->Busy(), false);
    sweep->checkNow(1);
    QTRY_COMPARE_WITH_TIMEOUT(sweep->State(1).Kind, TReceiverState::rsMode, 10000);
    // The same receiver again keeps its state; another serial starts again and is checked.
    sweep->setTargets({ target });
    QCOMPARE(sweep->State(1).Kind, TReceiverState::rsMode);
    target.Serial = u"RM999999"_s;
    sweep->setTargets({ target });
    QCOMPARE(sweep->State(1).Kind, TReceiverState::rsUnknown);
    QTRY_COMPARE_WITH_TIMEOUT(sweep->State(1).Kind, TReceiverState::rsSerialMismatch, 10000);
}

void TestStatusSweep::stopEndsEverything()
{
    auto sweep = makeSweep();
    QList<TSweepTarget> targets;
    for (int id = 1; id <= 4; ++id)
        targets.append(addReceiver(id, 0, rfStatusSilent));
    targets.append(addReceiver(5, 0));
    sweep->setTargets(targets);
    sweep->Start();
    QTRY_VERIFY_WITH_TIMEOUT(sweep->probesRunning() > 0, 5000);
    QSignalSpy changed(sweep.get(), &TStatusSweep::statesChanged);
    QSignalSpy finished(sweep.get(), &TStatusSweep::sweepFinished);
    sweep->Stop();
    QVERIFY(!sweep->isRunning());
    QCOMPARE(sweep->probesRunning(), 0);
    QVERIFY(!sweep->Busy());
    // Nothing checked after the stop, and Check Now does nothing until the next start.
    sweep->checkNow(5);
    QTest::qWait(800);
    QCOMPARE(sweep->State(5).Kind, TReceiverState::rsUnknown);
    QCOMPARE(finished.count(), 0);
    QVERIFY(changed.count() <= 1); // the states forgotten
}

void TestStatusSweep::interval()
{
    auto sweep = makeSweep();
    sweep->setTargets({ addReceiver(1, 0), addReceiver(2, 3) });
    // Off: starting checks nothing.
    sweep->setInterval(0);
    sweep->Start();
    QTest::qWait(300);
    QCOMPARE(sweep->State(1).Kind, TReceiverState::rsUnknown);
    QCOMPARE(sweep->sweepsFinished(), 0);
    // Every second: the sweeps follow one another.
    QSignalSpy finished(sweep.get(), &TStatusSweep::sweepFinished);
    sweep->setInterval(1);
    QCOMPARE(sweep->interval(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(sweep->sweepsFinished() >= 2, 15000);
    const QDateTime first = sweep->State(2).Checked;
    QTRY_VERIFY_WITH_TIMEOUT(sweep->State(2).Checked > first, 15000);
    QCOMPARE(sweep->State(2).Kind, TReceiverState::rsMode);
    sweep->setInterval(-5);
    QCOMPARE(sweep->interval(), 0);
}

void TestStatusSweep::probesBounded()
{
    auto sweep = makeSweep();
    sweep->setMaxProbes(2);
    QList<TSweepTarget> targets;
    for (int id = 1; id <= 6; ++id)
        targets.append(addReceiver(id, 0, rfStatusSilent));
    sweep->setTargets(targets);
    int most = 0;
    QTimer sample;
    connect(&sample, &QTimer::timeout, this, [&] { most = std::max(most, sweep->probesRunning()); });
    sample.start(5);
    QSignalSpy finished(sweep.get(), &TStatusSweep::sweepFinished);
    sweep->Start();
    QVERIFY(finished.wait(30000));
    QCOMPARE(most, 2);
    for (int id = 1; id <= 6; ++id)
        QCOMPARE(sweep->State(id).Kind, TReceiverState::rsUnreachable);
    QCOMPARE(sweep->maxProbes(), 2);
    sweep->setMaxProbes(100000);
    QCOMPARE(sweep->maxProbes(), TStatusSweep::MaxProbesLimit);
}

namespace {
// The threads of this process.
int threadCount()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    }
    return -1;
}
} // namespace

// Starting or joining every scanner thread at once held the owner's thread up: they start and
// end a batch per look at the scanners, and none is left once the sweep has stopped.
void TestStatusSweep::threadsStartedAndJoinedInBatches()
{
    auto sweep = makeSweep();
    sweep->WaitTimeout = 3000; // the silent receivers keep their probes running meanwhile
    sweep->setMaxProbes(64);
    QList<TSweepTarget> targets;
    for (int id = 1; id <= 30; ++id)
        targets.append(addReceiver(id, 0, rfStatusSilent));
    sweep->setTargets(targets);
    const int before = threadCount();
    QVERIFY(before > 0);
    sweep->Start();
    QCOMPARE(sweep->probesRunning(), sweep->ThreadBatch);
    QVERIFY(threadCount() <= before + sweep->ThreadBatch);
    QTRY_COMPARE_WITH_TIMEOUT(sweep->probesRunning(), 30, 10000);
    sweep->Stop();
    QCOMPARE(sweep->probesRunning(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(threadCount(), before, 10000);
}

QTEST_GUILESS_MAIN(TestStatusSweep)
#include "tst_statussweep.moc"
