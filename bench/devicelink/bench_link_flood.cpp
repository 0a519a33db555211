// Prints the peak memory of a receiver session whose peer floods it with valid status frames
// after the connect: the connection and delivery threads hand every frame to this thread, which
// decodes each as the settings window does. Runs for the given seconds (first argument, default
// 10) or until the link ends, and says how it ended.
#include "AllocatorTuning.h"
#include "ConnTCPfun.h"
#include "Dev.h"
#include "DeviceDispatch.h"
#include "Flooder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// The peak resident memory of this process so far, in MB.
double peakMemoryMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

QString statusList(const QList<TConnStatus> &statuses)
{
    QStringList out;
    for (TConnStatus s : statuses)
        out.append(QString::number(int(s)));
    return out.join(QLatin1Char(' '));
}

} // namespace

int main(int argc, char **argv)
{
    rm::tuneAllocator(argv); // measured with the console's allocator settings
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    QByteArray frame = rm::encodeStatus({});
    frame.prepend(char(frame.size()));
    QByteArray chunk;
    for (int i = 0; i < 1000; ++i)
        chunk += frame;
    TFlooder flooder;
    if (!flooder.Listen()) {
        std::printf("flood: cannot listen\n");
        return 1;
    }

    TConnTCPfun conn(false);
    conn.ConnectInterval = 20;
    TDev dev;
    dev.SetConnection(&conn);
    dev.SetAutomaton(std::make_unique<TPARM7300>());
    dev.SetSilent(false);
    QList<TConnStatus> statuses;
    qint64 frames = 0;
    QElapsedTimer clock;
    double endedAfter = -1;
    const rm::TSessionView session { true, true, rm::TFirmware { 4, 6 } };
    dev.TogglePacketHandler(TDevicePacketEvent(&frames, [&](TDev *, const TChangeArray &changes, int count) {
        for (int i = 0; i < count; ++i)
            frames += rm::dispatchPayload(changes[i].Data, session).accepted ? 1 : 0;
    }));
    dev.ToggleStatusHandler(TDeviceStatusEvent(&statuses, [&](TDev *, TConnStatus status) {
        statuses.append(status);
        if (status == stDisconnected && endedAfter < 0) {
            endedAfter = double(clock.elapsed()) / 1000.0;
            app.quit();
        }
    }));
    const double before = peakMemoryMb();
    flooder.Start(chunk);
    conn.SetParams({ QStringLiteral("127.0.0.1"), QString::number(flooder.Port()) });
    clock.start();
    dev.Connect();
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    const double peak = peakMemoryMb();
    flooder.Stop();
    dev.Disconnect();
    conn.Terminate();

    std::printf("flood for up to %d s: the peer sent %.1f MB, this thread decoded %lld frames\n", seconds,
        double(flooder.Sent()) / 1e6, static_cast<long long>(frames));
    if (endedAfter >= 0)
        std::printf(
            "the link ended after %.2f s; statuses: %s\n", endedAfter, qPrintable(statusList(statuses)));
    else
        std::printf("the link was still up; statuses: %s\n", qPrintable(statusList(statuses)));
    std::printf("peak memory: %.1f MB (%.1f MB before the flood)\n", peak, before);
    return 0;
}
