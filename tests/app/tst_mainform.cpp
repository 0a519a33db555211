/*
 * Checks TMainForm, the console's main window: its frame, menus, tool bar, status log and panels,
 * and how it loads and stores its settings. init gives each test a fresh temporary home through
 * the home variable. It also sets a prompt hook that answers every message box with Ok, so
 * StartForm's connection attempt cannot block. Tests that need stored settings run the sequence
 * construct, PrepareForm, show, StartForm. The settings file is conf/rm7300adm.ini under the home
 * and is written only once the form is destroyed. The last test covers the fallback to the
 * per-user folder when the home cannot hold a conf folder.
 */
#include "AppPaths.h"
#include "IniFile.h"
#include "MainForm.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusTipEvent>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

class TestMainForm : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void frame();
    void menuAndToolBar();
    void statusLogAndPanels();
    void configWrittenOnlyAtExit();
    void maximizedKeepsPlacement();
    void activePage_data();
    void activePage();
    void minimizeWithoutTray();
    void unwritableHomeFallsBack_data();
    void unwritableHomeFallsBack();

private:
    // Settings path the form is expected to use, inside the current test's home.
    QString iniPath() const { return m_home->filePath(QStringLiteral("conf/rm7300adm.ini")); }
    void writeIni(const QByteArray &contents);
    // init replaces it, and the previous temporary home is removed together with its files, so no
    // test sees another's settings.
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestMainForm::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    // Points the configuration lookup at the fresh home, so no test reads or writes the real
    // settings.
    qputenv("RM7300ADM_HOME", m_home->path().toLocal8Bit());
    // StartForm connects to the configured server; its failure box must not wait for a click.
    SetPromptHook([](TPrompt &) -> std::optional<QMessageBox::StandardButton> { return QMessageBox::Ok; });
}

void TestMainForm::writeIni(const QByteArray &contents)
{
    // A fresh home has no conf folder, so one is made first; the file is closed when it goes out
    // of scope.
    QDir().mkpath(m_home->filePath(QStringLiteral("conf")));
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

void TestMainForm::frame()
{
    TMainForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("RM7300 Administrator - Tavo Broadcast Ltd."));
    QTabWidget *tabs = form.pages();
    const QStringList captions
        = { QStringLiteral("Users"), QStringLiteral("Devices"), QStringLiteral("Groups"),
              QStringLiteral("Rules"), QStringLiteral("User Templates"), QStringLiteral("Status") };
    // There are six tabs in fixed order, and the first one is current on a fresh start.
    QCOMPARE(tabs->count(), captions.size());
    for (int i = 0; i < captions.size(); ++i)
        QCOMPARE(tabs->tabText(i), captions[i]);
    QCOMPARE(tabs->currentIndex(), 0);
    // The minimum size is at least 600 high and exactly 800 wide.
    QVERIFY(form.minimumHeight() >= 600);
    QCOMPARE(form.minimumWidth(), 800);
    QVERIFY(form.statusPanelText(1).startsWith(QStringLiteral("Version: ")));
    // Panel 1 shows the version; after the nine characters of 'Version: ' it splits into four
    // dot-separated parts.
    QCOMPARE(form.statusPanelText(1).mid(9).split(QLatin1Char('.')).size(), 4);
    QCOMPARE(form.action(_ac_Exit)->isEnabled(), true);
}

void TestMainForm::menuAndToolBar()
{
    TMainForm form;
    QStringList menus;
    for (QAction *a : form.menuBar()->actions())
        menus << a->text();
    QCOMPARE(menus,
        (QStringList { QStringLiteral("Server"), QStringLiteral("Users"), QStringLiteral("Devices"),
            QStringLiteral("Groups"), QStringLiteral("Rules"), QStringLiteral("Templates"),
            QStringLiteral("Map"), QStringLiteral("Settings"), QStringLiteral("Exit") }));
    // Index 2 is Devices, in the menu bar order checked just above.
    QMenu *devices = form.menuBar()->actions().at(2)->menu();
    QVERIFY(devices);
    QStringList items;
    for (QAction *a : devices->actions())
        items << a->text();
    QCOMPARE(items,
        (QStringList { QStringLiteral("&New Device"), QStringLiteral("&Edit Device"),
            QStringLiteral("&Device Settings"), QStringLiteral("&Clone Device"),
            QStringLiteral("De&lete Device") }));

    // The tool bar is found by object name. Separators are recorded as | and actions by object
    // name, so both the grouping and the order are pinned.
    auto *tools = form.findChild<QToolBar *>(QStringLiteral("ActionToolBar1"));
    QVERIFY(tools);
    QStringList order;
    for (QAction *a : tools->actions())
        order << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
    QCOMPARE(order.join(QLatin1Char(' ')),
        QStringLiteral("_ac_Connect | _ac_NewUser _ac_EditUser _ac_ApplyTemplate _ac_DeleteUser | "
                       "_ac_NewDevice _ac_EditDevice _ac_DeviceSettings _ac_DeleteDevice | "
                       "_ac_NewGroup _ac_EditGroup _ac_DeleteGroup _ac_AddDevice _ac_RemoveDevice | "
                       "_ac_EditRules _ac_DeleteRule | _ac_NewTemplate _ac_RenameTemplate _ac_EditTemplate "
                       "_ac_DeleteTemplateRule _ac_DeleteTemplate | _ac_ViewMap _ac_NewMap _ac_ClearMap | "
                       "_ac_Settings | _ac_Exit"));
    QCOMPARE(form.action(_ac_DeviceSettings)->statusTip(), QStringLiteral("Device Remote Settings"));
    // Actions also carry a status tip and a picture property; their values for this one action are
    // pinned here.
    QCOMPARE(form.action(_ac_DeviceSettings)->property("picture").toInt(), 36);
    // Each of the ActionCount actions, taken by index, must carry an icon; a failure prints the
    // action's object name.
    for (int i = 0; i < ActionCount; ++i)
        QVERIFY2(!form.action(static_cast<TActionId>(i))->icon().isNull(),
            qPrintable(form.action(static_cast<TActionId>(i))->objectName()));
}

void TestMainForm::statusLogAndPanels()
{
    TMainForm form;
    // Lines are stored as given, one per line, with no parsing of the colon-separated text.
    form.addStatusLine(QStringLiteral("Connected::0"));
    form.addStatusLine(QStringLiteral("Ready:ADMING:200"));
    QCOMPARE(form.statusMemo()->toPlainText(), QStringLiteral("Connected::0\nReady:ADMING:200"));
    QVERIFY(form.statusMemo()->isReadOnly());
    auto *clear = form.findChild<QPushButton *>(QStringLiteral("Button1"));
    QVERIFY(clear);
    QCOMPARE(clear->text(), QStringLiteral("Clear"));
    // Clear empties the log, and a later line starts fresh without a leading blank line.
    clear->click();
    QVERIFY(form.statusMemo()->toPlainText().isEmpty());
    form.addStatusLine(QStringLiteral("again"));
    QCOMPARE(form.statusMemo()->toPlainText(), QStringLiteral("again"));

    QStatusTipEvent tip(QStringLiteral("Device Remote Settings"));
    // A status tip sent to the form goes to panel 0 and leaves the version in panel 1 alone.
    QApplication::sendEvent(&form, &tip);
    QCOMPARE(form.statusPanelText(0), QStringLiteral("Device Remote Settings"));
    QVERIFY(form.statusPanelText(1).startsWith(QStringLiteral("Version: ")));
    form.setServerStatusText(QStringLiteral("Server Connected"));
    // Panel 2 holds the server state text.
    QCOMPARE(form.statusPanelText(2), QStringLiteral("Server Connected"));
}

void TestMainForm::configWrittenOnlyAtExit()
{
    {
        TMainForm form;
        form.PrepareForm();
        form.show();
        // With an empty home there is no stored placement, so the window opens at 0,0, and nothing
        // is written at start.
        form.StartForm();
        QCOMPARE(form.pos(), QPoint(0, 0));
        QVERIFY(!QFile::exists(iniPath()));
        // Page 2 is selected so that the stored Active value can be checked after exit.
        form.pages()->setCurrentIndex(2);
        QSignalSpy closed(&form, &TMainForm::closed);
        form.close();
        // closed is emitted once, before close returns.
        QCOMPARE(closed.count(), 1);
        // Written when the window goes, once every call stack below the close has unwound.
        QVERIFY(!QFile::exists(iniPath()));
    }
    // The file exists only now that the inner scope has ended and the form has been destroyed.
    QVERIFY(QFile::exists(iniPath()));
    TIniFile ini;
    QVERIFY(ini.load(iniPath()));
    QCOMPARE(ini.readInteger("Application", "Active", -1), 2);
    // Every group is written with all of its keys, even though only the page changed, so
    // Application, Server and Map keys all exist.
    for (const char *key : { "WIDTH", "HEIGHT", "X", "Y", "Maximized", "Active", "WUsers", "WDevices",
             "WGroups", "WRules", "WTemplates", "StateInterval", "StateProbes", "CodePage" })
        QVERIFY2(ini.hasKey("Application", key), key);
    for (const char *key : { "PASS", "HOST", "PORT", "BannerTimeout", "AnswerTimeout" })
        QVERIFY2(ini.hasKey("Server", key), key);
    for (const char *key : { "X", "Y", "ZOOM", "GRAY", "MWIDTH", "MHEIGHT", "FX", "FY", "AUTOLOCK" })
        QVERIFY2(ini.hasKey("Map", key), key);
    // The file, which holds the server PASS key, is not readable by group or others.
    QCOMPARE(QFile::permissions(iniPath()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
        QFileDevice::Permissions());
}

void TestMainForm::maximizedKeepsPlacement()
{
    // With Maximized=1, the window opens maximized. On exit the stored X, Y, WIDTH and HEIGHT are
    // written back unchanged, not the maximized geometry.
    writeIni("[Application]\nX=5\nY=6\nWIDTH=900\nHEIGHT=700\nMaximized=1\n");
    {
        TMainForm form;
        form.PrepareForm();
        form.show();
        form.StartForm();
        QVERIFY(form.isMaximized());
        form.close();
    }
    TIniFile ini;
    QVERIFY(ini.load(iniPath()));
    QCOMPARE(ini.readInteger("Application", "Maximized", 0), 1);
    QCOMPARE(ini.readInteger("Application", "X", 0), 5);
    QCOMPARE(ini.readInteger("Application", "Y", 0), 6);
    QCOMPARE(ini.readInteger("Application", "WIDTH", 0), 900);
    QCOMPARE(ini.readInteger("Application", "HEIGHT", 0), 700);
}

void TestMainForm::activePage_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("expected");
    QTest::newRow("rules") << 3 << 3;
    QTest::newRow("status") << 5 << 5;
    // An Active value outside 0 to 5, whether above the last tab index or negative, falls back to
    // the first page.
    QTest::newRow("outside the tabs") << 9 << 0;
    QTest::newRow("negative") << -1 << 0;
}

void TestMainForm::activePage()
{
    QFETCH(int, stored);
    QFETCH(int, expected);
    writeIni("[Application]\nActive=" + QByteArray::number(stored) + "\n");
    TMainForm form;
    form.PrepareForm();
    form.show();
    form.StartForm();
    QCOMPARE(form.pages()->currentIndex(), expected);
}

void TestMainForm::minimizeWithoutTray()
{
    TMainForm form;
    form.PrepareForm();
    form.show();
    form.StartForm();
    form.showMinimized();
    // The short wait lets the minimize be processed before the tray icon is checked.
    QTest::qWait(20);
    // No tray here: the window minimises as usual and the icon never shows.
    QVERIFY(!form.trayIcon()->isVisible());
    // RestoreFromTray brings the window back to normal even after an ordinary minimize.
    form.RestoreFromTray();
    QVERIFY(form.isVisible());
    QVERIFY(!form.isMinimized());
}

void TestMainForm::unwritableHomeFallsBack_data()
{
    QTest::addColumn<QString>("home");
    // The home path runs through the plain file named file, so no folder can be made below it.
    QTest::newRow("home below a plain file") << QStringLiteral("file/home");
    // The home other exists, but conf inside it is a plain file.
    QTest::newRow("conf a plain file") << QStringLiteral("other");
}

void TestMainForm::unwritableHomeFallsBack()
{
    QFETCH(QString, home);
    QTemporaryDir xdg;
    QDir().mkpath(m_home->filePath(QStringLiteral("other")));
    // Creates both blockers as empty files, so either row finds its conf folder impossible to
    // make.
    for (const QString &blocked : { QStringLiteral("file"), QStringLiteral("other/conf") }) {
        QFile blocker(m_home->filePath(blocked));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    // A plain file can never hold a folder.
    const QString base = m_home->filePath(home);
    qputenv("RM7300ADM_HOME", base.toLocal8Bit());
    // XDG_CONFIG_HOME moves the per-user folder into a temporary directory, so the fallback file
    // is written there.
    qputenv("XDG_CONFIG_HOME", xdg.path().toLocal8Bit());
    const QString path = AppPaths::configFile();
    // configFile falls back to a path below the XDG folder.
    QVERIFY2(path.startsWith(xdg.path()), qPrintable(path));
    {
        TMainForm form;
        form.PrepareForm();
        // The files go elsewhere, and the operator is told where.
        const QString expected
            = QStringLiteral("The folder \"%1\" cannot be written; the settings and the map package "
                             "are kept in \"%2\".")
                  .arg(QDir::toNativeSeparators(base + QStringLiteral("/conf")),
                      QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
        QVERIFY2(form.statusMemo()->toPlainText().split(QLatin1Char('\n')).contains(expected),
            qPrintable(form.statusMemo()->toPlainText()));
        form.close();
    }
    // The settings were written to the fallback path when the form went away.
    QVERIFY(QFile::exists(path));
    // Unset so later tests use the default per-user folder; init sets the home variable afresh for
    // each test.
    qunsetenv("XDG_CONFIG_HOME");
}

QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
