// Prints how fast the frame automaton reads, and how the receiver link does over loopback: bulk
// throughput through both threads to the owner's thread, and the round trip of a one-byte frame
// (bounded by the idle polling interval).
#include "AllocatorTuning.h"
#include "ConnTCPfun.h"
#include "Dev.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void benchAutomaton()
{
    constexpr int payload = 20;
    constexpr int frames = 500000;
    QByteArray stream;
    stream.reserve(frames * (payload + 1));
    for (int i = 0; i < frames; ++i) {
        stream.append(char(payload));
        stream.append(QByteArray(payload, char(i)));
    }
    TPARM7300 automaton;
    qint64 seen = 0;
    automaton.SetOnFrames(TOnFramesEvent(&seen, [&](const TChangeArray &, int count) { seen += count; }));
    QElapsedTimer timer;
    timer.start();
    for (qsizetype i = 0; i < stream.size(); i += 4096)
        automaton.Feed(QByteArrayView(stream).sliced(i, std::min<qsizetype>(4096, stream.size() - i)));
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    std::printf("automaton: %lld frames of %d bytes in %.1f ms: %.1f MB/s, %.2f us per frame\n",
        static_cast<long long>(seen), payload, ms, double(stream.size()) / ms / 1e3, ms * 1e3 / double(seen));
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void benchLink()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    TConnTCPfun conn(false);
    conn.ConnectInterval = 20;
    // The bulk run measures throughput: the 8 MB may all wait for this thread at once, far more
    // than a receiver ever sends, which the default bound would end the link for.
    conn.MaxQueuedBytes = 64 << 20;
    TDev dev;
    dev.SetConnection(&conn);
    dev.SetAutomaton(std::make_unique<TPARM7300>());
    dev.SetSilent(false);
    qint64 received = 0;
    QElapsedTimer lastFrame;
    int frames = 0;
    dev.TogglePacketHandler(
        TDevicePacketEvent(&received, [&](TDev *, const TChangeArray &changes, int count) {
            for (int i = 0; i < count; ++i)
                received += changes[i].Data.size() + 1;
            frames += count;
            lastFrame.start();
        }));
    conn.SetParams({ QStringLiteral("127.0.0.1"), QString::number(server.serverPort()) });
    conn.Connect();
    if (!waitFor([&] { return conn.IsConnected() && server.hasPendingConnections(); }, 5000)) {
        std::printf("link: could not connect\n");
        return;
    }
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());

    // Bulk: 8 MB of 255-byte frames from the peer.
    QByteArray frame(256, 'x');
    frame[0] = char(255);
    const int count = 8 * 1024 * 1024 / 256;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i)
        peer->write(frame);
    waitFor([&] { return frames >= count; }, 60000);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    std::printf("link bulk: %lld bytes in %d frames in %.0f ms: %.1f MB/s (%u packets)\n",
        static_cast<long long>(received), frames, ms, double(received) / ms / 1e3, conn.PacketNumber());

    // Round trip: the session sends a one-byte frame, the peer echoes it at once.
    QObject::connect(peer.get(), &QTcpSocket::readyRead, peer.get(), [&] { peer->write(peer->readAll()); });
    std::vector<double> trips;
    for (int i = 0; i < 200; ++i) {
        const int before = frames;
        QElapsedTimer trip;
        trip.start();
        dev.SendBytes(QByteArray(1, char(21)), true);
        if (!waitFor([&] { return frames > before; }, 5000))
            break;
        trips.push_back(double(trip.nsecsElapsed()) / 1e6);
    }
    std::sort(trips.begin(), trips.end());
    if (!trips.empty())
        std::printf(
            "link round trip of a 1-byte frame (%zu trips): median %.2f ms, 95%% %.2f ms, max %.2f ms\n",
            trips.size(), trips[trips.size() / 2], trips[trips.size() * 95 / 100], trips.back());
    conn.Disconnect(stDisconnected);
}

} // namespace

int main(int argc, char **argv)
{
    rm::tuneAllocator(argv); // measured with the console's allocator settings
    QCoreApplication app(argc, argv);
    benchAutomaton();
    benchLink();
    return 0;
}
