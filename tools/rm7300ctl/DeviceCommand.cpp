/*
 * Parses and runs the "device" sub-commands. runDeviceCommand dispatches on the first argument:
 * probe, backup and restore are handled here, and show and diff go to DeviceCopies.cpp. Each
 * command builds its own QCommandLineParser and puts the command name in front of the arguments,
 * because parse() treats the first entry as the program name. Backup and restore share
 * sessionOptions and readSessionOptions, which fill one TBackupOptions; each then blocks in the
 * run() of a TDeviceBackup or TDeviceRestore. Bad command lines end in deviceUsageError with exit
 * code 2, and a failed receiver step prints one line and returns 1.
 */
#include "DeviceCommand.h"

#include "DeviceBackup.h"
#include "DeviceCopies.h"
#include "DeviceProbe.h"
#include "DeviceRestore.h"
#include "TerminalText.h"

#include "AppPaths.h"

#include <QCommandLineParser>
#include <QFile>
#include <QTextStream>

#include <limits>

using namespace rm;

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

// This shorthand makes each command's error path match DeviceCopies.cpp. It prints the message and
// the full device usage, then returns ExitUsage.
int usageError(QTextStream &err, const QString &text)
{
    return deviceUsageError(err, text);
}

// Accepts only a whole decimal number inside the port range, and allowZero lowers the floor from 1
// to 0. For example, "70000" fails the upper bound, "0" fails unless allowZero is set, and "22x"
// or an empty string fails toInt. On failure port keeps its old value.
bool readPort(const QString &text, quint16 &port, bool allowZero)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < (allowZero ? 0 : 1) || value > 65535)
        return false;
    port = quint16(value);
    return true;
}

// An absent option counts as valid and leaves the caller's default in value. A present one must
// parse as an int above zero; otherwise value is left untouched and the caller prints its own
// message.
bool readPositive(const QCommandLineParser &parser, const QString &name, int &value)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const int v = parser.value(name).toInt(&ok);
    if (!ok || v <= 0)
        return false;
    value = v;
    return true;
}

// Prints the mode and serial from the status port. The exit code is 1 when the port cannot be
// reached or the receiver reports a busy mode, and 0 otherwise.
int probe(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("host"), QStringLiteral("Receiver address."));
    parser.addPositionalArgument(QStringLiteral("statusport"), QStringLiteral("Receiver status port."));
    parser.addOption({ QStringLiteral("timeout"), QStringLiteral("Milliseconds to wait (default 5000)."),
        QStringLiteral("ms") });
    // With "probe" in the program-name slot, positionalArguments() returns exactly HOST and
    // STATUSPORT.
    if (!parser.parse(QStringList { QStringLiteral("probe") } + args))
        return usageError(err, parser.errorText());
    const QStringList positional = parser.positionalArguments();
    quint16 port = 0;
    // The default of 5000 ms stays unless --timeout is given.
    int timeout = 5000;
    if (positional.size() != 2 || !readPort(positional[1], port, false))
        return usageError(err, QStringLiteral("probe needs HOST and STATUSPORT (1..65535)"));
    if (!readPositive(parser, QStringLiteral("timeout"), timeout))
        return usageError(err, QStringLiteral("--timeout must be a positive number of milliseconds"));
    // This call blocks in a local event loop for at most timeout milliseconds.
    const TProbeResult result = probeStatusPort(positional[0], port, timeout);
    if (!result.ok) {
        err << "rm7300ctl: unreachable: " << positional[0] << ':' << port << ": " << result.error << Qt::endl;
        return ExitFailure;
    }
    // A mode without a name says its number already.
    out << "Mode: " << receiverModeName(result.answer.mode);
    if (result.answer.mode < ReceiverModeCount)
        out << " (" << result.answer.mode << ")";
    // The serial is text sent by the receiver, so it goes through terminalText before it is
    // printed.
    out << Qt::endl << "Serial: " << terminalText(result.answer.serial) << Qt::endl;
    // The mode and serial are still printed for a busy receiver. The exit code of 1 then tells a
    // script that a session should not be opened now.
    if (isReceiverBusy(result.answer.mode)) {
        err << "rm7300ctl: receiver busy: " << receiverModeName(result.answer.mode) << Qt::endl;
        return ExitFailure;
    }
    return 0;
}

// The options of a session with a receiver, shared by backup and restore.
QList<QCommandLineOption> sessionOptions()
{
    // Every option here takes a value and none is marked required, so readSessionOptions checks
    // which ones must be present.
    return {
        { QStringLiteral("host"), QStringLiteral("Receiver address."), QStringLiteral("host") },
        { QStringLiteral("port"), QStringLiteral("Receiver data port."), QStringLiteral("port") },
        { QStringLiteral("status-port"),
            QStringLiteral(
                "Receiver status port: check mode and serial there first, as the settings window does."),
            QStringLiteral("port") },
        { QStringLiteral("serial"), QStringLiteral("Serial number on record."), QStringLiteral("serial") },
        { QStringLiteral("password"),
            QStringLiteral("Device password (visible to other local users: prefer "
                           "--password-file)."),
            QStringLiteral("password") },
        { QStringLiteral("password-file"), QStringLiteral("File whose first line is the device password."),
            QStringLiteral("file") },
        { QStringLiteral("timeout"), QStringLiteral("Seconds the whole command may take (default 60)."),
            QStringLiteral("s") },
        { QStringLiteral("request-interval"),
            QStringLiteral("Milliseconds between settings request rounds (default 3000)."),
            QStringLiteral("ms") },
        { QStringLiteral("connect-interval"),
            QStringLiteral("Milliseconds between the five connect attempts (default 1000)."),
            QStringLiteral("ms") },
    };
}

// Reads the session options into `options`; 0 when they are fine, else the exit code after the
// message. fileOption names the command's own file option, which is needed too.
int readSessionOptions(const QCommandLineParser &parser, TBackupOptions &options, QTextStream &err,
    const QString &command, const QString &fileOption)
{
    // Backup and restore take no positional arguments, so a stray word is refused before any
    // option is read.
    if (!parser.positionalArguments().isEmpty())
        return usageError(err, QStringLiteral("%1 takes options only").arg(command));
    options.host = parser.value(QStringLiteral("host"));
    options.serial = parser.value(QStringLiteral("serial"));
    // --port is not tested for presence here. An absent --port yields an empty value, which fails
    // readPort below with the --port message. fileOption is "out" for backup and "in" for restore.
    if (options.host.isEmpty() || options.serial.isEmpty() || parser.value(fileOption).isEmpty())
        return usageError(err,
            QStringLiteral("%1 needs --host, --port, --serial, a password and --%2")
                .arg(command, fileOption));
    if (!readPort(parser.value(QStringLiteral("port")), options.port, false))
        return usageError(err, QStringLiteral("--port must be 1..65535"));
    // When --status-port is absent, statusPort stays 0, which means no status-port check before
    // the session.
    if (parser.isSet(QStringLiteral("status-port"))
        && !readPort(parser.value(QStringLiteral("status-port")), options.statusPort, false))
        return usageError(err, QStringLiteral("--status-port must be 1..65535"));
    // --password-file takes precedence when both password options are given.
    if (parser.isSet(QStringLiteral("password-file"))) {
        QFile file(parser.value(QStringLiteral("password-file")));
        if (!file.open(QIODevice::ReadOnly))
            return usageError(
                err, QStringLiteral("cannot read the password file: %1").arg(file.errorString()));
        // Only the first line of the file is used. CR and LF are stripped, so a file ending in
        // "secret\r\n" gives "secret", the same as one ending in "secret\n".
        options.password
            = QString::fromUtf8(file.readLine()).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    } else if (parser.isSet(QStringLiteral("password"))) {
        options.password = parser.value(QStringLiteral("password"));
    } else {
        return usageError(err, QStringLiteral("%1 needs --password or --password-file").arg(command));
    }
    // The user gives the timeout in seconds, but it is stored in milliseconds. Starting from the
    // default, 60000 / 1000 = 60, means an absent --timeout keeps 60 s after the multiplication
    // below.
    int timeoutSeconds = options.timeoutMs / 1000;
    if (!readPositive(parser, QStringLiteral("timeout"), timeoutSeconds)
        || !readPositive(parser, QStringLiteral("request-interval"), options.requestIntervalMs)
        || !readPositive(parser, QStringLiteral("connect-interval"), options.connectIntervalMs))
        return usageError(
            err, QStringLiteral("--timeout, --request-interval and --connect-interval must be positive"));
    // The session's timers count milliseconds in an int.
    constexpr int MaxTimeoutSeconds = std::numeric_limits<int>::max() / 1000;
    // With a 32-bit int the limit is 2147483647 / 1000 = 2147483 s. One more second would overflow
    // timeoutSeconds * 1000.
    if (timeoutSeconds > MaxTimeoutSeconds)
        return usageError(err, QStringLiteral("--timeout must be 1..%1 seconds").arg(MaxTimeoutSeconds));
    options.timeoutMs = timeoutSeconds * 1000;
    return 0;
}

// Reads the whole settings of a receiver into the --out file. It prints a one-line summary on
// success, or the job's error with exit code 1.
int backup(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QCommandLineParser parser;
    parser.addOptions(sessionOptions());
    parser.addOption(
        { QStringLiteral("out"), QStringLiteral("Settings file to write (.r7s)."), QStringLiteral("file") });
    if (!parser.parse(QStringList { QStringLiteral("backup") } + args))
        return usageError(err, parser.errorText());
    TBackupOptions options;
    // A nonzero code means readSessionOptions has already printed the message and usage.
    if (const int code
        = readSessionOptions(parser, options, err, QStringLiteral("backup"), QStringLiteral("out")))
        return code;
    options.outFile = parser.value(QStringLiteral("out"));

    // run() blocks in this thread's event loop until the file is written or the job has failed.
    TDeviceBackup job(options);
    const TBackupResult result = job.run();
    if (!result.ok) {
        err << "rm7300ctl: " << result.error << Qt::endl;
        return ExitFailure;
    }
    // The firmware string comes from the receiver, so it is printed through terminalText like the
    // serial.
    out << "Backup of " << terminalText(options.serial) << " (firmware " << terminalText(result.firmware)
        << "): " << result.sectionCount << " sections written to " << options.outFile << Qt::endl;
    return 0;
}

// Puts a settings copy back on a receiver, or only lists the changes with --dry-run. It reports
// account changes, the changed fields and the sections sent.
int restore(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QCommandLineParser parser;
    parser.addOptions(sessionOptions());
    parser.addOptions({
        { QStringLiteral("in"), QStringLiteral("Settings copy to put back (.r7s)."), QStringLiteral("file") },
        { QStringLiteral("dry-run"), QStringLiteral("Show what would change and send nothing.") },
        { QStringLiteral("logs"),
            QStringLiteral("Folder of the settings copies, where the receiver's settings are written before "
                           "anything is sent (default: the console's logs folder)."),
            QStringLiteral("folder") },
    });
    if (!parser.parse(QStringList { QStringLiteral("restore") } + args))
        return usageError(err, parser.errorText());
    TBackupOptions options;
    if (const int code
        = readSessionOptions(parser, options, err, QStringLiteral("restore"), QStringLiteral("in")))
        return code;
    // The copy is loaded before any connection is made, so an unreadable or bad file exits with 2
    // and the receiver is never contacted.
    TSettingsCopy copy;
    QString error;
    if (!loadSettingsCopy(parser.value(QStringLiteral("in")), copy, &error)) {
        err << "rm7300ctl: " << terminalText(error) << Qt::endl;
        return ExitUsage;
    }
    const bool dryRun = parser.isSet(QStringLiteral("dry-run"));
    // Before sending, the save writes the receiver's current settings into this folder, which
    // defaults to the console's logs folder.
    const QString logs = parser.isSet(QStringLiteral("logs")) ? parser.value(QStringLiteral("logs"))
                                                              : AppPaths::logsFolder();

    // The job first reads every section as a backup does. It then compares them with the copy,
    // saves the differing sections and reads them back.
    TDeviceRestore job(options, copy, logs, dryRun);
    const TBackupResult result = job.run();
    const TRestoreResult &restored = job.restoreResult();
    // The note appears when the account change would happen (dry run), did happen (success), or
    // may have started: a non-empty copyFile shows that beginSave was reached. It is printed
    // before any error so the database reminder is not lost on failure.
    if (!restored.accountChanges.isEmpty() && (dryRun || result.ok || !restored.copyFile.isEmpty()))
        err << "rm7300ctl: note: the restore " << (dryRun ? "would change" : "changes") << " the receiver's "
            << restored.accountChanges.join(QStringLiteral(", "))
            << "; the device's record in the administration database needs the same change" << Qt::endl;
    if (!result.ok) {
        err << "rm7300ctl: " << terminalText(result.error) << Qt::endl;
        return ExitFailure;
    }
    const QString serial = terminalText(options.serial);
    // An empty section list on success means no section of the copy differed from the receiver, so
    // ready() finished without sending.
    if (restored.sections.isEmpty()) {
        out << "The receiver " << serial << " already holds the copy; nothing " << (dryRun ? "would be " : "")
            << "sent." << Qt::endl;
        return 0;
    }
    // These lines come from differenceLines between the receiver's sections and the copy, with
    // secrets masked.
    for (const QString &line : restored.changes)
        out << terminalText(line) << Qt::endl;
    const QString names = restored.sections.join(QStringLiteral(", "));
    if (dryRun) {
        out << "Would send " << restored.sections.size() << " sections to " << serial << ": " << names
            << Qt::endl;
        return 0;
    }
    // The success line is reached only after compareReadBack found no difference between the
    // read-back sections and the copy.
    out << "Restored " << restored.sections.size() << " sections on " << serial << " (" << names
        << "), read back and verified; its settings before the restore: " << restored.copyFile << Qt::endl;
    return 0;
}

} // namespace

// The lines for the commands handled here are followed by the lines for show and diff, so one
// usage text covers every device command.
QString deviceCommandUsage()
{
    return QStringLiteral(
               "  rm7300ctl device probe HOST STATUSPORT [--timeout MS]\n"
               "  rm7300ctl device backup --host H --port P --serial S (--password W | --password-file F)\n"
               "                          --out FILE [--status-port SP] [--timeout S]\n"
               "  rm7300ctl device restore --host H --port P --serial S (--password W | --password-file F)\n"
               "                          --in FILE [--dry-run] [--status-port SP] [--logs FOLDER] "
               "[--timeout S]\n")
        + deviceCopiesUsage();
}

// The exit code is always ExitUsage, whatever the message is.
int deviceUsageError(QTextStream &err, const QString &text)
{
    err << "rm7300ctl: " << text << Qt::endl << deviceCommandUsage();
    return ExitUsage;
}

// args.value(0) gives an empty string for an empty list, which selects the "device needs a
// command" message. Each handler gets the arguments after the command word.
int runDeviceCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const QString command = args.value(0);
    if (command == QLatin1String("probe"))
        return probe(args.mid(1), out, err);
    if (command == QLatin1String("backup"))
        return backup(args.mid(1), out, err);
    if (command == QLatin1String("restore"))
        return restore(args.mid(1), out, err);
    if (command == QLatin1String("show"))
        return runDeviceShow(args.mid(1), out, err);
    if (command == QLatin1String("diff"))
        return runDeviceDiff(args.mid(1), out, err);
    return usageError(err,
        command.isEmpty() ? QStringLiteral("device needs a command")
                          : QStringLiteral("unknown device command \"%1\"").arg(command));
}
