#pragma once

#include "AdminListModel.h"
#include "RowAllocator.h"

#include <QAbstractListModel>

#include <functional>

#include <vector>

class TAnsiText;
struct TUser;
struct TDevice;
struct TRule;
struct TGroupRule;
class TGroup;
class TUserManager;
class TDeviceManager;
class TGroupManager;
class TRuleManager;

// A list with one record of a container per row.
template <class T> class TRecordListModel : public TAdminListModel
{
public:
    using TAdminListModel::TAdminListModel;

    template <class Container> void Fill(const Container &container)
    {
        refill([&] {
            m_records.clear();
            m_records.reserve(static_cast<size_t>(container.Count()));
            for (const auto &record : container)
                m_records.push_back(record.get());
        });
    }
    void Clear()
    {
        refill([this] { m_records.clear(); });
    }
    T *recordAt(const QModelIndex &index) const
    {
        const int item = itemOf(index);
        return item < 0 ? nullptr : m_records[static_cast<size_t>(item)];
    }
    T *recordOfItem(int item) const { return m_records[static_cast<size_t>(item)]; }

protected:
    int sourceCount() const override { return static_cast<int>(m_records.size()); }

    std::vector<T *> m_records;
};

// vtrUsers: one user per row.
class TUserListModel : public TRecordListModel<TUser>
{
    Q_OBJECT
public:
    enum Column {
        colName,
        colUID,
        colInfo,
        colGSM,
        colEmail,
        colExpire,
        colCreated,
        colModified,
        colLastConn
    };
    explicit TUserListModel(QObject *parent = nullptr);
    TUser *userAt(const QModelIndex &index) const { return recordAt(index); }

protected:
    QString itemText(int item, int column) const override;
    QVariant itemValue(int item, int column) const override;
    QColor itemTextColor(int item, int column) const override;
    void sortKeys(int column, std::vector<quint64> &keys) const override;
};

// vtrDevices: one device per row, and last the receiver's state as the background checks found
// it.
class TDeviceListModel : public TRecordListModel<TDevice>
{
    Q_OBJECT
public:
    enum Column {
        colName,
        colIP,
        colDataPort,
        colStatusPort,
        colSerial,
        colPassword,
        colGSM,
        colStreamIP,
        colStreamPort,
        colFTPUser,
        colFTPPassword,
        colCreated,
        colModified,
        colState
    };
    // What the State column shows of a device.
    struct TStateCell
    {
        enum TMark { smNone, smBusy, smUnreachable };
        QString Text; // empty before the first check
        QString ToolTip;
        TMark Mark = smNone; // the row's text colour
    };
    using TStateSource = std::function<TStateCell(const TDevice &)>;
    // Where the states come from; none shows the column empty.
    void setStateSource(TStateSource source);
    // The states changed: the column is shown again, and the filter and a sort by it follow.
    void statesChanged();
    static QColor busyColor() { return QColor(0x9A, 0x4C, 0x00); }
    static QColor unreachableColor() { return QColor(0xB0, 0x00, 0x20); }
    explicit TDeviceListModel(QObject *parent = nullptr);
    TDevice *deviceAt(const QModelIndex &index) const { return recordAt(index); }
    // The password columns show a fixed mask unless the operator asks to see them (off at first);
    // the mask does not tell the length.
    bool revealPasswords() const { return m_revealPasswords; }
    void setRevealPasswords(bool reveal);
    static const QString PasswordMask;

protected:
    QString itemText(int item, int column) const override;
    QVariant itemValue(int item, int column) const override;
    QColor itemTextColor(int item, int column) const override;
    QString itemToolTip(int item, int column) const override;
    void sortKeys(int column, std::vector<quint64> &keys) const override;

private:
    TStateCell stateOf(int item) const;
    TStateSource m_stateSource;
    // Sorting goes by what is shown, so a masked column does not give the order of the secrets away.
    QString secret(const TAnsiText &text) const;
    bool m_revealPasswords = false;
};

// vtrGroups: a row per group and under it a row per member device found in the devices container.
class TGroupListModel : public TAdminListModel
{
    Q_OBJECT
public:
    enum Column { colName, colDevices, colCreated, colModified };
    struct TMember
    {
        TDevice *Device;
        TGroupRule *Membership; // the group's first membership of the device
    };
    struct TGroupRow
    {
        TGroup *Group;
        std::vector<TMember> Members;
    };

    explicit TGroupListModel(QObject *parent = nullptr);
    void Fill(const TGroupManager &groups, const TDeviceManager &devices);
    void Clear();
    const TGroupRow *groupRow(int item) const { return &m_groups[static_cast<size_t>(item)]; }
    // The group of a group or member row, and the member of a member row.
    TGroup *groupAt(const QModelIndex &index) const;
    const TMember *memberAt(const QModelIndex &index) const;

protected:
    int sourceCount() const override { return static_cast<int>(m_groups.size()); }
    int childCount(int item) const override;
    QString itemText(int item, int column) const override;
    QVariant itemValue(int item, int column) const override;
    QString childText(int item, int child, int column) const override;
    QVariant childValue(int item, int child, int column) const override;
    void sortKeys(int column, std::vector<quint64> &keys) const override;

private:
    std::vector<TGroupRow> m_groups;
};

// vtrRules and vtrTemplates: the rules of one owner (a user, or a template), each with the group
// it names (none when the group is not in the groups container).
class TRuleListModel : public TAdminListModel
{
    Q_OBJECT
public:
    enum Column { colGroup, colType, colValue, colCreated, colModified };
    struct TRuleRow
    {
        TGroup *Group;
        TRule *Rule;
        quint32 GroupSlot; // the group's place among the distinct groups of the rows
    };

    explicit TRuleListModel(QObject *parent = nullptr);
    void fillForUser(TUser *user, const TRuleManager &rules, const TGroupManager &groups);
    void fillForTemplate(TGroup *templ, const TRuleManager &templateRules, const TGroupManager &groups);
    void Clear();
    TUser *user() const { return m_user; }
    TGroup *templ() const { return m_template; }
    const TRuleRow *ruleRow(int item) const { return &m_rules[static_cast<size_t>(item)]; }
    TRule *ruleAt(const QModelIndex &index) const;
    // The display row of the rule, or -1.
    int rowOfRule(const TRule *rule) const;

protected:
    int sourceCount() const override { return static_cast<int>(m_rules.size()); }
    QString itemText(int item, int column) const override;
    QVariant itemValue(int item, int column) const override;
    void sortKeys(int column, std::vector<quint64> &keys) const override;

private:
    void fill(qint32 ownerID, const TRuleManager &rules, const TGroupManager &groups);

    TUser *m_user = nullptr;
    TGroup *m_template = nullptr;
    std::vector<TRuleRow, TRowAllocator<TRuleRow>> m_rules;
    std::vector<TGroup *> m_groupSlots; // the groups the rows name, each once
};

// lbUsers and lbTemplates: names sorted alphabetically, each item a user or a template.
class TNameListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit TNameListModel(QObject *parent = nullptr);
    void FillUsers(const TUserManager &users);
    void FillTemplates(const TGroupManager &templates);
    void Clear();
    TUser *userAt(int row) const;
    TGroup *templateAt(int row) const;
    qint32 idAt(int row) const;
    // The first row whose record has the ID, or -1.
    int rowOfID(qint32 id) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    struct TItem
    {
        qint32 ID;
        TUser *User;
        TGroup *Template;
    };
    template <class Records> void fill(const Records &records);
    const TItem &itemAt(int row) const;
    // The records in their container's order, and the rows as places in it: the sort writes no
    // second copy of a hundred thousand items. A shown name is converted when it is painted.
    std::vector<TItem> m_items;
    std::vector<int> m_order;
};
