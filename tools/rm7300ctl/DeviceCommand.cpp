#include "DeviceCommand.h"

#include "DeviceBackup.h"
#include "DeviceProbe.h"
#include "TerminalText.h"

#include <QCommandLineParser>
#include <QFile>
#include <QTextStream>

#include <limits>

using namespace rm;

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

int usageError(QTextStream &err, const QString &text)
{
    err << "rm7300ctl: " << text << Qt::endl << deviceCommandUsage();
    return ExitUsage;
}

bool readPort(const QString &text, quint16 &port, bool allowZero)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < (allowZero ? 0 : 1) || value > 65535)
        return false;
    port = quint16(value);
    return true;
}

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

int probe(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("host"), QStringLiteral("Receiver address."));
    parser.addPositionalArgument(QStringLiteral("statusport"), QStringLiteral("Receiver status port."));
    parser.addOption({QStringLiteral("timeout"), QStringLiteral("Milliseconds to wait (default 5000)."),
                      QStringLiteral("ms")});
    if (!parser.parse(QStringList{QStringLiteral("probe")} + args))
        return usageError(err, parser.errorText());
    const QStringList positional = parser.positionalArguments();
    quint16 port = 0;
    int timeout = 5000;
    if (positional.size() != 2 || !readPort(positional[1], port, false))
        return usageError(err, QStringLiteral("probe needs HOST and STATUSPORT (1..65535)"));
    if (!readPositive(parser, QStringLiteral("timeout"), timeout))
        return usageError(err, QStringLiteral("--timeout must be a positive number of milliseconds"));
    const TProbeResult result = probeStatusPort(positional[0], port, timeout);
    if (!result.ok) {
        err << "rm7300ctl: unreachable: " << positional[0] << ':' << port << ": " << result.error << Qt::endl;
        return ExitFailure;
    }
    // A mode without a name says its number already.
    out << "Mode: " << receiverModeName(result.answer.mode);
    if (result.answer.mode < ReceiverModeCount)
        out << " (" << result.answer.mode << ")";
    out << Qt::endl << "Serial: " << terminalText(result.answer.serial) << Qt::endl;
    if (isReceiverBusy(result.answer.mode)) {
        err << "rm7300ctl: receiver busy: " << receiverModeName(result.answer.mode) << Qt::endl;
        return ExitFailure;
    }
    return 0;
}

int backup(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QCommandLineParser parser;
    parser.addOptions({
        {QStringLiteral("host"), QStringLiteral("Receiver address."), QStringLiteral("host")},
        {QStringLiteral("port"), QStringLiteral("Receiver data port."), QStringLiteral("port")},
        {QStringLiteral("status-port"),
         QStringLiteral("Receiver status port: check mode and serial there first, as the settings window does."),
         QStringLiteral("port")},
        {QStringLiteral("serial"), QStringLiteral("Serial number on record."), QStringLiteral("serial")},
        {QStringLiteral("password"), QStringLiteral("Device password (visible to other local users: prefer "
                                                    "--password-file)."),
         QStringLiteral("password")},
        {QStringLiteral("password-file"), QStringLiteral("File whose first line is the device password."),
         QStringLiteral("file")},
        {QStringLiteral("out"), QStringLiteral("Settings file to write (.r7s)."), QStringLiteral("file")},
        {QStringLiteral("timeout"), QStringLiteral("Seconds the whole backup may take (default 60)."),
         QStringLiteral("s")},
        {QStringLiteral("request-interval"),
         QStringLiteral("Milliseconds between settings request rounds (default 3000)."), QStringLiteral("ms")},
        {QStringLiteral("connect-interval"),
         QStringLiteral("Milliseconds between the five connect attempts (default 1000)."), QStringLiteral("ms")},
    });
    if (!parser.parse(QStringList{QStringLiteral("backup")} + args))
        return usageError(err, parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return usageError(err, QStringLiteral("backup takes options only"));

    TBackupOptions options;
    options.host = parser.value(QStringLiteral("host"));
    options.serial = parser.value(QStringLiteral("serial"));
    options.outFile = parser.value(QStringLiteral("out"));
    if (options.host.isEmpty() || options.serial.isEmpty() || options.outFile.isEmpty())
        return usageError(err, QStringLiteral("backup needs --host, --port, --serial, a password and --out"));
    if (!readPort(parser.value(QStringLiteral("port")), options.port, false))
        return usageError(err, QStringLiteral("--port must be 1..65535"));
    if (parser.isSet(QStringLiteral("status-port"))
        && !readPort(parser.value(QStringLiteral("status-port")), options.statusPort, false))
        return usageError(err, QStringLiteral("--status-port must be 1..65535"));
    if (parser.isSet(QStringLiteral("password-file"))) {
        QFile file(parser.value(QStringLiteral("password-file")));
        if (!file.open(QIODevice::ReadOnly))
            return usageError(err, QStringLiteral("cannot read the password file: %1").arg(file.errorString()));
        options.password = QString::fromUtf8(file.readLine()).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    } else if (parser.isSet(QStringLiteral("password"))) {
        options.password = parser.value(QStringLiteral("password"));
    } else {
        return usageError(err, QStringLiteral("backup needs --password or --password-file"));
    }
    int timeoutSeconds = options.timeoutMs / 1000;
    if (!readPositive(parser, QStringLiteral("timeout"), timeoutSeconds)
        || !readPositive(parser, QStringLiteral("request-interval"), options.requestIntervalMs)
        || !readPositive(parser, QStringLiteral("connect-interval"), options.connectIntervalMs))
        return usageError(err, QStringLiteral("--timeout, --request-interval and --connect-interval must be positive"));
    // The backup's timers count milliseconds in an int.
    constexpr int MaxTimeoutSeconds = std::numeric_limits<int>::max() / 1000;
    if (timeoutSeconds > MaxTimeoutSeconds)
        return usageError(err, QStringLiteral("--timeout must be 1..%1 seconds").arg(MaxTimeoutSeconds));
    options.timeoutMs = timeoutSeconds * 1000;

    TDeviceBackup job(options);
    const TBackupResult result = job.run();
    if (!result.ok) {
        err << "rm7300ctl: " << result.error << Qt::endl;
        return ExitFailure;
    }
    out << "Backup of " << terminalText(options.serial) << " (firmware " << terminalText(result.firmware)
        << "): " << result.sectionCount << " sections written to " << options.outFile << Qt::endl;
    return 0;
}

} // namespace

QString deviceCommandUsage()
{
    return QStringLiteral("  rm7300ctl device probe HOST STATUSPORT [--timeout MS]\n"
                          "  rm7300ctl device backup --host H --port P --serial S (--password W | --password-file F)\n"
                          "                          --out FILE [--status-port SP] [--timeout S]\n");
}

int runDeviceCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const QString command = args.value(0);
    if (command == QLatin1String("probe"))
        return probe(args.mid(1), out, err);
    if (command == QLatin1String("backup"))
        return backup(args.mid(1), out, err);
    return usageError(err, command.isEmpty() ? QStringLiteral("device needs a command")
                                             : QStringLiteral("unknown device command \"%1\"").arg(command));
}
