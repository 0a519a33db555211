/*
 * Builds the lists and list boxes of the administration tabs, with a quick filter above each list,
 * and keeps them in step with the admin data's containers. When the data announces a reset,
 * clearLists drops every row that refers into the containers. Once the reset is done, fillAll
 * refills the lists and RestoreSelection selects again the records whose IDs RememberSelection
 * noted. The rules lists depend on the list boxes: choosing a user or template refills the
 * matching rules list, and m_filling holds that back while the boxes themselves are cleared or
 * filled. Every selection change or model reset of the seven views is passed on as the
 * selectionChanged signal.
 */
#include "AdminLists.h"

#include "FetchAll.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TAdminLists::TAdminLists(TAdminData *data, QWidget *usersPage, QWidget *devicesPage, QWidget *groupsPage,
    QWidget *rulesPage, QWidget *templatesPage, QObject *parent)
    : QObject(parent)
    , m_data(nullptr)
    , m_users(new TUserListModel(this))
    , m_devices(new TDeviceListModel(this))
    , m_groups(new TGroupListModel(this))
    , m_rules(new TRuleListModel(this))
    , m_templateRules(new TRuleListModel(this))
    , m_listUsers(new TNameListModel(this))
    , m_listTemplates(new TNameListModel(this))
{
    // setData makes the reset connections; with null data nothing is connected and the lists stay
    // empty until setData is called again.
    setData(data);
    // Each single-list page gets a margin-free vertical layout holding the quick filter above the
    // list.
    auto fillPage = [this](QWidget *page, TAdminTreeView *list) {
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        addFiltered(layout, list);
    };
    vtrUsers = new TAdminTreeView(m_users, usersPage);
    vtrUsers->setObjectName(QStringLiteral("vtrUsers"));
    fillPage(usersPage, vtrUsers);
    vtrDevices = new TAdminTreeView(m_devices, devicesPage);
    vtrDevices->setObjectName(QStringLiteral("vtrDevices"));
    fillPage(devicesPage, vtrDevices);
    vtrGroups = new TAdminTreeView(m_groups, groupsPage);
    vtrGroups->setObjectName(QStringLiteral("vtrGroups"));
    fillPage(groupsPage, vtrGroups);
    acShowPasswords = new QAction(QStringLiteral("Show Passwords"), this);
    acShowPasswords->setObjectName(QStringLiteral("acShowPasswords"));
    acShowPasswords->setCheckable(true);
    connect(acShowPasswords, &QAction::toggled, m_devices, &TDeviceListModel::setRevealPasswords);
    // Only the groups list has child rows; the flat lists need no room for expand buttons.
    for (TAdminTreeView *flat : { vtrUsers, vtrDevices })
        flat->setRootIsDecorated(false);

    vtrRules = new TAdminTreeView(m_rules, rulesPage);
    vtrRules->setObjectName(QStringLiteral("vtrRules"));
    vtrRules->setRootIsDecorated(false);
    // The list box gets its model inside createListBox, so the selection model used by the
    // connections at the end of the constructor is the one that stays.
    lbUsers = createListBox(m_listUsers, rulesPage, "lbUsers");
    buildSideBySide(rulesPage, QStringLiteral("Users"), lbUsers, vtrRules);

    vtrTemplates = new TAdminTreeView(m_templateRules, templatesPage);
    vtrTemplates->setObjectName(QStringLiteral("vtrTemplates"));
    vtrTemplates->setRootIsDecorated(false);
    lbTemplates = createListBox(m_listTemplates, templatesPage, "lbTemplates");
    buildSideBySide(templatesPage, QStringLiteral("Templates"), lbTemplates, vtrTemplates);

    // All seven views are watched after every model is set, because setting a model gives a view a
    // new selection model and connections to the old one would stop firing.
    for (QAbstractItemView *view : std::initializer_list<QAbstractItemView *> {
             vtrUsers, vtrDevices, vtrGroups, vtrRules, vtrTemplates, lbUsers, lbTemplates })
        watchSelection(view);

    // A new choice in a list box shows that owner's rules (by click or by keyboard alike).
    connect(lbUsers->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // While clearLists or a list-box fill runs, m_filling is set and the rules list is left
        // alone; RestoreSelection later selects the remembered user, which fills the rules then.
        if (!m_filling)
            FillRules();
    });
    connect(lbTemplates->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Same guard for the templates box and its rules list.
        if (!m_filling)
            FillTemplateRules();
    });
}

QListView *TAdminLists::createListBox(TNameListModel *model, QWidget *page, const char *name)
{
    auto *box = new QListView(page);
    box->setObjectName(QString::fromLatin1(name));
    box->setModel(model);
    // Single selection matches selectedListRow, which reads only the first selected index; the
    // custom policy leaves the menu to a handler of customContextMenuRequested.
    box->setSelectionMode(QAbstractItemView::SingleSelection);
    box->setEditTriggers(QAbstractItemView::NoEditTriggers);
    box->setUniformItemSizes(true);
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    return box;
}

void TAdminLists::buildSideBySide(
    QWidget *page, const QString &boxCaption, QListView *box, TAdminTreeView *list)
{
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *left = new QVBoxLayout;
    auto *boxLabel = new QLabel(boxCaption, page);
    boxLabel->setBuddy(box);
    left->addWidget(boxLabel);
    left->addWidget(box);
    // The box keeps a fixed 134-pixel width, and the right column gets stretch 1 below, so all
    // extra width goes to the rules list.
    box->setFixedWidth(134);
    auto *right = new QVBoxLayout;
    auto *listLabel = new QLabel(QStringLiteral("Rules"), page);
    listLabel->setBuddy(list);
    right->addWidget(listLabel);
    addFiltered(right, list);
    layout->addLayout(left);
    layout->addLayout(right, 1);
}

void TAdminLists::addFiltered(QBoxLayout *layout, TAdminTreeView *list)
{
    // The edit is parented to the list's page and named from the list's name minus its
    // three-letter prefix: vtrUsers gives edFilterUsers.
    auto *edit = new TListFilterEdit(list, list->parentWidget());
    edit->setObjectName(QStringLiteral("edFilter") + list->objectName().mid(3));
    layout->addWidget(edit);
    layout->addWidget(list);
    // Tab moves from the filter into its list.
    QWidget::setTabOrder(edit, list);
    // filterEdit finds the edit again through this list.
    m_filters.append(edit);
}

TListFilterEdit *TAdminLists::filterEdit(const TAdminTreeView *list) const
{
    // Linear scan over the five edits added by addFiltered; a list not built here gives null.
    for (TListFilterEdit *edit : m_filters) {
        if (edit->list() == list)
            return edit;
    }
    return nullptr;
}

void TAdminLists::setData(TAdminData *data)
{
    // Dropping the old connections first keeps a previous container's resets from clearing or
    // refilling the lists; disconnecting a connection never made does nothing.
    disconnect(m_aboutToBeReset);
    disconnect(m_resetDone);
    m_data = data;
    // With null data, the Fill methods return without changing anything.
    if (!data)
        return;
    // The lists let go of the records before any container changes and show the new ones after.
    m_aboutToBeReset = connect(data, &TAdminData::aboutToBeReset, this, &TAdminLists::clearLists);
    m_resetDone = connect(data, &TAdminData::resetDone, this, &TAdminLists::fillAll);
}

void TAdminLists::watchSelection(QAbstractItemView *view)
{
    connect(
        view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TAdminLists::selectionChanged);
    // A model reset empties the view's selection, so it is reported like a selection change.
    connect(view->model(), &QAbstractItemModel::modelReset, this, &TAdminLists::selectionChanged);
}

void TAdminLists::clearLists()
{
    // Each list box is cleared before the rules list it chooses for, under m_filling so the boxes'
    // selection handlers do not refill the rules lists meanwhile.
    m_filling = true;
    m_listUsers->Clear();
    m_users->Clear();
    m_devices->Clear();
    m_groups->Clear();
    m_rules->Clear();
    m_listTemplates->Clear();
    m_templateRules->Clear();
    m_filling = false;
}

void TAdminLists::FillUsers()
{
    if (!m_data)
        return;
    m_users->Fill(m_data->Users);
    // The list box is filled under m_filling so its selection changes do not run FillRules
    // halfway; the rules list is filled once RestoreSelection picks the user.
    m_filling = true;
    m_listUsers->FillUsers(m_data->Users);
    m_filling = false;
}

void TAdminLists::FillDevices()
{
    if (m_data)
        m_devices->Fill(m_data->Devices);
}

void TAdminLists::FillGroups()
{
    // Groups need the devices as well as the groups to build their rows.
    if (m_data)
        m_groups->Fill(m_data->Groups, m_data->Devices);
}

void TAdminLists::FillTemplates()
{
    if (!m_data)
        return;
    m_filling = true;
    // Only the list box is filled; the template rules follow the template chosen in it.
    m_listTemplates->FillTemplates(m_data->Templates);
    m_filling = false;
}

void TAdminLists::FillRules()
{
    if (!m_data)
        return;
    TUser *user = selectedListUser();
    // With no user selected the rules list is emptied instead of keeping the previous user's
    // rules.
    if (user)
        m_rules->fillForUser(user, m_data->Rules, m_data->Groups);
    else
        m_rules->Clear();
}

void TAdminLists::FillTemplateRules()
{
    if (!m_data)
        return;
    TGroup *templ = selectedListTemplate();
    if (templ)
        m_templateRules->fillForTemplate(templ, m_data->TemplateRules, m_data->Groups);
    else
        m_templateRules->Clear();
}

void TAdminLists::fillAll()
{
    // Rules are not filled directly: selecting the remembered user and template in
    // RestoreSelection fills them through the list boxes' handlers, and without a remembered
    // choice they stay as clearLists left them.
    FillUsers();
    FillDevices();
    FillGroups();
    FillTemplates();
    RestoreSelection();
}

int TAdminLists::selectedListRow(const QListView *box) const
{
    const QModelIndexList selected = box->selectionModel()->selectedIndexes();
    // The first selected index is the row; -1 when the box has none.
    return selected.isEmpty() ? -1 : selected.first().row();
}

void TAdminLists::selectListRow(QListView *box, int row)
{
    const QModelIndex index = box->model()->index(row, 0);
    // ClearAndSelect emits selectionChanged when the selection changes, which refills the matching
    // rules list through the constructor's connections.
    box->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    box->scrollTo(index);
}

TUser *TAdminLists::selectedListUser() const
{
    return m_listUsers->userAt(selectedListRow(lbUsers));
}

TGroup *TAdminLists::selectedListTemplate() const
{
    return m_listTemplates->templateAt(selectedListRow(lbTemplates));
}

TSelectedRow TAdminLists::SelectedRow(const QTreeView *list) const
{
    TSelectedRow row;
    if (!list || !list->selectionModel())
        return row;
    // Only the first selected row counts.
    const QModelIndexList selected = list->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return row;
    const QModelIndex index = selected.first();
    if (list == vtrUsers) {
        row.User = m_users->userAt(index);
    } else if (list == vtrDevices) {
        row.Device = m_devices->deviceAt(index);
    } else if (list == vtrGroups) {
        row.Group = m_groups->groupAt(index);
        // A member row also gives the device and membership, at level 1; a group row falls through
        // to level 0.
        if (const TGroupListModel::TMember *member = m_groups->memberAt(index)) {
            row.Device = member->Device;
            row.Membership = member->Membership;
            row.Level = 1;
            return row;
        }
    } else if (list == vtrRules) {
        // itemOf maps the display index to the model's item, which ruleRow turns into the rule and
        // its group.
        const int item = m_rules->itemOf(index);
        if (item >= 0) {
            row.Group = m_rules->ruleRow(item)->Group;
            row.Rule = m_rules->ruleRow(item)->Rule;
            row.User = m_rules->user();
        }
    } else if (list == vtrTemplates) {
        const int item = m_templateRules->itemOf(index);
        if (item >= 0) {
            row.Group = m_templateRules->ruleRow(item)->Group;
            row.Rule = m_templateRules->ruleRow(item)->Rule;
            row.Template = m_templateRules->templ();
        }
    }
    // Any other selected row is level 0, including one in a view that is none of the five lists,
    // which then carries no references.
    row.Level = index.isValid() ? 0 : -1;
    return row;
}

void TAdminLists::RememberSelection()
{
    TRememberedSelection &r = m_remembered;
    const TSelectedRow user = SelectedRow(vtrUsers);
    r.UserID = user.User ? user.User->ID : -1;
    const TSelectedRow device = SelectedRow(vtrDevices);
    r.DeviceID = device.Device ? device.Device->ID : -1;
    TUser *listUser = selectedListUser();
    r.ListUserID = listUser ? listUser->ID : -1;
    const TSelectedRow rule = SelectedRow(vtrRules);
    r.RuleID = rule.Rule ? rule.Rule->ID : -1;
    TGroup *templ = selectedListTemplate();
    r.TemplateID = templ ? templ->ID : -1;
    const TSelectedRow templateRule = SelectedRow(vtrTemplates);
    r.TemplateRuleID = templateRule.Rule ? templateRule.Rule->ID : -1;
    // The groups list keeps what it remembered earlier while nothing is selected in it.
    const TSelectedRow group = SelectedRow(vtrGroups);
    if (group.Level >= 0) {
        r.GroupID = -1;
        r.MembershipID = -1;
        // Exactly one ID is set for a selected row, or neither for a member row without a
        // membership.
        if (group.Level == 1 && group.Membership)
            r.MembershipID = group.Membership->ID;
        else if (group.Level == 0 && group.Group)
            r.GroupID = group.Group->ID;
    }
}

void TAdminLists::RestoreSelection()
{
    // A copy: the selections below emit signals, and the values restored stay as they were when
    // the restore began.
    const TRememberedSelection r = m_remembered;
    if (r.UserID != -1) {
        // findRow searches only the shown rows, so a record the quick filter hides is not
        // selected.
        const int row
            = m_users->findRow([&](int item) { return m_users->recordOfItem(item)->ID == r.UserID; });
        if (row >= 0)
            vtrUsers->selectRow(m_users->index(row, 0));
    }
    if (r.DeviceID != -1) {
        const int row
            = m_devices->findRow([&](int item) { return m_devices->recordOfItem(item)->ID == r.DeviceID; });
        if (row >= 0)
            vtrDevices->selectRow(m_devices->index(row, 0));
    }
    if (r.ListUserID != -1) {
        const int row = m_listUsers->rowOfID(r.ListUserID);
        if (row >= 0)
            selectListRow(lbUsers, row); // runs FillRules
    }
    // Rules are restored only after the list-box user, since selecting that user is what fills
    // m_rules; rowOfRule takes the record, found by ID in the current container.
    if (r.RuleID != -1) {
        const int row = m_rules->rowOfRule(m_data ? m_data->Rules.FindByID(r.RuleID) : nullptr);
        if (row >= 0)
            vtrRules->selectRow(m_rules->index(row, 0));
    }
    if (r.TemplateID != -1) {
        const int row = m_listTemplates->rowOfID(r.TemplateID);
        if (row >= 0)
            selectListRow(lbTemplates, row); // runs FillTemplateRules
    }
    if (r.TemplateRuleID != -1) {
        const int row
            = m_templateRules->rowOfRule(m_data ? m_data->TemplateRules.FindByID(r.TemplateRuleID) : nullptr);
        if (row >= 0)
            vtrTemplates->selectRow(m_templateRules->index(row, 0));
    }
    // Nothing remembered for the groups list leaves it as the fill left it.
    if (r.GroupID == -1 && r.MembershipID == -1)
        return;
    // Display order: each group row, then its member rows.
    for (int row = 0; row < m_groups->itemCount(); ++row) {
        const int item = m_groups->itemAt(row);
        const TGroupListModel::TGroupRow *group = m_groups->groupRow(item);
        const QModelIndex groupIndex = m_groups->index(row, 0);
        // A group's own ID is tested before its members, and the first match in display order ends
        // the search.
        if (r.GroupID != -1 && group->Group->ID == r.GroupID) {
            vtrGroups->expand(groupIndex);
            vtrGroups->selectRow(groupIndex);
            return;
        }
        if (r.MembershipID == -1)
            continue;
        for (size_t child = 0; child < group->Members.size(); ++child) {
            // A member row the filter hides is passed over.
            const int childRow = m_groups->childRow(item, static_cast<int>(child));
            if (childRow >= 0 && group->Members[child].Membership
                && group->Members[child].Membership->ID == r.MembershipID) {
                // The group is expanded before its member row is selected, so the selected child
                // is visible.
                vtrGroups->expand(groupIndex);
                vtrGroups->selectRow(m_groups->index(childRow, 0, groupIndex));
                return;
            }
        }
    }
}
