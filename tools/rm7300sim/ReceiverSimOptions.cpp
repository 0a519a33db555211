/*
 * Turns the --receiver and demo options into TReceiverConfig values, starts one TReceiverSim per
 * configuration under a parent object, and can move database devices to the ports those receivers
 * got. A definition is parsed pair by pair into a configuration in place, with numbers going
 * through readNumber and faults through readFault. Demo configurations come first, and a later
 * definition with the same serial is applied on top of the matching one. The calls must come in
 * this order: receiverConfigsFromParser, then startReceivers, then placeReceiverDevices, which
 * finds only receivers already created as children.
 */
#include "ReceiverSimOptions.h"

#include "AdminDatabase.h"
#include "DeviceMessages.h"

#include <QCommandLineParser>
#include <QTextStream>

namespace {

// Both bounds are inclusive; text that is not a whole number, such as "12a", fails as well, and
// out is left unchanged on any failure.
bool readNumber(const QString &key, const QString &value, int min, int max, int &out, QString *error)
{
    bool ok = false;
    const int v = value.toInt(&ok);
    if (!ok || v < min || v > max) {
        if (error)
            *error = QStringLiteral("receiver %1 must be a whole number from %2 to %3")
                         .arg(key)
                         .arg(min)
                         .arg(max);
        return false;
    }
    out = v;
    return true;
}

bool readFault(const QString &value, TReceiverConfig &config, QString *error)
{
    // Only the part before the first ':' names the fault, so "refuse:5" is looked up as "refuse".
    const QString kind = value.section(QLatin1Char(':'), 0, 0);
    if (!faultFromName(kind, config.fault)) {
        if (error)
            *error = QStringLiteral(
                "unknown receiver fault \"%1\" (none, wrong-serial, refuse:3..7, no-sections, "
                "drop-mid-frame, silent, status-silent)")
                         .arg(value);
        return false;
    }
    // A suffix on any other fault is ignored: "silent:9" still gives rfSilent.
    if (config.fault != rfRefuse)
        return true;
    // "refuse" alone keeps code 3, "refuse:5" reads everything after the first ':' and gives
    // refusal 5, and "refuse:9" fails the 3..7 range.
    int code = 3;
    if (value.contains(QLatin1Char(':'))
        && !readNumber(QStringLiteral("refusal"), value.section(QLatin1Char(':'), 1), 3, 7, code, error))
        return false;
    config.refusal = quint8(code);
    return true;
}

} // namespace

void addReceiverOptions(QCommandLineParser &parser)
{
    // --receiver takes a value and may be repeated, while the two demo options are plain flags;
    // the keys in this help must match those handled by receiverConfigFromOption.
    parser.addOption({ QStringLiteral("receiver"),
        QStringLiteral(
            "Simulate a receiver (repeatable). DEFINITION is comma-separated key=value pairs: "
            "name, serial, password, data (port), status (port), firmware (e.g. 04.06.00), "
            "mode (0..255; 2 and above busy), push (yes: sends its settings after the "
            "login; no: only on request), fault (none, wrong-serial, refuse:3..7, "
            "no-sections, drop-mid-frame, silent, status-silent), ftp-user, ftp-password, interval (ms "
            "between status messages). Ports 0 pick free ones."),
        QStringLiteral("DEFINITION") });
    parser.addOption({ QStringLiteral("demo-receivers"),
        QStringLiteral("Simulate the receivers of the demo network (the devices of --seed) on their "
                       "ports, firmware cycling through 02.07.00, 02.08.01, 04.05.00, 04.06.00 and "
                       "05.01.00. A --receiver with the serial of a demo receiver changes that one.") });
    parser.addOption({ QStringLiteral("demo-free-ports"),
        QStringLiteral("With --demo-receivers: the demo receivers listen on free ports instead of their own, "
                       "and the database's devices with their serials are moved there, so that the "
                       "server answers with where they listen and the demo runs beside another.") });
}

bool receiverConfigFromOption(const QString &option, TReceiverConfig &config, QString *error)
{
    // SkipEmptyParts drops the empty pieces left by ",," or a trailing comma; every remaining
    // piece must be key=value.
    const QStringList pairs = option.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &pair : pairs) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        // eq is -1 when there is no '=' and 0 for "=x", and both are rejected; only the first '='
        // splits the pair, so a value may contain more.
        if (eq <= 0) {
            if (error)
                *error = QStringLiteral("receiver option \"%1\" is not key=value").arg(pair);
            return false;
        }
        const QString key = pair.left(eq).trimmed();
        const QString value = pair.mid(eq + 1).trimmed();
        // Keys match exactly after trimming, so "Name=x" counts as unknown; pairs applied before a
        // failing one remain in config.
        int number = 0;
        if (key == QLatin1String("name")) {
            config.name = value;
        } else if (key == QLatin1String("serial")) {
            // An empty serial or one longer than rm::SerialLength is refused.
            if (value.isEmpty() || value.size() > rm::SerialLength) {
                if (error)
                    *error = QStringLiteral("receiver serial must have 1 to 8 characters");
                return false;
            }
            config.serial = value;
        } else if (key == QLatin1String("password")) {
            config.password = value;
        } else if (key == QLatin1String("data") || key == QLatin1String("status")) {
            // Both port keys share this branch, and the ternary picks which field to write; 0 asks
            // for a free port.
            if (!readNumber(key, value, 0, 65535, number, error))
                return false;
            (key == QLatin1String("data") ? config.dataPort : config.statusPort) = quint16(number);
        } else if (key == QLatin1String("firmware")) {
            config.firmware = value;
        } else if (key == QLatin1String("mode")) {
            if (!readNumber(key, value, 0, 255, number, error))
                return false;
            config.mode = quint8(number);
        } else if (key == QLatin1String("push")) {
            // Any value other than exactly "no" turns pushing on, so "yes", "" and "off" all push.
            config.pushSections = value != QLatin1String("no");
        } else if (key == QLatin1String("fault")) {
            if (!readFault(value, config, error))
                return false;
        } else if (key == QLatin1String("ftp-user")) {
            config.ftpUser = value;
        } else if (key == QLatin1String("ftp-password")) {
            config.ftpPassword = value;
        } else if (key == QLatin1String("interval")) {
            // The status interval is limited to 50..60000 ms.
            if (!readNumber(key, value, 50, 60000, number, error))
                return false;
            config.statusIntervalMs = number;
        } else {
            if (error)
                *error = QStringLiteral("unknown receiver key \"%1\"").arg(key);
            return false;
        }
    }
    return true;
}

bool receiverConfigsFromParser(
    const QCommandLineParser &parser, QList<TReceiverConfig> &configs, QString *error)
{
    const bool freePorts = parser.isSet(QStringLiteral("demo-free-ports"));
    if (freePorts && !parser.isSet(QStringLiteral("demo-receivers"))) {
        if (error)
            *error = QStringLiteral("--demo-free-ports needs --demo-receivers");
        return false;
    }
    // Demo configurations are added first, so a --receiver with one of their serials can change
    // that receiver.
    if (parser.isSet(QStringLiteral("demo-receivers")))
        configs += demoReceiverConfigs(freePorts);
    for (const QString &option : parser.values(QStringLiteral("receiver"))) {
        TReceiverConfig config;
        if (!receiverConfigFromOption(option, config, error))
            return false;
        // The definition is first parsed into a fresh configuration only to learn its serial. On a
        // match it is parsed again onto the existing entry, so only its own keys change:
        // "serial=S,fault=silent" keeps receiver S's ports and password. A definition without a
        // serial key is looked up under the default serial.
        const auto same = std::find_if(configs.begin(), configs.end(),
            [&](const TReceiverConfig &c) { return c.serial == config.serial; });
        if (same == configs.end())
            configs.append(config);
        else if (!receiverConfigFromOption(option, *same, error))
            return false;
    }
    return true;
}

bool startReceivers(const QList<TReceiverConfig> &configs, QObject *parent, QTextStream &out,
    QTextStream *err, QString *error)
{
    for (const TReceiverConfig &config : configs) {
        // Each receiver is parented before it listens, so receivers already started stay under
        // parent when a later one fails; only the failing one is deleted here.
        auto *receiver = new TReceiverSim(config, parent);
        if (err) {
            // The receiver is the context of the logging lambda, so the connection ends when the
            // receiver is deleted.
            QObject::connect(receiver, &TReceiverSim::logLine, receiver,
                [err](const QString &line) { *err << "receiver " << line << Qt::endl; });
        }
        QString why;
        if (!receiver->listen(&why)) {
            if (error)
                *error = QStringLiteral("receiver %1 cannot listen: %2").arg(config.serial, why);
            delete receiver;
            return false;
        }
        // Ports are read from the receiver after listen, so free-port picks show their real
        // numbers; the printed serial is the configured one, even under rfWrongSerial.
        out << "receiver " << config.serial << " (firmware " << config.firmware << ") listening on data "
            << config.address.toString() << ':' << receiver->dataPort() << " status "
            << config.address.toString() << ':' << receiver->statusPort() << Qt::endl;
    }
    return true;
}

bool placeReceiverDevices(const QObject *parent, TAdminDatabase &database, QString *error)
{
    // Only direct children of type TReceiverSim are found, so this must run after startReceivers
    // with the same parent.
    const auto receivers = parent->findChildren<TReceiverSim *>(Qt::FindDirectChildrenOnly);
    for (const TReceiverSim *receiver : receivers) {
        QString why;
        // A negative result from placeDevice is a failure; the loop stops there, and devices moved
        // earlier stay moved.
        if (database.placeDevice(
                receiver->config().serial, receiver->dataPort(), receiver->statusPort(), &why)
            < 0) {
            if (error)
                *error = QStringLiteral("device %1 cannot be moved to its receiver's ports: %2")
                             .arg(receiver->config().serial, why);
            return false;
        }
    }
    return true;
}
