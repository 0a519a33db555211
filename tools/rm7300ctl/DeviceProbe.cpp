/*
 * Connects to a receiver's status port, sends the status request once connected, and gathers bytes
 * in a local event loop until a full answer, a socket error or the timeout. Whatever arrived is
 * then decoded, and the error text tells a short answer from a late or missing one.
 */
#include "DeviceProbe.h"

#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

TProbeResult probeStatusPort(const QString &host, quint16 port, int timeoutMs)
{
    TProbeResult result;
    QTcpSocket socket;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QByteArray answer;
    bool timedOut = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    QObject::connect(&socket, &QTcpSocket::connected, &loop, [&] { socket.write(rm::StatusPortRequest); });
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] {
        answer += socket.readAll();
        // The loop quits once the expected length is reached. Any extra bytes stay in answer and
        // are seen by the decoder.
        if (answer.size() >= rm::StatusPortAnswerLength)
            loop.quit();
    });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError) {
        result.error = socket.errorString();
        loop.quit();
    });
    timer.start(timeoutMs);
    socket.connectToHost(host, port);
    loop.exec();
    // abort() drops the connection at once, so no close handshake is waited for.
    socket.abort();

    if (const auto decoded = rm::decodeStatusPortAnswer(answer)) {
        result.ok = true;
        result.answer = *decoded;
        return result;
    }
    // The order of these checks gives precedence to received bytes over a timeout. A socket error
    // text from errorOccurred survives only when no bytes arrived and the timer did not fire.
    if (!answer.isEmpty())
        result.error = QStringLiteral("the status answer has %1 bytes, %2 expected")
                           .arg(answer.size())
                           .arg(rm::StatusPortAnswerLength);
    else if (timedOut)
        result.error = QStringLiteral("no answer within %1 ms").arg(timeoutMs);
    else if (result.error.isEmpty())
        result.error = QStringLiteral("the connection closed without an answer");
    return result;
}
