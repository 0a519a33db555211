/*
 * Checks the main window's lists without any server. Each list sits in its own tab page, and each
 * popup menu holds the expected actions in order. Column widths are read from the configuration
 * and written back to it, and filling the lists then clearing them empties their models. init sets
 * RM7300ADM_HOME to a fresh temporary folder before every test.
 */
#include "AdminLists.h"
#include "FetchAll.h"
#include "MainForm.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

class TestMainFormLists : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void listsInTheirTabs();
    void popupMenus_data();
    void popupMenus();
    void columnWidthsFromAndToConfig();
    void fillAndClear();

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestMainFormLists::init()
{
    // Replacing the pointer destroys the previous QTemporaryDir, which removes that folder.
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("RM7300ADM_HOME", m_home->path().toLocal8Bit());
}

void TestMainFormLists::listsInTheirTabs()
{
    TMainForm form;
    TAdminLists *lists = form.lists();
    QVERIFY(lists);
    QCOMPARE(lists->vtrUsers->parentWidget(), form.page(TMainForm::tsUsers));
    QCOMPARE(lists->vtrDevices->parentWidget(), form.page(TMainForm::tsDevices));
    QCOMPARE(lists->vtrGroups->parentWidget(), form.page(TMainForm::tsGroups));
    QCOMPARE(lists->lbUsers->parentWidget(), form.page(TMainForm::tsRules));
    QCOMPARE(lists->vtrTemplates->parentWidget(), form.page(TMainForm::tsTemplates));
}

void TestMainFormLists::popupMenus_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("users") << QStringLiteral("popUsers")
                           << QStringList { QStringLiteral("_ac_NewUser"), QStringLiteral("_ac_EditUser"),
                                  QStringLiteral("_ac_ApplyTemplate"), QStringLiteral("_ac_DeleteUser") };
    // An empty string marks a separator, matching how popupMenus lists the actions.
    QTest::newRow("devices") << QStringLiteral("popDevices")
                             << QStringList { QStringLiteral("_ac_NewDevice"),
                                    QStringLiteral("_ac_EditDevice"), QStringLiteral("_ac_DeviceSettings"),
                                    QStringLiteral("_ac_CloneDevice"), QStringLiteral("_ac_DeleteDevice"),
                                    QString(), QStringLiteral("acShowPasswords"),
                                    QStringLiteral("acCheckNow") };
    QTest::newRow("groups") << QStringLiteral("popGroups")
                            << QStringList { QStringLiteral("_ac_NewGroup"), QStringLiteral("_ac_EditGroup"),
                                   QStringLiteral("_ac_DeleteGroup"), QString(),
                                   QStringLiteral("_ac_AddDevice"), QStringLiteral("_ac_RemoveDevice"),
                                   QString(), QStringLiteral("_ac_EditDevice") };
    QTest::newRow("rules") << QStringLiteral("popRules")
                           << QStringList { QStringLiteral("_ac_EditRules"), QStringLiteral("_ac_DeleteRule"),
                                  QStringLiteral("_ac_DeleteAllRules"), QString(),
                                  QStringLiteral("_ac_EditUser"), QStringLiteral("_ac_ApplyTemplate") };
}

void TestMainFormLists::popupMenus()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, items);
    TMainForm form;
    auto *popup = form.findChild<QMenu *>(menu);
    QVERIFY(popup);
    QStringList names;
    // Separators become empty strings, so their positions are compared too.
    for (QAction *item : popup->actions())
        names << (item->isSeparator() ? QString() : item->objectName());
    QCOMPARE(names, items);
}

void TestMainFormLists::columnWidthsFromAndToConfig()
{
    TMainForm form;
    form.PrepareForm();
    // Each width is followed by a comma: "90,60," sets two user columns and leaves the third at
    // its default of 100.
    form.config().UserColumns = QStringLiteral("90,60,");
    form.config().RuleColumns = QStringLiteral("130");
    form.ApplyConfig();
    TAdminLists *lists = form.lists();
    QCOMPARE(lists->vtrUsers->columnWidths().mid(0, 3), QList<int>({ 90, 60, 100 }));
    // A text without a comma sets nothing.
    QCOMPARE(lists->vtrRules->columnWidths().value(0), 120);
    form.SaveForm();
    // Saving writes every column back, each followed by a comma: nine user widths and four group
    // widths.
    QCOMPARE(form.config().UserColumns, QStringLiteral("90,60,100,50,50,100,100,100,100,"));
    QCOMPARE(form.config().GroupColumns, QStringLiteral("120,120,120,120,"));
}

void TestMainFormLists::fillAndClear()
{
    TMainForm form;
    TAdminData data;
    auto user = std::make_unique<TUser>();
    user->ID = 4;
    user->Name = QStringLiteral("Ann");
    data.Users.Add(user);
    // One user fills both the users view and the users list on the rules tab.
    form.fillLists(&data);
    QCOMPARE(form.lists()->usersModel()->rowCount(), 1);
    QCOMPARE(form.lists()->listUsersModel()->rowCount(), 1);
    // The lists are cleared before the data they show is freed.
    form.clearLists();
    data.Clear();
    QCOMPARE(form.lists()->usersModel()->rowCount(), 0);
}

QTEST_MAIN(TestMainFormLists)
#include "tst_mainformlists.moc"
