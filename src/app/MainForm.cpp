/*
 * Builds and runs the administration console's main window. It creates one QAction per entry of
 * the shared action table, plus menu-bar copies that forward to them, a tool bar, tabbed pages
 * with a status log, a three-panel status bar and a tray icon that animates while the window is
 * hidden. The lifecycle runs in order: the constructor builds the widgets; PrepareForm loads the
 * configuration and creates the session, package and map window; StartForm applies the
 * configuration and asks the server for everything. closeEvent only signals the end of the loop.
 * SaveForm, guarded by m_prepared and m_saved, later releases everything and writes the
 * configuration, and the destructor calls it if nobody did.
 */
#include "MainForm.h"

#include "AppPaths.h"
#include "Artwork.h"
#include "CodePage.h"
#include "Commands.h"
#include "FetchAll.h"
#include "ItemPackager.h"
#include "MapForm.h"
#include "Version.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
const char *const PageCaptions[] = { "Users", "Devices", "Groups", "Rules", "User Templates", "Status" };
const QString Caption = QStringLiteral("RM7300 Administrator");
const QString Company = QStringLiteral("Tavo Broadcast Ltd.");
} // namespace

TMainForm::TMainForm(QWidget *parent)
    : TBaseForm(parent)
{
    FormCreate();
}

TMainForm::~TMainForm()
{
    // The configuration is written whenever the window goes away after a normal start, also when
    // the event loop ended without a close event.
    if (m_prepared && !m_saved)
        SaveForm();
    // What SaveForm did not release (a form whose preparation stopped half-way) goes in the same
    // order, whatever the order of the members.
    releaseMapForm();
    // The session is released only if SaveForm has not already released it.
    if (m_server || m_data)
        releaseServerSession();
}

void TMainForm::FormCreate()
{
    setObjectName(QStringLiteral("MainForm"));
    // The tray tool tip is later copied from windowTitle, so it shows this same text.
    const QString title = Caption + QStringLiteral(" - ") + Company;
    setWindowTitle(title);
    QApplication::setApplicationDisplayName(title);

    // Order matters: the actions must exist before the menus, the tool bar and the tray menu use
    // them, and the pages must exist before anything calls page().
    createActions();
    createMenuAndToolBar();
    createPages();
    createLists();
    createRuleTemplateActions();
    createUserDeviceGroupActions();
    createStatusBar();
    createTray();

    // The client area never goes below 800 x 600.
    setMinimumSize(800, 600 + menuBar()->sizeHint().height());
    move(0, 0);
    pcMain->setCurrentIndex(tsUsers);
    updateActions();
}

void TMainForm::createActions()
{
    // The position in m_actions equals the TActionId, which is what action(id) relies on. The
    // picture index is kept as a property next to the icon built from it.
    for (int i = 0; i < ActionCount; ++i) {
        const TActionInfo &info = ActionInfo(static_cast<TActionId>(i));
        auto *action = new QAction(QString::fromLatin1(info.caption), this);
        action->setObjectName(QString::fromLatin1(info.name));
        action->setToolTip(QString::fromLatin1(info.hint));
        action->setStatusTip(QString::fromLatin1(info.hint));
        action->setProperty("category", QString::fromLatin1(info.category));
        action->setProperty("picture", info.picture);
        action->setIcon(QIcon(QPixmap::fromImage(Artwork::actionPicture(info.picture))));
        m_actions[static_cast<size_t>(i)] = action;
    }
    // Exit is wired straight to close rather than through bindActions, so it skips the enable
    // check; updateActions always keeps it enabled anyway.
    connect(action(_ac_Exit), &QAction::triggered, this, &QWidget::close);
}

void TMainForm::bindActions(std::span<const TActionHandler> handlers)
{
    for (const TActionHandler &entry : handlers) {
        // Named copies: clang cannot capture structured bindings.
        const TActionId id = entry.first;
        const auto handler = entry.second;
        // The lambda takes id and handler by value, so it does not depend on the span outliving
        // this loop.
        connect(action(id), &QAction::triggered, this, [this, id, handler] {
            // Shortcuts and menus reach here only through the same rule that enables the action:
            // the state may have changed since the last update.
            updateActions();
            // A disabled action's handler never runs, even when its trigger arrives before the
            // last enable update.
            if (action(id)->isEnabled())
                (this->*handler)();
        });
    }
}

void TMainForm::createMenuAndToolBar()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("ammb1"));
    for (const TMenuInfo &menuInfo : MenuBarLayout()) {
        QMenu *menu = bar->addMenu(QString::fromLatin1(menuInfo.title));
        for (int i = 0; i < menuInfo.count; ++i) {
            const TActionId id = menuInfo.items[static_cast<size_t>(i)];
            // The menu item shows the access key; the action keeps its plain caption for the
            // tool bar and the pop-up menus.
            auto *item = new QAction(QString::fromLatin1(ActionInfo(id).menuCaption), menu);
            QAction *source = action(id);
            item->setIcon(source->icon());
            item->setStatusTip(source->statusTip());
            item->setEnabled(source->isEnabled());
            item->setObjectName(source->objectName() + QStringLiteral("_menu"));
            // Triggering the menu item triggers the shared action, so the handler bound in
            // bindActions and its enable check apply to menu clicks too.
            connect(item, &QAction::triggered, source, &QAction::trigger);
            // The item is parented to its menu and is the context of this connection, so the
            // connection goes away with the item.
            connect(source, &QAction::changed, item, [item, source] {
                item->setEnabled(source->isEnabled());
                item->setIcon(source->icon());
                item->setStatusTip(source->statusTip());
            });
            menu->addAction(item);
        }
    }
    // These two become top-level items of the menu bar itself; only their enabled state follows
    // the source action.
    for (TActionId id : { _ac_Settings, _ac_Exit }) {
        auto *item = new QAction(QString::fromLatin1(ActionInfo(id).menuCaption), bar);
        item->setObjectName(action(id)->objectName() + QStringLiteral("_menu"));
        item->setStatusTip(action(id)->statusTip());
        QAction *source = action(id);
        connect(item, &QAction::triggered, source, &QAction::trigger);
        connect(source, &QAction::changed, item, [item, source] { item->setEnabled(source->isEnabled()); });
        item->setEnabled(source->isEnabled());
        bar->addAction(item);
    }

    QToolBar *tools = addToolBar(QStringLiteral("Tools"));
    tools->setObjectName(QStringLiteral("ActionToolBar1"));
    tools->setMovable(false);
    tools->setIconSize(QSize(16, 16));
    tools->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The tool bar holds the shared actions themselves, so it shows their plain captions as tool
    // tips and their icons.
    for (TActionId id : ToolBarLayout()) {
        if (id == ActionCount)
            tools->addSeparator();
        else
            tools->addAction(action(id));
    }
}

void TMainForm::createPages()
{
    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    // Tab names come from the captions with spaces removed, so "User Templates" becomes
    // "tsUserTemplates". PageCaptions must stay in TPage order because page() indexes the tabs by
    // TPage.
    for (int i = 0; i < PageCount; ++i) {
        auto *page = new QWidget(pcMain);
        page->setObjectName(
            QStringLiteral("ts") + QString::fromLatin1(PageCaptions[i]).remove(QLatin1Char(' ')));
        pcMain->addTab(page, QString::fromLatin1(PageCaptions[i]));
    }

    QWidget *status = page(tsStatus);
    auto *layout = new QVBoxLayout(status);
    memStatus = new QPlainTextEdit(status);
    memStatus->setObjectName(QStringLiteral("memStatus"));
    memStatus->setReadOnly(true);
    memStatus->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(memStatus);
    Button1 = new QPushButton(QStringLiteral("Clear"), status);
    Button1->setObjectName(QStringLiteral("Button1"));
    layout->addWidget(Button1, 0, Qt::AlignLeft);
    connect(Button1, &QPushButton::clicked, this, &TMainForm::Button1Click);
    // Switching tabs re-runs updateActions, since the active page decides which actions apply.
    connect(pcMain, &QTabWidget::currentChanged, this, &TMainForm::updateActions);

    setCentralWidget(pcMain);
}

void TMainForm::createStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(true);
    // Panel 0 takes the hints, panel 1 the version and panel 2 the server state. Only the last
    // panel has a stretch factor, so it takes the remaining width.
    const int widths[] = { 300, 100, 50 };
    for (int i = 0; i < 3; ++i) {
        auto *label = new QLabel(bar);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        label->setMinimumWidth(widths[i]);
        label->setFrameShape(QFrame::StyledPanel);
        bar->addWidget(label, i == 2 ? 1 : 0);
        m_panels[static_cast<size_t>(i)] = label;
    }
    m_panels[1]->setText(QStringLiteral("Version: ") + GetVersionText(true));
}

void TMainForm::createTray()
{
    const QImage strip = Artwork::trayStrip();
    // The strip is cut into 16-pixel frames. A 64-pixel-wide strip gives 4 icons, and a leftover
    // strip narrower than 16 pixels is dropped.
    for (int i = 0; i < strip.width() / 16; ++i)
        imgTrayIcon.append(QIcon(QPixmap::fromImage(strip.copy(16 * i, 0, 16, 16))));

    popTray = new QMenu(this);
    popTray->setObjectName(QStringLiteral("popTray"));
    QAction *restore = popTray->addAction(QStringLiteral("Restore"));
    restore->setObjectName(QStringLiteral("Restore1"));
    connect(restore, &QAction::triggered, this, &TMainForm::RestoreFromTray);
    popTray->addAction(action(_ac_Exit));

    m_tray = new QSystemTrayIcon(this);
    m_tray->setObjectName(QStringLiteral("TrayIcon1"));
    m_tray->setContextMenu(popTray);
    // value(0) gives a null icon when the strip produced no frames.
    m_tray->setIcon(imgTrayIcon.value(0));
    m_tray->setToolTip(windowTitle());
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            RestoreFromTray();
    });
    m_trayTimer.setInterval(500);
    connect(&m_trayTimer, &QTimer::timeout, this, &TMainForm::trayTimerTick);
}

void TMainForm::trayTimerTick()
{
    if (imgTrayIcon.isEmpty())
        return;
    // The frames cycle every 500 ms; with 4 frames, frame 3 is followed by 0.
    m_trayFrame = (m_trayFrame + 1) % imgTrayIcon.size();
    m_tray->setIcon(imgTrayIcon[m_trayFrame]);
}

QWidget *TMainForm::page(TPage index) const
{
    return pcMain->widget(index);
}

QString TMainForm::statusPanelText(int panel) const
{
    // A panel index outside 0..2 gives an empty string instead of touching the array.
    return panel >= 0 && panel < 3 ? m_panels[static_cast<size_t>(panel)]->text() : QString();
}

void TMainForm::addStatusLine(const QString &line)
{
    memStatus->appendPlainText(line);
}

void TMainForm::setServerStatusText(const QString &text)
{
    m_panels[2]->setText(text);
}

void TMainForm::Button1Click()
{
    memStatus->clear();
}

void TMainForm::updateActions()
{
    // Each action is enabled by the rules of its own feature; until a feature is built its actions
    // stay disabled. Exit is always available.
    for (int i = 0; i < ActionCount; ++i)
        m_actions[static_cast<size_t>(i)]->setEnabled(i == _ac_Exit || i == _ac_Connect);
    updateConnectAction();
    updateRuleTemplateActions();
    if (m_lists) {
        updateUserDeviceGroupActions();
        updateStateActions();
    }
    updateMapActions();
}

void TMainForm::PrepareForm()
{
    DM = std::make_unique<TDM>(AppPaths::configFile());
    const QString conf = QFileInfo(DM->fileName()).absolutePath();
    // If the configuration file ended up outside the preferred folder, the log says where the
    // settings now live.
    if (conf != QFileInfo(AppPaths::preferredConfFolder()).absoluteFilePath()) {
        addStatusLine(
            QStringLiteral("The folder \"%1\" cannot be written; the settings and the map package are kept "
                           "in \"%2\".")
                .arg(QDir::toNativeSeparators(AppPaths::preferredConfFolder()),
                    QDir::toNativeSeparators(conf)));
    }
    DM->LoadConfig(Config);
    // When the code page name is unknown, the code page that stays active is reported.
    if (!rm::setCodePage(Config.CodePage)) {
        addStatusLine(QStringLiteral("Unknown code page \"%1\"; using %2")
                          .arg(QString::fromLatin1(Config.CodePage), QString::fromLatin1(rm::codePage())));
    }
    // The session, package and map window are created in this order. m_prepared is set only at the
    // end, so a preparation that stops early leaves SaveForm and the destructor's save skipped.
    createServerSession();
    createPackage();
    createMapForm();
    m_prepared = true;
}

void TMainForm::StartForm()
{
    ApplyConfig();
    // StartForm needs PrepareForm to have run first, since it uses m_server right away.
    m_server->SendRequest(rm::FetchAllCode);
    updateActions();
}

void TMainForm::ApplyConfig()
{
    if (Config.Maximized) {
        showMaximized();
    } else {
        // The window first leaves the maximized state so that the stored size and position apply
        // to a normal window.
        if (isMaximized())
            showNormal();
        resize(Config.Width, Config.Height);
        move(Config.X, Config.Y);
    }
    // Qt always shows one tab; an index outside the tabs keeps the current one.
    if (Config.ActivePage >= 0 && Config.ActivePage < pcMain->count())
        pcMain->setCurrentIndex(Config.ActivePage);
    applyListColumns();
    applyMapConfig();
}

void TMainForm::SaveForm()
{
    // m_saved is set before any work, so the destructor does not repeat the save, even after a
    // failed write.
    if (m_saved || !m_prepared)
        return;
    m_saved = true;
    // The one teardown order: the map window (its markers follow the groups) before the session and
    // the containers (the lists and the receivers' checks follow them).
    releaseMapForm();
    releaseServerSession();
    savePackage();

    // When the window is maximized, the stored normal geometry is kept rather than overwritten
    // with the maximized size.
    if (isMaximized()) {
        Config.Maximized = true;
    } else {
        Config.Maximized = false;
        Config.Width = width();
        Config.Height = height();
        Config.X = x();
        Config.Y = y();
    }
    Config.ActivePage = pcMain->currentIndex();
    storeListColumns();

    // A failed write sets m_saveFailed for saveFailed(), and the box names the file and DM's error
    // text.
    if (!DM->SaveConfig(Config)) {
        m_saveFailed = true;
        ShowMessageBox(QStringLiteral("The settings could not be saved to \"%1\": %2")
                           .arg(DM->fileName(), DM->errorString()),
            TMsgKind::mkError, QMessageBox::Ok);
    }
}

void TMainForm::RestoreFromTray()
{
    // showNormal runs only for a hidden or minimized window, so a visible maximized window keeps
    // its state.
    if (isMinimized() || !isVisible())
        showNormal();
    raise();
    activateWindow();
    m_trayTimer.stop();
    m_tray->hide();
}

void TMainForm::MinimizeToTray()
{
    // Without a system tray the window simply stays minimized, and a window that is already hidden
    // is left alone.
    if (!QSystemTrayIcon::isSystemTrayAvailable() || !isVisible())
        return;
    hide();
    m_tray->show();
    m_trayTimer.start();
}

bool TMainForm::event(QEvent *event)
{
    // Hints go to the first panel; the other panels must not be covered by a temporary message.
    if (event->type() == QEvent::StatusTip) {
        // Returning true stops the base class from handling the tip, so only the first panel
        // changes.
        m_panels[0]->setText(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return TBaseForm::event(event);
}

void TMainForm::changeEvent(QEvent *event)
{
    TBaseForm::changeEvent(event);
    // The hide is queued with a zero delay, so it runs after this state change has been fully
    // handled.
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        QTimer::singleShot(0, this, &TMainForm::MinimizeToTray);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // Saving frees the session and the containers; a close can arrive while one of them is
    // still on the stack under a modal box, so it only ends the loop.
    event->accept();
    // The animation stops and the tray icon is hidden, so neither outlives a close that happens
    // while the window sits in the tray.
    m_trayTimer.stop();
    m_tray->hide();
    emit closed();
}
