#pragma once

#include "AdminTreeView.h"
#include "RecordListModels.h"

#include <QListView>
#include <QObject>

class QAction;
class QBoxLayout;

struct TAdminData;

// The row a list has selected, with its references; Level is 0 for a top-level row, 1 for a
// member row of the groups list and -1 when nothing is selected.
struct TSelectedRow
{
    int Level = -1;
    TUser *User = nullptr;
    TDevice *Device = nullptr;
    TGroup *Group = nullptr; // the group, also of a rule's row (none when not found)
    TGroupRule *Membership = nullptr;
    TRule *Rule = nullptr;
    TGroup *Template = nullptr;
};

// What the lists had selected when a reload was asked for; -1 means none.
struct TRememberedSelection
{
    qint32 UserID = -1;
    qint32 DeviceID = -1;
    qint32 ListUserID = -1; // lbUsers
    qint32 RuleID = -1;
    qint32 GroupID = -1;
    qint32 MembershipID = -1;
    qint32 TemplateID = -1; // lbTemplates
    qint32 TemplateRuleID = -1;
};

// The five lists and two list boxes of the administration tabs, reading the six containers.
// The lists hold references into the containers and follow the containers' resets: they empty
// before the records go and refill, restoring the remembered selection, once the new ones are in.
class TAdminLists : public QObject
{
    Q_OBJECT
public:
    // Builds the controls into the pages of the Users, Devices, Groups, Rules and User Templates
    // tabs.
    TAdminLists(TAdminData *data, QWidget *usersPage, QWidget *devicesPage, QWidget *groupsPage,
        QWidget *rulesPage, QWidget *templatesPage, QObject *parent = nullptr);

    // The containers shown; the lists follow their resets from now on.
    void setData(TAdminData *data);

    // Empties every list and list box, the list boxes before the lists they choose for.
    void clearLists();
    void FillUsers();
    void FillDevices();
    void FillGroups();
    void FillTemplates();
    // The rules of the user selected in lbUsers; of the template selected in lbTemplates.
    void FillRules();
    void FillTemplateRules();
    // All fills after a fetch, then RestoreSelection.
    void fillAll();

    // Before every fetch request: what each list has selected.
    void RememberSelection();
    // After the fills of a fetch: selects again what was remembered.
    void RestoreSelection();
    TRememberedSelection &remembered() { return m_remembered; }

    TSelectedRow SelectedRow(const QTreeView *list) const;
    TUser *selectedListUser() const;
    TGroup *selectedListTemplate() const;

    TAdminTreeView *vtrUsers = nullptr;
    TAdminTreeView *vtrDevices = nullptr;
    TAdminTreeView *vtrGroups = nullptr;
    TAdminTreeView *vtrRules = nullptr;
    TAdminTreeView *vtrTemplates = nullptr;
    QListView *lbUsers = nullptr;
    QListView *lbTemplates = nullptr;

    TUserListModel *usersModel() const { return m_users; }
    TDeviceListModel *devicesModel() const { return m_devices; }
    TGroupListModel *groupsModel() const { return m_groups; }
    TRuleListModel *rulesModel() const { return m_rules; }
    TRuleListModel *templateRulesModel() const { return m_templateRules; }
    TNameListModel *listUsersModel() const { return m_listUsers; }
    TNameListModel *listTemplatesModel() const { return m_listTemplates; }

    // View option of the devices list: show the password columns in the clear (off at start).
    QAction *acShowPasswords = nullptr;

    QList<TAdminTreeView *> lists() const
    {
        return { vtrUsers, vtrDevices, vtrGroups, vtrRules, vtrTemplates };
    }
    // The quick filter above a list.
    TListFilterEdit *filterEdit(const TAdminTreeView *list) const;

signals:
    // The selection of a list or list box changed (the actions' enabled state follows it).
    void selectionChanged();

private:
    QListView *createListBox(TNameListModel *model, QWidget *page, const char *name);
    void buildSideBySide(QWidget *page, const QString &boxCaption, QListView *box, TAdminTreeView *list);
    // The list below its quick filter, in the layout.
    void addFiltered(QBoxLayout *layout, TAdminTreeView *list);
    void watchSelection(QAbstractItemView *view);
    int selectedListRow(const QListView *box) const;
    void selectListRow(QListView *box, int row);

    TAdminData *m_data;
    QMetaObject::Connection m_aboutToBeReset;
    QMetaObject::Connection m_resetDone;
    TUserListModel *m_users;
    TDeviceListModel *m_devices;
    TGroupListModel *m_groups;
    TRuleListModel *m_rules;
    TRuleListModel *m_templateRules;
    TNameListModel *m_listUsers;
    TNameListModel *m_listTemplates;
    QList<TListFilterEdit *> m_filters;
    TRememberedSelection m_remembered;
    bool m_filling = false;
};
