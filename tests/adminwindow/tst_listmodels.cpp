/*
 * Tests the list models behind the admin tables: users, devices, groups with member rows, rules,
 * and a plain name list. init rebuilds the fixture data before every slot, so each test may change
 * it. Models are filled from record lists and give per-cell display text, raw values, colours and
 * tips. They sort through header clicks or sort(). The sort slots cover ordering by column kind,
 * stability for equal keys, the A-to-Z folding of ListSort::CompareText, and the rank shortcut
 * TextRanks checked against it. The filter slots cover case-insensitive matching of shown cell
 * text, group rows kept for matching members, selections kept across filtering, and filters that
 * follow sorts, refills, revealed passwords and device states.
 */
#include "CodePage.h"
#include "ListFixture.h"
#include "ListSort.h"
#include "RecordListModels.h"
#include "RuleValues.h"

#include <QAbstractItemModelTester>
#include <QHash>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>

#include <ctime>

using namespace ListFixture;
using namespace Qt::Literals::StringLiterals;

class TestListModels : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls init before each test slot, so m_data is fresh every time.
    void init();
    void modelsPassTester();
    void userCells();
    void expiredInRed();
    void deviceCells();
    void devicePasswordsMasked();
    void groupMembers();
    void ruleCells();
    void colours();
    void sortByColumnKind_data();
    void sortByColumnKind();
    void headerClicksFlipAndMoveBand();
    void sortKeepsPersistentRows();
    void codePageTextsSortAsShown();
    void stableForEqualKeys();
    void valueSortFollowsShownText();
    void compareTextFoldsOnlyAtoZ();
    void textRanksFollowCompareText_data();
    void textRanksFollowCompareText();
    void nameListSorted();
    void filterShownTexts_data();
    void filterShownTexts();
    void filterGroupMembers_data();
    void filterGroupMembers();
    void filterKeepsMatchingSelection();
    void filterSurvivesSortAndRefill();
    void filterFollowsRevealedPasswords();
    void filteredModelsPassTester();
    void filterDateTextsAsShown();
    void filterNarrowsAsTyped();
    void filterCopyMadeWhileIdle();
    void deviceStateColumn();

private:
    QStringList column(const QAbstractItemModel &model, int column) const;
    std::unique_ptr<TAdminData> m_data;
};

void TestListModels::init()
{
    m_data = std::make_unique<TAdminData>();
    build(*m_data);
}

// Collects the display text of one column over the top-level rows only.
QStringList TestListModels::column(const QAbstractItemModel &model, int c) const
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, c).data().toString();
    return texts;
}

void TestListModels::modelsPassTester()
{
    TUserListModel users;
    TDeviceListModel devices;
    TGroupListModel groups;
    TRuleListModel rules;
    // The testers are attached before the fills, so every reset and reorder signal is checked as
    // it happens.
    QAbstractItemModelTester t1(&users, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester t2(&devices, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester t3(&groups, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester t4(&rules, QAbstractItemModelTester::FailureReportingMode::QtTest);
    users.Fill(m_data->Users);
    devices.Fill(m_data->Devices);
    groups.Fill(m_data->Groups, m_data->Devices);
    rules.fillForUser(m_data->Users.FindByID(2), m_data->Rules, m_data->Groups);
    for (TAdminListModel *model :
        std::initializer_list<TAdminListModel *> { &users, &devices, &groups, &rules }) {
        for (int c = 0; c < model->columnCount(); ++c) {
            // Two clicks per column run an ascending and then a descending sort of each column
            // under the tester.
            model->headerClick(c);
            model->headerClick(c);
        }
    }
    groups.Clear();
    rules.Clear();
    QCOMPARE(groups.rowCount(), 0);
    QCOMPARE(rules.rowCount(), 0);
}

void TestListModels::userCells()
{
    TUserListModel users;
    users.Fill(m_data->Users);
    QCOMPARE(users.columnCount(), 9);
    QCOMPARE(users.headerData(8, Qt::Horizontal).toString(), QStringLiteral("Last Conn"));
    // Sorted by name: Alice, bob, carl.
    QCOMPARE(column(users, 0),
        QStringList({ QStringLiteral("Alice"), QStringLiteral("bob"), QStringLiteral("carl") }));
    // An empty Info cell shows "N/A".
    QCOMPARE(users.index(0, TUserListModel::colInfo).data().toString(), QStringLiteral("admin"));
    QCOMPARE(users.index(1, TUserListModel::colInfo).data().toString(), QStringLiteral("N/A"));
    QCOMPARE(users.index(1, TUserListModel::colUID).data().toString(), QStringLiteral("uid1"));
    const QDateTime created = rm::doubleToDateTime(day(2024, 3, 1));
    const QLocale locale;
    // Date-times show as the short locale date and the short locale time, joined by a space.
    QCOMPARE(users.index(1, TUserListModel::colCreated).data().toString(),
        locale.toString(created.date(), QLocale::ShortFormat) + QLatin1Char(' ')
            + locale.toString(created.time(), QLocale::ShortFormat));
    // The expiry column shows the date only.
    QCOMPARE(users.index(1, TUserListModel::colExpire).data().toString(),
        locale.toString(
            rm::doubleToDateTime(m_data->Users.FindByID(1)->Expire).date(), QLocale::ShortFormat));
    // RawValueRole gives the stored day-count double rather than the text.
    QCOMPARE(users.index(1, TUserListModel::colCreated).data(TAdminListModel::RawValueRole).toDouble(),
        day(2024, 3, 1));
    // userAt resolves an index in any column to the row's record.
    QCOMPARE(users.userAt(users.index(2, 3))->ID, 3);
}

void TestListModels::expiredInRed()
{
    TUserListModel users;
    users.Fill(m_data->Users);
    // Alice expired yesterday.
    QCOMPARE(
        users.index(0, TUserListModel::colExpire).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    // Only the expiry cell of an expired user turns red; its other cells, and unexpired rows, have
    // no foreground colour.
    QVERIFY(!users.index(0, TUserListModel::colName).data(Qt::ForegroundRole).isValid());
    QVERIFY(!users.index(1, TUserListModel::colExpire).data(Qt::ForegroundRole).isValid());
}

void TestListModels::deviceCells()
{
    TDeviceListModel devices;
    devices.Fill(m_data->Devices);
    QCOMPARE(devices.columnCount(), 14);
    QCOMPARE(devices.index(0, TDeviceListModel::colStreamIP).data().toString(), QStringLiteral("200.0.0.1"));
    QCOMPARE(devices.index(1, TDeviceListModel::colStreamIP).data().toString(), QStringLiteral("10.0.0.1"));
    // Row 2 has no stream address and shows 0.0.0.0.
    QCOMPARE(devices.index(2, TDeviceListModel::colStreamIP).data().toString(), QStringLiteral("0.0.0.0"));
    QCOMPARE(devices.index(1, TDeviceListModel::colDataPort).data().toString(), QStringLiteral("400"));
    QCOMPARE(
        devices.index(1, TDeviceListModel::colDataPort).data(TAdminListModel::RawValueRole).toInt(), 400);
    QCOMPARE(devices.index(0, TDeviceListModel::colSerial).data().toString(), QStringLiteral("N/A"));
}

void TestListModels::devicePasswordsMasked()
{
    m_data->Devices.Items(0)->Password = QStringLiteral("pw1");
    m_data->Devices.Items(0)->FTPPassword = QStringLiteral("ftp-secret");
    TDeviceListModel devices;
    devices.Fill(m_data->Devices);
    // Passwords start masked, in both the display and the raw role, so the raw value does not give
    // them away.
    QVERIFY(!devices.revealPasswords());
    QCOMPARE(
        devices.index(0, TDeviceListModel::colPassword).data().toString(), TDeviceListModel::PasswordMask);
    QCOMPARE(
        devices.index(0, TDeviceListModel::colFTPPassword).data().toString(), TDeviceListModel::PasswordMask);
    QCOMPARE(devices.index(0, TDeviceListModel::colPassword).data(TAdminListModel::RawValueRole).toString(),
        TDeviceListModel::PasswordMask);
    // An empty password shows "N/A" rather than the mask.
    QCOMPARE(devices.index(1, TDeviceListModel::colPassword).data().toString(), QStringLiteral("N/A"));
    QSignalSpy changed(&devices, &QAbstractItemModel::dataChanged);
    devices.setRevealPasswords(true);
    // Revealing emits a single dataChanged. The record itself is left as it was.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(devices.index(0, TDeviceListModel::colPassword).data().toString(), QStringLiteral("pw1"));
    QCOMPARE(
        devices.index(0, TDeviceListModel::colFTPPassword).data().toString(), QStringLiteral("ftp-secret"));
    QCOMPARE(m_data->Devices.Items(0)->Password, QStringLiteral("pw1"));
}

void TestListModels::groupMembers()
{
    TGroupListModel groups;
    groups.Fill(m_data->Groups, m_data->Devices);
    // "east" before "North": case does not count.
    QCOMPARE(column(groups, 0), QStringList({ QStringLiteral("east"), QStringLiteral("North") }));
    const QModelIndex north = groups.index(1, 0);
    // A group row's device column shows its member count, and each member row shows its device
    // name there.
    QCOMPARE(groups.index(1, TGroupListModel::colDevices).data().toString(), QStringLiteral("3"));
    QCOMPARE(groups.rowCount(north), 2);
    QCOMPARE(groups.index(0, TGroupListModel::colDevices, north).data().toString(), QStringLiteral("Tx1"));
    QCOMPARE(groups.index(1, TGroupListModel::colDevices, north).data().toString(), QStringLiteral("Tx2"));
    // Member rows leave their other cells empty.
    QCOMPARE(groups.index(0, TGroupListModel::colName, north).data().toString(), QString());
    QCOMPARE(groups.index(0, TGroupListModel::colCreated, north).data().toString(), QString());
    // memberAt gives the membership record, and groupAt on a member row gives its parent group.
    QCOMPARE(groups.memberAt(groups.index(1, 0, north))->Membership->ID, 102);
    QCOMPARE(groups.groupAt(groups.index(1, 0, north))->ID, 10);
    QCOMPARE(groups.parent(groups.index(1, 0, north)), north);
    // The group "east" has no member rows.
    QCOMPARE(groups.rowCount(groups.index(0, 0)), 0);

    // After a sort the member rows follow their group.
    groups.headerClick(TGroupListModel::colName);
    QCOMPARE(groups.index(0, 0).data().toString(), QStringLiteral("North"));
    QCOMPARE(groups.index(1, TGroupListModel::colDevices, groups.index(0, 0)).data().toString(),
        QStringLiteral("Tx2"));
    QCOMPARE(groups.parent(groups.index(1, 0, groups.index(0, 0))).row(), 0);
}

void TestListModels::ruleCells()
{
    TRuleListModel rules;
    rules.fillForUser(m_data->Users.FindByID(2), m_data->Rules, m_data->Groups);
    QCOMPARE(rules.rowCount(), 3);
    QCOMPARE(rules.headerData(4, Qt::Horizontal).toString(), QStringLiteral("Modified"));
    // The rule of the missing group shows N/A and sorts as an empty name, first.
    QCOMPARE(column(rules, 0),
        QStringList({ QStringLiteral("N/A"), QStringLiteral("east"), QStringLiteral("North") }));
    QCOMPARE(rules.index(0, TRuleListModel::colValue).data().toString(), QStringLiteral("107.95 MHz"));
    QCOMPARE(rules.index(1, TRuleListModel::colType).data().toString(), QStringLiteral("Allow RDS"));
    // The permission rule has no value and shows "N/A".
    QCOMPARE(rules.index(1, TRuleListModel::colValue).data().toString(), QStringLiteral("N/A"));
    QCOMPARE(rules.index(2, TRuleListModel::colValue).data().toString(),
        RuleValueText(*m_data->Rules.FindByID(1000)));
    QCOMPARE(rules.user()->ID, 2);

    TRuleListModel templateRules;
    // Template rules fill the same model through the template rather than a user.
    templateRules.fillForTemplate(m_data->Templates.FindByID(20), m_data->TemplateRules, m_data->Groups);
    QCOMPARE(column(templateRules, 1), QStringList({ QStringLiteral("Allow Listen") }));
    QCOMPARE(templateRules.templ()->ID, 20);
}

void TestListModels::colours()
{
    QCOMPARE(TAdminListModel::evenRowColor(), QColor(0xDD, 0xFF, 0xCC));
    QCOMPARE(TAdminListModel::oddChildColor(), QColor(0xF0, 0xFF, 0xFF));
    TGroupListModel groups;
    groups.Fill(m_data->Groups, m_data->Devices);
    const QModelIndex north = groups.index(1, 0);
    // Column 1 is used because column 0 is the sort column. Top-level row 0 gets the even colour,
    // row 1 none, and among member rows only row 1 is tinted.
    QCOMPARE(groups.index(0, 1).data(Qt::BackgroundRole).value<QColor>(), TAdminListModel::evenRowColor());
    QVERIFY(!groups.index(1, 1).data(Qt::BackgroundRole).isValid());
    QVERIFY(!groups.index(0, 1, north).data(Qt::BackgroundRole).isValid());
    QCOMPARE(
        groups.index(1, 1, north).data(Qt::BackgroundRole).value<QColor>(), TAdminListModel::oddChildColor());
    // The sort column is grey in every row.
    for (int row = 0; row < 2; ++row)
        QCOMPARE(groups.index(row, 0).data(Qt::BackgroundRole).value<QColor>(),
            TAdminListModel::sortColumnColor());
    QCOMPARE(groups.index(1, 0, north).data(Qt::BackgroundRole).value<QColor>(),
        TAdminListModel::sortColumnColor());
}

void TestListModels::sortByColumnKind_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("ascending"); // names in order
    QTest::addColumn<QStringList>("descending"); // empty: the reverse of ascending
    QTest::newRow("user text") << u"users"_s << int(TUserListModel::colName)
                               << QStringList { u"Alice"_s, u"bob"_s, u"carl"_s } << QStringList();
    QTest::newRow("user date") << u"users"_s << int(TUserListModel::colCreated)
                               << QStringList { u"Alice"_s, u"bob"_s, u"carl"_s } << QStringList();
    QTest::newRow("device number") << u"devices"_s << int(TDeviceListModel::colDataPort)
                                   << QStringList { u"Tx2"_s, u"Tx1"_s, u"Tx3"_s } << QStringList();
    // Unsigned: 200.0.0.1 comes after 10.0.0.1.
    QTest::newRow("device stream address") << u"devices"_s << int(TDeviceListModel::colStreamIP)
                                           << QStringList { u"Tx3"_s, u"Tx2"_s, u"Tx1"_s } << QStringList();
    // Equal keys keep their fill order in both directions.
    QTest::newRow("rule type") << u"rules"_s << int(TRuleListModel::colType)
                               << QStringList { u"8750"_s, u"10795"_s, u"1"_s }
                               << QStringList { u"1"_s, u"8750"_s, u"10795"_s };
    QTest::newRow("rule value") << u"rules"_s << int(TRuleListModel::colValue)
                                << QStringList { u"1"_s, u"8750"_s, u"10795"_s } << QStringList();
}

void TestListModels::sortByColumnKind()
{
    QFETCH(QString, list);
    QFETCH(int, column);
    QFETCH(QStringList, ascending);
    QFETCH(QStringList, descending);
    TUserListModel users;
    TDeviceListModel devices;
    TRuleListModel rules;
    TAdminListModel *model = nullptr;
    // Each list names its rows differently, so the same checks can run over users, devices and
    // rules.
    std::function<QString(int)> name;
    if (list == QLatin1String("users")) {
        users.Fill(m_data->Users);
        model = &users;
        name = [&](int row) { return users.userAt(users.index(row, 0))->Name; };
    } else if (list == QLatin1String("devices")) {
        devices.Fill(m_data->Devices);
        model = &devices;
        name = [&](int row) { return devices.deviceAt(devices.index(row, 0))->Name; };
    } else {
        rules.fillForUser(m_data->Users.FindByID(2), m_data->Rules, m_data->Groups);
        model = &rules;
        name = [&](int row) { return QString::fromLatin1(rules.ruleAt(rules.index(row, 0))->Value); };
    }
    // The tester also checks the layout signals that each sort emits.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model->sort(column, Qt::AscendingOrder);
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        names << name(row);
    QCOMPARE(names, ascending);
    model->sort(column, Qt::DescendingOrder);
    names.clear();
    for (int row = 0; row < model->rowCount(); ++row)
        names << name(row);
    if (descending.isEmpty()) {
        descending = ascending;
        std::reverse(descending.begin(), descending.end());
    }
    QCOMPARE(names, descending);
}

void TestListModels::headerClicksFlipAndMoveBand()
{
    TUserListModel users;
    users.Fill(m_data->Users);
    QSignalSpy changed(&users, &QAbstractItemModel::dataChanged);
    // A newly clicked column starts ascending, and the grey band moves to it; dataChanged repaints
    // the old and new columns.
    users.headerClick(TUserListModel::colCreated);
    QCOMPARE(users.sortColumn(), int(TUserListModel::colCreated));
    QCOMPARE(users.sortOrder(), Qt::AscendingOrder);
    QCOMPARE(users.userAt(users.index(0, 0))->ID, 2); // oldest first
    QCOMPARE(users.index(0, TUserListModel::colCreated).data(Qt::BackgroundRole).value<QColor>(),
        TAdminListModel::sortColumnColor());
    QCOMPARE(users.index(1, TUserListModel::colName).data(Qt::BackgroundRole).isValid(), false);
    QVERIFY(!changed.isEmpty());
    users.headerClick(TUserListModel::colCreated);
    QCOMPARE(users.sortOrder(), Qt::DescendingOrder);
    QCOMPARE(users.userAt(users.index(0, 0))->ID, 3); // newest first
    users.headerClick(TUserListModel::colName);
    QCOMPARE(users.sortOrder(), Qt::AscendingOrder);
    QCOMPARE(users.index(1, TUserListModel::colName).data(Qt::BackgroundRole).value<QColor>(),
        TAdminListModel::sortColumnColor());
    // A refill keeps the sort column and direction.
    users.headerClick(TUserListModel::colName);
    users.Fill(m_data->Users);
    QCOMPARE(users.sortOrder(), Qt::DescendingOrder);
    QCOMPARE(users.userAt(users.index(0, 0))->Name, QStringLiteral("carl"));
}

// Texts kept as code-page bytes sort as they read, not by their bytes: in windows-1252 "\x80" is
// the euro sign, which follows every letter. Texts of several lengths, plain and not, side by side.
void TestListModels::codePageTextsSortAsShown()
{
    QVERIFY(rm::setCodePage("windows-1252"));
    TAdminData data;
    const QList<QByteArray> names { "\x80uro", "zeta", "\xc9mile long name", "Alpha", "al" };
    for (int i = 0; i < names.size(); ++i)
        ListFixture::addDevice(data, i + 1, QString(), 0, 5000)->Name = TAnsiText::fromBytes(names[i]);
    TDeviceListModel devices;
    devices.Fill(data.Devices);
    devices.sort(TDeviceListModel::colName, Qt::AscendingOrder);
    QList<qint32> order;
    for (int row = 0; row < devices.rowCount(); ++row)
        order << devices.deviceAt(devices.index(row, 0))->ID;
    // The order is al, Alpha, zeta, Émile, €uro: the two non-ASCII names follow every ASCII one,
    // with É before €.
    QCOMPARE(order, (QList<qint32> { 5, 4, 2, 3, 1 }));

    // The name list, with the same names and with names that are all ASCII.
    for (bool ascii : { false, true }) {
        TAdminData users;
        for (int i = 0; i < names.size(); ++i) {
            const QByteArray name
                = ascii ? QByteArray(names[i]).replace('\x80', 'E').replace('\xc9', 'e') : names[i];
            addUser(users, i + 1, QString(), 0, 0)->Name = TAnsiText::fromBytes(name);
        }
        TNameListModel list;
        list.FillUsers(users.Users);
        QStringList shown;
        for (int row = 0; row < list.rowCount(); ++row)
            shown << list.index(row).data().toString();
        QCOMPARE(shown,
            ascii
                ? QStringList({ u"al"_s, u"Alpha"_s, u"emile long name"_s, u"Euro"_s, u"zeta"_s })
                : QStringList({ u"al"_s, u"Alpha"_s, u"zeta"_s, u"\u00c9mile long name"_s, u"\u20acuro"_s }));
    }
}

void TestListModels::sortKeepsPersistentRows()
{
    TGroupListModel groups;
    groups.Fill(m_data->Groups, m_data->Devices);
    const QPersistentModelIndex member = groups.index(1, 0, groups.index(1, 0));
    // Persistent indexes follow a sort. east moves from row 0 to row 1 and keeps its column, and
    // the member index still refers to Tx2 under North, which is now row 0.
    const QPersistentModelIndex east = groups.index(0, 2);
    groups.headerClick(0);
    QCOMPARE(east.row(), 1);
    QCOMPARE(east.column(), 2);
    QCOMPARE(groups.groupAt(east)->Name, QStringLiteral("east"));
    QCOMPARE(member.parent().row(), 0);
    QCOMPARE(groups.memberAt(member)->Device->Name, QStringLiteral("Tx2"));
}

void TestListModels::stableForEqualKeys()
{
    TAdminData data;
    for (int i = 0; i < 6; ++i)
        addUser(data, i + 1, i % 2 ? QStringLiteral("same") : QStringLiteral("SAME"), day(2024, 1, 1), 0);
    TUserListModel users;
    users.Fill(data.Users);
    for (Qt::SortOrder order : { Qt::AscendingOrder, Qt::DescendingOrder }) {
        users.sort(TUserListModel::colCreated, order);
        for (int row = 0; row < 6; ++row)
            QCOMPARE(users.userAt(users.index(row, 0))->ID, row + 1);
    }
}

void TestListModels::valueSortFollowsShownText()
{
    TAdminData data;
    build(data);
    const QList<QByteArray> values = { "8750-10800", "10000-8800", "9000", "9000\tZed", "9000\talpha", "x-1",
        "8700-9000", "12345678-1", "-5-9000", "abc", "10795" };
    qint32 id = 5000;
    for (const QByteArray &value : values)
        addRule(data.Rules, id++, 3, 10, value.contains('-') ? 1 : 0, value);
    addRule(data.Rules, id++, 3, 10, 5, "1");
    TRuleListModel rules;
    rules.fillForUser(data.Users.FindByID(3), data.Rules, data.Groups);
    for (Qt::SortOrder order : { Qt::AscendingOrder, Qt::DescendingOrder }) {
        rules.sort(TRuleListModel::colValue, order);
        // Adjacent rows must be in CompareText order of their shown value text. The row number
        // names the failure.
        for (int row = 1; row < rules.rowCount(); ++row) {
            const int c = ListSort::CompareText(RuleValueText(*rules.ruleAt(rules.index(row - 1, 0))),
                RuleValueText(*rules.ruleAt(rules.index(row, 0))));
            QVERIFY2(order == Qt::AscendingOrder ? c <= 0 : c >= 0, qPrintable(QString::number(row)));
        }
    }
}

void TestListModels::compareTextFoldsOnlyAtoZ()
{
    using ListSort::CompareText;
    QCOMPARE(CompareText(u"abc", u"ABC"), 0);
    QVERIFY(CompareText(u"a", u"B") < 0);
    QVERIFY(CompareText(u"ab", u"abc") < 0);
    // Folding goes to upper case: "_" (0x5F) sorts after every letter.
    QVERIFY(CompareText(u"_", u"z") > 0);
    // Only a to z are folded; é and É stay different.
    QVERIFY(CompareText(u"é", u"É") != 0);
    const std::vector<QStringView> texts = { u"b", u"A", u"a", u"", u"B" };
    // Ranks are dense places among the distinct folded texts: "" is 0, a and A are 1, b and B are
    // 2.
    QCOMPARE(ListSort::TextRanks(texts), (std::vector<quint32> { 2, 1, 1, 0, 2 }));
    // Texts that agree beyond the part compared as numbers.
    const std::vector<QStringView> longer
        = { u"abcdefghijklmnoZ", u"ABCDEFGHIJKLMNOa", u"abcdefghijkl", u"abcdefghijklmnoa", u"abcdefghijk" };
    // Folding makes "...mnoa" equal to "...MNOa" (rank 2). Since 'A' comes before 'Z', both sort
    // before "...mnoZ" (rank 3), and the prefixes rank lower still.
    QCOMPARE(ListSort::TextRanks(longer), (std::vector<quint32> { 3, 2, 1, 2, 0 }));
}

void TestListModels::textRanksFollowCompareText_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("none") << QStringList();
    QTest::newRow("folded and equal") << QStringList({ u"b"_s, u"A"_s, u"a"_s, QString(), u"B"_s, u"_"_s });
    // Texts that agree on whole words of the sort and differ after them, or end inside one.
    QTest::newRow("agree beyond words")
        << QStringList({ u"abcdefghijklmnoZ"_s, u"ABCDEFGHIJKLMNOa"_s, u"abcdefghijkl"_s,
               u"abcdefghijklmnoa"_s, u"abcdefghijk"_s, u"abcdefgh"_s, u"abcdefghABCDEFGHabcdefghABCDEFGH!"_s,
               u"abcdefghABCDEFGHabcdefghABCDEFGH"_s, u"abcdefghABCDEFGHabcdefghABCDEFG"_s });
    // A zero unit sorts first, but a text that ends sooner sorts before it.
    QTest::newRow("zero units") << QStringList({ u"ab"_s, QStringLiteral("ab\0"), QStringLiteral("ab\0c"),
        u"ab"_s, u"a"_s, QStringLiteral("\0"), QString(), QStringLiteral("abcdefgh\0") });
    // Many texts that agree on hundreds of units: the sort goes word by word through them.
    QStringList alike;
    for (int i = 0; i < 60; ++i)
        alike << QString(300, u'q') + QString::number(i % 7) + QString(i % 3, u'z');
    QTest::newRow("long and alike") << alike;
    // A small alphabet makes ties at every depth; a fixed seed keeps it the same set.
    QStringList random;
    quint32 seed = 12345;
    // A linear congruential step whose upper bits serve as the random numbers. The fixed seed
    // repeats the same 3000 texts on every run.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    const QString alphabet = QStringLiteral("aAbB_\0z");
    for (int i = 0; i < 3000; ++i) {
        QString text;
        for (quint32 n = next() % 20; n > 0; --n)
            text += alphabet[next() % alphabet.size()];
        random << text;
    }
    QTest::newRow("random") << random;
}

void TestListModels::textRanksFollowCompareText()
{
    QFETCH(QStringList, texts);
    // The views point into texts, which outlives them for the whole slot.
    const std::vector<QStringView> views(texts.begin(), texts.end());
    const std::vector<quint32> ranks = ListSort::TextRanks(views);
    QCOMPARE(ranks.size(), views.size());
    // What the ranks must be: each text's place among the distinct texts in CompareText order.
    std::vector<QStringView> distinct = views;
    auto less = [](QStringView a, QStringView b) { return ListSort::CompareText(a, b) < 0; };
    std::sort(distinct.begin(), distinct.end(), less);
    distinct.erase(std::unique(distinct.begin(), distinct.end(),
                       [](QStringView a, QStringView b) { return ListSort::CompareText(a, b) == 0; }),
        distinct.end());
    for (size_t i = 0; i < views.size(); ++i) {
        const auto place
            = std::lower_bound(distinct.begin(), distinct.end(), views[i], less) - distinct.begin();
        QVERIFY2(ranks[i] == static_cast<quint32>(place), qPrintable(texts[static_cast<qsizetype>(i)]));
    }
    // The same texts as ASCII code-page bytes rank alike; one other byte, and they are not ranked.
    std::vector<QByteArray> bytes;
    for (const QString &text : texts)
        bytes.push_back(text.toLatin1());
    auto byteText = [&bytes](size_t i) { return QByteArrayView(bytes[i]); };
    QCOMPARE(ListSort::AsciiTextRanks(bytes.size(), byteText), std::optional(ranks));
    if (!bytes.empty()) {
        // A single non-ASCII byte anywhere makes AsciiTextRanks decline the whole list and return
        // nullopt.
        bytes.back().append('\xe9');
        QCOMPARE(ListSort::AsciiTextRanks(bytes.size(), byteText), std::nullopt);
    }
}

void TestListModels::nameListSorted()
{
    TNameListModel names;
    QAbstractItemModelTester tester(&names, QAbstractItemModelTester::FailureReportingMode::QtTest);
    names.FillUsers(m_data->Users);
    QCOMPARE(column(names, 0),
        QStringList({ QStringLiteral("Alice"), QStringLiteral("bob"), QStringLiteral("carl") }));
    QCOMPARE(names.userAt(1)->ID, 1);
    QCOMPARE(names.rowOfID(3), 2);
    // An unknown ID has row -1.
    QCOMPARE(names.rowOfID(42), -1);
    names.FillTemplates(m_data->Templates);
    QCOMPARE(column(names, 0), QStringList({ QStringLiteral("advanced"), QStringLiteral("Basic") }));
    QCOMPARE(names.templateAt(1)->ID, 20);
    // FillTemplates replaces the users, so userAt then returns null.
    QCOMPARE(names.userAt(1), nullptr);
}

QTEST_MAIN(TestListModels)
#include "tst_listmodels.moc"

void TestListModels::filterShownTexts_data()
{
    QTest::addColumn<int>("list"); // 0 users, 1 devices, 2 rules of Alice
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("shown"); // first column, in display order

    // The creation time is formatted with the same helper the cells use, so the filter is checked
    // against the shown text.
    const QString bobCreated = DateTimeText(day(2024, 3, 1));
    QTest::newRow("users: no filter") << 0 << QString() << QStringList { u"Alice"_s, u"bob"_s, u"carl"_s };
    QTest::newRow("users: case ignored") << 0 << u"aLI"_s << QStringList { u"Alice"_s };
    QTest::newRow("users: another column") << 0 << u"ADMIN"_s << QStringList { u"Alice"_s };
    // Empty cells match through the "N/A" they show.
    QTest::newRow("users: N/A of empty cells")
        << 0 << u"n/a"_s << QStringList { u"Alice"_s, u"bob"_s, u"carl"_s };
    QTest::newRow("users: date-time as shown") << 0 << bobCreated << QStringList { u"bob"_s };
    QTest::newRow("users: nothing") << 0 << u"zzz"_s << QStringList {};
    // Each cell is matched on its own, so a filter spanning two cells finds nothing.
    QTest::newRow("users: not across cells") << 0 << u"bob\nuid1"_s << QStringList {};
    QTest::newRow("devices: address") << 1 << u"10.1.1.2"_s << QStringList { u"Tx2"_s };
    QTest::newRow("devices: stream address") << 1 << u"200.0"_s << QStringList { u"Tx1"_s };
    // The masked password text is searched, not the password itself.
    QTest::newRow("devices: masked password not searched") << 1 << u"pw1"_s << QStringList {};
    QTest::newRow("rules: group name") << 2 << u"north"_s << QStringList { u"North"_s };
    QTest::newRow("rules: value text") << 2 << u"87.5"_s << QStringList { u"North"_s };
    // The rule of a missing group, and the permission rule, whose value is empty.
    QTest::newRow("rules: N/A") << 2 << u"N/a"_s << QStringList { u"N/A"_s, u"east"_s };
}

void TestListModels::filterShownTexts()
{
    QFETCH(int, list);
    QFETCH(QString, filter);
    QFETCH(QStringList, shown);
    m_data->Devices.Items(0)->Password = QStringLiteral("pw1");
    TUserListModel users;
    users.Fill(m_data->Users);
    TDeviceListModel devices;
    devices.Fill(m_data->Devices);
    TRuleListModel rules;
    rules.fillForUser(m_data->Users.FindByID(2), m_data->Rules, m_data->Groups);
    TAdminListModel *models[] = { &users, &devices, &rules };
    TAdminListModel *model = models[list];
    model->SetFilter(filter);
    QCOMPARE(column(*model, 0), shown);
    QCOMPARE(model->isFiltered(), !filter.isEmpty());
    // isFiltered holds only while a non-empty filter is set. Clearing the filter brings back every
    // source item.
    model->SetFilter(QString());
    QCOMPARE(model->rowCount(), model->sourceItemCount());
}

void TestListModels::filterGroupMembers_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QStringList>("northMembers");
    QTest::newRow("member keeps its group, others hidden")
        << u"tx2"_s << QStringList { u"North"_s } << QStringList { u"Tx2"_s };
    QTest::newRow("matching group shows all members")
        << u"NORTH"_s << QStringList { u"North"_s } << QStringList { u"Tx1"_s, u"Tx2"_s };
    QTest::newRow("members of both kinds")
        << u"tx"_s << QStringList { u"North"_s } << QStringList { u"Tx1"_s, u"Tx2"_s };
    QTest::newRow("group without members") << u"eas"_s << QStringList { u"east"_s } << QStringList {};
    QTest::newRow("nothing") << u"Tx9"_s << QStringList {} << QStringList {};
}

void TestListModels::filterGroupMembers()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, northMembers);
    TGroupListModel model;
    model.Fill(m_data->Groups, m_data->Devices);
    model.SetFilter(filter);
    QCOMPARE(column(model, 0), groups);
    const int north = static_cast<int>(groups.indexOf(u"North"_s));
    // Rows without North have no members to check.
    if (north < 0)
        return;
    const QModelIndex parent = model.index(north, 0);
    QStringList members;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex member = model.index(row, TGroupListModel::colDevices, parent);
        members << member.data().toString();
        // The row's references follow what it shows.
        QCOMPARE(model.memberAt(member)->Device->Name, members.last());
        QCOMPARE(model.parent(member), parent);
    }
    QCOMPARE(members, northMembers);
}

void TestListModels::filterKeepsMatchingSelection()
{
    TGroupListModel groups;
    groups.Fill(m_data->Groups, m_data->Devices);
    QItemSelectionModel selection(&groups);
    const QModelIndex north = groups.index(1, 0);
    selection.setCurrentIndex(
        groups.index(1, 0, north), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    groups.SetFilter(u"tx2"_s);
    QCOMPARE(selection.selectedRows().size(), 1);
    QCOMPARE(groups.memberAt(selection.selectedRows().first())->Device->Name, u"Tx2"_s);
    // The selected member Tx2 stays selected and moves to row 0, the only member shown.
    QCOMPARE(selection.selectedRows().first().row(), 0); // the only member shown
    const int northItem = groups.itemOf(groups.index(0, 0));
    // childRow maps a source member to its shown row, or -1 while the filter hides it.
    QCOMPARE(groups.childRow(northItem, 1), 0);
    QCOMPARE(groups.childRow(northItem, 0), -1);
    groups.SetFilter(QString());
    QCOMPARE(groups.memberAt(selection.selectedRows().first())->Device->Name, u"Tx2"_s);
    // A row the filter hides leaves nothing selected, and the filter's end brings nothing back
    // (the list's view does that).
    groups.SetFilter(u"east"_s);
    QVERIFY(selection.selectedRows().isEmpty());
    groups.SetFilter(QString());
    QVERIFY(selection.selectedRows().isEmpty());

    TUserListModel users;
    users.Fill(m_data->Users);
    QItemSelectionModel userSelection(&users);
    // The current index follows the row as well: carl moves from row 2 to row 0.
    userSelection.setCurrentIndex(
        users.index(2, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    users.SetFilter(u"CARL"_s);
    QCOMPARE(userSelection.selectedRows().size(), 1);
    QCOMPARE(users.userAt(userSelection.selectedRows().first())->Name, u"carl"_s);
    QCOMPARE(userSelection.currentIndex().row(), 0);
}

void TestListModels::filterSurvivesSortAndRefill()
{
    m_data->Users.FindByID(3)->Info = u"Administrator"_s;
    TUserListModel users;
    users.Fill(m_data->Users);
    users.SetFilter(u"admin"_s); // Alice, carl
    QCOMPARE(column(users, 0), QStringList({ u"Alice"_s, u"carl"_s }));
    // Sorting applies to the filtered rows. The click flips the name sort to descending, and a new
    // column starts ascending.
    users.headerClick(TUserListModel::colName);
    QCOMPARE(column(users, 0), QStringList({ u"carl"_s, u"Alice"_s }));
    users.headerClick(TUserListModel::colCreated);
    QCOMPARE(column(users, 0), QStringList({ u"Alice"_s, u"carl"_s }));
    // A reload keeps the filter, over the new records.
    m_data->Users.FindByID(1)->Info = u"admin"_s;
    // A refill applies the kept filter to the new records, so bob now matches too.
    users.Fill(m_data->Users);
    QCOMPARE(column(users, 0), QStringList({ u"Alice"_s, u"bob"_s, u"carl"_s }));
    QCOMPARE(users.filter(), u"admin"_s);
    users.Clear();
    QCOMPARE(users.rowCount(), 0);
}

void TestListModels::filterFollowsRevealedPasswords()
{
    m_data->Devices.Items(2)->Password = u"Secret7"_s;
    TDeviceListModel devices;
    devices.Fill(m_data->Devices);
    // Only the revealed password text is searched, so the filter matches "Secret7" only while
    // passwords are shown.
    devices.SetFilter(u"secret"_s);
    QCOMPARE(devices.rowCount(), 0);
    devices.setRevealPasswords(true);
    QCOMPARE(column(devices, 0), QStringList { u"Tx3"_s });
    devices.setRevealPasswords(false);
    QCOMPARE(devices.rowCount(), 0);
}

void TestListModels::filteredModelsPassTester()
{
    TGroupListModel groups;
    TUserListModel users;
    QAbstractItemModelTester t1(&groups, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester t2(&users, QAbstractItemModelTester::FailureReportingMode::QtTest);
    groups.Fill(m_data->Groups, m_data->Devices);
    users.Fill(m_data->Users);
    // The filters include one that matches nothing and an empty one, each followed by a sort under
    // the testers.
    for (const QString &filter : { u"t"_s, u"tx1"_s, u"north"_s, u"zz"_s, QString(), u"east"_s }) {
        groups.SetFilter(filter);
        users.SetFilter(filter);
        groups.headerClick(0);
        users.headerClick(0);
    }
    groups.Fill(m_data->Groups, m_data->Devices);
    groups.Clear();
}

// Typing on searches only the rows the last text found; every step must show what a search of
// all rows shows.
void TestListModels::filterNarrowsAsTyped()
{
    TAdminData data;
    // Names run from user00 to user99, so each filter's matches can be listed directly.
    for (int i = 0; i < 100; ++i)
        addUser(data, i + 1, u"user%1"_s.arg(i, 2, 10, QLatin1Char('0')), day(2024, 3, 1), day(2030, 1, 1));
    TUserListModel users;
    users.Fill(data.Users);
    const auto expected = [&](const QString &filter) {
        QStringList names;
        for (int i = 0; i < 100; ++i) {
            const QString name = u"user%1"_s.arg(i, 2, 10, QLatin1Char('0'));
            if (name.contains(filter, Qt::CaseInsensitive))
                names << name;
        }
        return names;
    };
    // Filters first narrow, then widen, then change to an unrelated text, clear, and repeat. Every
    // step must equal a fresh search over all rows.
    for (const QString &filter : { u"user1"_s, u"USER12"_s, u"user123"_s, u"user12"_s, u"ser1"_s, u"ser"_s,
             u"ser17"_s, u"user17"_s, u"r0"_s, u"r09"_s, QString(), u"r09"_s }) {
        users.SetFilter(filter);
        QCOMPARE(column(users, 0), filter.isEmpty() ? expected(u""_s) : expected(filter));
    }
}

// The filter's copy of the texts is made after a fill while the event loop is idle, not at the
// first keystroke; a keystroke before it is complete completes it.
void TestListModels::filterCopyMadeWhileIdle()
{
    TAdminData data;
    // 20000 users are enough that the idle copy cannot be done yet right after Fill.
    for (int i = 0; i < 20000; ++i)
        addUser(data, i + 1, u"name%1"_s.arg(i), day(2024, 3, 1), day(2030, 1, 1));
    TUserListModel users;
    users.Fill(data.Users);
    QVERIFY(!users.filterIndexReady());
    users.SetFilter(u"name1999"_s);
    QVERIFY(users.filterIndexReady());
    // A filter set before the copy is ready builds it at once. It matches name1999 plus name19990
    // to name19999, 11 rows.
    QCOMPARE(users.rowCount(), 11); // name1999, name19990 to name19999
    users.SetFilter(QString());

    users.Fill(data.Users);
    QVERIFY(!users.filterIndexReady());
    // QTRY keeps processing events for up to 30 s, which lets the idle work finish.
    QTRY_VERIFY_WITH_TIMEOUT(users.filterIndexReady(), 30000);
    users.SetFilter(u"NAME1999"_s);
    QCOMPARE(users.rowCount(), 11);
    users.Clear();
    // After Clear there is nothing to copy, so the copy counts as ready.
    QVERIFY(users.filterIndexReady());
}

void TestListModels::filterDateTextsAsShown()
{
    // A zone whose clocks change (the last Sundays of March and October 2024): the filter's
    // texts of a day on which they do, and of the days around it, are the shown ones.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // tzset makes the C library's local time follow the new TZ value.
    tzset();
    ListFilter::TDateTimeTexts texts;
    for (int d : { 30, 31 }) {
        for (int minute = 0; minute < 24 * 60; minute += 7) {
            for (int month : { 3, 10 }) {
                // Minutes step by 7 through both days of each month. The added 0.4 s keeps values
                // off exact second boundaries.
                const double value = day(2024, month, d) + minute / 1440.0 + 0.4 / 86400;
                QCOMPARE(texts.DateTime(value), DateTimeText(value));
                QCOMPARE(texts.Date(value), DateText(value));
            }
        }
    }
    // Negative, zero, fractional and huge values must format the same way too.
    for (double value : { -1.25, 0.0, 45000.999999, 1e300, -3e6 })
        QCOMPARE(texts.DateTime(value), DateTimeText(value));
    // TZ is restored, or removed if it was not set before.
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
}

void TestListModels::deviceStateColumn()
{
    using TCell = TDeviceListModel::TStateCell;
    QHash<qint32, TCell> states;
    TDeviceListModel devices;
    devices.Fill(m_data->Devices);
    QCOMPARE(devices.headerData(TDeviceListModel::colState, Qt::Horizontal).toString(), u"State"_s);
    QCOMPARE(devices.columnCount(), TDeviceListModel::colState + 1);
    auto state = [&](int row) { return devices.index(row, TDeviceListModel::colState); };
    // Before any source, and before the first check: empty, not "N/A".
    QCOMPARE(state(0).data().toString(), QString());
    // Until a state is stored for a device, the source returns a default cell, which shows empty
    // text.
    devices.setStateSource([&states](const TDevice &d) { return states.value(d.ID); });
    QCOMPARE(state(0).data().toString(), QString());

    states[1] = { u"Idle"_s, u"Last answer: now"_s, TCell::smNone };
    states[2] = { u"Monitor Mode"_s, u"Last answer: then"_s, TCell::smBusy };
    states[3] = { u"Unreachable"_s, QString(), TCell::smUnreachable };
    // The filter reads the states as they are when it runs.
    devices.SetFilter(u"mode"_s);
    QCOMPARE(column(devices, 0), QStringList { u"Tx2"_s });
    QSignalSpy changed(&devices, &QAbstractItemModel::dataChanged);
    devices.SetFilter(QString());
    // statesChanged emits dataChanged so the state cells repaint.
    devices.statesChanged();
    QVERIFY(changed.count() >= 1);
    QCOMPARE(state(1).data().toString(), u"Monitor Mode"_s);
    QCOMPARE(state(1).data(Qt::ToolTipRole).toString(), u"Last answer: then"_s);
    // Without a tip of its own a cell shows its text as the tip.
    QCOMPARE(state(2).data(Qt::ToolTipRole).toString(), u"Unreachable"_s);
    // Busy and unreachable rows are marked in every cell; a free one is not.
    QVERIFY(!devices.index(0, 0).data(Qt::ForegroundRole).isValid());
    // Busy rows get busyColor and unreachable rows get unreachableColor, in every cell.
    QCOMPARE(devices.index(1, 0).data(Qt::ForegroundRole).value<QColor>(), TDeviceListModel::busyColor());
    QCOMPARE(devices.index(2, TDeviceListModel::colIP).data(Qt::ForegroundRole).value<QColor>(),
        TDeviceListModel::unreachableColor());

    // Sorted by state, and sorted again when states change, the selection going along.
    QItemSelectionModel selection(&devices);
    selection.setCurrentIndex(
        devices.index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    devices.headerClick(TDeviceListModel::colState);
    QCOMPARE(column(devices, TDeviceListModel::colState),
        QStringList({ u"Idle"_s, u"Monitor Mode"_s, u"Unreachable"_s }));
    states[1] = { u"Unreachable"_s, QString(), TCell::smUnreachable };
    states[3] = { u"GSM Mode"_s, QString(), TCell::smBusy };
    // statesChanged sorts again by the new states: GSM Mode (Tx3), Monitor Mode (Tx2), Unreachable
    // (Tx1). The selection stays on Tx1.
    devices.statesChanged();
    QCOMPARE(column(devices, 0), QStringList({ u"Tx3"_s, u"Tx2"_s, u"Tx1"_s }));
    QCOMPARE(devices.deviceAt(selection.selectedRows().first())->ID, 1);

    // A filter on the state text follows the states.
    devices.SetFilter(u"unreach"_s);
    QCOMPARE(column(devices, 0), QStringList { u"Tx1"_s });
    states[2] = { u"Unreachable"_s, QString(), TCell::smUnreachable };
    // statesChanged also runs the filter again, so Tx2 joins once it becomes unreachable.
    devices.statesChanged();
    QCOMPARE(column(devices, 0), QStringList({ u"Tx1"_s, u"Tx2"_s }));
}
