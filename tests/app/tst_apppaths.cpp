/*
 * Checks how AppPaths picks the configuration file. A program folder below /usr counts as
 * system-wide, and its file goes to the per-user folder. Any other program folder gets a conf
 * subfolder beside it. A home named in RM7300ADM_HOME overrides both. QStandardPaths is switched
 * to test mode once, for the whole run. The home variable is cleared before each test and given
 * back its startup value afterwards, so each case starts from the program-folder rules alone.
 */
#include "AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Where the console and its companions find the configuration: beside the program, in a home
// named by RM7300ADM_HOME, or in the per-user folder when the program is installed system-wide.
class TestAppPaths : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void systemFolders_data();
    void systemFolders();
    void installedProgramUsesPerUserFolder();
    void folderBesideProgramFoundWithoutCreating();
    void homeOverridesProgramFolder();
    void perUserFolderIsTheConsoles();

private:
    // Value the home variable had when the run started; cleanup writes it back after every test.
    QByteArray m_savedHome;
};

void TestAppPaths::initTestCase()
{
    // Test mode moves QStandardPaths writable locations into a test-only folder, so
    // perUserConfigFolder stays out of the real user's configuration.
    QStandardPaths::setTestModeEnabled(true);
    m_savedHome = qgetenv("RM7300ADM_HOME");
}

void TestAppPaths::init()
{
    // Without the variable, findConfigFile falls back to the program-folder rules; tests that need
    // a home set it themselves.
    qunsetenv("RM7300ADM_HOME");
}

void TestAppPaths::cleanup()
{
    qputenv("RM7300ADM_HOME", m_savedHome);
}

void TestAppPaths::systemFolders_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("system");
    QTest::newRow("usr bin") << QStringLiteral("/usr/bin") << true;
    QTest::newRow("usr local bin") << QStringLiteral("/usr/local/bin") << true;
    QTest::newRow("usr") << QStringLiteral("/usr") << true;
    // The path is expected to be resolved before the check, so /usr/lib/../bin ends at /usr/bin
    // and counts as system.
    QTest::newRow("usr with dots") << QStringLiteral("/usr/lib/../bin") << true;
    // A match on leading text alone would accept /usrdata, so the check must stop at a folder
    // boundary.
    QTest::newRow("name starting usr") << QStringLiteral("/usrdata/bin") << false;
    QTest::newRow("home folder") << QStringLiteral("/home/operator/rm7300adm") << false;
    QTest::newRow("opt") << QStringLiteral("/opt/rm7300adm") << false;
    QTest::newRow("empty") << QString() << false;
    // When the build tree itself sits below /usr, this row also starts with /usr and is skipped by
    // systemFolders.
    QTest::newRow("build tree") << QCoreApplication::applicationDirPath() << false;
}

void TestAppPaths::systemFolders()
{
    QFETCH(QString, folder);
    QFETCH(bool, system);
    // If the test binary lies below /usr/, every row starting with /usr is skipped, including
    // /usrdata/bin; the other rows still run.
    if (folder.startsWith(QLatin1String("/usr"))
        && QCoreApplication::applicationDirPath().startsWith(QLatin1String("/usr/")))
        QSKIP("the build tree itself lies below /usr");
    QCOMPARE(AppPaths::isSystemProgramFolder(folder), system);
}

void TestAppPaths::installedProgramUsesPerUserFolder()
{
    // A system folder gets no conf folder beside it: the path lands in the per-user folder and
    // /usr/bin/conf is never created.
    const QString file = AppPaths::findConfigFile(QStringLiteral("/usr/bin"));
    QCOMPARE(file, AppPaths::perUserConfigFolder() + QStringLiteral("/rm7300adm.ini"));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/usr/bin/conf")));
}

void TestAppPaths::folderBesideProgramFoundWithoutCreating()
{
    QTemporaryDir program;
    // findConfigFile only computes the path; the conf folder beside a writable program folder is
    // returned but not made.
    const QString file = AppPaths::findConfigFile(program.path());
    QCOMPARE(file, program.filePath(QStringLiteral("conf/rm7300adm.ini")));
    QVERIFY(!QDir(program.filePath(QStringLiteral("conf"))).exists());
}

void TestAppPaths::homeOverridesProgramFolder()
{
    QTemporaryDir home;
    // The home wins even over a system folder such as /usr/bin.
    qputenv("RM7300ADM_HOME", home.path().toLocal8Bit());
    QCOMPARE(AppPaths::findConfigFile(QStringLiteral("/usr/bin")),
        home.filePath(QStringLiteral("conf/rm7300adm.ini")));
    // Unlike findConfigFile, configFile creates the conf folder, as the next check shows.
    QCOMPARE(AppPaths::configFile(), home.filePath(QStringLiteral("conf/rm7300adm.ini")));
    QVERIFY(QDir(home.filePath(QStringLiteral("conf"))).exists());
}

void TestAppPaths::perUserFolderIsTheConsoles()
{
    const QString name = QCoreApplication::applicationName();
    const QString organization = QCoreApplication::organizationName();
    // AppConfigLocation follows the application and organization names, so the console's own names
    // are set just long enough to read its folder, and the test's names are put back before
    // comparing.
    QCoreApplication::setApplicationName(QString::fromLatin1(AppPaths::ApplicationName));
    QCoreApplication::setOrganizationName(QString::fromLatin1(AppPaths::OrganizationName));
    const QString consoles = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setOrganizationName(organization);
    QCOMPARE(AppPaths::perUserConfigFolder(), consoles);
}

QTEST_GUILESS_MAIN(TestAppPaths)
#include "tst_apppaths.moc"
