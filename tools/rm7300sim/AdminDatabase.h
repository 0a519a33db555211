#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The simulated administration server's database (SQLite through QSQLITE): users, devices, groups
// with their memberships, access rules, rule templates and template rules. It executes the change
// requests with the server's semantics and produces the fetch-all record stream.
class TAdminDatabase
{
public:
    TAdminDatabase();
    ~TAdminDatabase();
    TAdminDatabase(const TAdminDatabase &) = delete;
    TAdminDatabase &operator=(const TAdminDatabase &) = delete;

    // Opens (and creates when needed) the database file; an empty path keeps it in memory.
    bool open(const QString &path, QString *error = nullptr);
    bool isOpen() const { return m_open; }
    // True when the database holds no user, device, group or template.
    bool isEmpty() const;
    // Fills an empty database with the demo network.
    bool seedDemo(QString *error = nullptr);
    // Gives the device with the serial other ports: 1 when it did, 0 when no device has that
    // serial, -1 on a database error.
    int placeDevice(const QString &serial, int dataPort, int statusPort, QString *error = nullptr);

    // Executes one change request on its record stream and returns the answer status: 200 done,
    // 201 malformed or failed, 202 duplicate, 203 dependants. Nothing changes unless it is 200.
    int execute(const QString &functionCode, QByteArrayView stream);
    // The whole database as one record stream: users, devices, groups, memberships, rules,
    // templates, template rules (groups before their memberships).
    QByteArray fetchAll() const;

    // Rows in one of the tables (users, devices, groups, memberships, rules, templates,
    // template_rules); -1 for any other name.
    int count(const QString &table) const;

private:
    class TImpl;
    TImpl *d;
    bool m_open = false;
};
