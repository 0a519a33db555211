// One sweep of the receivers' status ports over 1,000 simulated receivers on loopback: a quarter
// free, a quarter busy, a quarter silent (they accept and never answer) and a quarter refusing
// (nothing listens). The receivers run on a thread of their own; the main thread, which runs the
// sweep as the console's window thread does, ticks a 10 ms timer whose longest late tick is the
// stall. Prints the sweep's time, the longest stall, the states found and the peak memory.
#include "AllocatorTuning.h"
#include "ReceiverSim.h"
#include "StatusSweep.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int Receivers = 1000;

// Processor time of the calling thread: a loaded machine stretches the stalls' wall time, not this.
double threadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

long peakKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    rm::tuneAllocator(argv); // measured with the console's allocator settings
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(4, atoi(argv[1])) : Receivers;

    QThread receiverThread;
    receiverThread.start();
    QObject host;
    host.moveToThread(&receiverThread);
    std::vector<std::unique_ptr<TReceiverSim>> receivers;
    QList<rm::TSweepTarget> targets;
    // The receivers are made on their thread; the targets are read here once they all listen.
    QMetaObject::invokeMethod(
        &host,
        [&] {
            for (int i = 0; i < count; ++i) {
                const int kind = i % 4;
                const QString serial = QStringLiteral("RM%1").arg(i, 6, 10, QLatin1Char('0'));
                if (kind == 3) {
                    // Held until every receiver listens, so that none of them takes the port.
                    auto *probe = new QTcpServer(&host);
                    probe->listen(QHostAddress::LocalHost);
                    targets.append({ i + 1, QStringLiteral("127.0.0.1"), probe->serverPort(), serial });
                    continue;
                }
                TReceiverConfig config;
                config.serial = serial;
                config.mode = kind == 1 ? quint8(2 + i % 4) : quint8(i % 2);
                config.fault = kind == 2 ? rfStatusSilent : rfNone;
                auto receiver = std::make_unique<TReceiverSim>(config);
                QString error;
                if (!receiver->listen(&error))
                    qFatal("receiver %d: %s", i, qPrintable(error));
                targets.append({ i + 1, QStringLiteral("127.0.0.1"), receiver->statusPort(), serial });
                receivers.push_back(std::move(receiver));
            }
            qDeleteAll(host.findChildren<QTcpServer *>(Qt::FindDirectChildrenOnly));
        },
        Qt::BlockingQueuedConnection);
    const long baseKiB = peakKiB();

    rm::TStatusSweep sweep;
    sweep.setTargets(targets);
    std::printf(
        "%d receivers (free, busy, silent, refusing in turn); %d probes at a time, %d ms waits, %d ms "
        "steps\n",
        count, sweep.maxProbes(), sweep.WaitTimeout, sweep.StepInterval);

    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 worstStall = 0;
    double worstStallCpu = 0; // the thread's processor time within the longest stall
    double mostCpu = 0; // the most processor time between two ticks
    double lastCpu = threadCpuMs();
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        const double cpu = threadCpuMs();
        if (now - lastTick - ticker.interval() > worstStall) {
            worstStall = now - lastTick - ticker.interval();
            worstStallCpu = cpu - lastCpu;
        }
        mostCpu = std::max(mostCpu, cpu - lastCpu);
        lastTick = now;
        lastCpu = cpu;
    });
    qint64 sweepMs = 0;
    QObject::connect(&sweep, &rm::TStatusSweep::sweepFinished, [&] {
        sweepMs = clock.elapsed();
        // The scanners' threads end after the sweep: the stalls are watched a second longer.
        QTimer::singleShot(1000, &app, &QCoreApplication::quit);
    });
    clock.start();
    lastCpu = threadCpuMs();
    ticker.start(10);
    sweep.Start();
    // A sweep that never ends is a result as well.
    QTimer::singleShot(300000, &app, &QCoreApplication::quit);
    app.exec();
    sweep.setInterval(0);

    int modes = 0, busy = 0, unreachable = 0, mismatch = 0, unknown = 0;
    for (const rm::TSweepTarget &target : std::as_const(targets)) {
        const rm::TReceiverState state = sweep.State(target.ID);
        switch (state.Kind) {
        case rm::TReceiverState::rsMode:
            state.Busy() ? ++busy : ++modes;
            break;
        case rm::TReceiverState::rsUnreachable:
            ++unreachable;
            break;
        case rm::TReceiverState::rsSerialMismatch:
            ++mismatch;
            break;
        case rm::TReceiverState::rsUnknown:
            ++unknown;
            break;
        }
    }
    std::printf(
        "sweep: %.1f s (target <= 30 s); longest GUI stall %lld ms (target <= 50 ms; cpu %.1f ms in it); "
        "most cpu between two 10 ms ticks %.1f ms\n",
        sweepMs / 1000.0, static_cast<long long>(worstStall), worstStallCpu, mostCpu);
    std::printf("states: %d free, %d busy, %d unreachable, %d serial mismatch, %d unchecked\n", modes, busy,
        unreachable, mismatch, unknown);
    std::printf("peak memory: %ld KiB (%ld KiB before the sweep, with the simulated receivers)\n", peakKiB(),
        baseKiB);
    sweep.Stop();
    QMetaObject::invokeMethod(
        &host, [&] { receivers.clear(); }, Qt::BlockingQueuedConnection);
    receiverThread.quit();
    receiverThread.wait();
    return sweepMs > 0 ? 0 : 1;
}
