/*
 * Qt Test suite for TAdminLists, the set of list views on the administration tabs, all showing one
 * TAdminData. init builds the fixture, creates five page widgets under a window, constructs the
 * lists on them and fills them, and cleanup destroys the window before the data. refetch plays out
 * a fetch in the order the lists need: the selection is remembered first, the lists are emptied,
 * the containers are cleared and rebuilt, an optional change is applied, and the lists are filled
 * again. The tests check row counts, selection kept by record across rebuilds and adoption,
 * two-level group selection, filters, header sorting, column widths and filter shortcuts.
 */
#include "AdminLists.h"
#include "ListFixture.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

using namespace ListFixture;

// The lists of the administration tabs over a database that is cleared and rebuilt the way a
// fetch does it.
class TestAdminLists : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fillAndClear();
    void listBoxChoosesRules();
    void selectionKeptAcrossRefetch();
    void listsFollowAdoption();
    void deletedRecordLeavesNoSelection();
    void groupSelectionRestored();
    void groupsKeepEarlierSelectionWhenNoneSelected();
    void selectedRow();
    void headerLeftClickOnlySorts();
    void columnWidths();
    void filterAboveEveryList();
    void filterKeepsSelectionAcrossRefetch();
    void filterBringsBackHiddenSelection();
    void filterKeys();

private:
    // What a fetch does: lists out, containers emptied and refilled, lists filled again.
    void refetch(const std::function<void(TAdminData &)> &change = {});
    // Owns the database shown by the lists; it is rebuilt in place by refetch, so m_lists keeps
    // pointing at the same object.
    std::unique_ptr<TAdminData> m_data;
    // Parent of the five pages, and passed as the last argument when m_lists is built.
    std::unique_ptr<QWidget> m_window;
    // Not deleted here; cleanup only resets the window and the data.
    TAdminLists *m_lists = nullptr;
};

void TestAdminLists::init()
{
    m_data = std::make_unique<TAdminData>();
    build(*m_data);
    m_window = std::make_unique<QWidget>();
    QWidget *pages[5];
    for (QWidget *&page : pages)
        page = new QWidget(m_window.get());
    m_lists = new TAdminLists(m_data.get(), pages[0], pages[1], pages[2], pages[3], pages[4], m_window.get());
    m_lists->fillAll();
}

void TestAdminLists::cleanup()
{
    // The window is reset before the data, so anything parented to it is gone before the records
    // it shows are freed.
    m_window.reset();
    m_data.reset();
}

void TestAdminLists::refetch(const std::function<void(TAdminData &)> &change)
{
    // RememberSelection has to run before clearLists, because emptying the lists drops their
    // selection.
    m_lists->RememberSelection();
    m_lists->clearLists();
    m_data->Clear();
    build(*m_data);
    if (change)
        change(*m_data);
    m_lists->fillAll();
}

void TestAdminLists::fillAndClear()
{
    // The fixture has 3 users, 3 devices and 2 groups; the templates live in their own container
    // and appear only in the template list box.
    QCOMPARE(m_lists->usersModel()->rowCount(), 3);
    QCOMPARE(m_lists->devicesModel()->rowCount(), 3);
    QCOMPARE(m_lists->groupsModel()->rowCount(), 2);
    QCOMPARE(m_lists->listUsersModel()->rowCount(), 3);
    QCOMPARE(m_lists->listTemplatesModel()->rowCount(), 2);
    // The rule lists wait for a choice in their list box.
    QCOMPARE(m_lists->rulesModel()->rowCount(), 0);
    QCOMPARE(m_lists->templateRulesModel()->rowCount(), 0);
    // The users list box has a fixed width of 134 pixels.
    QCOMPARE(m_lists->lbUsers->width(), 134);

    m_lists->clearLists();
    for (QAbstractItemModel *model : std::initializer_list<QAbstractItemModel *> { m_lists->usersModel(),
             m_lists->devicesModel(), m_lists->groupsModel(), m_lists->rulesModel(),
             m_lists->templateRulesModel(), m_lists->listUsersModel(), m_lists->listTemplatesModel() })
        QCOMPARE(model->rowCount(), 0);
}

void TestAdminLists::listBoxChoosesRules()
{
    // The spy only has to see some selectionChanged emission when the list box choice changes; the
    // number of emissions is not checked.
    QSignalSpy selection(m_lists, &TAdminLists::selectionChanged);
    // lbUsers: Alice (2), bob (1), carl (3).
    m_lists->lbUsers->setCurrentIndex(m_lists->listUsersModel()->index(0, 0));
    // The list box sorts regardless of case, so row 0 is Alice, who owns rules 1000, 1001 and
    // 1002.
    QCOMPARE(m_lists->rulesModel()->rowCount(), 3);
    QCOMPARE(m_lists->selectedListUser()->ID, 2);
    QVERIFY(!selection.isEmpty());
    // Row 1 is bob, whose only rule is 1003, and the rules model now reports him as its user.
    m_lists->lbUsers->setCurrentIndex(m_lists->listUsersModel()->index(1, 0));
    QCOMPARE(m_lists->rulesModel()->rowCount(), 1);
    QCOMPARE(m_lists->rulesModel()->user()->ID, 1);

    // Template rows sort as "advanced", "Basic", so row 1 is template 20, which has rule 2000.
    m_lists->lbTemplates->setCurrentIndex(m_lists->listTemplatesModel()->index(1, 0));
    QCOMPARE(m_lists->templateRulesModel()->rowCount(), 1);
    QCOMPARE(m_lists->selectedListTemplate()->ID, 20);
}

void TestAdminLists::selectionKeptAcrossRefetch()
{
    m_lists->vtrUsers->selectRow(m_lists->usersModel()->index(1, 0)); // bob
    m_lists->vtrDevices->selectRow(m_lists->devicesModel()->index(2, 0));
    m_lists->lbUsers->setCurrentIndex(m_lists->listUsersModel()->index(0, 0)); // Alice
    // The rule's row is not fixed by the fixture, so its ID is read back after selecting and
    // compared after the refetch.
    m_lists->vtrRules->selectRow(m_lists->rulesModel()->index(2, 0));
    const qint32 ruleID = m_lists->SelectedRow(m_lists->vtrRules).Rule->ID;
    m_lists->lbTemplates->setCurrentIndex(m_lists->listTemplatesModel()->index(1, 0));
    m_lists->vtrTemplates->selectRow(m_lists->templateRulesModel()->index(0, 0));

    // The edited user now sorts elsewhere; the selection follows the record.
    refetch([](TAdminData &data) { data.Users.FindByID(1)->Name = QStringLiteral("zed"); });

    // Renamed "zed", bob now sorts after Alice and carl, so his row moves from 1 to 2 while the
    // selection stays on user 1.
    QCOMPARE(m_lists->SelectedRow(m_lists->vtrUsers).User->ID, 1);
    QCOMPARE(m_lists->vtrUsers->currentIndex().row(), 2);
    QCOMPARE(m_lists->SelectedRow(m_lists->vtrDevices).Device->ID, 3);
    QCOMPARE(m_lists->selectedListUser()->ID, 2);
    QCOMPARE(m_lists->rulesModel()->rowCount(), 3);
    QCOMPARE(m_lists->SelectedRow(m_lists->vtrRules).Rule->ID, ruleID);
    QCOMPARE(m_lists->selectedListTemplate()->ID, 20);
    QCOMPARE(m_lists->SelectedRow(m_lists->vtrTemplates).Rule->ID, 2000);
}

// The containers take a fresh load while nobody empties or refills the lists: the lists follow
// the containers' announcement on their own, and show only records that are still there.
void TestAdminLists::listsFollowAdoption()
{
    // The lists are never emptied here: adopt alone must make them show the adopted records, with
    // the selection remembered beforehand restored onto them.
    m_lists->vtrUsers->selectRow(m_lists->usersModel()->index(1, 0)); // bob
    m_lists->lbUsers->setCurrentIndex(m_lists->listUsersModel()->index(0, 0)); // Alice
    m_lists->RememberSelection();
    auto fresh = std::make_unique<TAdminData>();
    build(*fresh);
    // dora, with zero timestamps, is the one user added on top of the fixture, giving 4 rows.
    addUser(*fresh, 4, QStringLiteral("dora"), 0, 0);
    m_data->adopt(*fresh);
    // Freeing the source shows that no row still points into it.
    fresh.reset(); // the records shown before are freed

    QCOMPARE(m_lists->usersModel()->rowCount(), 4);
    QCOMPARE(m_lists->listUsersModel()->rowCount(), 4);
    for (int row = 0; row < 4; ++row) {
        const TUser *user = m_lists->usersModel()->userAt(m_lists->usersModel()->index(row, 0));
        // Each row's record must be the very object now held by m_data, not one from the freed
        // source.
        QCOMPARE(m_data->Users.FindByID(user->ID), user);
    }
    QCOMPARE(m_lists->SelectedRow(m_lists->vtrUsers).User, m_data->Users.FindByID(1));
    QCOMPARE(m_lists->selectedListUser(), m_data->Users.FindByID(2));
    QCOMPARE(m_lists->rulesModel()->rowCount(), 3);

    // Clearing the containers without calling clearLists must empty the users and rules models as
    // well.
    m_data->Clear();
    QCOMPARE(m_lists->usersModel()->rowCount(), 0);
    QCOMPARE(m_lists->rulesModel()->rowCount(), 0);
}

void TestAdminLists::deletedRecordLeavesNoSelection()
{
    // Row 2 is carl, whom the rebuilt data leaves out.
    m_lists->vtrUsers->selectRow(m_lists->usersModel()->index(2, 0)); // carl
    refetch([](TAdminData &data) {
        data.Users.Clear();
        addUser(data, 1, QStringLiteral("bob"), 0, 0);
        addUser(data, 2, QStringLiteral("Alice"), 0, 0);
    });
    // Level -1 is how SelectedRow reports that nothing is selected.
    QCOMPARE(m_lists->SelectedRow(m_lists->vtrUsers).Level, -1);
    QVERIFY(m_lists->vtrUsers->selectionModel()->selectedRows().isEmpty());
}

void TestAdminLists::groupSelectionRestored()
{
    TGroupListModel *groups = m_lists->groupsModel();
    // Groups sort regardless of case, so east (11) is row 0 and North (10) is row 1.
    const QModelIndex north = groups->index(1, 0);
    m_lists->vtrGroups->selectRow(groups->index(1, 0, north)); // member Tx2, membership 102
    refetch();
    TSelectedRow row = m_lists->SelectedRow(m_lists->vtrGroups);
    QCOMPARE(row.Level, 1);
    QCOMPARE(row.Membership->ID, 102);
    QCOMPARE(row.Device->ID, 2);
    // Only one level of a group selection is remembered: with a member selected the group ID stays
    // -1, and with a group selected the membership ID stays -1.
    QCOMPARE(m_lists->remembered().GroupID, -1);
    // The restored member's group is expanded again so that its row can be seen.
    QVERIFY(m_lists->vtrGroups->isExpanded(groups->index(1, 0)));

    m_lists->vtrGroups->selectRow(groups->index(0, 0)); // east
    refetch();
    row = m_lists->SelectedRow(m_lists->vtrGroups);
    QCOMPARE(row.Level, 0);
    QCOMPARE(row.Group->ID, 11);
    QCOMPARE(m_lists->remembered().MembershipID, -1);
}

void TestAdminLists::groupsKeepEarlierSelectionWhenNoneSelected()
{
    m_lists->vtrGroups->selectRow(m_lists->groupsModel()->index(1, 0)); // North
    m_lists->RememberSelection();
    // With no group selected, RememberSelection keeps the earlier group ID 10 instead of clearing
    // it.
    m_lists->vtrGroups->clearSelection();
    m_lists->vtrUsers->selectRow(m_lists->usersModel()->index(0, 0));
    m_lists->RememberSelection();
    QCOMPARE(m_lists->remembered().GroupID, 10);
    // Users behave differently: clearing their selection resets the remembered user ID to -1.
    m_lists->vtrUsers->clearSelection();
    m_lists->RememberSelection();
    QCOMPARE(m_lists->remembered().UserID, -1);
}

void TestAdminLists::selectedRow()
{
    // Nothing has been selected in the devices list yet.
    QCOMPARE(m_lists->SelectedRow(m_lists->vtrDevices).Level, -1);
    // Selecting through column 2 still selects the whole row, which is the group North.
    m_lists->vtrGroups->selectRow(m_lists->groupsModel()->index(1, 2));
    TSelectedRow row = m_lists->SelectedRow(m_lists->vtrGroups);
    QCOMPARE(row.Level, 0);
    QCOMPARE(row.Group->ID, 10);
    QCOMPARE(row.Membership, nullptr);
    m_lists->lbUsers->setCurrentIndex(m_lists->listUsersModel()->index(0, 0));
    // Row 0 of Alice's rules is rule 1002, whose group 77 does not exist; SelectedRow still
    // reports the rule and its user.
    m_lists->vtrRules->selectRow(m_lists->rulesModel()->index(0, 0));
    row = m_lists->SelectedRow(m_lists->vtrRules);
    QCOMPARE(row.Level, 0);
    QCOMPARE(row.Rule->ID, 1002);
    QCOMPARE(row.Group, nullptr); // its group is gone
    QCOMPARE(row.User->ID, 2);
}

void TestAdminLists::headerLeftClickOnlySorts()
{
    // The window is shown so that the header has real section positions to click on.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    TAdminTreeView *view = m_lists->vtrUsers;
    view->resize(800, 300);
    QHeaderView *header = view->header();
    // The click point lies 10 pixels inside the Created section, halfway down the header.
    const QPoint created(
        header->sectionViewportPosition(TUserListModel::colCreated) + 10, header->height() / 2);
    // A right click must leave the sort column at 0.
    QTest::mouseClick(header->viewport(), Qt::RightButton, {}, created);
    QCOMPARE(view->listModel()->sortColumn(), 0);
    // The first left click sorts ascending on that column, and the header's sort indicator follows
    // the model.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, created);
    QCOMPARE(view->listModel()->sortColumn(), int(TUserListModel::colCreated));
    QCOMPARE(header->sortIndicatorSection(), int(TUserListModel::colCreated));
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // A second left click on the same section reverses the order.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, created);
    QCOMPARE(view->listModel()->sortOrder(), Qt::DescendingOrder);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
}

void TestAdminLists::columnWidths()
{
    TAdminTreeView *users = m_lists->vtrUsers;
    // The users list starts with widths 116, 50 and 100.
    QCOMPARE(users->columnWidths().mid(0, 3), QList<int>({ 116, 50, 100 }));
    // A width of -1 keeps the current width, so column 1 stays at 50 while columns 0 and 2 change.
    users->ApplyColumnWidths({ 90, -1, 30 });
    QCOMPARE(users->columnWidths().mid(0, 3), QList<int>({ 90, 50, 30 }));
    QCOMPARE(m_lists->vtrDevices->columnWidths().value(1), 80);
    // The rules list has five columns, the last one narrower than the others.
    QCOMPARE(m_lists->vtrRules->columnWidths(), QList<int>({ 120, 120, 120, 120, 100 }));
}

QTEST_MAIN(TestAdminLists)
#include "tst_adminlists.moc"

void TestAdminLists::filterAboveEveryList()
{
    // The rule and template lists only hold rows once a list box choice is made, so an owner is
    // chosen for each first.
    m_lists->lbUsers->setCurrentIndex(m_lists->listUsersModel()->index(0, 0)); // Alice: 3 rules
    m_lists->lbTemplates->setCurrentIndex(m_lists->listTemplatesModel()->index(1, 0)); // Basic: 1 rule
    struct TCase
    {
        TAdminTreeView *list;
        const char *name;
        const char *filter;
        int rows;
    };
    // Each list has a filter edit with its own object name; matching ignores case, as "bOb" finds
    // bob and "tx3" finds Tx3.
    const TCase cases[] = {
        { m_lists->vtrUsers, "edFilterUsers", "bOb", 1 },
        { m_lists->vtrDevices, "edFilterDevices", "tx3", 1 },
        { m_lists->vtrGroups, "edFilterGroups", "tx1", 1 },
        { m_lists->vtrRules, "edFilterRules", "east", 1 },
        { m_lists->vtrTemplates, "edFilterTemplates", "nothing like it", 0 },
    };
    for (const TCase &c : cases) {
        TListFilterEdit *edit = m_lists->filterEdit(c.list);
        QVERIFY(edit);
        QCOMPARE(edit->objectName(), QString::fromLatin1(c.name));
        QCOMPARE(edit->list(), c.list);
        // The filter acts on each typed character, with no extra step to apply it.
        QTest::keyClicks(edit, QString::fromLatin1(c.filter));
        QCOMPARE(c.list->model()->rowCount(), c.rows);
    }
    // The groups list shows the matching member under its group.
    TGroupListModel *groups = m_lists->groupsModel();
    // With "tx1", east is hidden, so row 0 is North, showing only its Tx1 member.
    QCOMPARE(groups->rowCount(groups->index(0, 0)), 1);
    // Another owner's rules come in filtered as well.
    m_lists->lbUsers->setCurrentIndex(m_lists->listUsersModel()->index(1, 0)); // bob: a rule of North
    QCOMPARE(m_lists->rulesModel()->rowCount(), 0);
    m_lists->filterEdit(m_lists->vtrRules)->clear();
    QCOMPARE(m_lists->rulesModel()->rowCount(), 1);
}

void TestAdminLists::filterKeepsSelectionAcrossRefetch()
{
    // The filter "Tx" matches every device, so row 1 is still Tx2.
    m_lists->filterEdit(m_lists->vtrDevices)->setText(QStringLiteral("Tx"));
    m_lists->vtrDevices->selectRow(m_lists->devicesModel()->index(1, 0)); // Tx2
    // Narrowing the filter to "TX2" keeps Tx2, so the selection stays on it.
    m_lists->filterEdit(m_lists->vtrDevices)->setText(QStringLiteral("TX2"));
    QCOMPARE(m_lists->SelectedRow(m_lists->vtrDevices).Device->ID, 2);
    // Changing a field that the filter does not match on must leave both the single row and its
    // selection after the rebuild.
    refetch([](TAdminData &data) { data.Devices.FindByID(2)->GSM = QStringLiteral("+49"); });
    QCOMPARE(m_lists->devicesModel()->rowCount(), 1);
    QCOMPARE(m_lists->SelectedRow(m_lists->vtrDevices).Device->ID, 2);

    // A member row found through the filter comes back under its expanded group.
    TGroupListModel *groups = m_lists->groupsModel();
    m_lists->filterEdit(m_lists->vtrGroups)->setText(QStringLiteral("tx2"));
    // Under "tx2" only North remains, at row 0, and its member row 0 is membership 102.
    m_lists->vtrGroups->selectRow(groups->index(0, 0, groups->index(0, 0)));
    QCOMPARE(m_lists->SelectedRow(m_lists->vtrGroups).Membership->ID, 102);
    refetch();
    const TSelectedRow member = m_lists->SelectedRow(m_lists->vtrGroups);
    QCOMPARE(member.Level, 1);
    QCOMPARE(member.Membership->ID, 102);
    QCOMPARE(m_lists->vtrGroups->currentIndex().row(), 0);
    // The member is restored at row 0 of the filtered view, and its group is expanded again.
    QVERIFY(m_lists->vtrGroups->isExpanded(groups->index(0, 0)));

    // A selected row the filter hides is no longer selected, so a reload selects nothing.
    m_lists->filterEdit(m_lists->vtrDevices)->setText(QStringLiteral("Tx1"));
    // Once the filter hides Tx2, SelectedRow reports no selection.
    QCOMPARE(m_lists->SelectedRow(m_lists->vtrDevices).Level, -1);
    refetch();
    // The refetch remembers no device, so the hidden Tx2 is forgotten, unlike a filter change with
    // no refetch in between.
    QCOMPARE(m_lists->remembered().DeviceID, -1);
    m_lists->filterEdit(m_lists->vtrDevices)->clear();
    QCOMPARE(m_lists->devicesModel()->rowCount(), 3);
    QCOMPARE(m_lists->SelectedRow(m_lists->vtrDevices).Level, -1);
}

void TestAdminLists::filterBringsBackHiddenSelection()
{
    TListFilterEdit *devices = m_lists->filterEdit(m_lists->vtrDevices);
    // Reduces the device selection to an ID, using -1 for none, so each step is one comparison.
    const auto selectedDevice = [this] {
        const TDevice *device = m_lists->SelectedRow(m_lists->vtrDevices).Device;
        return device ? device->ID : -1;
    };
    // Unfiltered, the devices sort Tx1, Tx2, Tx3, so row 1 is Tx2.
    m_lists->vtrDevices->selectRow(m_lists->devicesModel()->index(1, 0)); // Tx2
    QCOMPARE(selectedDevice(), 2);
    // While the filter hides Tx2, no device is reported as selected, even for a filter that hides
    // it again.
    devices->setText(QStringLiteral("Tx1"));
    QCOMPARE(selectedDevice(), -1);
    devices->setText(QStringLiteral("Tx3"));
    QCOMPARE(selectedDevice(), -1);
    // Shown again by another filter text, or by clearing it.
    devices->setText(QStringLiteral("Tx"));
    // As soon as a filter text shows Tx2 again, it is selected again.
    QCOMPARE(selectedDevice(), 2);
    devices->setText(QStringLiteral("Tx1"));
    devices->clear();
    QCOMPARE(selectedDevice(), 2);
    // After clearing the filter, the current row is Tx2's unfiltered row 1.
    QCOMPARE(m_lists->vtrDevices->currentIndex().row(), 1);

    // A row chosen while filtered is the one kept.
    devices->setText(QStringLiteral("Tx3"));
    // Under "Tx3" the only row is Tx3, and choosing it replaces the hidden Tx2.
    m_lists->vtrDevices->selectRow(m_lists->devicesModel()->index(0, 0));
    devices->clear();
    QCOMPARE(selectedDevice(), 3);
    // So is no row at all.
    m_lists->vtrDevices->clearSelection();
    // An explicit clear of the selection also survives a filter change.
    devices->setText(QStringLiteral("Tx2"));
    devices->clear();
    QCOMPARE(selectedDevice(), -1);

    // A member row comes back under its group.
    TGroupListModel *groups = m_lists->groupsModel();
    // Row 1 is North and its member row 1 is Tx2, membership 102.
    m_lists->vtrGroups->selectRow(groups->index(1, 0, groups->index(1, 0))); // member Tx2, membership 102
    QCOMPARE(m_lists->SelectedRow(m_lists->vtrGroups).Membership->ID, 102);
    // "east" hides North and its members, so nothing is selected.
    m_lists->filterEdit(m_lists->vtrGroups)->setText(QStringLiteral("east"));
    QCOMPARE(m_lists->SelectedRow(m_lists->vtrGroups).Level, -1);
    // Clearing the filter brings the member back as a level 1 row.
    m_lists->filterEdit(m_lists->vtrGroups)->clear();
    const TSelectedRow member = m_lists->SelectedRow(m_lists->vtrGroups);
    QCOMPARE(member.Level, 1);
    QVERIFY(member.Membership);
    QCOMPARE(member.Membership->ID, 102);
}

void TestAdminLists::filterKeys()
{
    // Uses its own tab widget and lists, because the Ctrl+F shortcut depends on which tab is on
    // top; the pages become the tabs' children through addTab.
    QTabWidget tabs;
    QWidget *pages[5];
    for (int i = 0; i < 5; ++i) {
        pages[i] = new QWidget;
        tabs.addTab(pages[i], QString::number(i));
    }
    // Declared after the tab widget, so these lists are destroyed before the pages.
    TAdminLists lists(m_data.get(), pages[0], pages[1], pages[2], pages[3], pages[4]);
    lists.fillAll();
    tabs.show();
    tabs.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&tabs));
    // Tab 1 holds the devices, tab 0 the users and tab 2 the groups, matching the page order given
    // to the constructor and the index into lists(); each filter leaves exactly one row.
    const std::pair<int, const char *> cases[] = { { 1, "Tx1" }, { 0, "carl" }, { 2, "north" } };
    for (const auto &[tab, filter] : cases) {
        // Focus moves through the event loop, hence the QTRY checks.
        tabs.setCurrentIndex(tab);
        TAdminTreeView *list = lists.lists()[tab];
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        // Only the filter of the tab on top answers the shortcut.
        QTest::keyClick(list, Qt::Key_F, Qt::ControlModifier);
        TListFilterEdit *edit = lists.filterEdit(list);
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClicks(edit, QString::fromLatin1(filter));
        QCOMPARE(list->model()->rowCount(), 1);
        // Esc clears the text, a second Esc goes back to the list.
        QTest::keyClick(edit, Qt::Key_Escape);
        QCOMPARE(edit->text(), QString());
        // An emptied filter shows every source item again.
        QCOMPARE(list->model()->rowCount(), list->listModel()->sourceItemCount());
        QVERIFY(edit->hasFocus());
        QTest::keyClick(edit, Qt::Key_Escape);
        // The second Esc gives focus back to the list the filter belongs to.
        QTRY_VERIFY(list->hasFocus());
    }
}
