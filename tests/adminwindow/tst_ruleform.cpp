/*
 * Exercises the rule editor dialog against a fixture of two groups and five rules, driving its
 * widgets directly and reading results back from the dialog's own copy through Rules(). Before
 * each test, init installs a prompt hook: message boxes are logged to m_messages and answered with
 * m_answer, and input boxes go to the optional m_input callback. init then rebuilds the containers
 * and opens a fresh form for Owner, and cleanup destroys that form before removing the hook. The
 * tests cover the sorted group list, what each group shows, the error and confirmation boxes, and
 * that edits survive switching groups and emptying the source containers.
 */
#include "../admin/TestStrings.h"
#include "DialogPrompts.h"
#include "GroupManager.h"
#include "ListFixture.h"
#include "RuleForm.h"
#include "RuleValues.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

// The owner the form is opened for; the fixture's rule 14 belongs to owner 6 and must not appear
// in the form.
constexpr qint32 Owner = 5;
constexpr qint32 West = 1;
constexpr qint32 East = 2;

// Collects the item texts in row order, so a whole list can be compared at once against strings().
QStringList texts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

// The rule editor dialog: what it shows per group and what its commands do to the copy, with the
// message boxes answered through the hook.
class TestRuleForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void showsTheFirstGroupSorted();
    void listBoxesIgnoreCase();
    void addChannelDuplicates();
    void aliasIsLimitedOnAdd();
    void addRange_data();
    void addRange();
    void editChannel_data();
    void editChannel();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void tickAndUntick();
    void allowAll();
    void switchingGroupsKeepsEdits();
    void reloadWhileOpen();

private:
    void selectGroup(const char *name);

    // Source containers the form is built from; init empties and refills them before every test.
    TRuleManager m_rules;
    TGroupManager m_groups;
    std::unique_ptr<TRuleForm> m_form;
    QStringList m_messages; // "title: text"
    // The reply to every non-input prompt; init resets it to Yes, and a test that needs another
    // answer sets it after init.
    QMessageBox::StandardButton m_answer = QMessageBox::Yes;
    // Answers input boxes; empty: a real box.
    std::function<std::optional<QMessageBox::StandardButton>(TPrompt &)> m_input;
};

void TestRuleForm::initTestCase()
{
    // The C locale gives dot decimals, so formatting that follows the default locale yields texts
    // such as " 88.00 MHz".
    QLocale::setDefault(QLocale::c());
}

void TestRuleForm::init()
{
    m_messages.clear();
    m_answer = QMessageBox::Yes;
    // An input prompt goes to m_input when one is set, and returning nullopt leaves the box to be
    // shown for real; every other prompt is logged as "Title: Text" and answered with m_answer.
    SetPromptHook([this](TPrompt &prompt) -> std::optional<QMessageBox::StandardButton> {
        if (prompt.Kind == TPrompt::pkInput)
            return m_input ? m_input(prompt) : std::nullopt;
        m_messages << prompt.Title + QStringLiteral(": ") + prompt.Text;
        return m_answer;
    });
    m_groups.Clear();
    ListFixture::addGroup(m_groups, West, QStringLiteral("West"));
    ListFixture::addGroup(m_groups, East, QStringLiteral("East"));
    m_rules.Clear();
    // West gets channel 8800 with alias X after a tab, shown as " 88.00 MHz [ X ]", then range
    // 9000-9500, shown as 90.00 to 95.00 MHz, then Loggers. East gets RDS from Owner and a channel
    // from owner 6.
    ListFixture::addRule(m_rules, 10, Owner, West, rtFrequency, "8800\tX");
    ListFixture::addRule(m_rules, 11, Owner, West, rtRange, "9000-9500");
    ListFixture::addRule(m_rules, 12, Owner, West, rtLoggers, "1");
    ListFixture::addRule(m_rules, 13, Owner, East, rtRDS, "1");
    ListFixture::addRule(m_rules, 14, 6, East, rtFrequency, "9900");
    // The form is opened for Owner over both containers, so every test starts with a new copy of
    // the rules.
    m_form = std::make_unique<TRuleForm>(nullptr, Owner, m_rules, m_groups);
}

void TestRuleForm::cleanup()
{
    // The form goes first, then the hook and the input answerer, so the next test's init starts
    // with none of them left over.
    m_form.reset();
    SetPromptHook({});
    m_input = {};
}

void TestRuleForm::selectGroup(const char *name)
{
    // Matches the visible group name exactly. If the count is not 1, QCOMPARE returns from this
    // helper only, and the caller goes on with the previous selection.
    const QList<QListWidgetItem *> items
        = m_form->lbGroups->findItems(QString::fromLatin1(name), Qt::MatchExactly);
    QCOMPARE(items.size(), 1);
    m_form->lbGroups->setCurrentItem(items.first());
}

// Groups are listed by name, and the first one, East, is selected on opening even though West was
// added first.
void TestRuleForm::showsTheFirstGroupSorted()
{
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Rule"));
    QCOMPARE(texts(m_form->lbGroups), strings({ "East", "West" }));
    QCOMPARE(m_form->SelectedGroup()->ID, East);
    QVERIFY(m_form->lbFreqs->count() == 0); // the other owner's channel is not shown
    QVERIFY(m_form->cbRDS->isChecked());
    QVERIFY(!m_form->cbLoggers->isChecked());
    selectGroup("West");
    // Each frequency is shown with two decimals, padded to a fixed width, followed by the alias in
    // brackets.
    QCOMPARE(texts(m_form->lbFreqs), strings({ " 88.00 MHz [ X ]" }));
    QCOMPARE(texts(m_form->lbRanges), strings({ " 90.00 -  95.00 MHz" }));
    QVERIFY(!m_form->cbRDS->isChecked());
    QVERIFY(m_form->cbLoggers->isChecked());
    // isVisibleTo checks against the form itself, so it holds even though the form is never shown.
    QVERIFY(!m_form->btnEditRange->isVisibleTo(m_form.get()));
    // The channel actions are enabled only once a channel row is current; with no range row
    // current, range delete stays disabled.
    QVERIFY(!m_form->ac_EditChannel->isEnabled());
    m_form->lbFreqs->setCurrentRow(0);
    QVERIFY(m_form->ac_EditChannel->isEnabled());
    QVERIFY(m_form->ac_DelChannel->isEnabled());
    QVERIFY(!m_form->ac_DelRange->isEnabled());
}

void TestRuleForm::listBoxesIgnoreCase()
{
    // The group names differ in case. The expected order alpha, Beta, charlie, Delta is
    // case-insensitive, whereas ordering by code unit would put Beta and Delta first.
    TGroupManager groups;
    ListFixture::addGroup(groups, 1, QStringLiteral("Beta"));
    ListFixture::addGroup(groups, 2, QStringLiteral("Delta"));
    ListFixture::addGroup(groups, 3, QStringLiteral("alpha"));
    ListFixture::addGroup(groups, 4, QStringLiteral("charlie"));
    TRuleManager rules;
    // Two aliases of one channel, as a server that never saw the editor may hold them.
    ListFixture::addRule(rules, 10, Owner, 3, rtFrequency, "8800\tBx");
    ListFixture::addRule(rules, 11, Owner, 3, rtFrequency, "8800\tax");
    TRuleForm form(nullptr, Owner, rules, groups);
    QCOMPARE(texts(form.lbGroups), strings({ "alpha", "Beta", "charlie", "Delta" }));
    // For one frequency the aliases sort case-insensitively too, so ax comes before Bx.
    QCOMPARE(texts(form.lbFreqs), strings({ " 88.00 MHz [ ax ]", " 88.00 MHz [ Bx ]" }));
}

void TestRuleForm::addChannelDuplicates()
{
    selectGroup("West");
    // 88.0 equals West's existing channel, so the add is refused even with a different alias, and
    // the list stays at one row.
    m_form->edFreq->setValue(88.0);
    m_form->edAlias->setText(QStringLiteral("Other"));
    m_form->btnAddChan->click();
    QCOMPARE(m_messages, strings({ "Error: Channel Duplicates!" }));
    QCOMPARE(m_form->lbFreqs->count(), 1);

    m_messages.clear();
    // 87.55 is accepted and sorts before 88.00.
    m_form->edFreq->setValue(87.55);
    m_form->edAlias->setText(QStringLiteral("Radio1"));
    m_form->btnAddChan->click();
    QVERIFY(m_messages.isEmpty());
    QCOMPARE(texts(m_form->lbFreqs), strings({ " 87.55 MHz [ Radio1 ]", " 88.00 MHz [ X ]" }));
    // The edits start afresh after a change.
    QCOMPARE(m_form->edFreq->value(), 87.0);
    QVERIFY(m_form->edAlias->text().isEmpty());

    // The same frequency in another group is accepted.
    selectGroup("East");
    m_form->edFreq->setValue(88.0);
    m_form->btnAddChan->click();
    QVERIFY(m_messages.isEmpty());
    QCOMPARE(texts(m_form->lbFreqs), strings({ " 88.00 MHz" }));
    // A new rule has ID -1. With an empty alias the value carries no tab: 88.0 is stored as
    // "8800".
    const TRuleArray added = m_form->Rules().RulesOfOwnerGroupType(Owner, East, rtFrequency);
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.first()->ID, -1);
    QCOMPARE(added.first()->Value, QByteArray("8800"));
}

void TestRuleForm::aliasIsLimitedOnAdd()
{
    // Of ten typed characters only eight are kept, the alias edit's limit.
    QTest::keyClicks(m_form->edAlias, QStringLiteral("ABCDEFGHIJ"));
    QCOMPARE(m_form->edAlias->text(), QStringLiteral("ABCDEFGH"));
}

// Every row works on West, which already holds 90-95. For 100 and 90 the ends are swapped, giving
// a new 90-100 listed after it. For 95 and 95 the range is empty, an error. For 95 and 90,
// swapped, it equals 90-95, a duplicate.
void TestRuleForm::addRange_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("ranges");
    QTest::newRow("ends swapped") << 100.0 << 90.0 << QStringList()
                                  << strings({ " 90.00 -  95.00 MHz", " 90.00 - 100.00 MHz" });
    QTest::newRow("empty") << 95.0 << 95.0 << strings({ "Error: Invalid Range!" })
                           << strings({ " 90.00 -  95.00 MHz" });
    QTest::newRow("duplicate swapped")
        << 95.0 << 90.0 << strings({ "Error: Range Duplicates!" }) << strings({ " 90.00 -  95.00 MHz" });
}

void TestRuleForm::addRange()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, ranges);
    selectGroup("West");
    m_form->edFrom->setValue(from);
    m_form->edTo->setValue(to);
    m_form->btnAddRange->click();
    QCOMPARE(m_messages, messages);
    QCOMPARE(texts(m_form->lbRanges), ranges);
}

// Accepting stores "8800\t" followed by the typed alias. Accepting an empty text drops both tab
// and alias. Cancelling leaves "8800\tX".
void TestRuleForm::editChannel_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("new alias") << true << QStringLiteral("A longer alias")
                               << QByteArray("8800\tA longer alias");
    QTest::newRow("alias removed") << true << QString() << QByteArray("8800");
    QTest::newRow("cancelled") << false << QStringLiteral("ignored") << QByteArray("8800\tX");
}

void TestRuleForm::editChannel()
{
    QFETCH(bool, accept);
    QFETCH(QString, typed);
    QFETCH(QByteArray, value);
    QString caption;
    QString prompt;
    QString initial;
    // Records the box's caption, prompt and starting value by reference. On accept it writes typed
    // into box.Value, which the form then reads as the new alias.
    m_input = [&](TPrompt &box) -> std::optional<QMessageBox::StandardButton> {
        caption = box.Title;
        prompt = box.Text;
        initial = box.Value;
        if (accept)
            box.Value = typed;
        return accept ? QMessageBox::Ok : QMessageBox::Cancel;
    };
    selectGroup("West");
    m_form->lbFreqs->setCurrentRow(0);
    m_form->btnEditChan->click();
    QCOMPARE(caption, QStringLiteral("Edit Channel 88.00 MHz"));
    QCOMPARE(prompt, QStringLiteral("Alias:"));
    QCOMPARE(initial, QStringLiteral("X"));
    // The edit changes rule 10 in place, keeping its ID, rather than replacing it.
    const TRule *rule = m_form->Rules().FindByID(10);
    QVERIFY(rule);
    QCOMPARE(rule->Value, value);
    QCOMPARE(m_form->lbFreqs->count(), 1);
}

// The same answer is given to both confirmations in a row.
void TestRuleForm::deleteAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("left");
    QTest::newRow("yes") << int(QMessageBox::Yes) << 0;
    QTest::newRow("no") << int(QMessageBox::No) << 1;
}

void TestRuleForm::deleteAsksFirst()
{
    QFETCH(int, answer);
    QFETCH(int, left);
    m_answer = QMessageBox::StandardButton(answer);
    selectGroup("West");
    m_form->lbRanges->setCurrentRow(0);
    m_form->btnDelRange->click();
    m_form->lbFreqs->setCurrentRow(0);
    m_form->btnDelChan->click();
    QCOMPARE(m_messages, strings({ "Warning: Are You Sure?", "Warning: Are You Sure?" }));
    QCOMPARE(m_form->lbRanges->count(), left);
    QCOMPARE(m_form->lbFreqs->count(), left);
    // The copy holds only Owner's four rules, 10 to 13. Yes removes range 11 and channel 10,
    // leaving 2; No keeps all 4.
    QCOMPARE(m_form->Rules().Count(), 2 + 2 * left);
}

void TestRuleForm::tickAndUntick()
{
    // East's RDS rule came from the server; unticking removes it, ticking adds a new one.
    m_form->cbRDS->click();
    QVERIFY(!m_form->cbRDS->isChecked());
    QVERIFY(m_form->Rules().RulesOfOwnerGroupType(Owner, East, rtRDS).isEmpty());
    m_form->cbRDS->click();
    QVERIFY(m_form->cbRDS->isChecked());
    const TRuleArray rds = m_form->Rules().RulesOfOwnerGroupType(Owner, East, rtRDS);
    QCOMPARE(rds.size(), 1);
    // Ticking again creates a new rule (ID -1, value "1") rather than bringing back the server's
    // rule 13.
    QCOMPARE(rds.first()->ID, -1);
    QCOMPARE(rds.first()->Value, QByteArray("1"));

    m_form->cbListen->click();
    QCOMPARE(m_form->Rules().RulesOfOwnerGroupType(Owner, East, rtListen).size(), 1);
    // Only the clicked box's type changes.
    QCOMPARE(m_form->Rules().RulesOfOwnerGroupType(Owner, East, rtRDS).size(), 1);
    // Changing a permission asks nothing.
    QVERIFY(m_messages.isEmpty());
}

void TestRuleForm::allowAll()
{
    selectGroup("West");
    QVERIFY(m_form->cbLoggers->isChecked());
    // Allow All keeps the channels and replaces every range with a single 87.00 to 108.00 range.
    // It ticks five permissions and unticks Loggers, so rules 11 and 12 leave the copy while
    // channel 10 stays unchanged.
    m_form->btnAllowAll->click();
    QCOMPARE(texts(m_form->lbFreqs), strings({ " 88.00 MHz [ X ]" }));
    QCOMPARE(texts(m_form->lbRanges), strings({ " 87.00 - 108.00 MHz" }));
    for (QCheckBox *box :
        { m_form->cbBandScan, m_form->cbListen, m_form->cbRDS, m_form->cbGSM, m_form->cbEmail })
        QVERIFY2(box->isChecked(), qPrintable(box->objectName()));
    QVERIFY(!m_form->cbLoggers->isChecked());
    QCOMPARE(m_form->Rules().FindByID(10)->Value, QByteArray("8800\tX"));
    QVERIFY(!m_form->Rules().FindByID(11));
    QVERIFY(!m_form->Rules().FindByID(12));
}

// Edits are made on West, then Allow All on East; each group must show its own state again when
// selected. West's RDS stays unticked, so Allow All did not reach it.
void TestRuleForm::switchingGroupsKeepsEdits()
{
    selectGroup("West");
    m_form->edFreq->setValue(101.5);
    m_form->btnAddChan->click();
    m_form->cbGSM->click();
    selectGroup("East");
    m_form->btnAllowAll->click();
    selectGroup("West");
    QCOMPARE(texts(m_form->lbFreqs), strings({ " 88.00 MHz [ X ]", "101.50 MHz" }));
    QVERIFY(m_form->cbGSM->isChecked());
    QVERIFY(!m_form->cbRDS->isChecked());
    selectGroup("East");
    QCOMPARE(texts(m_form->lbRanges), strings({ " 87.00 - 108.00 MHz" }));
    QVERIFY(m_form->cbRDS->isChecked());
    QVERIFY(m_form->cbGSM->isChecked());
}

void TestRuleForm::reloadWhileOpen()
{
    // A reload empties the containers while the dialog is open; it keeps its groups and its copy.
    m_groups.Clear();
    m_rules.Clear();
    // Once the container is empty SelectedGroup gives null, yet the list still offers West and the
    // copy still shows its channel and takes new ones.
    QVERIFY(!m_form->SelectedGroup());
    selectGroup("West");
    QCOMPARE(texts(m_form->lbFreqs), strings({ " 88.00 MHz [ X ]" }));
    m_form->edFreq->setValue(90.0);
    m_form->btnAddChan->click();
    QCOMPARE(m_form->lbFreqs->count(), 2);
    // The editor's original still counts the four Owner rules taken at opening, regardless of the
    // cleared m_rules.
    QCOMPARE(m_form->editor().original().Count(), 4);
}

QTEST_MAIN(TestRuleForm)
#include "tst_ruleform.moc"
