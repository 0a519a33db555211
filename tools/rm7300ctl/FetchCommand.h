#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

struct TAdminData;
struct TAppConfig;

// The server's database as plain tables, for printing.
struct TCtlTable
{
    QString name;
    QStringList columns;
    QList<QVariantList> rows;
};

// users, devices, groups, memberships, rules, templates, template_rules, in container order.
QList<TCtlTable> AdminTables(const TAdminData &data);
// One JSON object: each table name with an array of objects (column -> value).
QByteArray TablesToJson(const QList<TCtlTable> &tables);
// The table as CSV (RFC 4180): a header line, then one line per record, CR LF line ends.
QByteArray TableToCsv(const TCtlTable &table);

// How fetch finds the console's configuration, for the help texts.
QString ConsoleConfigHelp();
// The console's configuration as the console would read it, or its defaults when there is no file;
// the note says which file was read.
TAppConfig LoadConsoleConfig(QString *note);

// `rm7300ctl fetch [options]`: connects like the console, loads the whole database and prints it.
// Returns the process exit code; diagnostics go to standard error.
int RunFetch(const QStringList &arguments);
