/*
 * Implements the `fetch` command: it reads the command line, fills the gaps from the console's
 * configuration file, sends one fetch-all request through a server session and waits in the Qt
 * event loop for the answer. The answer is turned into plain tables (AdminTables), printed as one
 * JSON document or as one table in CSV, and then any dropped records are reported. The session's
 * events, a timeout timer and the answer handler all end the loop through one `finish` closure,
 * and the first call to it sets the exit code and the error text. Output goes to standard output
 * only when no error was recorded.
 */
#include "FetchCommand.h"

#include "AppConfig.h"
#include "AppPaths.h"

#include "CodePage.h"
#include "Commands.h"
#include "DateTimeDouble.h"
#include "FetchAll.h"
#include "ServerConnect.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QTimer>

namespace {

// Converts the stored floating-point date into ISO 8601 text with milliseconds, the form every
// date column of the printed tables uses.
QString dateText(double value)
{
    return rm::doubleToDateTime(value).toString(Qt::ISODateWithMs);
}

// QHostAddress takes the number as an IPv4 address in host byte order, so 0x7F000001 prints as
// 127.0.0.1.
QString ipText(quint32 ip)
{
    return QHostAddress(ip).toString();
}

// Rules and template rules have the same layout, so one builder serves both; only the table name
// and the owner column's name differ ("user_id" or "template_id"). The value is decoded with the
// server's single-byte code page through rm::fromAnsi, so setCodePage must already have run.
TCtlTable rulesTable(const QString &name, const QString &owner, const TRuleManager &rules)
{
    TCtlTable t { name,
        { QStringLiteral("id"), owner, QStringLiteral("group_id"), QStringLiteral("type"),
            QStringLiteral("value"), QStringLiteral("created"), QStringLiteral("modified") },
        {} };
    for (const auto &r : rules)
        t.rows.append({ r->ID, r->OwnerID, r->GroupID, int(r->RuleType), rm::fromAnsi(r->Value),
            dateText(r->Created), dateText(r->Modified) });
    return t;
}

// Quotes a field only when it has to: text without a comma, quote, CR or LF passes as UTF-8
// unchanged. Otherwise inner quotes are doubled and the whole field is wrapped, so a"b becomes
// "a""b" and x,y becomes "x,y".
QByteArray csvField(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\n') && !bytes.contains('\r'))
        return bytes;
    bytes.replace("\"", "\"\"");
    return '"' + bytes + '"';
}

// Exit codes of `fetch`, as its help lists them.
enum TFetchExit : int {
    feOk = 0,
    feFailed = 1, // nothing printed: the server could not be reached, refused or was not understood
    feUsage = 2, // the command line is wrong
    feDamaged = 3, // printed, but records of the server's data were dropped as damaged
};

// Prints one diagnostic line prefixed with the program name and hands back the code, so callers
// can write `return fail(...)`.
int fail(const QString &text, int code = feFailed)
{
    QTextStream(stderr) << "rm7300ctl: " << text << Qt::endl;
    return code;
}

// What was left out of the server's data, for standard error; empty when nothing was.
QString damageReport(const TFetchResult &result)
{
    // An empty text is how RunFetch knows the answer was whole; exit code 3 depends on this being
    // empty only when nothing was dropped or cut.
    if (result.dropped() == 0 && !result.CutShort)
        return QString();
    QStringList parts;
    // Only the non-zero counts are named. For example, Damaged 2 and Orphans 1 give "3 record(s)
    // left out (2 damaged, 1 membership without its group)", provided dropped() is their sum.
    const std::pair<qsizetype, const char *> counts[] = {
        { result.Damaged, "damaged" },
        { result.Unclosed, "not closed" },
        { result.Duplicates, "duplicate ID" },
        { result.Orphans, "membership without its group" },
    };
    for (const auto &[count, what] : counts) {
        if (count > 0)
            parts << QStringLiteral("%1 %2").arg(count).arg(QLatin1String(what));
    }
    // A cut-short stream has no count of its own, so it is named without a number after the
    // counts.
    if (result.CutShort)
        parts << QStringLiteral("the data ends inside a field");
    return QStringLiteral("the server's data is damaged: %1 record(s) left out (%2)")
        .arg(result.dropped())
        .arg(parts.join(QStringLiteral(", ")));
}

} // namespace

QString ConsoleConfigHelp()
{
    return QStringLiteral(
        "fetch takes what --host, --port and the password leave open from the console's configuration file, "
        "found "
        "as the console finds it: conf/rm7300adm.ini below RM7300ADM_HOME when set, else beside this program "
        "unless it is installed in a system folder, else in the per-user folder %1. The file used is named "
        "on "
        "standard error; without one the console's defaults apply.\n")
        .arg(AppPaths::displayPath(AppPaths::perUserConfigFolder()));
}

// The file is opened once only to test that it can be read, so an unreadable file gets its own
// note and falls back to the defaults instead of being loaded half-way. `note` is written on every
// path without a null check, so callers must pass a valid pointer.
TAppConfig LoadConsoleConfig(QString *note)
{
    const QString file = AppPaths::findConfigFile(QCoreApplication::applicationDirPath());
    // Starts from the defaults, so all three outcomes (no file, unreadable file, loaded file)
    // return a complete configuration.
    TAppConfig config = DefaultConfig();
    if (QFileInfo::exists(file)) {
        QFile probe(file);
        if (!probe.open(QIODevice::ReadOnly)) {
            *note = QStringLiteral("%1 cannot be read (%2); the console's defaults are used")
                        .arg(file, probe.errorString());
            return config;
        }
        TDM(file).LoadConfig(config);
        *note = QStringLiteral("server settings from %1").arg(file);
    } else {
        *note = QStringLiteral("no configuration file at %1; the console's defaults are used").arg(file);
    }
    return config;
}

namespace { } // namespace

// Builds the seven tables in a fixed order, with the rows of each in the order of its container.
// Each row's values follow the column list one for one, because TablesToJson and TableToCsv pair
// them by index.
QList<TCtlTable> AdminTables(const TAdminData &data)
{
    QList<TCtlTable> tables;
    TCtlTable users { QStringLiteral("users"),
        { QStringLiteral("id"), QStringLiteral("uid"), QStringLiteral("name"), QStringLiteral("info"),
            QStringLiteral("gsm"), QStringLiteral("email"), QStringLiteral("expire"),
            QStringLiteral("last_connection"), QStringLiteral("created"), QStringLiteral("modified") },
        {} };
    for (const auto &u : data.Users)
        users.rows.append({ u->ID, u->UID.toString(), u->Name.toString(), u->Info.toString(),
            u->GSM.toString(), u->Email.toString(), dateText(u->Expire), dateText(u->LastConnection),
            dateText(u->Created), dateText(u->Modified) });
    tables.append(users);

    TCtlTable devices { QStringLiteral("devices"),
        { QStringLiteral("id"), QStringLiteral("ip"), QStringLiteral("data_port"),
            QStringLiteral("status_port"), QStringLiteral("name"), QStringLiteral("serial"),
            QStringLiteral("password"), QStringLiteral("gsm"), QStringLiteral("ftp_user"),
            QStringLiteral("ftp_password"), QStringLiteral("stream_ip"), QStringLiteral("stream_port"),
            QStringLiteral("config_a"), QStringLiteral("config_b"), QStringLiteral("config_flag"),
            QStringLiteral("created"), QStringLiteral("modified") },
        {} };
    // The stream address goes through ipText and the config flag is cast to int, so the row holds
    // a number and a dotted address rather than raw types QVariant cannot print.
    for (const auto &d : data.Devices)
        devices.rows.append({ d->ID, d->IP.toString(), d->DataPort, d->StatusPort, d->Name.toString(),
            d->Serial.toString(), d->Password.toString(), d->GSM.toString(), d->FTPUser.toString(),
            d->FTPPassword.toString(), ipText(d->Config.StreamIP), d->Config.StreamPort, d->Config.ConfigA,
            d->Config.ConfigB, int(d->Config.ConfigFlag), dateText(d->Created), dateText(d->Modified) });
    tables.append(devices);

    TCtlTable groups { QStringLiteral("groups"),
        { QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("x"), QStringLiteral("y"),
            QStringLiteral("locked"), QStringLiteral("created"), QStringLiteral("modified") },
        {} };
    TCtlTable members { QStringLiteral("memberships"),
        { QStringLiteral("id"), QStringLiteral("group_id"), QStringLiteral("device_id"),
            QStringLiteral("created"), QStringLiteral("modified") },
        {} };
    // Memberships are not a container of their own; they are collected from each group's members,
    // so they come out in group order and then member order.
    for (const auto &g : data.Groups) {
        groups.rows.append(
            { g->ID, g->Name, g->X, g->Y, int(g->Config), dateText(g->Created), dateText(g->Modified) });
        for (int i = 0; i < g->MemberCount(); ++i) {
            const TGroupRule *m = g->Members(i);
            members.rows.append(
                { m->ID, m->GroupID, m->DeviceID, dateText(m->Created), dateText(m->Modified) });
        }
    }
    tables.append(groups);
    tables.append(members);
    tables.append(rulesTable(QStringLiteral("rules"), QStringLiteral("user_id"), data.Rules));

    TCtlTable templates { QStringLiteral("templates"),
        { QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("created"),
            QStringLiteral("modified") },
        {} };
    for (const auto &t : data.Templates)
        templates.rows.append({ t->ID, t->Name, dateText(t->Created), dateText(t->Modified) });
    tables.append(templates);
    tables.append(
        rulesTable(QStringLiteral("template_rules"), QStringLiteral("template_id"), data.TemplateRules));
    return tables;
}

// QJsonObject keeps its keys sorted, so in the printed document the table names and each row's
// columns appear in alphabetical order, not in the order of the tables. A row shorter than its
// column list gives an invalid QVariant from value(i), which becomes a JSON null.
QByteArray TablesToJson(const QList<TCtlTable> &tables)
{
    QJsonObject root;
    for (const TCtlTable &table : tables) {
        QJsonArray rows;
        for (const QVariantList &row : table.rows) {
            QJsonObject object;
            for (qsizetype i = 0; i < table.columns.size(); ++i)
                object.insert(table.columns[i], QJsonValue::fromVariant(row.value(i)));
            rows.append(object);
        }
        root.insert(table.name, rows);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// The header comes first, then one line per row, each ended by CR LF. Values are printed with
// QVariant::toString, so dates come out as the ISO text that dateText has already made.
QByteArray TableToCsv(const TCtlTable &table)
{
    QByteArray out;
    QStringList header = table.columns;
    for (qsizetype i = 0; i < header.size(); ++i)
        out.append(i ? "," : "").append(csvField(header[i]));
    out.append("\r\n");
    for (const QVariantList &row : table.rows) {
        for (qsizetype i = 0; i < row.size(); ++i)
            out.append(i ? "," : "").append(csvField(row[i].toString()));
        out.append("\r\n");
    }
    return out;
}

// Returns 0, 1, 2 or 3 as TFetchExit lists them. Every check of the command line runs before any
// connection is made, so a usage error never touches the network.
int RunFetch(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Loads the whole administration database from the server and prints it as JSON, or "
                       "one table as CSV.\n"
                       "The server password is read from --password-file, else from the environment variable "
                       "RM7300_PASSWORD, "
                       "else from the console's configuration; it is never printed.\n")
        + ConsoleConfigHelp()
        + QStringLiteral("\nExit codes: 0 the database was printed; 1 nothing was printed (the server could "
                         "not be reached, "
                         "refused the request or sent what cannot be read); 2 the command line is wrong; 3 "
                         "the database was "
                         "printed, but records of the server's data were damaged and left out (counted on "
                         "standard error)."));
    parser.addHelpOption();
    parser.addOptions({
        { QStringLiteral("host"), QStringLiteral("Server address (default: the console's)."),
            QStringLiteral("host") },
        { QStringLiteral("port"), QStringLiteral("Server port (default: the console's)."),
            QStringLiteral("port") },
        { QStringLiteral("password-file"), QStringLiteral("File whose first line is the server password."),
            QStringLiteral("file") },
        { QStringLiteral("format"), QStringLiteral("json (default) or csv."), QStringLiteral("format"),
            QStringLiteral("json") },
        { QStringLiteral("table"),
            QStringLiteral(
                "With csv: users, devices, groups, memberships, rules, templates or template_rules."),
            QStringLiteral("name") },
        { QStringLiteral("code-page"),
            QStringLiteral(
                "Single-byte code page of the server's texts (default: the console's, else windows-1252)."),
            QStringLiteral("name") },
        { QStringLiteral("timeout"), QStringLiteral("Seconds to wait for the whole answer (default 30)."),
            QStringLiteral("s"), QStringLiteral("30") },
    });
    // QCommandLineParser treats the first entry as the program name, so one is put in front of the
    // arguments that come after "fetch".
    if (!parser.parse(QStringList { QStringLiteral("rm7300ctl fetch") } + arguments))
        return fail(parser.errorText(), feUsage);
    if (parser.isSet(QStringLiteral("help"))) {
        QTextStream(stdout) << parser.helpText();
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("fetch takes no arguments"), feUsage);

    // What the command line leaves open comes from the console's configuration.
    const bool passwordGiven
        = parser.isSet(QStringLiteral("password-file")) || qEnvironmentVariableIsSet("RM7300_PASSWORD");
    TAppConfig console = DefaultConfig();
    // The configuration file is read only when host, port or password is still open. When all
    // three are given, `console` stays at the defaults, and its code page is the default one, not
    // the file's.
    if (!parser.isSet(QStringLiteral("host")) || !parser.isSet(QStringLiteral("port")) || !passwordGiven) {
        QString note;
        console = LoadConsoleConfig(&note);
        QTextStream(stderr) << "rm7300ctl: " << note << Qt::endl;
    }

    bool ok = false;
    // A bad --port is the user's error (2); a bad port from the configuration file is a failure
    // (1), because the command line itself was correct.
    int port = console.ServerPort;
    if (parser.isSet(QStringLiteral("port"))) {
        port = parser.value(QStringLiteral("port")).toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            return fail(QStringLiteral("--port must be from 1 to 65535"), feUsage);
    } else if (port < 1 || port > 65535) {
        return fail(QStringLiteral("the console's server port %1 is not from 1 to 65535").arg(port));
    }
    // The option's default "30" means this always has text to parse; the upper limit is one day.
    const int timeout = parser.value(QStringLiteral("timeout")).toInt(&ok);
    if (!ok || timeout < 1 || timeout > 86400)
        return fail(QStringLiteral("--timeout must be from 1 to 86400 seconds"), feUsage);
    const QString format = parser.value(QStringLiteral("format"));
    const QString tableName = parser.value(QStringLiteral("table"));
    if (format != QLatin1String("json") && format != QLatin1String("csv"))
        return fail(QStringLiteral("--format must be json or csv"), feUsage);
    if (format == QLatin1String("csv") && tableName.isEmpty())
        return fail(QStringLiteral("--format csv needs --table"), feUsage);
    // An unknown code page given on the command line is a usage error; one taken from the
    // configuration counts as a failure.
    const QString codePage = parser.isSet(QStringLiteral("code-page"))
        ? parser.value(QStringLiteral("code-page"))
        : QString::fromLatin1(console.CodePage);
    if (!rm::setCodePage(codePage.toLatin1()))
        return fail(QStringLiteral("unknown code page \"%1\"").arg(codePage),
            parser.isSet(QStringLiteral("code-page")) ? feUsage : feFailed);

    TServerConnect session;
    session.Host
        = parser.isSet(QStringLiteral("host")) ? parser.value(QStringLiteral("host")) : console.ServerHost;
    session.Port = port;
    // Order of precedence: the password file, then RM7300_PASSWORD, then the configuration. Only
    // the first line of the file is used, with its surrounding whitespace trimmed.
    session.Password = console.ServerPassword;
    if (parser.isSet(QStringLiteral("password-file"))) {
        QFile file(parser.value(QStringLiteral("password-file")));
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("the password file cannot be read: %1").arg(file.errorString()));
        session.Password = QString::fromUtf8(file.readLine()).trimmed();
    } else if (qEnvironmentVariableIsSet("RM7300_PASSWORD")) {
        session.Password = qEnvironmentVariable("RM7300_PASSWORD");
    }

    // -1 means the request has not finished; finish() stores 0 to 3 here, and the rest of the
    // function checks this value.
    int exitCode = -1;
    QByteArray output;
    QString error;
    QString damage;
    // The first error is the one to report: the close that follows it says less.
    auto finish = [&](int code, const QString &why = QString()) {
        if (exitCode >= 0)
            return;
        exitCode = code;
        error = why;
        QCoreApplication::exit(code);
    };
    // Runs on ssReady. A missing answer becomes an empty database, so the tables still print with
    // headers and no rows.
    auto takeAnswer = [&] {
        std::unique_ptr<TAdminData> data = session.takeAnswerData();
        if (!data)
            data = std::make_unique<TAdminData>();
        damage = damageReport(session.answerResult());
        const QList<TCtlTable> tables = AdminTables(*data);
        if (format == QLatin1String("json")) {
            output = TablesToJson(tables);
        } else {
            // The table is looked up by exact name. A match always yields at least the header
            // line, so empty output can only mean the name is unknown, and that is reported as a
            // usage error after the fetch.
            for (const TCtlTable &t : tables) {
                if (t.name == tableName)
                    output = TableToCsv(t);
            }
            if (output.isEmpty()) {
                finish(feUsage, QStringLiteral("there is no table \"%1\"").arg(tableName));
                return;
            }
        }
        finish(damage.isEmpty() ? feOk : feDamaged);
    };
    // Kept in a variable so the lambda, which captures locals by reference, can be disconnected
    // before they go out of scope.
    const QMetaObject::Connection events = QObject::connect(
        &session, &TServerConnect::serverEvent, [&](TServerState state, const QString &code, qint32 value) {
            switch (state) {
            case ssReady:
                // Ready with any code other than the one that was sent is treated as a protocol
                // failure, not as an answer.
                if (code == rm::FetchAllCode)
                    takeAnswer();
                else
                    finish(
                        feFailed, QStringLiteral("the server answered %1 to %2").arg(code, rm::FetchAllCode));
                break;
            case ssConnectFailed:
                finish(feFailed,
                    QStringLiteral("cannot connect to %1:%2 (%3)")
                        .arg(session.Host)
                        .arg(session.Port)
                        .arg(session.lastErrorText()));
                break;
            case ssWrongServer:
                finish(feFailed,
                    QStringLiteral("%1:%2 is not an RM7300 administration server: %3")
                        .arg(session.Host)
                        .arg(session.Port)
                        .arg(session.lastErrorText()));
                break;
            case ssRequestFail: {
                const QString message = rm::SessionEndMessage(value);
                // Status code "E" is turned into the server's error text; any other refusal shows
                // its code, its status and, when there is one, the session-end message.
                if (code == QLatin1String("E"))
                    finish(feFailed, ServerErrorText(value) + QLatin1Char(' ') + session.lastErrorText());
                else
                    finish(feFailed,
                        QStringLiteral("the server refused %1 with status %2%3")
                            .arg(code)
                            .arg(value)
                            .arg(message.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(message)));
                break;
            }
            case ssClosed:
                finish(feFailed, QStringLiteral("the server closed the connection"));
                break;
            case ssFail:
                finish(feFailed,
                    value != 0 ? ServerErrorText(value) + QLatin1Char(' ') + session.lastErrorText()
                               : QStringLiteral("the connection failed: %1").arg(session.lastErrorText()));
                break;
            // These states are not final, so they leave the loop running.
            case ssConnected:
            case ssUnknown:
                break;
            }
        });
    // The session is the timer's context object, so the timeout closure cannot run once the
    // session is destroyed.
    QTimer::singleShot(timeout * 1000, &session,
        [&] { finish(feFailed, QStringLiteral("no answer within %1 s").arg(timeout)); });
    // SendRequest can report a failure at once, before the loop starts. QCoreApplication::exit
    // does nothing when no loop is running, so exec is skipped once an exit code is already set;
    // otherwise it would wait for the timeout.
    session.SendRequest(rm::FetchAllCode);
    if (exitCode < 0)
        QCoreApplication::exec();
    QObject::disconnect(events);
    // On an error nothing is written to standard output, which keeps partial data out of pipes.
    if (!error.isEmpty())
        return fail(error, exitCode);
    QFile out;
    // Standard output is wrapped in a QFile so that a short write or a failed flush can be
    // detected and turned into exit code 1.
    if (!out.open(stdout, QIODevice::WriteOnly) || out.write(output) != output.size() || !out.flush())
        return fail(QStringLiteral("the output cannot be written"));
    // The data was printed, but the damage report still goes to standard error with exit code 3.
    if (!damage.isEmpty())
        return fail(damage, feDamaged);
    return feOk;
}
