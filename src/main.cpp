/*
 * Tunes the allocator and parses the command line. It then either prints help or usage text and
 * exits, or sets the application's identity and icon and runs the program.
 */
#include "AllocatorTuning.h"
#include "AppPaths.h"
#include "Artwork.h"
#include "CommandLine.h"
#include "Program.h"
#include "Version.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    rm::tuneAllocator(argv);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const TCommandLine line = ParseCommandLine(arguments);
    // Every non-run action is answered before a QApplication exists, and exits at once.
    if (line.Action != TCommandLine::clRun) {
        const bool error = line.Action == TCommandLine::clUsageError;
        // Usage errors go to stderr with a newline and exit with UsageExitCode; other text goes to
        // stdout as is and exits with 0.
        std::fputs(line.Text.toLocal8Bit().constData(), error ? stderr : stdout);
        if (error)
            std::fputc('\n', stderr);
        return error ? UsageExitCode : 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(AppPaths::ApplicationName));
    QApplication::setOrganizationName(QString::fromLatin1(AppPaths::OrganizationName));
    QApplication::setApplicationVersion(GetVersionText(true));
    // Lets the desktop match the windows to the menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(RM_APP_ID));
    QApplication::setWindowIcon(Artwork::applicationIcon());
    return RunProgram();
}
