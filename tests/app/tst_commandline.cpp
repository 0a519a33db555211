/*
 * Checks ParseCommandLine, which takes the full argument list, program first as in argv, and
 * returns a TCommandLine holding an Action and the Text to show. Each row of actions_data gives
 * one argument list, the expected action and a fragment that a usage-error text must contain.
 * Every usage error must also point the user at --help. The other tests pin the content of the
 * help text, the full help text and the version text, and tie the version text to GetVersionText.
 */
#include "CommandLine.h"
#include "Version.h"

#include <QTest>

// Registering the enum lets it serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(TCommandLine::TAction)

// The console's command line: its own options answer at once, Qt's own options pass through, and
// anything else is a usage error.
class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void actions_data();
    void actions();
    void helpNamesTheProgramAndItsOptions();
    void helpAllListsQtOptions();
    void versionIsTheProgramsVersion();
};

void TestCommandLine::actions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<TCommandLine::TAction>("action");
    QTest::addColumn<QString>("mentioned");
    const auto run = TCommandLine::clRun;
    const auto error = TCommandLine::clUsageError;
    QTest::newRow("nothing") << QStringList {} << run << QString();
    // -h and --help-all give the same clHelp action as --help; only the text differs, as
    // helpAllListsQtOptions shows.
    QTest::newRow("--help") << QStringList { QStringLiteral("--help") } << TCommandLine::clHelp << QString();
    QTest::newRow("-h") << QStringList { QStringLiteral("-h") } << TCommandLine::clHelp << QString();
    QTest::newRow("--help-all") << QStringList { QStringLiteral("--help-all") } << TCommandLine::clHelp
                                << QString();
    QTest::newRow("--version") << QStringList { QStringLiteral("--version") } << TCommandLine::clVersion
                               << QString();
    QTest::newRow("-v") << QStringList { QStringLiteral("-v") } << TCommandLine::clVersion << QString();
    // Qt's own options are accepted with their values and still give clRun, in the single-dash
    // form here and the --name=value form in the next row.
    QTest::newRow("-platform offscreen")
        << QStringList { QStringLiteral("-platform"), QStringLiteral("offscreen") } << run << QString();
    QTest::newRow("--platform=xcb") << QStringList { QStringLiteral("--platform=xcb") } << run << QString();
    // -reverse takes no value, so it must not swallow an argument.
    QTest::newRow("-style Fusion -reverse")
        << QStringList { QStringLiteral("-style"), QStringLiteral("Fusion"), QStringLiteral("-reverse") }
        << run << QString();
    // -display and -geometry each consume their following value, so ':1' and the geometry string
    // are not seen as positional arguments.
    QTest::newRow("-display -geometry") << QStringList { QStringLiteral("-display"), QStringLiteral(":1"),
        QStringLiteral("-geometry"), QStringLiteral("800x600+0+0") }
                                        << run << QString();
    QTest::newRow("-stylesheet -widgetcount") << QStringList { QStringLiteral("-stylesheet"),
        QStringLiteral("a.qss"), QStringLiteral("-widgetcount") }
                                              << run << QString();
    // For an unknown long option, the error names it without dashes: bogus.
    QTest::newRow("unknown long") << QStringList { QStringLiteral("--bogus") } << error
                                  << QStringLiteral("bogus");
    // For an unknown single-dash option, the expected fragment is the quoted letter, 'x'.
    QTest::newRow("unknown single dash")
        << QStringList { QStringLiteral("-x") } << error << QStringLiteral("'x'");
    // An unknown option beside --help turns the whole line into a usage error instead of showing
    // help.
    QTest::newRow("unknown beside help")
        << QStringList { QStringLiteral("--help"), QStringLiteral("--bogus") } << error
        << QStringLiteral("bogus");
    // -platform needs a value; with none, the error names the option.
    QTest::newRow("missing value") << QStringList { QStringLiteral("-platform") } << error
                                   << QStringLiteral("platform");
    // No positional arguments are accepted, so a bare file name is reported back in the error.
    QTest::newRow("a file") << QStringList { QStringLiteral("map.png") } << error
                            << QStringLiteral("map.png");
    // -style consumes only its one value, so extra is left as a positional argument and is an
    // error.
    QTest::newRow("qt option then a file")
        << QStringList { QStringLiteral("-style"), QStringLiteral("Fusion"), QStringLiteral("extra") }
        << error << QStringLiteral("extra");
}

void TestCommandLine::actions()
{
    QFETCH(QStringList, arguments);
    QFETCH(TCommandLine::TAction, action);
    QFETCH(QString, mentioned);
    // A program path is put first because the parser expects the argv layout; it is not counted as
    // an option.
    const TCommandLine line
        = ParseCommandLine(QStringList { QStringLiteral("/usr/bin/rm7300adm") } + arguments);
    QCOMPARE(line.Action, action);
    if (action == TCommandLine::clUsageError) {
        // Printing the whole text on failure shows the actual message when the fragment is
        // missing.
        QVERIFY2(line.Text.contains(mentioned), qPrintable(line.Text));
        QVERIFY(line.Text.contains(QLatin1String("--help")));
    }
}

void TestCommandLine::helpNamesTheProgramAndItsOptions()
{
    const QString text = ParseCommandLine({ QStringLiteral("rm7300adm"), QStringLiteral("--help") }).Text;
    // The usage line repeats the program name exactly as given, here rm7300adm.
    QVERIFY2(text.startsWith(QLatin1String("Usage: rm7300adm [options]")), qPrintable(text));
    // Plain help lists the console's own options, the home variable and the exit statuses, but
    // none of Qt's options such as --platform.
    for (const char *expected : { "--help", "--help-all", "--version", "RM7300ADM_HOME", "Exit status" })
        QVERIFY2(text.contains(QLatin1String(expected)), expected);
    QVERIFY(!text.contains(QLatin1String("--platform")));
}

void TestCommandLine::helpAllListsQtOptions()
{
    const QString text = ParseCommandLine({ QStringLiteral("rm7300adm"), QStringLiteral("--help-all") }).Text;
    // --help-all adds Qt's options in long form with their value names, alongside the console's
    // own --version.
    for (const char *expected :
        { "--platform <platformName[:options]>", "--style <style>", "--reverse", "--version" })
        QVERIFY2(text.contains(QLatin1String(expected)), expected);
}

void TestCommandLine::versionIsTheProgramsVersion()
{
    const TCommandLine line = ParseCommandLine({ QStringLiteral("rm7300adm"), QStringLiteral("--version") });
    // The version text is the program name, a space, GetVersionText(true) and a newline.
    QCOMPARE(line.Text, QStringLiteral("rm7300adm %1\n").arg(GetVersionText(true)));
    // Three dots means GetVersionText(true) has four dot-separated parts.
    QCOMPARE(GetVersionText(true).count(QLatin1Char('.')), 3);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
