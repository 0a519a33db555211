/*
 * Entry point of rm7300ctl: it tunes the allocator, creates the Qt application and sends the first
 * argument to the fetch or device command, the version text or the usage text. Anything else is
 * answered with the usage text on standard error and exit status 2.
 */
#include "AllocatorTuning.h"
#include "DeviceCommand.h"
#include "FetchCommand.h"
#include "Version.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

QString usage()
{
    return QStringLiteral("Command-line companion of the RM7300 administration console.\n\nUsage:\n")
        + QStringLiteral("  rm7300ctl fetch [--host H] [--port P] [--password-file F] [--format json|csv] "
                         "[--table T] [--timeout S]\n")
        + deviceCommandUsage() + QStringLiteral("  rm7300ctl --version\n\n") + ConsoleConfigHelp()
        + QStringLiteral("\nExit status: 0 on success, 1 when the command failed, 2 for a wrong command line "
                         "or a settings copy that cannot be used (fetch reports every error with 1; device "
                         "diff answers 0 for equal copies and 1 for copies that differ).\n");
}

} // namespace

int main(int argc, char *argv[])
{
    // "fetch" takes in a whole database as the console does.
    rm::tuneAllocator(argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("rm7300ctl"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    const QStringList args = app.arguments();
    // value(1) gives an empty string when no command was given, so that case reaches the "a
    // command is needed" message instead of indexing past the end.
    const QString command = args.value(1);
    if (command == QLatin1String("fetch"))
        return RunFetch(args.mid(2));
    if (command == QLatin1String("device"))
        return runDeviceCommand(args.mid(2), out, err);
    if (command == QLatin1String("--version") || command == QLatin1String("-v")) {
        out << "rm7300ctl " << GetVersionText(true) << Qt::endl;
        return 0;
    }
    if (command == QLatin1String("help") || command == QLatin1String("--help")
        || command == QLatin1String("-h")) {
        out << usage();
        return 0;
    }
    err << "rm7300ctl: "
        << (command.isEmpty() ? QStringLiteral("a command is needed")
                              : QStringLiteral("unknown command \"%1\"").arg(command))
        << Qt::endl
        << usage();
    // A missing or unknown command counts as a wrong command line, which matches the status 2 the
    // usage text names.
    return 2;
}
