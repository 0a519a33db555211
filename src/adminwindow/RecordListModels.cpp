/*
 * Supplies the rows, texts, values, colours and sort keys of the user, device, group, rule and
 * name lists. Each model reaches records through pointers held in its own vectors and answers
 * itemText, itemValue and sortKeys per column. sortKeys fills one 64-bit key per item: text
 * columns through ListSort ranks, number and date columns through IntKey and DoubleKey. The group
 * and rule models rebuild their vectors inside refill; the name model sorts once while filling and
 * resets itself around the swap of its vectors.
 */
#include "RecordListModels.h"

#include "CodePage.h"
#include "DateTimeDouble.h"
#include "DeviceManager.h"
#include "DialogHelpers.h"
#include "GroupManager.h"
#include "ListSort.h"
#include "RecordStream.h"
#include "RuleManager.h"
#include "RuleValueOrder.h"
#include "RuleValues.h"
#include "UserManager.h"

#include <type_traits>
#include <unordered_map>

using ListSort::DoubleKey;
using ListSort::IntKey;

namespace {

// Ranks of one text per item, as sort keys.
template <class Text> void textKeys(size_t count, Text text, std::vector<quint64> &keys)
{
    // All views are gathered first because TextRanks ranks the whole set at once; each rank
    // becomes a key as it is, so equal texts get equal keys.
    std::vector<QStringView> texts(count);
    for (size_t i = 0; i < count; ++i)
        texts[i] = text(i);
    const std::vector<quint32> ranks = ListSort::TextRanks(texts);
    for (size_t i = 0; i < count; ++i)
        keys[i] = ranks[i];
}

// A row's text in the one buffer the sort keys of a code-page column are built from.
void appendText(QString &buffer, const TAnsiText &text)
{
    // The code-page bytes are converted onto the end of the shared buffer rather than into a
    // string of their own.
    rm::appendFromAnsi(buffer, text.bytes());
}

void appendText(QString &buffer, const QString &text)
{
    buffer.append(text);
}

// textKeys for code-page texts that are all ASCII, the usual case: ranked straight from their
// bytes. False, and no keys, if a text is not.
template <class Text> bool asciiTextKeys(size_t count, Text text, std::vector<quint64> &keys)
{
    // AsciiTextRanks reads each row's bytes without converting them and gives nothing as soon as
    // one text is not ASCII.
    const std::optional<std::vector<quint32>> ranks
        = ListSort::AsciiTextRanks(count, [&](size_t i) { return text(i).bytes(); });
    if (!ranks)
        return false;
    for (size_t i = 0; i < count; ++i)
        keys[i] = (*ranks)[i];
    return true;
}

// textKeys for texts kept in the code page (TAnsiText), and for texts made for the list (masked
// passwords). Unless they are all ASCII, each row's text is converted once, here, into one buffer
// (a hundred thousand rows would otherwise cost as many allocations), and the sort compares views
// of it.
template <class Text> void convertedTextKeys(size_t count, Text text, std::vector<quint64> &keys)
{
    // The ASCII shortcut is tried only for TAnsiText; QString texts, such as the masked passwords
    // from secret, always go through the buffer.
    if constexpr (std::is_same_v<std::decay_t<decltype(text(0))>, TAnsiText>) {
        if (asciiTextKeys(count, text, keys))
            return;
    }
    std::vector<qsizetype> ends(count);
    QString buffer;
    qsizetype room = 0;
    for (size_t i = 0; i < count; ++i)
        room += text(i).size(); // a single-byte code page gives a character a byte
    buffer.reserve(room);
    for (size_t i = 0; i < count; ++i) {
        appendText(buffer, text(i));
        // ends[i] is the offset just after row i, so row i spans ends[i-1] to ends[i]: for "ab"
        // and "cde", ends is {2, 5} and row 1 is the slice from 2 to 5.
        ends[i] = buffer.size();
    }
    // The views are made only once the buffer is complete, since appending could move its data.
    const QStringView all(buffer);
    textKeys(
        count,
        [&](size_t i) {
            const qsizetype start = i == 0 ? 0 : ends[i - 1];
            return all.sliced(start, ends[i] - start);
        },
        keys);
}

template <class Value> void valueKeys(size_t count, Value value, std::vector<quint64> &keys)
{
    // value(i) already is the sort key; keys must hold count elements.
    for (size_t i = 0; i < count; ++i)
        keys[i] = value(i);
}

} // namespace

// ---------------------------------------------------------------------------------------------

TUserListModel::TUserListModel(QObject *parent)
    : TRecordListModel({ { "Name", 116 }, { "UID", 0 }, { "Info", 100 }, { "GSM", 0 }, { "Email", 0 },
                           { "Expire", 100, ckDate }, { "Created", 100, ckDateTime },
                           { "Modified", 100, ckDateTime }, { "Last Conn", 100, ckDateTime } },
        parent)
{ }

QString TUserListModel::itemText(int item, int column) const
{
    // item indexes m_records directly; it is the item number, not the row the view shows it at.
    const TUser &u = *m_records[static_cast<size_t>(item)];
    switch (column) {
    case colName:
        return u.Name;
    case colUID:
        return u.UID;
    case colInfo:
        return u.Info;
    case colGSM:
        return u.GSM;
    case colEmail:
        return u.Email;
    case colExpire:
        return DateText(u.Expire);
    case colCreated:
        return DateTimeText(u.Created);
    case colModified:
        return DateTimeText(u.Modified);
    case colLastConn:
        return DateTimeText(u.LastConnection);
    }
    return {};
}

// Date columns give the raw double, so the value role carries the day count, not the locale text;
// the other columns fall back to the shown text.
QVariant TUserListModel::itemValue(int item, int column) const
{
    const TUser &u = *m_records[static_cast<size_t>(item)];
    switch (column) {
    case colExpire:
        return u.Expire;
    case colCreated:
        return u.Created;
    case colModified:
        return u.Modified;
    case colLastConn:
        return u.LastConnection;
    default:
        return itemText(item, column);
    }
}

QColor TUserListModel::itemTextColor(int item, int column) const
{
    // An expiry earlier than the current time is drawn red; any other cell gets an invalid QColor,
    // no colour of its own.
    if (column == colExpire && m_records[static_cast<size_t>(item)]->Expire < rm::nowAsDouble())
        return QColor(Qt::red);
    return {};
}

// A column outside the switch leaves keys as they are.
void TUserListModel::sortKeys(int column, std::vector<quint64> &keys) const
{
    const size_t n = m_records.size();
    auto user = [this](size_t i) -> const TUser & { return *m_records[i]; };
    switch (column) {
    case colName:
        // Text columns all go through convertedTextKeys, so an ASCII-only column is ranked from
        // its bytes and any other is converted once.
        return convertedTextKeys(
            n, [&](size_t i) -> const TAnsiText & { return user(i).Name; }, keys);
    case colUID:
        return convertedTextKeys(
            n, [&](size_t i) -> const TAnsiText & { return user(i).UID; }, keys);
    case colInfo:
        return convertedTextKeys(
            n, [&](size_t i) -> const TAnsiText & { return user(i).Info; }, keys);
    case colGSM:
        return convertedTextKeys(
            n, [&](size_t i) -> const TAnsiText & { return user(i).GSM; }, keys);
    case colEmail:
        return convertedTextKeys(
            n, [&](size_t i) -> const TAnsiText & { return user(i).Email; }, keys);
    case colExpire:
        // Dates sort by the double itself through DoubleKey, not by their locale text.
        return valueKeys(
            n, [&](size_t i) { return DoubleKey(user(i).Expire); }, keys);
    case colCreated:
        return valueKeys(
            n, [&](size_t i) { return DoubleKey(user(i).Created); }, keys);
    case colModified:
        return valueKeys(
            n, [&](size_t i) { return DoubleKey(user(i).Modified); }, keys);
    case colLastConn:
        return valueKeys(
            n, [&](size_t i) { return DoubleKey(user(i).LastConnection); }, keys);
    }
}

// ---------------------------------------------------------------------------------------------

TDeviceListModel::TDeviceListModel(QObject *parent)
    : TRecordListModel(
        { { "Name", 116 }, { "IP", 80 }, { "Data Port", 0 }, { "Status Port", 0 }, { "Serial", 70 },
            { "Password", 0 }, { "GSM", 0 }, { "Stream IP", 0 }, { "Stream Port", 0 }, { "FTP User", 0 },
            { "FTP Password", 0 }, { "Created", 0, ckDateTime }, { "Modified", 0, ckDateTime },
            { "State", 90, ckLive } },
        parent)
{ }

QString TDeviceListModel::itemText(int item, int column) const
{
    const TDevice &d = *m_records[static_cast<size_t>(item)];
    switch (column) {
    case colName:
        return d.Name;
    case colIP:
        return d.IP;
    case colDataPort:
        return QString::number(d.DataPort);
    case colStatusPort:
        return QString::number(d.StatusPort);
    case colSerial:
        return d.Serial;
    case colPassword:
        // Passwords pass through secret, so the shown text and the sort key both see the mask
        // unless passwords are revealed.
        return secret(d.Password);
    case colGSM:
        return d.GSM;
    case colStreamIP:
        return IPToText(d.Config.StreamIP, false);
    case colStreamPort:
        return QString::number(d.Config.StreamPort);
    case colFTPUser:
        return d.FTPUser;
    case colFTPPassword:
        return secret(d.FTPPassword);
    case colCreated:
        return DateTimeText(d.Created);
    case colModified:
        return DateTimeText(d.Modified);
    case colState:
        // Without a state source every row gets a default-built cell.
        return stateOf(item).Text;
    }
    return {};
}

void TDeviceListModel::setStateSource(TStateSource source)
{
    m_stateSource = std::move(source);
    // All state cells are refreshed at once, since the new source may answer differently for every
    // row.
    statesChanged();
}

TDeviceListModel::TStateCell TDeviceListModel::stateOf(int item) const
{
    return m_stateSource ? m_stateSource(*m_records[static_cast<size_t>(item)]) : TStateCell();
}

void TDeviceListModel::statesChanged()
{
    // The range spans columns 0 to colState because every column takes its colour from the state;
    // an empty list sends no signal, as index(-1, ...) would be invalid.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, colState),
            { Qt::DisplayRole, Qt::ToolTipRole, Qt::ForegroundRole });
    liveTextsChanged();
    // A list sorted by state is sorted again, since the new states may break its order.
    if (sortColumn() == colState)
        sort(colState, sortOrder());
}

QColor TDeviceListModel::itemTextColor(int item, int) const
{
    // The mark picks the colour of the whole row; smNone falls through to no colour.
    switch (stateOf(item).Mark) {
    case TStateCell::smBusy:
        return busyColor();
    case TStateCell::smUnreachable:
        return unreachableColor();
    case TStateCell::smNone:
        break;
    }
    return {};
}

QString TDeviceListModel::itemToolTip(int item, int column) const
{
    return column == colState ? stateOf(item).ToolTip : QString();
}

// A mask of fixed length, so the list does not show how long a password is.
const QString TDeviceListModel::PasswordMask
    = QStringLiteral("\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022");

void TDeviceListModel::setRevealPasswords(bool reveal)
{
    // Setting the same value does nothing, so no refilter or refresh is sent.
    if (reveal == m_revealPasswords)
        return;
    m_revealPasswords = reveal;
    // The filter matches what is shown: masked passwords are never searched.
    filterTextsChanged();
    if (rowCount() > 0) {
        // The range from colPassword to colFTPPassword also takes in the GSM, stream and FTP user
        // columns between them; no roles are given, so all roles count as changed.
        emit dataChanged(index(0, colPassword), index(rowCount() - 1, colFTPPassword));
    }
}

QString TDeviceListModel::secret(const TAnsiText &text) const
{
    // An empty password hides nothing, and its "N/A" tells the operator that none is set.
    return m_revealPasswords || text.isEmpty() ? text.toString() : PasswordMask;
}

QVariant TDeviceListModel::itemValue(int item, int column) const
{
    // Ports and the stream IP give their numbers; the dates give the raw doubles.
    const TDevice &d = *m_records[static_cast<size_t>(item)];
    switch (column) {
    case colDataPort:
        return d.DataPort;
    case colStatusPort:
        return d.StatusPort;
    case colStreamIP:
        return d.Config.StreamIP;
    case colStreamPort:
        return d.Config.StreamPort;
    case colCreated:
        return d.Created;
    case colModified:
        return d.Modified;
    default:
        return itemText(item, column);
    }
}

void TDeviceListModel::sortKeys(int column, std::vector<quint64> &keys) const
{
    const size_t n = m_records.size();
    auto device = [this](size_t i) -> const TDevice & { return *m_records[i]; };
    switch (column) {
    case colName:
        return convertedTextKeys(
            n, [&](size_t i) -> const TAnsiText & { return device(i).Name; }, keys);
    case colIP:
        return convertedTextKeys(
            n, [&](size_t i) -> const TAnsiText & { return device(i).IP; }, keys);
    case colSerial:
        return convertedTextKeys(
            n, [&](size_t i) -> const TAnsiText & { return device(i).Serial; }, keys);
    case colPassword:
        // The key ranks the shown text, so while masked all non-empty passwords share one rank and
        // the sort does not order the hidden values.
        return convertedTextKeys(
            n, [&](size_t i) { return secret(device(i).Password); }, keys);
    case colGSM:
        return convertedTextKeys(
            n, [&](size_t i) -> const TAnsiText & { return device(i).GSM; }, keys);
    case colFTPUser:
        return convertedTextKeys(
            n, [&](size_t i) -> const TAnsiText & { return device(i).FTPUser; }, keys);
    case colFTPPassword:
        return convertedTextKeys(
            n, [&](size_t i) { return secret(device(i).FTPPassword); }, keys);
    case colDataPort:
        return valueKeys(
            n, [&](size_t i) { return IntKey(device(i).DataPort); }, keys);
    case colStatusPort:
        return valueKeys(
            n, [&](size_t i) { return IntKey(device(i).StatusPort); }, keys);
    case colStreamPort:
        return valueKeys(
            n, [&](size_t i) { return IntKey(device(i).Config.StreamPort); }, keys);
    case colStreamIP:
        // The stream IP sorts by its number itself, not by its dotted text.
        return valueKeys(
            n, [&](size_t i) { return quint64(device(i).Config.StreamIP); }, keys);
    case colCreated:
        return valueKeys(
            n, [&](size_t i) { return DoubleKey(device(i).Created); }, keys);
    case colModified:
        return valueKeys(
            n, [&](size_t i) { return DoubleKey(device(i).Modified); }, keys);
    case colState: {
        // The state texts are held in their own vector so that the views handed to textKeys stay
        // valid for the whole ranking.
        std::vector<QString> texts(n);
        for (size_t i = 0; i < n; ++i)
            texts[i] = stateOf(static_cast<int>(i)).Text;
        return textKeys(
            n, [&](size_t i) { return QStringView(texts[i]); }, keys);
    }
    }
}

// ---------------------------------------------------------------------------------------------

TGroupListModel::TGroupListModel(QObject *parent)
    : TAdminListModel({ { "Group Name", 120 }, { "Devices", 120 }, { "Created", 120, ckDateTime },
                          { "Modified", 120, ckDateTime } },
        parent)
{ }

void TGroupListModel::Fill(const TGroupManager &groups, const TDeviceManager &devices)
{
    // Each row pairs a group with the devices its memberships name; a membership whose device is
    // not found is left out, so a row can have fewer children than the Devices column's
    // MemberCount.
    refill([&] {
        m_groups.clear();
        m_groups.reserve(static_cast<size_t>(groups.Count()));
        for (const auto &group : groups) {
            TGroupRow row { group.get(), {} };
            for (int i = 0; i < group->MemberCount(); ++i) {
                const TGroupRule *membership = group->Members(i);
                TDevice *device = devices.FindByID(membership->DeviceID);
                if (device)
                    row.Members.push_back({ device, group->FindMemberByDevice(membership->DeviceID) });
            }
            m_groups.push_back(std::move(row));
        }
    });
}

void TGroupListModel::Clear()
{
    refill([this] { m_groups.clear(); });
}

TGroup *TGroupListModel::groupAt(const QModelIndex &index) const
{
    const int item = itemOf(index);
    // A negative item means the index names no group.
    return item < 0 ? nullptr : m_groups[static_cast<size_t>(item)].Group;
}

const TGroupListModel::TMember *TGroupListModel::memberAt(const QModelIndex &index) const
{
    const int item = itemOf(index);
    const int child = childOf(index);
    // Both must be non-negative: an index on a group row itself has no member.
    if (item < 0 || child < 0)
        return nullptr;
    return &m_groups[static_cast<size_t>(item)].Members[static_cast<size_t>(child)];
}

int TGroupListModel::childCount(int item) const
{
    // Counts the devices that were found, not MemberCount.
    return static_cast<int>(m_groups[static_cast<size_t>(item)].Members.size());
}

QString TGroupListModel::itemText(int item, int column) const
{
    const TGroup &g = *m_groups[static_cast<size_t>(item)].Group;
    switch (column) {
    case colName:
        return g.Name;
    case colDevices:
        return QString::number(g.MemberCount());
    case colCreated:
        return DateTimeText(g.Created);
    case colModified:
        return DateTimeText(g.Modified);
    }
    return {};
}

QVariant TGroupListModel::itemValue(int item, int column) const
{
    const TGroup &g = *m_groups[static_cast<size_t>(item)].Group;
    switch (column) {
    case colName:
        return g.Name;
    case colDevices:
        return g.MemberCount();
    case colCreated:
        return g.Created;
    case colModified:
        return g.Modified;
    }
    return {};
}

QString TGroupListModel::childText(int item, int child, int column) const
{
    if (column != colDevices)
        return {};
    // Children show only the device name, and only under the Devices column.
    return m_groups[static_cast<size_t>(item)].Members[static_cast<size_t>(child)].Device->Name;
}

QVariant TGroupListModel::childValue(int item, int child, int column) const
{
    return column == colDevices ? QVariant(childText(item, child, column)) : QVariant();
}

void TGroupListModel::sortKeys(int column, std::vector<quint64> &keys) const
{
    const size_t n = m_groups.size();
    auto group = [this](size_t i) -> const TGroup & { return *m_groups[i].Group; };
    switch (column) {
    case colName:
        // Group names are QStrings, so they are ranked without conversion.
        return textKeys(
            n, [&](size_t i) { return QStringView(group(i).Name); }, keys);
    case colDevices:
        return valueKeys(
            n, [&](size_t i) { return IntKey(group(i).MemberCount()); }, keys);
    case colCreated:
        return valueKeys(
            n, [&](size_t i) { return DoubleKey(group(i).Created); }, keys);
    case colModified:
        return valueKeys(
            n, [&](size_t i) { return DoubleKey(group(i).Modified); }, keys);
    }
}

// ---------------------------------------------------------------------------------------------

TRuleListModel::TRuleListModel(QObject *parent)
    : TAdminListModel({ { "Group Name", 120 }, { "Rule Type", 120 }, { "Rule Value", 120 },
                          { "Created", 120, ckDateTime }, { "Modified", 100, ckDateTime } },
        parent)
{ }

void TRuleListModel::fill(qint32 ownerID, const TRuleManager &rules, const TGroupManager &groups)
{
    // Called only from inside refill; it keeps the rules whose OwnerID matches, in the manager's
    // order.
    m_rules.clear();
    m_groupSlots.clear();
    m_rules.reserve(static_cast<size_t>(rules.Count()));
    // Most rules of an owner name a handful of groups: each group is looked up once, and the rows
    // keep its slot so that sorting by group ranks the few names, not a million rows.
    std::unordered_map<qint32, quint32> slotOfID;
    qint32 groupID = 0;
    quint32 slot = 0;
    bool found = false;
    for (const auto &rule : rules) {
        if (rule->OwnerID != ownerID)
            continue;
        // Consecutive rules of one group reuse the last slot without touching the map; found is
        // needed because any ID, 0 included, may name a group. For group IDs 7, 7, 3, 7 the map is
        // asked three times and gets two slots, 0 and 1.
        if (!found || rule->GroupID != groupID) {
            groupID = rule->GroupID;
            const auto [it, added] = slotOfID.try_emplace(groupID, static_cast<quint32>(m_groupSlots.size()));
            if (added)
                m_groupSlots.push_back(groups.FindByID(groupID));
            slot = it->second;
            found = true;
        }
        // The row holds the group pointer as well as the slot, so itemText reads the group without
        // going through the slot.
        m_rules.push_back({ m_groupSlots[slot], rule.get(), slot });
    }
    // An owner with few of many rules should not keep room for all of them.
    if (m_rules.size() < m_rules.capacity() / 2)
        m_rules.shrink_to_fit();
}

void TRuleListModel::fillForUser(TUser *user, const TRuleManager &rules, const TGroupManager &groups)
{
    refill([&] {
        m_user = user;
        m_template = nullptr;
        m_rules.clear();
        m_groupSlots.clear();
        // A null user leaves the list empty but still resets it.
        if (user)
            fill(user->ID, rules, groups);
    });
}

void TRuleListModel::fillForTemplate(
    TGroup *templ, const TRuleManager &templateRules, const TGroupManager &groups)
{
    refill([&] {
        m_user = nullptr;
        m_template = templ;
        m_rules.clear();
        m_groupSlots.clear();
        // A null template leaves the list empty but still resets it.
        if (templ)
            fill(templ->ID, templateRules, groups);
    });
}

void TRuleListModel::Clear()
{
    refill([this] {
        m_user = nullptr;
        m_template = nullptr;
        m_rules.clear();
        m_groupSlots.clear();
    });
}

TRule *TRuleListModel::ruleAt(const QModelIndex &index) const
{
    const int item = itemOf(index);
    return item < 0 ? nullptr : m_rules[static_cast<size_t>(item)].Rule;
}

int TRuleListModel::rowOfRule(const TRule *rule) const
{
    if (!rule)
        return -1;
    // Compares the row pointers only: a million rules need not be read.
    for (size_t item = 0; item < m_rules.size(); ++item) {
        if (m_rules[item].Rule == rule)
            return rowOfItem(static_cast<int>(item));
    }
    return -1;
}

QString TRuleListModel::itemText(int item, int column) const
{
    const TRuleRow &row = m_rules[static_cast<size_t>(item)];
    switch (column) {
    case colGroup:
        // A null group shows as an empty name.
        return row.Group ? row.Group->Name : QString();
    case colType:
        return RuleTypeName(row.Rule->RuleType);
    case colValue:
        return RuleValueText(*row.Rule);
    case colCreated:
        return DateTimeText(row.Rule->Created);
    case colModified:
        return DateTimeText(row.Rule->Modified);
    }
    return {};
}

QVariant TRuleListModel::itemValue(int item, int column) const
{
    const TRuleRow &row = m_rules[static_cast<size_t>(item)];
    switch (column) {
    case colType:
        // The type is given as its number.
        return int(row.Rule->RuleType);
    case colCreated:
        return row.Rule->Created;
    case colModified:
        return row.Rule->Modified;
    default:
        return itemText(item, column);
    }
}

void TRuleListModel::sortKeys(int column, std::vector<quint64> &keys) const
{
    const size_t n = m_rules.size();
    switch (column) {
    case colGroup: {
        // Rank the few distinct groups once, not a million names; a missing group sorts as an
        // empty name.
        std::vector<QStringView> names(m_groupSlots.size());
        for (size_t g = 0; g < m_groupSlots.size(); ++g)
            names[g] = m_groupSlots[g] ? QStringView(m_groupSlots[g]->Name) : QStringView();
        const std::vector<quint32> ranks = ListSort::TextRanks(names);
        for (size_t i = 0; i < n; ++i)
            keys[i] = ranks[m_rules[i].GroupSlot];
        return;
    }
    case colType:
        return valueKeys(
            n, [&](size_t i) { return quint64(m_rules[i].Rule->RuleType); }, keys);
    case colValue: {
        std::vector<const TRule *> rules(n);
        for (size_t i = 0; i < n; ++i)
            rules[i] = m_rules[i].Rule;
        // keys is replaced by the vector RuleValueKeys returns.
        keys = RuleValueKeys(rules);
        return;
    }
    case colCreated:
        return valueKeys(
            n, [&](size_t i) { return DoubleKey(m_rules[i].Rule->Created); }, keys);
    case colModified:
        return valueKeys(
            n, [&](size_t i) { return DoubleKey(m_rules[i].Rule->Modified); }, keys);
    }
}

// ---------------------------------------------------------------------------------------------

TNameListModel::TNameListModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

template <class Records> void TNameListModel::fill(const Records &records)
{
    // Whether the records are users or templates is told from the record type; each item fills one
    // of its two pointers and leaves the other null.
    constexpr bool Users = std::is_same_v<std::decay_t<decltype(*records.begin()->get())>, TUser>;
    const size_t count = static_cast<size_t>(records.Count());
    std::vector<TItem> items;
    items.reserve(count);
    for (const auto &record : records) {
        if constexpr (Users)
            items.push_back({ record->ID, record.get(), nullptr });
        else
            items.push_back({ record->ID, nullptr, record.get() });
    }
    std::vector<quint64> keys(count);
    // The names are ranked once, at fill time; m_order then maps each row to its item.
    convertedTextKeys(
        count,
        [&items](size_t i) -> const auto & {
            if constexpr (Users)
                return items[i].User->Name;
            else
                return items[i].Template->Name;
        },
        keys);
    // Ascending and stable: equal names keep the manager's order.
    std::vector<int> order = ListSort::StableOrder(keys, false);
    // Items and order are built before the reset, so the model is reset only around the swap.
    beginResetModel();
    m_items = std::move(items);
    m_order = std::move(order);
    endResetModel();
}

void TNameListModel::FillUsers(const TUserManager &users)
{
    fill(users);
}

void TNameListModel::FillTemplates(const TGroupManager &templates)
{
    fill(templates);
}

void TNameListModel::Clear()
{
    beginResetModel();
    m_items.clear();
    m_order.clear();
    endResetModel();
}

const TNameListModel::TItem &TNameListModel::itemAt(int row) const
{
    // The row goes through m_order; itemAt does not check it, so callers keep it in range.
    return m_items[static_cast<size_t>(m_order[static_cast<size_t>(row)])];
}

TUser *TNameListModel::userAt(int row) const
{
    return row >= 0 && row < rowCount() ? itemAt(row).User : nullptr;
}

TGroup *TNameListModel::templateAt(int row) const
{
    return row >= 0 && row < rowCount() ? itemAt(row).Template : nullptr;
}

qint32 TNameListModel::idAt(int row) const
{
    // -1 for a row outside the list.
    return row >= 0 && row < rowCount() ? itemAt(row).ID : -1;
}

int TNameListModel::rowOfID(qint32 id) const
{
    // A linear search in shown order; the first row with the ID is returned.
    for (int row = 0; row < rowCount(); ++row) {
        if (itemAt(row).ID == id)
            return row;
    }
    return -1;
}

int TNameListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

QVariant TNameListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TItem &item = itemAt(index.row());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return item.User ? item.User->Name.toString() : item.Template->Name;
    // The raw value role gives the record's ID, not its name.
    if (role == TAdminListModel::RawValueRole)
        return item.ID;
    return {};
}
