/*
 * Starts the whole simulator: it parses every option, opens the database and may seed it, starts
 * the administration server and then the receivers as children of the application, and runs the
 * event loop. Each setup failure goes through fail, which prints to standard error and returns
 * exit code 2 before the loop starts.
 */
#include "AdminDatabase.h"
#include "AdminServerSim.h"
#include "DemoData.h"
#include "ReceiverSimOptions.h"
#include "Version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

QString description()
{
    // The placeholders are filled in order from the demo constants: device count, address, first
    // data port and first status port.
    return QStringLiteral(
        "Simulator of the RM7300 network for the administration console: the administration "
        "server (MidWare protocol, banner RM7300SRV5, the 23 function codes, SQLite database) and "
        "receivers (status port, data port login, settings sections, status messages, faults).\n\n"
        "Demo network (--seed): %1 receivers, all on %2; receiver n (1..%1) has data port %3+n-1 "
        "and status port %4+n-1 (free ports with --demo-free-ports), serial RM73000n (4 digits) and "
        "password demo0n (2 digits).\n"
        "Prints \"admin server listening on ADDRESS:PORT\" and, per receiver, \"receiver SERIAL (firmware "
        "VERSION) listening on data ADDRESS:PORT status ADDRESS:PORT\" on standard output once ready.")
        .arg(demo::DeviceCount)
        .arg(demo::DeviceAddress)
        .arg(demo::FirstDataPort)
        .arg(demo::FirstStatusPort);
}

int fail(const QString &text)
{
    QTextStream(stderr) << "rm7300sim: " << text << Qt::endl;
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("rm7300sim"));
    QCoreApplication::setApplicationVersion(GetVersionText(true));

    QCommandLineParser parser;
    parser.setApplicationDescription(description());
    parser.addHelpOption();
    parser.addVersionOption();
    addAdminOptions(parser);
    addReceiverOptions(parser);
    parser.addOption({ QStringLiteral("quiet"), QStringLiteral("Do not log requests on standard error.") });
    parser.process(app);

    TAdminSimOptions adminOptions;
    QString error;
    // Both option sets are checked before the database is opened, so a bad option never touches
    // the database file.
    if (!adminOptionsFromParser(parser, adminOptions, &error))
        return fail(error);
    QList<TReceiverConfig> receivers;
    if (!receiverConfigsFromParser(parser, receivers, &error))
        return fail(error);

    TAdminDatabase database;
    if (!database.open(parser.value(QStringLiteral("db")), &error))
        return fail(QStringLiteral("the database cannot be opened: %1").arg(error));
    // Seeding happens only with --seed and only on an empty database, so an existing database
    // keeps its contents.
    if (parser.isSet(QStringLiteral("seed")) && database.isEmpty() && !database.seedDemo(&error))
        return fail(error);

    TAdminServerSim admin(database, adminOptions);
    if (!parser.isSet(QStringLiteral("quiet"))) {
        QObject::connect(&admin, &TAdminServerSim::logLine, &admin,
            [](const QString &line) { QTextStream(stderr) << "admin " << line << Qt::endl; });
    }
    // The administration server listens before any receiver starts, so its line is printed first.
    if (!admin.listen(&error))
        return fail(QStringLiteral("the administration server cannot listen: %1").arg(error));
    QTextStream(stdout) << "admin server listening on " << adminOptions.address.toString() << ':'
                        << admin.port() << Qt::endl;
    QTextStream out(stdout);
    QTextStream err(stderr);
    // --quiet passes a null stream, which silences receiver logs as well as admin logs; the
    // receivers live as children of app until it is destroyed.
    if (!startReceivers(receivers, &app, out, parser.isSet(QStringLiteral("quiet")) ? nullptr : &err, &error))
        return fail(error);
    // Nobody has been answered yet: the loop has not run.
    if (parser.isSet(QStringLiteral("demo-free-ports")) && !placeReceiverDevices(&app, database, &error))
        return fail(error);

    return app.exec();
}
