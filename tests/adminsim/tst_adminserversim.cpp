#include "AdminDatabase.h"
#include "AdminServerSim.h"

#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// The simulated administration server's memory bounds: clients that send endless requests or
// never read their answers cannot make it grow without limit.
class TestAdminServerSim : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void longLinesShareOneBudget();
    void unreadAnswersHoldRequestsBack();

private:
    std::unique_ptr<QTcpSocket> connectClient();

    std::unique_ptr<TAdminDatabase> m_db;
    std::unique_ptr<TAdminServerSim> m_sim;
    QStringList m_log;
};

void TestAdminServerSim::init()
{
    m_db = std::make_unique<TAdminDatabase>();
    QVERIFY(m_db->open(QString()));
    QVERIFY(m_db->seedDemo());
    TAdminSimOptions options;
    options.port = 0;
    options.password = QStringLiteral("sim");
    options.maxBufferedInput = 2 * 1024 * 1024;
    options.maxUnsentOutput = 64 * 1024;
    m_sim = std::make_unique<TAdminServerSim>(*m_db, options);
    QVERIFY(m_sim->listen());
    m_log.clear();
    connect(m_sim.get(), &TAdminServerSim::logLine, this, [this](const QString &line) { m_log << line; });
}

void TestAdminServerSim::cleanup()
{
    m_sim.reset();
    m_db.reset();
}

std::unique_ptr<QTcpSocket> TestAdminServerSim::connectClient()
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, m_sim->port());
    if (!socket->waitForConnected(5000))
        return nullptr;
    return socket;
}

void TestAdminServerSim::longLinesShareOneBudget()
{
    // Six clients each send a request line of a megabyte that never ends: each is within the
    // line limit, together they are beyond what the server holds for all connections.
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < 6; ++i) {
        clients.push_back(connectClient());
        QVERIFY(clients.back());
        clients.back()->write(QByteArray(1024 * 1024, 'A'));
    }
    qsizetype most = 0;
    auto allSent = [&] {
        most = std::max(most, m_sim->bufferedInput());
        for (const auto &client : clients) {
            if (client->state() == QAbstractSocket::ConnectedState && client->bytesToWrite() > 0)
                return false;
        }
        return true;
    };
    QVERIFY(QTest::qWaitFor(allSent, 20000));
    // Sent is not yet read: the kernel holds megabytes for a loopback peer, and a busy machine
    // lets the server read them late. Wait for it to let a connection go, not for a fixed time.
    QVERIFY(QTest::qWaitFor(
        [&] {
            most = std::max(most, m_sim->bufferedInput());
            return m_sim->connectionCount() < 6;
        },
        20000));
    QVERIFY2(most <= m_sim->options().maxBufferedInput + 64 * 1024, qPrintable(QString::number(most)));
    QVERIFY(m_sim->connectionCount() < 6);
    QVERIFY2(m_log.join(QLatin1Char('\n')).contains(QStringLiteral("exceed")),
        qPrintable(m_log.join(QLatin1Char('\n'))));
}

void TestAdminServerSim::unreadAnswersHoldRequestsBack()
{
    // A client pipelines many requests and reads none of the answers. A plain socket, so that
    // nothing reads on its behalf; the server runs in this thread, so it never blocks.
    constexpr int Requests = 200000; // seven megabytes of answers: more than the kernel buffers
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    QVERIFY(fd >= 0);
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_sim->port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    QByteArray requests;
    for (int i = 0; i < Requests; ++i)
        requests += "NOSUCH \x7f\x12\x14\x14\x14\r\n";
    qsizetype sent = 0;
    qsizetype most = 0;
    int handled = -1;
    // Until the server stops taking requests in.
    for (int quiet = 0; quiet < 10;) {
        const ssize_t n
            = ::send(fd, requests.constData() + sent, size_t(requests.size() - sent), MSG_NOSIGNAL);
        if (n > 0)
            sent += n;
        QTest::qWait(100);
        most = std::max(most, m_sim->unsentOutput());
        quiet = m_sim->requestCount() == handled ? quiet + 1 : 0;
        handled = m_sim->requestCount();
        if (handled == Requests)
            break;
    }
    // What the kernel's buffers take is out of its hands; its own stays within the bound.
    QVERIFY2(most <= m_sim->options().maxUnsentOutput + 1024, qPrintable(QString::number(most)));
    QVERIFY(handled < Requests);
    QCOMPARE(m_sim->connectionCount(), 1);

    // Once the client reads, the rest is answered.
    qsizetype answers = 0; // lines
    char buffer[64 * 1024];
    const bool all = QTest::qWaitFor(
        [&] {
            if (sent < requests.size()) {
                const ssize_t n
                    = ::send(fd, requests.constData() + sent, size_t(requests.size() - sent), MSG_NOSIGNAL);
                if (n > 0)
                    sent += n;
            }
            for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
                answers += QByteArrayView(buffer, n).count('\n');
            return answers == Requests + 1; // and the banner
        },
        60000);
    ::close(fd);
    QVERIFY(all);
    QCOMPARE(m_sim->requestCount(), Requests);
}

QTEST_GUILESS_MAIN(TestAdminServerSim)
#include "tst_adminserversim.moc"
