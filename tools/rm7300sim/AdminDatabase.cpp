/*
 * Keeps a simulated administration database in SQLite, in a file or in memory, and answers change
 * requests and the fetch-all request in the server's field-stream format. execute() splits a
 * request into records opened by their ID field and passes them to the handler for the code. Each
 * handler checks that the rows it refers to exist and that the new values are unique before it
 * writes, and returns one of four status numbers; everything runs in one transaction that is
 * committed only on Done. fetchAll() writes every table back as fields in a fixed order. open()
 * must succeed before any other call does anything, and each instance uses its own named Qt
 * connection.
 */
#include "AdminDatabase.h"

#include "CodePage.h"
#include "Commands.h"
#include "DateTimeDouble.h"
#include "DemoData.h"
#include "RecordStream.h"

#include <QAtomicInt>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <bit>
#include <cstring>

namespace {

using TFields = QHash<QByteArray, QByteArray>;

// Status numbers returned by execute(). Done commits the transaction; Failed, Duplicate and
// Dependants roll it back, so a refused request leaves no partial change.
constexpr int Done = 200;
constexpr int Failed = 201;
constexpr int Duplicate = 202;
constexpr int Dependants = 203;

// The table names count() accepts. The name is put into SQL text, so anything outside this list is
// refused.
const QStringList Tables { QStringLiteral("users"), QStringLiteral("devices"), QStringLiteral("groups"),
    QStringLiteral("memberships"), QStringLiteral("rules"), QStringLiteral("templates"),
    QStringLiteral("template_rules") };

// CREATE ... IF NOT EXISTS lets open() reuse an existing file without losing its rows. The UNIQUE
// constraints match the checks the handlers make first, which is how they can answer Duplicate
// instead of a failed write.
const char *const Schema[] = {
    "CREATE TABLE IF NOT EXISTS users (id INTEGER PRIMARY KEY AUTOINCREMENT, uid TEXT NOT NULL UNIQUE,"
    " name TEXT NOT NULL, info TEXT NOT NULL, gsm TEXT NOT NULL, email TEXT NOT NULL, expire REAL NOT NULL,"
    " lastcon REAL NOT NULL, created REAL NOT NULL, modified REAL NOT NULL)",
    "CREATE TABLE IF NOT EXISTS devices (id INTEGER PRIMARY KEY AUTOINCREMENT, ip TEXT NOT NULL,"
    " dport INTEGER NOT NULL, sport INTEGER NOT NULL, name TEXT NOT NULL, serial TEXT NOT NULL UNIQUE,"
    " pass TEXT NOT NULL, gsm TEXT NOT NULL, ftpu TEXT NOT NULL, ftpp TEXT NOT NULL, config BLOB NOT NULL,"
    " created REAL NOT NULL, modified REAL NOT NULL)",
    "CREATE TABLE IF NOT EXISTS groups (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,"
    " x INTEGER NOT NULL, y INTEGER NOT NULL, config INTEGER NOT NULL, created REAL NOT NULL,"
    " modified REAL NOT NULL)",
    "CREATE TABLE IF NOT EXISTS memberships (id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " group_id INTEGER NOT NULL, device_id INTEGER NOT NULL, created REAL NOT NULL, modified REAL NOT NULL,"
    " UNIQUE (group_id, device_id))",
    "CREATE TABLE IF NOT EXISTS rules (id INTEGER PRIMARY KEY AUTOINCREMENT, owner_id INTEGER NOT NULL,"
    " group_id INTEGER NOT NULL, value BLOB NOT NULL, type INTEGER NOT NULL, created REAL NOT NULL,"
    " modified REAL NOT NULL)",
    "CREATE TABLE IF NOT EXISTS templates (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,"
    " created REAL NOT NULL, modified REAL NOT NULL)",
    "CREATE TABLE IF NOT EXISTS template_rules (id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " owner_id INTEGER NOT NULL, group_id INTEGER NOT NULL, value BLOB NOT NULL, type INTEGER NOT NULL,"
    " created REAL NOT NULL, modified REAL NOT NULL)",
};

// Rules and template rules share one layout under different field and table names.
struct TRuleKind
{
    // Field names used in the stream for each column, plus the rule table and the table that must
    // hold the owner ("users" or "templates").
    QByteArray id, owner, group, value, type, created, modified;
    QString table, ownerTable;
};
const TRuleKind UserRules { "RID", "RUID", "RGID", "RVALUE", "RTYPE", "RDTCR", "RDTMOD",
    QStringLiteral("rules"), QStringLiteral("users") };
const TRuleKind TemplateRules { "TRID", "TRTID", "TRGID", "TRVALUE", "TRTYPE", "TRDTCR", "TRDTMOD",
    QStringLiteral("template_rules"), QStringLiteral("templates") };

// Splits a request stream into records, each opened by its ID field. False for a stream that is cut
// short, has fields before the first ID, or holds no record.
bool splitRecords(QByteArrayView stream, QByteArrayView opening, QList<TFields> &records)
{
    // A field named like `opening` starts a new record, and later fields go into the last one. For
    // example, ID,UID,ID,UID gives two records. A name or data shorter than its declared length
    // means the stream was cut. A field repeated inside one record overwrites the earlier value,
    // because QHash::insert replaces it.
    TFieldReader reader(stream);
    TDRecord field;
    while (reader.next(field)) {
        if (field.Name.size() != field.NameLength || field.Data.size() != field.DataLength)
            return false;
        if (field.Name == opening)
            records.append(TFields());
        if (records.isEmpty())
            return false;
        records.last().insert(field.Name.toByteArray(), field.Data.toByteArray());
    }
    return !records.isEmpty();
}

// False when the field is missing or is not a 32-bit decimal number; `value` must not be used
// then.
bool getInt(const TFields &record, const QByteArray &name, qint32 &value)
{
    const auto it = record.constFind(name);
    return it != record.constEnd() && ParseDecimalInt32(*it, value);
}

bool getText(const TFields &record, const QByteArray &name, QString &value)
{
    const auto it = record.constFind(name);
    if (it == record.constEnd())
        return false;
    // Decoded with the current single-byte code page, so a text field can be empty but never fails
    // to decode.
    value = rm::fromAnsi(*it);
    return true;
}

// exactSize -1 accepts any length; otherwise a field of another length counts as missing.
bool getBytes(const TFields &record, const QByteArray &name, QByteArray &value, qsizetype exactSize = -1)
{
    const auto it = record.constFind(name);
    if (it == record.constEnd() || (exactSize >= 0 && it->size() != exactSize))
        return false;
    value = *it;
    return true;
}

bool getDate(const TFields &record, const QByteArray &name, double &value)
{
    QByteArray bytes;
    if (!getBytes(record, name, bytes, 8))
        return false;
    // The eight bytes are read as a little-endian number, with byte 7 as the highest, and
    // reinterpreted as an IEEE double. The result is the same on any host byte order.
    quint64 raw = 0;
    for (int i = 7; i >= 0; --i)
        raw = (raw << 8) | static_cast<unsigned char>(bytes[i]);
    value = std::bit_cast<double>(raw);
    return true;
}

// Seventeen bytes, the only DCONFIG length devices() accepts, all zero except byte 8, which is set
// to 1.
QByteArray defaultDeviceConfig()
{
    QByteArray config(17, '\0');
    config[8] = 1;
    return config;
}

} // namespace

class TAdminDatabase::TImpl
{
public:
    // Qt connection name, unique per instance; lastError is mutable because the const run()
    // records failures in it.
    QString connection;
    mutable QString lastError;

    // Looked up again on each call with open set to false, so this never reopens a connection that
    // was closed.
    QSqlDatabase db() const { return QSqlDatabase::database(connection, false); }

    // Prepares and binds positionally on every call. A null QString or QByteArray is bound as an
    // empty value, because SQLite would store null as NULL and the NOT NULL columns would reject
    // it.
    bool run(QSqlQuery &query, const QString &sql, const QVariantList &args = {}) const
    {
        query = QSqlQuery(db());
        if (!query.prepare(sql)) {
            lastError = query.lastError().text();
            return false;
        }
        for (const QVariant &arg : args) {
            // SQLite stores a null text as NULL; the server's fields are never NULL, only empty.
            if (arg.typeId() == QMetaType::QString && arg.toString().isNull())
                query.addBindValue(QStringLiteral(""));
            else if (arg.typeId() == QMetaType::QByteArray && arg.toByteArray().isNull())
                query.addBindValue(QByteArray(""));
            else
                query.addBindValue(arg);
        }
        if (query.exec())
            return true;
        lastError = query.lastError().text();
        return false;
    }

    bool run(const QString &sql, const QVariantList &args = {}) const
    {
        QSqlQuery query;
        return run(query, sql, args);
    }

    // Returns the new row id, or -1 when the statement failed; callers test for > 0.
    qint64 insert(const QString &sql, const QVariantList &args) const
    {
        QSqlQuery query;
        if (!run(query, sql, args))
            return -1;
        return query.lastInsertId().toLongLong();
    }

    // True when the query ran and returned at least one row; a failing query counts as "no row".
    bool exists(const QString &sql, const QVariantList &args) const
    {
        QSqlQuery query;
        return run(query, sql, args) && query.next();
    }

    bool rowExists(const QString &table, qint32 id) const
    {
        // The table name is put into the SQL text, so callers pass only fixed names from this
        // file.
        return exists(QStringLiteral("SELECT 1 FROM %1 WHERE id = ?").arg(table), { id });
    }

    int users(const QString &code, QByteArrayView stream);
    int devices(const QString &code, QByteArrayView stream);
    int groups(const QString &code, QByteArrayView stream);
    int coordinates(QByteArrayView stream);
    int memberships(const QString &code, QByteArrayView stream);
    int templates(const QString &code, QByteArrayView stream);
    int rules(const TRuleKind &kind, char operation, QByteArrayView stream);

    void writeUsers(QByteArray &out) const;
    void writeDevices(QByteArray &out) const;
    void writeGroups(QByteArray &out) const;
    void writeMemberships(QByteArray &out) const;
    void writeRules(const TRuleKind &kind, QByteArray &out) const;
    void writeTemplates(QByteArray &out) const;
};

// Handles add, update and delete of a user from a single record. Delete is refused with Dependants
// while any rule names the user as owner. Add and update refuse an empty UID and a UID another
// user already holds.
int TAdminDatabase::TImpl::users(const QString &code, QByteArrayView stream)
{
    QList<TFields> records;
    if (!splitRecords(stream, "ID", records) || records.size() != 1)
        return Failed;
    const TFields &r = records.first();
    qint32 id = 0;
    QString uid, name, info, gsm, email;
    double expire = 0;
    if (!getInt(r, "ID", id))
        return Failed;
    // A delete reads only ID; the other fields may be missing.
    if (code == rm::UserDeleteCode) {
        if (!rowExists(QStringLiteral("users"), id))
            return Failed;
        if (exists(QStringLiteral("SELECT 1 FROM rules WHERE owner_id = ?"), { id }))
            return Dependants;
        return run(QStringLiteral("DELETE FROM users WHERE id = ?"), { id }) ? Done : Failed;
    }
    if (!getText(r, "UID", uid) || uid.isEmpty() || !getText(r, "UNAME", name) || !getText(r, "UINFO", info)
        || !getText(r, "UGSM", gsm) || !getText(r, "UEMAIL", email) || !getDate(r, "UDTEXPIRE", expire))
        return Failed;
    const double now = rm::nowAsDouble();
    if (code == rm::UserAddCode) {
        if (exists(QStringLiteral("SELECT 1 FROM users WHERE uid = ?"), { uid }))
            return Duplicate;
        // The ID sent with an add is ignored; the row gets the next autoincrement id, and its last
        // connection starts at 0.
        return insert(
                   QStringLiteral("INSERT INTO users (uid, name, info, gsm, email, expire, lastcon, created,"
                                  " modified) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?)"),
                   { uid, name, info, gsm, email, expire, now, now })
                > 0
            ? Done
            : Failed;
    }
    // Update keeps created and lastcon as stored and sets modified to now. The duplicate check
    // leaves out the user's own row, so saving an unchanged UID succeeds.
    if (!rowExists(QStringLiteral("users"), id))
        return Failed;
    if (exists(QStringLiteral("SELECT 1 FROM users WHERE uid = ? AND id <> ?"), { uid, id }))
        return Duplicate;
    return run(QStringLiteral("UPDATE users SET uid = ?, name = ?, info = ?, gsm = ?, email = ?, expire = ?,"
                              " modified = ? WHERE id = ?"),
               { uid, name, info, gsm, email, expire, now, id })
        ? Done
        : Failed;
}

// The same pattern for devices: the serial must be non-empty and unique, DCONFIG must be exactly
// 17 bytes, and a delete is refused while any membership names the device.
int TAdminDatabase::TImpl::devices(const QString &code, QByteArrayView stream)
{
    QList<TFields> records;
    if (!splitRecords(stream, "DID", records) || records.size() != 1)
        return Failed;
    const TFields &r = records.first();
    qint32 id = 0, dport = 0, sport = 0;
    QString ip, name, serial, pass, gsm, ftpu, ftpp;
    QByteArray config;
    if (!getInt(r, "DID", id))
        return Failed;
    if (code == rm::DeviceDeleteCode) {
        if (!rowExists(QStringLiteral("devices"), id))
            return Failed;
        if (exists(QStringLiteral("SELECT 1 FROM memberships WHERE device_id = ?"), { id }))
            return Dependants;
        return run(QStringLiteral("DELETE FROM devices WHERE id = ?"), { id }) ? Done : Failed;
    }
    if (!getText(r, "DIP", ip) || !getInt(r, "DDPORT", dport) || !getInt(r, "DSPORT", sport)
        || !getText(r, "DNAME", name) || !getText(r, "DSERIAL", serial) || serial.isEmpty()
        || !getText(r, "DPASS", pass) || !getText(r, "DGSM", gsm) || !getText(r, "DFTPU", ftpu)
        || !getText(r, "DFTPP", ftpp) || !getBytes(r, "DCONFIG", config, 17))
        return Failed;
    const double now = rm::nowAsDouble();
    if (code == rm::DeviceAddCode) {
        if (exists(QStringLiteral("SELECT 1 FROM devices WHERE serial = ?"), { serial }))
            return Duplicate;
        return insert(QStringLiteral(
                          "INSERT INTO devices (ip, dport, sport, name, serial, pass, gsm, ftpu, ftpp,"
                          " config, created, modified) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   { ip, dport, sport, name, serial, pass, gsm, ftpu, ftpp, config, now, now })
                > 0
            ? Done
            : Failed;
    }
    if (!rowExists(QStringLiteral("devices"), id))
        return Failed;
    if (exists(QStringLiteral("SELECT 1 FROM devices WHERE serial = ? AND id <> ?"), { serial, id }))
        return Duplicate;
    return run(QStringLiteral(
                   "UPDATE devices SET ip = ?, dport = ?, sport = ?, name = ?, serial = ?, pass = ?,"
                   " gsm = ?, ftpu = ?, ftpp = ?, config = ?, modified = ? WHERE id = ?"),
               { ip, dport, sport, name, serial, pass, gsm, ftpu, ftpp, config, now, id })
        ? Done
        : Failed;
}

// For groups, GCONFIG is a single byte stored as an integer. A delete is refused while
// memberships, rules or template rules refer to the group; the three ?1 placeholders share the one
// bound id.
int TAdminDatabase::TImpl::groups(const QString &code, QByteArrayView stream)
{
    QList<TFields> records;
    if (!splitRecords(stream, "GID", records) || records.size() != 1)
        return Failed;
    const TFields &r = records.first();
    qint32 id = 0, x = 0, y = 0;
    QString name;
    QByteArray config;
    if (!getInt(r, "GID", id))
        return Failed;
    if (code == rm::GroupDeleteCode) {
        if (!rowExists(QStringLiteral("groups"), id))
            return Failed;
        if (exists(QStringLiteral("SELECT 1 FROM memberships WHERE group_id = ?1 UNION ALL"
                                  " SELECT 1 FROM rules WHERE group_id = ?1 UNION ALL"
                                  " SELECT 1 FROM template_rules WHERE group_id = ?1"),
                { id }))
            return Dependants;
        return run(QStringLiteral("DELETE FROM groups WHERE id = ?"), { id }) ? Done : Failed;
    }
    if (!getText(r, "GNAME", name) || !getInt(r, "GX", x) || !getInt(r, "GY", y)
        || !getBytes(r, "GCONFIG", config, 1))
        return Failed;
    // Read as unsigned, so a byte 0xFF is stored as 255 and written back by writeGroups as the
    // same byte.
    const int locked = static_cast<unsigned char>(config[0]);
    const double now = rm::nowAsDouble();
    // Group names are not checked for uniqueness, so an add never answers Duplicate.
    if (code == rm::GroupAddCode) {
        return insert(QStringLiteral("INSERT INTO groups (name, x, y, config, created, modified)"
                                     " VALUES (?, ?, ?, ?, ?, ?)"),
                   { name, x, y, locked, now, now })
                > 0
            ? Done
            : Failed;
    }
    if (!rowExists(QStringLiteral("groups"), id))
        return Failed;
    return run(QStringLiteral(
                   "UPDATE groups SET name = ?, x = ?, y = ?, config = ?, modified = ? WHERE id = ?"),
               { name, x, y, locked, now, id })
        ? Done
        : Failed;
}

// Moves any number of groups at once. Every record needs GID, GX and GY and an existing group, and
// the first bad record returns Failed, so execute() rolls back the moves made before it.
int TAdminDatabase::TImpl::coordinates(QByteArrayView stream)
{
    QList<TFields> records;
    if (!splitRecords(stream, "GID", records))
        return Failed;
    const double now = rm::nowAsDouble();
    for (const TFields &r : records) {
        qint32 id = 0, x = 0, y = 0;
        if (!getInt(r, "GID", id) || !getInt(r, "GX", x) || !getInt(r, "GY", y)
            || !rowExists(QStringLiteral("groups"), id))
            return Failed;
        if (!run(QStringLiteral("UPDATE groups SET x = ?, y = ?, modified = ? WHERE id = ?"),
                { x, y, now, id }))
            return Failed;
    }
    return Done;
}

// A delete is found by GRID alone. An add ignores GRID, needs an existing group and device, and
// answers Duplicate when the pair is already a member.
int TAdminDatabase::TImpl::memberships(const QString &code, QByteArrayView stream)
{
    QList<TFields> records;
    if (!splitRecords(stream, "GRID", records) || records.size() != 1)
        return Failed;
    const TFields &r = records.first();
    qint32 id = 0, group = 0, device = 0;
    if (!getInt(r, "GRID", id) || !getInt(r, "GRGID", group) || !getInt(r, "GRDID", device))
        return Failed;
    if (code == rm::MembershipDeleteCode) {
        if (!rowExists(QStringLiteral("memberships"), id))
            return Failed;
        return run(QStringLiteral("DELETE FROM memberships WHERE id = ?"), { id }) ? Done : Failed;
    }
    if (!rowExists(QStringLiteral("groups"), group) || !rowExists(QStringLiteral("devices"), device))
        return Failed;
    if (exists(QStringLiteral("SELECT 1 FROM memberships WHERE group_id = ? AND device_id = ?"),
            { group, device }))
        return Duplicate;
    const double now = rm::nowAsDouble();
    return insert(QStringLiteral("INSERT INTO memberships (group_id, device_id, created, modified)"
                                 " VALUES (?, ?, ?, ?)"),
               { group, device, now, now })
            > 0
        ? Done
        : Failed;
}

// Template names have no uniqueness check. A delete is refused while template rules still belong
// to the template.
int TAdminDatabase::TImpl::templates(const QString &code, QByteArrayView stream)
{
    QList<TFields> records;
    if (!splitRecords(stream, "TID", records) || records.size() != 1)
        return Failed;
    const TFields &r = records.first();
    qint32 id = 0;
    QString name;
    if (!getInt(r, "TID", id))
        return Failed;
    if (code == rm::TemplateDeleteCode) {
        if (!rowExists(QStringLiteral("templates"), id))
            return Failed;
        if (exists(QStringLiteral("SELECT 1 FROM template_rules WHERE owner_id = ?"), { id }))
            return Dependants;
        return run(QStringLiteral("DELETE FROM templates WHERE id = ?"), { id }) ? Done : Failed;
    }
    if (!getText(r, "TNAME", name))
        return Failed;
    const double now = rm::nowAsDouble();
    if (code == rm::TemplateAddCode)
        return insert(QStringLiteral("INSERT INTO templates (name, created, modified) VALUES (?, ?, ?)"),
                   { name, now, now })
                > 0
            ? Done
            : Failed;
    if (!rowExists(QStringLiteral("templates"), id))
        return Failed;
    return run(QStringLiteral("UPDATE templates SET name = ?, modified = ? WHERE id = ?"), { name, now, id })
        ? Done
        : Failed;
}

// operation: 'A' add, 'E' update, 'D' delete.
int TAdminDatabase::TImpl::rules(const TRuleKind &kind, char operation, QByteArrayView stream)
{
    // Add and delete accept several records in one request; update accepts exactly one. All of
    // them run in the caller's single transaction.
    QList<TFields> records;
    if (!splitRecords(stream, kind.id, records))
        return Failed;
    if (operation == 'E' && records.size() != 1)
        return Failed;
    const double now = rm::nowAsDouble();
    for (const TFields &r : records) {
        qint32 id = 0, owner = 0, group = 0, type = 0;
        QByteArray value;
        if (!getInt(r, kind.id, id))
            return Failed;
        // Each ID to delete must exist, so one unknown ID fails the whole request.
        if (operation == 'D') {
            if (!rowExists(kind.table, id)
                || !run(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(kind.table), { id }))
                return Failed;
            continue;
        }
        // Types outside 0..7 are refused, and the value is kept as raw bytes without code-page
        // decoding.
        if (!getInt(r, kind.owner, owner) || !getInt(r, kind.group, group) || !getBytes(r, kind.value, value)
            || !getInt(r, kind.type, type) || type < 0 || type > 7)
            return Failed;
        if (!rowExists(kind.ownerTable, owner) || !rowExists(QStringLiteral("groups"), group))
            return Failed;
        if (operation == 'E' && !rowExists(kind.table, id))
            return Failed;
        // A rule is a duplicate when owner, group, type and value all match another row. An add
        // passes -1, which no autoincrement id equals, and an update leaves out its own row.
        // Earlier records of the same request are already in the table, so repeating a rule within
        // one add also answers Duplicate.
        if (exists(QStringLiteral(
                       "SELECT 1 FROM %1 WHERE owner_id = ? AND group_id = ? AND type = ? AND value = ?"
                       " AND id <> ?")
                       .arg(kind.table),
                { owner, group, type, value, operation == 'E' ? id : -1 }))
            return Duplicate;
        // Any operation letter other than 'A' reaches this point only as an update, because delete
        // has already continued above.
        const bool ok = operation == 'A'
            ? insert(QStringLiteral("INSERT INTO %1 (owner_id, group_id, value, type, created, modified)"
                                    " VALUES (?, ?, ?, ?, ?, ?)")
                         .arg(kind.table),
                  { owner, group, value, type, now, now })
                > 0
            : run(QStringLiteral("UPDATE %1 SET owner_id = ?, group_id = ?, value = ?, type = ?, modified = ?"
                                 " WHERE id = ?")
                      .arg(kind.table),
                { owner, group, value, type, now, id });
        if (!ok)
            return Failed;
    }
    return Done;
}

// Writes one run of fields per user in id order. The last connection date comes after modified,
// and that order is what a reader of the stream sees. A failing query returns no rows and adds
// nothing.
void TAdminDatabase::TImpl::writeUsers(QByteArray &out) const
{
    QSqlQuery q;
    run(q,
        QStringLiteral("SELECT id, uid, name, info, gsm, email, expire, created, modified, lastcon FROM users"
                       " ORDER BY id"));
    while (q.next()) {
        WriteIntField(out, "ID", q.value(0).toLongLong());
        WriteField(out, "UID", q.value(1).toString());
        WriteField(out, "UNAME", q.value(2).toString());
        WriteField(out, "UINFO", q.value(3).toString());
        WriteField(out, "UGSM", q.value(4).toString());
        WriteField(out, "UEMAIL", q.value(5).toString());
        WriteDateTimeField(out, "UDTEXPIRE", q.value(6).toDouble());
        WriteDateTimeField(out, "UDTCR", q.value(7).toDouble());
        WriteDateTimeField(out, "UDTMOD", q.value(8).toDouble());
        WriteDateTimeField(out, "UDTLASTCON", q.value(9).toDouble());
    }
}

void TAdminDatabase::TImpl::writeDevices(QByteArray &out) const
{
    QSqlQuery q;
    run(q,
        QStringLiteral("SELECT id, ip, dport, sport, name, serial, pass, gsm, ftpu, ftpp, created, modified,"
                       " config FROM devices ORDER BY id"));
    while (q.next()) {
        WriteIntField(out, "DID", q.value(0).toLongLong());
        WriteField(out, "DIP", q.value(1).toString());
        WriteIntField(out, "DDPORT", q.value(2).toLongLong());
        WriteIntField(out, "DSPORT", q.value(3).toLongLong());
        WriteField(out, "DNAME", q.value(4).toString());
        WriteField(out, "DSERIAL", q.value(5).toString());
        WriteField(out, "DPASS", q.value(6).toString());
        WriteField(out, "DGSM", q.value(7).toString());
        WriteField(out, "DFTPU", q.value(8).toString());
        WriteField(out, "DFTPP", q.value(9).toString());
        WriteDateTimeField(out, "DDTCR", q.value(10).toDouble());
        WriteDateTimeField(out, "DDTMOD", q.value(11).toDouble());
        WriteStreamField(out, "DCONFIG", q.value(12).toByteArray());
    }
}

void TAdminDatabase::TImpl::writeGroups(QByteArray &out) const
{
    QSqlQuery q;
    run(q, QStringLiteral("SELECT id, name, x, y, config, created, modified FROM groups ORDER BY id"));
    while (q.next()) {
        WriteIntField(out, "GID", q.value(0).toLongLong());
        WriteField(out, "GNAME", q.value(1).toString());
        WriteIntField(out, "GX", q.value(2).toLongLong());
        WriteIntField(out, "GY", q.value(3).toLongLong());
        // Turns the stored integer back into the one-byte GCONFIG field that groups() accepted.
        WriteStreamField(out, "GCONFIG", QByteArray(1, static_cast<char>(q.value(4).toInt())));
        WriteDateTimeField(out, "GDTCR", q.value(5).toDouble());
        WriteDateTimeField(out, "GDTMOD", q.value(6).toDouble());
    }
}

void TAdminDatabase::TImpl::writeMemberships(QByteArray &out) const
{
    QSqlQuery q;
    run(q, QStringLiteral("SELECT id, group_id, device_id, created, modified FROM memberships ORDER BY id"));
    while (q.next()) {
        WriteIntField(out, "GRID", q.value(0).toLongLong());
        WriteIntField(out, "GRGID", q.value(1).toLongLong());
        WriteIntField(out, "GRDID", q.value(2).toLongLong());
        WriteDateTimeField(out, "GRDTCR", q.value(3).toDouble());
        WriteDateTimeField(out, "GRDTMOD", q.value(4).toDouble());
    }
}

void TAdminDatabase::TImpl::writeRules(const TRuleKind &kind, QByteArray &out) const
{
    QSqlQuery q;
    run(q,
        QStringLiteral("SELECT id, owner_id, group_id, value, type, created, modified FROM %1 ORDER BY id")
            .arg(kind.table));
    while (q.next()) {
        WriteIntField(out, kind.id, q.value(0).toLongLong());
        WriteIntField(out, kind.owner, q.value(1).toLongLong());
        WriteIntField(out, kind.group, q.value(2).toLongLong());
        // The value goes out as the stored bytes, with no text conversion, matching how rules()
        // stored it.
        WriteField(out, kind.value, QByteArrayView(q.value(3).toByteArray()));
        WriteIntField(out, kind.type, q.value(4).toLongLong());
        WriteDateTimeField(out, kind.created, q.value(5).toDouble());
        WriteDateTimeField(out, kind.modified, q.value(6).toDouble());
    }
}

void TAdminDatabase::TImpl::writeTemplates(QByteArray &out) const
{
    QSqlQuery q;
    run(q, QStringLiteral("SELECT id, name, created, modified FROM templates ORDER BY id"));
    while (q.next()) {
        WriteIntField(out, "TID", q.value(0).toLongLong());
        WriteField(out, "TNAME", q.value(1).toString());
        WriteDateTimeField(out, "TDTCR", q.value(2).toDouble());
        WriteDateTimeField(out, "TDTMOD", q.value(3).toDouble());
    }
}

// The atomic counter gives each instance its own connection name, so several databases, even on
// different threads, never share a Qt connection.
TAdminDatabase::TAdminDatabase()
    : d(new TImpl)
{
    static QAtomicInt counter;
    d->connection = QStringLiteral("rm7300sim-admin-%1").arg(counter.fetchAndAddRelaxed(1));
}

// The QSqlDatabase handle lives only inside the inner block, so no copy is alive when
// removeDatabase runs; Qt warns when a connection is removed while still in use.
TAdminDatabase::~TAdminDatabase()
{
    const QString name = d->connection;
    {
        QSqlDatabase db = d->db();
        if (db.isValid())
            db.close();
    }
    delete d;
    if (QSqlDatabase::contains(name))
        QSqlDatabase::removeDatabase(name);
}

// An empty path opens a private in-memory database that disappears with the instance. m_open is
// set only after every schema statement has succeeded.
bool TAdminDatabase::open(const QString &path, QString *error)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->connection);
    db.setDatabaseName(path.isEmpty() ? QStringLiteral(":memory:") : path);
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    // SQLite's foreign keys are turned off; references are checked by the handlers with rowExists,
    // which lets them choose Failed or Dependants.
    d->run(QStringLiteral("PRAGMA foreign_keys = OFF"));
    for (const char *statement : Schema) {
        QSqlQuery query(db);
        if (!query.exec(QString::fromLatin1(statement))) {
            if (error)
                *error = query.lastError().text();
            return false;
        }
    }
    m_open = true;
    return true;
}

// Only users, devices, groups and templates are counted, because memberships and rules cannot
// exist without them. count() returns -1 when the database is closed, and -1 is not > 0, so a
// closed database reports empty.
bool TAdminDatabase::isEmpty() const
{
    for (const QString &table : { QStringLiteral("users"), QStringLiteral("devices"),
             QStringLiteral("groups"), QStringLiteral("templates") }) {
        if (count(table) > 0)
            return false;
    }
    return true;
}

// Returns -1 when the database is closed, the table is not in Tables, or the query fails.
int TAdminDatabase::count(const QString &table) const
{
    if (!m_open || !Tables.contains(table))
        return -1;
    QSqlQuery query;
    if (!d->run(query, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)) || !query.next())
        return -1;
    return query.value(0).toInt();
}

// Every request runs in its own transaction. An unknown code keeps status Failed and is rolled
// back, and for the rule codes the last character of the code is passed as the operation letter.
int TAdminDatabase::execute(const QString &code, QByteArrayView stream)
{
    if (!m_open)
        return Failed;
    QSqlDatabase db = d->db();
    if (!db.transaction())
        return Failed;
    int status = Failed;
    if (code == rm::UserUpdateCode || code == rm::UserAddCode || code == rm::UserDeleteCode)
        status = d->users(code, stream);
    else if (code == rm::DeviceUpdateCode || code == rm::DeviceAddCode || code == rm::DeviceDeleteCode)
        status = d->devices(code, stream);
    else if (code == rm::GroupAddCode || code == rm::GroupUpdateCode || code == rm::GroupDeleteCode)
        status = d->groups(code, stream);
    else if (code == rm::CoordinatesCode)
        status = d->coordinates(stream);
    else if (code == rm::MembershipAddCode || code == rm::MembershipDeleteCode)
        status = d->memberships(code, stream);
    else if (code == rm::TemplateAddCode || code == rm::TemplateUpdateCode || code == rm::TemplateDeleteCode)
        status = d->templates(code, stream);
    else if (code == rm::RuleUpdateCode || code == rm::RuleAddCode || code == rm::RuleDeleteCode)
        status = d->rules(UserRules, code.back().toLatin1(), stream);
    else if (code == rm::TemplateRuleUpdateCode || code == rm::TemplateRuleAddCode
        || code == rm::TemplateRuleDeleteCode)
        status = d->rules(TemplateRules, code.back().toLatin1(), stream);
    // A commit that fails turns Done into Failed, so the caller never hears of success for data
    // that was not stored.
    if (status == Done)
        return db.commit() ? Done : Failed;
    db.rollback();
    return status;
}

// The order is fixed: users, devices, groups, memberships, rules, templates, template rules. The
// result is empty when the database is not open.
QByteArray TAdminDatabase::fetchAll() const
{
    QByteArray out;
    if (!m_open)
        return out;
    d->writeUsers(out);
    d->writeDevices(out);
    d->writeGroups(out);
    d->writeMemberships(out);
    d->writeRules(UserRules, out);
    d->writeTemplates(out);
    d->writeRules(TemplateRules, out);
    return out;
}

// Returns 1 when a device with that serial was updated, 0 when there is none, and -1 on error,
// with the reason in `error`. The modified date is left as it is.
int TAdminDatabase::placeDevice(const QString &serial, int dataPort, int statusPort, QString *error)
{
    QSqlQuery query;
    if (!m_open
        || !d->run(query, QStringLiteral("UPDATE devices SET dport = ?, sport = ? WHERE serial = ?"),
            { dataPort, statusPort, serial })) {
        if (error)
            *error = m_open ? d->lastError : QStringLiteral("the database is not open");
        return -1;
    }
    return query.numRowsAffected() > 0 ? 1 : 0;
}

// Fills an open, empty database with the demo records in a single transaction. `ok` collects the
// result of every insert, so any failure rolls back all of them.
bool TAdminDatabase::seedDemo(QString *error)
{
    if (!m_open || !isEmpty()) {
        if (error)
            *error = QStringLiteral("the database is not open or not empty");
        return false;
    }
    QSqlDatabase db = d->db();
    db.transaction();
    const double now = rm::nowAsDouble();
    bool ok = true;
    QList<qint64> userIds, deviceIds, groupIds, templateIds;
    int index = 0;
    for (const demo::TDemoUser &u : demo::Users()) {
        // Stable identifiers, so that a reseeded demo looks the same.
        const QString uid
            = QStringLiteral("%1").arg(QString::number(0x7300A000 + ++index, 16), 40, QLatin1Char('0'));
        const qint64 id
            = d->insert(QStringLiteral("INSERT INTO users (uid, name, info, gsm, email, expire, lastcon,"
                                       " created, modified) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                { uid, u.name, u.info, u.gsm, u.email, now + 365 + index * 30, index % 3 ? now - index : 0.0,
                    now - 400 + index, now - index });
        ok = ok && id > 0;
        userIds.append(id);
    }
    for (const demo::TDemoDevice &dev : demo::Devices()) {
        QByteArray config = defaultDeviceConfig();
        const qint64 id
            = d->insert(QStringLiteral("INSERT INTO devices (ip, dport, sport, name, serial, pass, gsm,"
                                       " ftpu, ftpp, config, created, modified)"
                                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                { demo::DeviceAddress, dev.dataPort, dev.statusPort, dev.name, dev.serial, dev.password,
                    dev.gsm, dev.ftpUser, dev.ftpPassword, config, now - 300, now - 5 });
        ok = ok && id > 0;
        deviceIds.append(id);
    }
    for (const demo::TDemoGroup &g : demo::Groups()) {
        const qint64 id
            = d->insert(QStringLiteral("INSERT INTO groups (name, x, y, config, created, modified)"
                                       " VALUES (?, ?, ?, ?, ?, ?)"),
                { g.name, g.x, g.y, g.locked ? 1 : 0, now - 200, now - 2 });
        ok = ok && id > 0;
        groupIds.append(id);
        // g.devices counts from 1, so device n is deviceIds[n - 1].
        for (int device : g.devices) {
            ok = ok
                && d->insert(QStringLiteral("INSERT INTO memberships (group_id, device_id, created, modified)"
                                            " VALUES (?, ?, ?, ?)"),
                       { id, deviceIds.value(device - 1), now - 150, now - 150 })
                    > 0;
        }
    }
    const QString addRule
        = QStringLiteral("INSERT INTO %1 (owner_id, group_id, value, type, created, modified)"
                         " VALUES (?, ?, ?, ?, ?, ?)");
    auto rule = [&](const QString &table, qint64 owner, qint64 group, const QByteArray &value, int type) {
        ok = ok && d->insert(addRule.arg(table), { owner, group, value, type, now - 100, now - 1 }) > 0;
    };
    const QString rulesTable = QStringLiteral("rules");
    // Every user gets the whole band on one region; some get channels, scans and alarms too.
    for (int u = 0; u < userIds.size(); ++u) {
        // User u is given group u modulo the number of groups, so with 4 groups user 5 gets the
        // second group.
        const qint64 group = groupIds.value(u % groupIds.size());
        rule(rulesTable, userIds[u], group, "8700-10800", 1);
        // Even-numbered users also get two channel rules and a type-3 rule, and every third user
        // gets types 5 and 6; user 0 receives all of these.
        if (u % 2 == 0) {
            rule(rulesTable, userIds[u], group, QByteArray("8750\tRadio1"), 0);
            rule(rulesTable, userIds[u], group, "10240", 0);
            rule(rulesTable, userIds[u], group, "1", 3);
        }
        if (u % 3 == 0) {
            rule(rulesTable, userIds[u], group, "1", 5);
            rule(rulesTable, userIds[u], group, "1", 6);
        }
        if (u == 0) {
            // User 0 also gets types 2 to 7 on the second group, so at least one user holds every
            // rule type.
            for (int t = 2; t <= 7; ++t)
                rule(rulesTable, userIds[u], groupIds.value(1), "1", t);
        }
    }
    for (const QString &name : demo::TemplateNames()) {
        const qint64 id
            = d->insert(QStringLiteral("INSERT INTO templates (name, created, modified) VALUES (?, ?, ?)"),
                { name, now - 50, now - 50 });
        ok = ok && id > 0;
        templateIds.append(id);
    }
    const QString templateTable = QStringLiteral("template_rules");
    // The first three templates get fixed rule sets on groups 1, 3 and 4, covering a band, all
    // flag types and a named channel.
    rule(templateTable, templateIds.value(0), groupIds.value(0), "8700-10800", 1);
    rule(templateTable, templateIds.value(0), groupIds.value(0), "1", 3);
    for (int t = 2; t <= 7; ++t)
        rule(templateTable, templateIds.value(1), groupIds.value(2), "1", t);
    rule(templateTable, templateIds.value(1), groupIds.value(2), "8700-10800", 1);
    rule(templateTable, templateIds.value(2), groupIds.value(3), "1", 3);
    rule(templateTable, templateIds.value(2), groupIds.value(3), QByteArray("9950\tNews"), 0);

    // If any insert failed or the commit fails, everything is rolled back, so the database stays
    // empty and seedDemo can be tried again.
    if (!ok || !db.commit()) {
        db.rollback();
        if (error)
            *error = QStringLiteral("the demo data could not be written: %1").arg(d->lastError);
        return false;
    }
    return true;
}
