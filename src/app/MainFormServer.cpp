// The main window's side of the administration server: the session, the six containers, the
// reactions to every state the session reports and the Connect action.
#include "MainForm.h"

#include "AdminLists.h"
#include "Artwork.h"
#include "Commands.h"
#include "FetchAll.h"

#include <QAction>
#include <QMenuBar>
#include <QPixmap>
#include <QThreadPool>

namespace {
constexpr int ConnectPicture = 13;
constexpr int DisconnectPicture = 14;
} // namespace

void TMainForm::createServerSession()
{
    m_server = std::make_unique<TServerConnect>();
    m_server->Host = Config.ServerHost;
    m_server->Port = Config.ServerPort;
    m_server->Password = Config.ServerPassword;
    m_server->BannerTimeout = Config.BannerTimeout * 1000;
    m_server->AnswerTimeout = Config.AnswerTimeout * 1000;
    connect(m_server.get(), &TServerConnect::serverEvent, this, &TMainForm::OnServerEvent);
    connect(m_server.get(), &TServerConnect::beforeRequest, this, [this](const QString &functionCode) {
        if (functionCode == rm::FetchAllCode && m_lists)
            m_lists->RememberSelection();
    });
    m_data = std::make_unique<TAdminData>();
    // The receivers' checks follow the devices; the lists follow the containers themselves.
    connect(m_data.get(), &TAdminData::resetDone, this, &TMainForm::followStates);
    fillLists(m_data.get());
    connect(
        action(_ac_Connect), &QAction::triggered, this, &TMainForm::_ac_ConnectExecute, Qt::UniqueConnection);
}

void TMainForm::releaseServerSession()
{
    // The session goes first: closing it must not reach containers that are being freed.
    m_server.reset();
    clearLists();
    m_lists->setData(nullptr);
    m_data.reset();
    updateActions();
}

void TMainForm::ClearAll()
{
    if (m_data)
        m_data->Clear();
    else
        clearLists();
}

void TMainForm::OnServerEvent(TServerState state, const QString &code, qint32 value)
{
    addStatusLine(
        ServerStateText(state) + QLatin1Char(':') + code + QLatin1Char(':') + QString::number(value));
    switch (state) {
    case ssConnected:
        setServerStatusText(QStringLiteral("Server Connected"));
        break;
    case ssConnectFailed:
        ShowMessageBox(QStringLiteral("Unable to Connect to Server!"), TMsgKind::mkError, QMessageBox::Ok);
        setServerStatusText(QStringLiteral("Unable to Connect to Server!"));
        break;
    case ssClosed:
        // A close that cut an answer short loses nothing shown: what the window holds is the
        // last good data, which the next connection replaces.
        if (m_server && m_server->closedInAnswer())
            followStates();
        else
            ClearAll();
        setServerStatusText(QStringLiteral("Server Disconnected"));
        break;
    case ssReady:
        ProcessAnswer(code, value);
        break;
    case ssRequestFail:
        statusHandling(code, value);
        break;
    case ssWrongServer:
        ShowMessageBox(QStringLiteral("Wrong Server Identification"), TMsgKind::mkError, QMessageBox::Ok);
        setServerStatusText(QStringLiteral("Wrong Server Identification"));
        break;
    case ssFail:
        // The session ended the connection over a fault of its own (a wait that ran out): say
        // what did not arrive. A connection lost otherwise is only logged.
        if (value != 0) {
            setServerStatusText(QStringLiteral("Server Disconnected"));
            ShowMessageBox(ServerErrorText(value) + QStringLiteral("\r\n")
                    + (m_server ? m_server->lastErrorText() : QString()),
                TMsgKind::mkError, QMessageBox::Ok);
        }
        break;
    case ssUnknown:
        break;
    }
    updateActions();
}

void TMainForm::statusHandling(const QString &code, qint32 value)
{
    const QString sessionEnd = rm::SessionEndMessage(value);
    if (!sessionEnd.isEmpty()) {
        ShowMessageBox(sessionEnd, TMsgKind::mkError, QMessageBox::Ok);
        if (m_server)
            m_server->Disconnect();
    }
    if (code == rm::FetchAllCode && value == rm::asFetchNoData)
        ProcessAnswer(code, value);
    const QString message = rm::AnswerMessage(code, value);
    if (!message.isEmpty())
        ShowMessageBox(message, TMsgKind::mkError, QMessageBox::Ok);
    // An answer the session could not read: say so, since the data shown is now older than the
    // server's.
    if (code == QLatin1String("E") && (value == seBadAnswer || value == seBadData) && m_server) {
        ShowMessageBox(ServerErrorText(value) + QStringLiteral("\r\n") + m_server->lastErrorText(),
            TMsgKind::mkError, QMessageBox::Ok);
    }
}

void TMainForm::ProcessAnswer(const QString &code, qint32 value)
{
    if (code == rm::FetchAllCode) {
        std::unique_ptr<TAdminData> fresh = m_server ? m_server->takeAnswerData() : nullptr;
        if (!m_data || !fresh)
            return;
        // The session decoded the answer into fresh containers while it arrived: the containers
        // take the new records in one step, and the lists, markers and open dialogs that hold
        // references let go of the old ones and refill as the containers announce it.
        m_data->adopt(*fresh);
        reportDroppedRecords(m_server->answerResult());
        // Freeing a million records shown before takes longer than a frame: a pool thread does it
        // (the application waits for the pool when it ends).
        TAdminData *old = fresh.release();
        QThreadPool::globalInstance()->start([old] { delete old; });
        return;
    }
    if (rm::IsReloadCode(code) && value == rm::asSuccess && m_server)
        m_server->SendRequest(rm::FetchAllCode);
}

void TMainForm::reportDroppedRecords(const TFetchResult &result)
{
    // The lists show what the containers took; say what they did not, so the operator knows the
    // server's data is not all on screen.
    if (result.dropped() == 0 && !result.CutShort)
        return;
    addStatusLine(
        QStringLiteral("Fetch: %1 records left out: %2 duplicated, %3 orphaned, %4 damaged, %5 unfinished%6")
            .arg(result.dropped())
            .arg(result.Duplicates)
            .arg(result.Orphans)
            .arg(result.Damaged)
            .arg(result.Unclosed)
            .arg(result.CutShort ? QStringLiteral("; the data ended inside a field") : QString()));
}

void TMainForm::_ac_ConnectExecute()
{
    if (!m_server)
        return;
    // A connection attempt still in progress counts as connected here, so that the operator can
    // abandon it instead of queuing another load behind it.
    if (m_server->isOpen())
        m_server->Disconnect();
    else
        m_server->SendRequest(rm::FetchAllCode);
    updateActions();
}

void TMainForm::updateConnectAction()
{
    QAction *connectAction = action(_ac_Connect);
    const bool open = m_server && m_server->isOpen();
    const int picture = open ? DisconnectPicture : ConnectPicture;
    if (connectAction->property("picture").toInt() == picture)
        return;
    const QString caption = open ? QStringLiteral("Disconnect") : QStringLiteral("Connect");
    connectAction->setProperty("picture", picture);
    connectAction->setText(caption);
    connectAction->setToolTip(caption);
    connectAction->setStatusTip(caption);
    // The menu bar's item follows the picture through the action's change notification; its
    // caption carries an access key and is set here.
    connectAction->setIcon(QIcon(QPixmap::fromImage(Artwork::actionPicture(picture))));
    if (auto *item = menuBar()->findChild<QAction *>(connectAction->objectName() + QStringLiteral("_menu")))
        item->setText(
            open ? QStringLiteral("&Disconnect") : QString::fromLatin1(ActionInfo(_ac_Connect).menuCaption));
}
