// Any bytes as what the administration server sends on one connection (its banner, answer lines,
// datagrams) before it closes, over a real loopback socket. The session must complete every request
// it was given, once answered or failed, report only answers it understands as ready, and end
// closed. A fetch answer is taken in on the session's intake threads, and the main window takes its
// containers as they come: a ready fetch always has them.
#include "Commands.h"
#include "FetchAll.h"
#include "FuzzCheck.h"
#include "ServerConnect.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdint>

namespace {

QTcpServer *server = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    server = new QTcpServer(&app);
    check(server->listen(QHostAddress::LocalHost, 0));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte says how many requests the console sends (at least one, or no connection is
    // made), the next ones which.
    const QStringList &codes = rm::FunctionCodes();
    if (size < 2)
        return 0;
    const qsizetype requests = std::min<qsizetype>(1 + data[0] % 4, qsizetype(size) - 1);
    QStringList sent;
    for (qsizetype i = 0; i < requests; ++i) {
        const int pick = data[1 + i] % (codes.size() + 1);
        sent.append(pick < codes.size() ? codes[pick] : QStringLiteral("ADMINX"));
    }
    const QByteArray reply(
        reinterpret_cast<const char *>(data + 1 + requests), qsizetype(size) - 1 - requests);

    QTcpSocket *peer = nullptr;
    const QMetaObject::Connection accepted
        = QObject::connect(server, &QTcpServer::newConnection, server, [&] {
              peer = server->nextPendingConnection();
              peer->write(reply);
              peer->disconnectFromHost();
          });

    QEventLoop loop;
    TServerConnect session;
    session.Host = QStringLiteral("127.0.0.1");
    session.Port = server->serverPort();
    session.Password = QStringLiteral("fuzz-key");
    int completions = 0;
    bool ended = false;
    QObject::connect(
        &session, &TServerConnect::serverEvent, [&](TServerState state, const QString &code, qint32 value) {
            switch (state) {
            case ssReady:
                check(value == 200 && (rm::IsFetchCode(code) || rm::ChangeCodes().contains(code)));
                if (rm::IsFetchCode(code))
                    check(session.takeAnswerData() != nullptr);
                ++completions;
                break;
            case ssRequestFail:
                // A 400 fetch is processed as data: the last good data, or none.
                if (code == rm::FetchAllCode && value == rm::asFetchNoData)
                    check(session.takeAnswerData() != nullptr);
                ++completions;
                break;
            case ssClosed:
            case ssFail:
            case ssConnectFailed:
                ended = true;
                loop.quit();
                break;
            default:
                break;
            }
        });
    for (const QString &code : sent) {
        QByteArray record("\x00\x00\x01\x00x", 5);
        session.SendRequest(code, rm::ChangeCodes().contains(code) ? &record : nullptr);
    }
    loop.exec();

    check(ended && !session.isOpen() && session.pendingRequests() == 0);
    check(completions >= sent.size());
    QObject::disconnect(accepted);
    delete peer;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
