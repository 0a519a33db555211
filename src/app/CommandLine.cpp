/*
 * Reads the console's command line before QApplication exists, so help, the version and usage
 * errors need no display. Qt's own options are registered with the same parser so that parsing
 * accepts them. They are hidden from --help and shown by --help-all, and QApplication later
 * consumes them. ParseCommandLine turns the parser's result into one TCommandLine action, carrying
 * the text to print.
 */
#include "CommandLine.h"

#include "AppPaths.h"
#include "Version.h"

#include <QCommandLineParser>

namespace {

// One Qt option for the parser: its name, a value name when it takes a value, and its help line.
struct TQtOption
{
    const char *name;
    const char *valueName; // nullptr for a switch
    const char *description;
};

// The options QApplication takes itself (those its own --help-all lists, those it reads for X11 and
// widgets). They are repeated here because the command line is read before QApplication exists;
// QApplication then removes them from the arguments and acts on them.
constexpr TQtOption QtOptions[] = {
    { "platform", "platformName[:options]", "QPA plugin (xcb, wayland, offscreen, ...)." },
    { "platformpluginpath", "path", "Path to the platform plugins." },
    { "platformtheme", "theme", "Platform theme." },
    { "plugin", "plugin", "Additional plugins to load, can be specified multiple times." },
    { "qwindowgeometry", "geometry",
        "Window geometry for the main window, using the X11-syntax, like 100x100+50+50." },
    { "qwindowicon", "icon", "Default window icon." },
    { "qwindowtitle", "title", "Title of the first window." },
    { "reverse", nullptr, "Sets the application's layout direction to right to left." },
    { "session", "session", "Restores the application from an earlier session." },
    { "display", "display", "X11 display name, overrides $DISPLAY." },
    { "name", "name", "X11 instance name." },
    { "visual", "id", "ID of the X11 visual to use." },
    { "nograb", nullptr, "Disable mouse grabbing (useful in debuggers)." },
    { "dograb", nullptr, "Force mouse grabbing (even when running in a debugger)." },
    { "geometry", "geometry", "Alias for --qwindowgeometry." },
    { "icon", "icon", "Alias for --qwindowicon." },
    { "title", "title", "Alias for --qwindowtitle." },
    { "style", "style", "Widget style (Fusion, Windows, ...)." },
    { "stylesheet", "file", "Style sheet applied to the whole program." },
    { "widgetcount", nullptr, "Prints the number of widgets left at exit." },
    { "qmljsdebugger", "value", "Activates the QML/JS debugger." },
};

// %1 is the per-user folder with the home written as "~", and %2 is the usage exit code.
QString description()
{
    return QStringLiteral(
        "Administration console for a network of RM7300 FM radio-monitoring receivers: the database of "
        "the central administration server, the settings of single receivers, and the map of device "
        "groups.\n\n"
        "The settings are kept in conf/rm7300adm.ini and the map in conf/main.pck, beside the program when "
        "that folder can be written and the program is not installed in a system folder, otherwise in the "
        "per-user configuration folder (%1). The environment variable RM7300ADM_HOME names "
        "another folder to keep them in.\n\n"
        "Exit status: 0 after a normal exit (also when another copy was brought forward instead), %2 for "
        "a wrong command line.")
        .arg(AppPaths::displayPath(AppPaths::perUserConfigFolder()))
        .arg(UsageExitCode);
}

void setUp(QCommandLineParser &parser, bool showQtOptions)
{
    // Qt's options are single-dash words ("-style Fusion"), not bundles of one-letter switches.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Each parser gets the same options, so the help text printed always matches what parsing
    // accepts.
    parser.setApplicationDescription(description());
    // Registers -h, -? and --help, plus --help-all, which the parser checks by name below.
    parser.addHelpOption(); // also --help-all
    parser.addVersionOption();
    // Every Qt option is added so that parse() does not reject it as unknown. Plain --help hides
    // these options; --help-all shows them.
    for (const TQtOption &o : QtOptions) {
        QCommandLineOption option(QString::fromLatin1(o.name), QString::fromLatin1(o.description));
        // Giving a value name makes the option take a value, so "-style Fusion" is read as one
        // option with its argument.
        if (o.valueName)
            option.setValueName(QString::fromLatin1(o.valueName));
        if (!showQtOptions)
            option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

QString helpText(bool showQtOptions)
{
    QCommandLineParser parser;
    setUp(parser, showQtOptions);
    // The parser names the program after the application object, which does not exist yet.
    QString text = parser.helpText();
    // Replaces the parser's first line, the usage line, with a fixed one naming the program.
    text.replace(0, text.indexOf(QLatin1Char('\n')), QStringLiteral("Usage: rm7300adm [options]"));
    return text;
}

} // namespace

TCommandLine ParseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    setUp(parser, false);
    // Added to both kinds of usage error, so each points to the help.
    const QString tryHelp = QStringLiteral("\nTry 'rm7300adm --help' for more information.");
    // Fails on an unknown option or an option missing its value; errorText names the offending
    // argument.
    if (!parser.parse(arguments))
        return { TCommandLine::clUsageError, QStringLiteral("rm7300adm: ") + parser.errorText() + tryHelp };
    // --help-all is checked before --help, so it wins when both are given.
    if (parser.isSet(QStringLiteral("help-all")))
        return { TCommandLine::clHelp, helpText(true) };
    if (parser.isSet(QStringLiteral("help")))
        return { TCommandLine::clHelp, helpText(false) };
    if (parser.isSet(QStringLiteral("version")))
        return { TCommandLine::clVersion, QStringLiteral("rm7300adm %1\n").arg(GetVersionText(true)) };
    // Any positional argument is an error; only the first is named in the message.
    const QStringList extra = parser.positionalArguments();
    if (!extra.isEmpty())
        return { TCommandLine::clUsageError,
            QStringLiteral("rm7300adm: unexpected argument '%1'; the program takes no file or name")
                    .arg(extra.first())
                + tryHelp };
    // The default TCommandLine means run, with no text.
    return {};
}
