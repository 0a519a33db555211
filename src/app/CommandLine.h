#pragma once

#include <QString>
#include <QStringList>

// What the console's command line asks for. It is read before the application object exists, so
// that help, the version and a usage error need no display and open no window.
struct TCommandLine
{
    enum TAction { clRun, clHelp, clVersion, clUsageError };
    TAction Action = clRun;
    // The help or version text for standard output, or the error for standard error.
    QString Text;
};

// Exit code of a usage error, as for other command-line programs.
inline constexpr int UsageExitCode = 2;

// The arguments as the program got them, the program's name first. The console takes no
// arguments of its own besides --help, --help-all and --version; Qt's own options (-platform,
// -style, -display, ...) are accepted and left to the application object.
TCommandLine ParseCommandLine(const QStringList &arguments);
