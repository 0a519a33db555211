/*
 * Drives the main window's rule and template actions against a local simulated admin server and
 * checks what they do. Each test calls start, which seeds an in-memory database, starts the
 * simulator on a free port, points the saved config at it and waits for the first full reload.
 * From then on every request the session sends is recorded in m_sent, and prompts are answered
 * through a hook that records their texts. run triggers an action and waits for the reload that
 * follows any send, so each test can compare the exact requests and then the reloaded data.
 * Dialogs that an action opens are handled by callbacks registered beforehand with onModal or
 * onRuleForm.
 */
#include "../admin/RuleBytes.h"
#include "AdminDatabase.h"
#include "AdminLists.h"
#include "AdminServerSim.h"
#include "AppPaths.h"
#include "Commands.h"
#include "DialogPrompts.h"
#include "FetchAll.h"
#include "GroupForm.h"
#include "MainForm.h"
#include "ModalDialogs.h"
#include "RecordStream.h"
#include "RuleForm.h"
#include "SelectForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <memory>

namespace {

const QString Password = QStringLiteral("rules-test-secret");
// Status memo line for a successful ADMING answer. reloads counts these lines, and every change
// the tests expect ends with that full reload.
const QString Ready = QStringLiteral("Ready:ADMING:200");

// The simulator's IDs for the records seeded below, in the order they are made.
enum : qint32 { Alice = 1, Bob = 2 };
// Group IDs. They exist only when seed runs with groups.
enum : qint32 { West = 1, East = 2 };
// Template IDs. The seeded rules give templates one, one, two and zero rules in this order, so
// Empty is the only template without rules.
enum : qint32 { AliasTemplate = 1, SwappedTemplate = 2, FreshTemplate = 3, EmptyTemplate = 4 };

// A request as the session was asked to send it: its code, a blank, and its record stream.
QByteArray request(const char *code, const QByteArray &data = {})
{
    // The blank is kept even when there is no data, so request("ADMING") is "ADMING " with a
    // trailing space, as the recorder in start builds it.
    return QByteArray(code) + ' ' + data;
}

} // namespace

// The rule and template actions of the main window against the simulated server: the requests they
// send (code and record bytes, before scrambling), their checks, questions and enabled state, and
// what the server holds after the reload.
class TestMainFormRules : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void enabling();
    void okWithoutChangesSendsNothing();
    void aliasChangeIsOneUpdate();
    void removeTwoAddOne();
    void editsOutliveReloadAndClose_data();
    void editsOutliveReloadAndClose();
    void templateEditsUseTemplateCodes();
    void deleteRule();
    void deleteAllRules_data();
    void deleteAllRules();
    void deleteTemplateRules();
    void deleteTemplateWithRulesIsRefused();
    void noGroups();
    void newAndRenameTemplate();
    void applyTemplate_data();
    void applyTemplate();

private:
    // Fills the database through the same request codes the server takes. Without groups, no
    // groups or rules are made.
    void seed(bool withGroups = true);
    // Must run first in each test, because every other helper uses the form, simulator or database
    // it creates.
    void start(bool withGroups = true);
    // Makes the list row whose model ID is id current and selected. Fails the test if the view's
    // model is not a TNameListModel or has no such ID.
    void selectListItem(QListView *box, qint32 id);
    // Walks the rule rows, selecting each in turn, and stops at the first whose rule has the given
    // Value. The selection stays on that row.
    void selectRuleRow(TAdminTreeView *list, const QByteArray &value);
    // Runs `act` on the rule editor once the action has opened it; `act` closes it.
    void onRuleForm(std::function<void(TRuleForm *)> act);
    // Registers act for the next modal dialog of type T. Afterwards m_dialogs reports whether one
    // was handled, closed or failed.
    template <class T> void onModal(std::function<void(T *)> act);
    // Triggers the action and, when it sent anything, waits for the reload it asks for.
    void run(TActionId id);
    // Answers the shared boxes and the dialogs' boxes with m_answer, and input boxes with
    // m_input (a real box while it is null).
    void setPromptAnswers();
    // Counts completed full reloads, including the one at start, so after start it is 1.
    int reloads() const { return memo().count(Ready); }
    QStringList memo() const
    {
        return m_form->statusMemo()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Declared in creation order. cleanup resets them in the reverse order, because the simulator
    // holds a reference to the database.
    std::unique_ptr<TAdminDatabase> m_db;
    std::unique_ptr<TAdminServerSim> m_sim;
    std::unique_ptr<TMainForm> m_form;
    // Every request the session was about to send after start's first reload, built by request.
    QList<QByteArray> m_sent;
    // Texts of prompts with an empty title.
    QStringList m_boxes;
    // Prompts with a title, stored as "Title: Text".
    QStringList m_dialogBoxes;
    // Button returned for every prompt that is not an input box. init resets it to Yes for each
    // test.
    QMessageBox::StandardButton m_answer = QMessageBox::Yes;
    QString m_input;
    TModalDialogs m_dialogs;
};

void TestMainFormRules::init()
{
    // Test functions share this object, so what one test recorded or set is cleared before the
    // next one runs.
    m_sent.clear();
    m_boxes.clear();
    m_dialogBoxes.clear();
    m_answer = QMessageBox::Yes;
    m_dialogs.reset();
    setPromptAnswers();
}

void TestMainFormRules::setPromptAnswers()
{
    // clear makes m_input null, which sends input prompts to a real box until a test sets a value.
    m_input.clear();
    SetPromptHook([this](TPrompt &prompt) -> std::optional<QMessageBox::StandardButton> {
        // Input boxes get m_input as their value and report OK. They are never recorded in m_boxes
        // or m_dialogBoxes.
        if (prompt.Kind == TPrompt::pkInput) {
            if (m_input.isNull())
                return std::nullopt;
            prompt.Value = m_input;
            return QMessageBox::Ok;
        }
        // An empty title separates the shared boxes from the boxes the dialogs raise with a title
        // of their own, such as "Warning" or "Fail".
        if (prompt.Title.isEmpty())
            m_boxes.append(prompt.Text);
        else
            m_dialogBoxes.append(prompt.Title + QStringLiteral(": ") + prompt.Text);
        return m_answer;
    });
}

void TestMainFormRules::cleanup()
{
    // Pending dialog callbacks go first. Then the form drops its connection before the simulator,
    // and the database goes last.
    m_dialogs.reset();
    m_form.reset();
    m_sim.reset();
    m_db.reset();
    // The hook captures this, so it is removed once the test's objects are gone.
    SetPromptHook({});
}

void TestMainFormRules::seed(bool withGroups)
{
    // Every seed request must build a valid record and be accepted by the database with 200.
    auto execute = [this](const char *code, const TRecordStream &record) {
        QVERIFY(record.ok());
        QCOMPARE(m_db->execute(QString::fromLatin1(code), record.Stream), 200);
    };
    for (const char *name : { "Alice", "Bob" }) {
        TUser user;
        user.Name = QString::fromLatin1(name);
        // A 40-character UID made from the name's first letter, repeated, so Alice and Bob differ.
        user.UID = QString(40, QLatin1Char(name[0]));
        execute("ADMINUA", UserRecord(user));
    }
    for (const char *name : { "Alias", "Swapped", "Fresh", "Empty" }) {
        TGroup templ;
        templ.Name = QString::fromLatin1(name);
        execute("ADMINTA", TemplateRecord(templ));
    }
    // Without groups no rules can be seeded either, since each rule names a group.
    if (!withGroups)
        return;
    for (const char *name : { "West", "East" }) {
        TGroup group;
        group.Name = QString::fromLatin1(name);
        execute("ADMINGRA", GroupRecord(group));
    }
    auto rule = [](qint32 owner, qint32 group, const QByteArray &value, quint8 type) {
        TRule r;
        r.OwnerID = owner;
        r.GroupID = group;
        r.Value = value;
        r.RuleType = type;
        return r;
    };
    // Rules get IDs 1 to 3 in the order they are added here, and template rules 1 to 4. The
    // expectations use these IDs: Fresh's "10000" is template rule 3 and its listen rule is
    // template rule 4.
    execute("ADMINRA", RuleRecord(rule(Alice, West, "8800\tX", rtFrequency)));
    execute("ADMINRA", RuleRecord(rule(Alice, West, "9000-9500", rtRange)));
    execute("ADMINRA", RuleRecord(rule(Alice, West, "1", rtRDS)));
    // Same channel as Alice's first rule, under another alias, so applyTemplate finds nothing to
    // add from Alias.
    execute("ADMINTRA", TemplateRuleRecord(rule(AliasTemplate, West, "8800\tOther", rtFrequency)));
    // The range of Alice's second rule with its ends swapped. Applying Swapped adds nothing.
    execute("ADMINTRA", TemplateRuleRecord(rule(SwappedTemplate, West, "9500-9000", rtRange)));
    execute("ADMINTRA", TemplateRuleRecord(rule(FreshTemplate, East, "10000", rtFrequency)));
    // Fresh's rules are in East, where Alice has none, so applying Fresh adds both.
    execute("ADMINTRA", TemplateRuleRecord(rule(FreshTemplate, East, "1", rtListen)));
}

void TestMainFormRules::start(bool withGroups)
{
    m_db = std::make_unique<TAdminDatabase>();
    // An empty path opens the database in memory.
    QVERIFY(m_db->open(QString()));
    seed(withGroups);
    TAdminSimOptions options;
    // Port 0 lets the system pick a free port, which is read back through port() for the config.
    options.port = 0;
    options.password = Password;
    m_sim = std::make_unique<TAdminServerSim>(*m_db, options);
    QVERIFY(m_sim->listen());

    TDM dm(AppPaths::configFile());
    TAppConfig config = DefaultConfig();
    config.ServerHost = QStringLiteral("127.0.0.1");
    config.ServerPort = m_sim->port();
    config.ServerPassword = Password;
    // The config is saved before the form is created, and the form is pointed at the simulator
    // only through this file.
    QVERIFY(dm.SaveConfig(config));
    m_form = std::make_unique<TMainForm>();
    m_form->PrepareForm();
    m_form->show();
    m_form->StartForm();
    // The first full reload must finish before any selection, since the lists are filled from it.
    QVERIFY(QTest::qWaitFor([&] { return reloads() == 1; }, 5000));

    // Requests are recorded only from here on, so the startup fetch never appears in m_sent.
    TServerConnect *server = m_form->serverConnect();
    connect(
        server, &TServerConnect::beforeRequest, this, [this](const QString &code, const QByteArray *data) {
            // A null data pointer is recorded as an empty record stream.
            m_sent.append(request(code.toLatin1().constData(), data ? *data : QByteArray()));
        });
}

void TestMainFormRules::selectListItem(QListView *box, qint32 id)
{
    auto *model = qobject_cast<TNameListModel *>(box->model());
    QVERIFY(model);
    const int row = model->rowOfID(id);
    QVERIFY(row >= 0);
    // ClearAndSelect makes the row both current and the only selected row, which the actions read.
    box->selectionModel()->setCurrentIndex(model->index(row, 0), QItemSelectionModel::ClearAndSelect);
}

void TestMainFormRules::selectRuleRow(TAdminTreeView *list, const QByteArray &value)
{
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        // Rows is needed so the whole row is selected, the way the tree view's selection model
        // reports a rule row.
        list->selectionModel()->setCurrentIndex(
            list->model()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        const TRule *rule = m_form->lists()->SelectedRow(list).Rule;
        if (rule && rule->Value == value)
            return;
    }
    QFAIL("no such rule row");
}

template <class T> void TestMainFormRules::onModal(std::function<void(T *)> act)
{
    m_dialogs.on<T>(TModalDialogs::ByCheck, std::move(act));
}

void TestMainFormRules::onRuleForm(std::function<void(TRuleForm *)> act)
{
    onModal<TRuleForm>(std::move(act));
}

void TestMainFormRules::run(TActionId id)
{
    // The count and size are taken before triggering, so only this action's requests and reload
    // are compared.
    const int before = reloads();
    const qsizetype sent = m_sent.size();
    // Enabled state is recomputed from the current tab and selection first. Triggering a disabled
    // QAction does nothing, so a disabled action fails here with its object name.
    m_form->updateActions();
    QVERIFY2(m_form->action(id)->isEnabled(), qPrintable(m_form->action(id)->objectName()));
    m_form->action(id)->trigger();
    // A dialog callback that failed, or a dialog opened with none registered, fails the test at
    // this point.
    QVERIFY(!m_dialogs.failed());
    // Nothing sent means no reload is coming, so the test waits briefly instead and any late
    // request still shows up in m_sent.
    if (m_sent.size() > sent)
        QVERIFY(QTest::qWaitFor([&] { return reloads() == before + 1; }, 5000));
    else
        QTest::qWait(50); // anything sent late would show now
}

void TestMainFormRules::enabling()
{
    start();
    // Expected flags below are listed in the order of these actions: edit, delete one, delete all.
    const QList<TActionId> ruleActions { _ac_EditRules, _ac_DeleteRule, _ac_DeleteAllRules };
    const QList<TActionId> templateActions { _ac_EditTemplate, _ac_DeleteTemplateRule, _ac_DeleteTemplate,
        _ac_DeleteAllTemplateRules };
    // Reads each action's enabled state after updateActions, in the order of ids.
    auto enabled = [this](const QList<TActionId> &ids) {
        QList<bool> out;
        m_form->updateActions();
        for (TActionId id : ids)
            out << m_form->action(id)->isEnabled();
        return out;
    };
    TAdminLists *lists = m_form->lists();
    m_form->pages()->setCurrentIndex(TMainForm::tsRules);
    // With no user selected, all rule actions are off. Once a user is picked, editing and deleting
    // all rules turn on, and deleting one rule waits for a rule row.
    QCOMPARE(enabled(ruleActions), QList<bool>({ false, false, false }));
    selectListItem(lists->lbUsers, Alice);
    QCOMPARE(enabled(ruleActions), QList<bool>({ true, false, true }));
    selectRuleRow(lists->vtrRules, "1");
    QCOMPARE(enabled(ruleActions), QList<bool>({ true, true, true }));
    QCOMPARE(enabled(templateActions), QList<bool>({ false, false, false, false }));

    m_form->pages()->setCurrentIndex(TMainForm::tsTemplates);
    // Rule actions follow the tab: on the Templates tab they are off even though Alice and a rule
    // row are still selected.
    QCOMPARE(enabled(ruleActions), QList<bool>({ false, false, false }));
    QCOMPARE(enabled(templateActions), QList<bool>({ false, false, false, false }));
    selectListItem(lists->lbTemplates, FreshTemplate);
    QCOMPARE(enabled(templateActions), QList<bool>({ true, false, true, true }));
    selectRuleRow(lists->vtrTemplates, "10000");
    QCOMPARE(enabled(templateActions), QList<bool>({ true, true, true, true }));

    // After the connection closes, every action in both groups is off again, whatever is selected.
    m_form->serverConnect()->Disconnect();
    QVERIFY(QTest::qWaitFor([&] { return memo().contains(QStringLiteral("Close::0")); }, 5000));
    QCOMPARE(enabled(templateActions), QList<bool>({ false, false, false, false }));
    m_form->pages()->setCurrentIndex(TMainForm::tsRules);
    QCOMPARE(enabled(ruleActions), QList<bool>({ false, false, false }));
}

void TestMainFormRules::okWithoutChangesSendsNothing()
{
    start();
    m_form->pages()->setCurrentIndex(TMainForm::tsRules);
    selectListItem(m_form->lists()->lbUsers, Alice);
    QString caption;
    onRuleForm([&](TRuleForm *form) {
        // The caption names the user whose rules are edited.
        caption = form->windowTitle();
        // Ticking and unticking a box leaves the rules as they were, though as a new rule.
        form->cbListen->click();
        form->cbListen->click();
        form->btnOK->click();
    });
    // No request at all, so run only waits briefly and the reload count stays at the initial 1.
    run(_ac_EditRules);
    QVERIFY(m_dialogs.passed());
    QCOMPARE(caption, QStringLiteral("Rule for \"Alice\""));
    QCOMPARE(m_sent, QList<QByteArray>());
    QCOMPARE(reloads(), 1);
}

void TestMainFormRules::aliasChangeIsOneUpdate()
{
    start();
    m_form->pages()->setCurrentIndex(TMainForm::tsRules);
    selectListItem(m_form->lists()->lbUsers, Alice);
    // Answers the alias input box that btnEditChan raises.
    m_input = QStringLiteral("Radio1");
    onRuleForm([](TRuleForm *form) {
        form->lbGroups->setCurrentItem(
            form->lbGroups->findItems(QStringLiteral("West"), Qt::MatchExactly).first());
        // Row 0 is the channel "8800\tX", the only frequency rule Alice has in West.
        form->lbFreqs->setCurrentRow(0);
        form->btnEditChan->click();
        form->btnOK->click();
    });
    run(_ac_EditRules);
    // Changing only the alias sends one update of rule 1 with the new value, with no delete and
    // add.
    QCOMPARE(m_sent,
        QList<QByteArray>(
            { request("ADMINRE", ruleBytes(1, Alice, West, "8800\tRadio1", 0)), request("ADMING") }));
    QVERIFY(memo().contains(QStringLiteral("Ready:ADMINRE:200")));
    QCOMPARE(m_form->adminData()->Rules.FindByID(1)->Value, QByteArray("8800\tRadio1"));
    // The edit asks no shared question.
    QVERIFY(m_boxes.isEmpty());
}

void TestMainFormRules::removeTwoAddOne()
{
    start();
    m_form->pages()->setCurrentIndex(TMainForm::tsRules);
    selectListItem(m_form->lists()->lbUsers, Alice);
    onRuleForm([](TRuleForm *form) {
        form->lbGroups->setCurrentItem(
            form->lbGroups->findItems(QStringLiteral("West"), Qt::MatchExactly).first());
        // Row 0 is Alice's only West range, rule 2. Each removal asks its own warning, which
        // m_answer confirms.
        form->lbRanges->setCurrentRow(0);
        form->btnDelRange->click();
        // 101.0 becomes the rule value "10100" in the add request below.
        form->edFreq->setValue(101.0);
        form->btnAddChan->click();
        form->lbFreqs->setCurrentRow(0);
        // The channel is shown in MHz with its alias in brackets, so row 0 is still the seeded
        // channel and not the one just added.
        QCOMPARE(form->lbFreqs->currentItem()->text(), QStringLiteral(" 88.00 MHz [ X ]"));
        form->btnDelChan->click();
        form->btnOK->click();
    });
    run(_ac_EditRules);
    QCOMPARE(m_dialogBoxes,
        QStringList({ QStringLiteral("Warning: Are You Sure?"), QStringLiteral("Warning: Are You Sure?") }));
    // Both removals are sent before the addition. The new rule goes out with ID -1, and one reload
    // follows all three requests.
    QCOMPARE(m_sent,
        QList<QByteArray>({ request("ADMINRD", ruleBytes(1, Alice, West, "8800\tX", 0)),
            request("ADMINRD", ruleBytes(2, Alice, West, "9000-9500", 1)),
            request("ADMINRA", ruleBytes(-1, Alice, West, "10100", 0)), request("ADMING") }));
    QVERIFY(m_boxes.isEmpty());
    const TRuleArray rules = m_form->adminData()->Rules.RulesOfOwner(Alice);
    QCOMPARE(rules.size(), 2);
    QCOMPARE(rules[0]->Value, QByteArray("1"));
    QCOMPARE(rules[1]->Value, QByteArray("10100"));
    // Alice held the only rules, so the table now has her RDS rule and the new channel.
    QCOMPARE(m_db->count(QStringLiteral("rules")), 2);
}

void TestMainFormRules::editsOutliveReloadAndClose_data()
{
    QTest::addColumn<bool>("closed");
    QTest::newRow("reload") << false;
    QTest::newRow("closed connection") << true;
}

// What the editor changed is sent against the rules it started from, whatever became of the rules
// in memory while it was open: a reload that brought another rule of the user, or a closed
// connection that emptied them.
void TestMainFormRules::editsOutliveReloadAndClose()
{
    QFETCH(bool, closed);
    start();
    m_form->pages()->setCurrentIndex(TMainForm::tsRules);
    selectListItem(m_form->lists()->lbUsers, Alice);
    onRuleForm([&](TRuleForm *form) {
        if (closed) {
            m_form->serverConnect()->Disconnect();
            // Closing the connection empties the rules in memory while the editor is still open.
            QCOMPARE(m_form->adminData()->Rules.Count(), 0);
        } else {
            // Written straight to the database, so only the reload below brings this rule into
            // memory.
            TRule other; // added meanwhile from another console
            other.OwnerID = Alice;
            other.GroupID = East;
            other.Value = "10500";
            other.RuleType = rtFrequency;
            QCOMPARE(m_db->execute(QStringLiteral("ADMINRA"), RuleRecord(other).Stream), 200);
            // This fetch happens inside the editor and is recorded, which is why m_sent is cleared
            // after it.
            m_form->serverConnect()->SendRequest(rm::FetchAllCode);
            // Alice now has 4 rules in memory, compared with the 3 the editor was opened with.
            QVERIFY(QTest::qWaitFor([&] { return reloads() == 2; }, 5000));
            QCOMPARE(m_form->adminData()->Rules.RulesOfOwner(Alice).size(), 4);
        }
        m_sent.clear();
        form->lbGroups->setCurrentItem(
            form->lbGroups->findItems(QStringLiteral("West"), Qt::MatchExactly).first());
        form->lbRanges->setCurrentRow(0);
        form->btnDelRange->click();
        form->btnOK->click();
    });
    // In the reload case reloads is already 2 when run starts, so run's wait for 2 may pass at
    // once. The check below waits for the reload the edit itself asks for.
    run(_ac_EditRules);
    // Only the removed range is sent, as rule 2. The rule added meanwhile is neither deleted nor
    // added again.
    QCOMPARE(m_sent,
        QList<QByteArray>(
            { request("ADMINRD", ruleBytes(2, Alice, West, "9000-9500", 1)), request("ADMING") }));
    QVERIFY(QTest::qWaitFor([&] { return reloads() == (closed ? 2 : 3); }, 5000));
    // Closed case: 3 seeded minus 1. Reload case: 4 minus 1.
    QCOMPARE(m_db->count(QStringLiteral("rules")), closed ? 2 : 3);
    QVERIFY(!m_form->adminData()->Rules.FindByID(2));
}

void TestMainFormRules::templateEditsUseTemplateCodes()
{
    start();
    m_form->pages()->setCurrentIndex(TMainForm::tsTemplates);
    selectListItem(m_form->lists()->lbTemplates, FreshTemplate);
    QString caption;
    onRuleForm([&](TRuleForm *form) {
        caption = form->windowTitle();
        // The editor opens on the group of the template's rules.
        QCOMPARE(form->lbGroups->currentItem()->text(), QStringLiteral("East"));
        form->btnAllowAll->click();
        form->btnOK->click();
    });
    run(_ac_EditTemplate);
    QCOMPARE(caption, QStringLiteral("Rule for \"Fresh\""));
    // Listen was granted already: Allow All replaces it with a new rule of its own.
    QCOMPARE(m_sent,
        QList<QByteArray>({ request("ADMINTRD", templateRuleBytes(4, FreshTemplate, East, "1", 3)),
            request("ADMINTRA", templateRuleBytes(-1, FreshTemplate, East, "8700-10800", 1)),
            request("ADMINTRA", templateRuleBytes(-1, FreshTemplate, East, "1", 2)),
            request("ADMINTRA", templateRuleBytes(-1, FreshTemplate, East, "1", 4)),
            request("ADMINTRA", templateRuleBytes(-1, FreshTemplate, East, "1", 5)),
            request("ADMINTRA", templateRuleBytes(-1, FreshTemplate, East, "1", 6)),
            request("ADMINTRA", templateRuleBytes(-1, FreshTemplate, East, "1", 3)), request("ADMING") }));
    QVERIFY(m_boxes.isEmpty());
    // Fresh had 2 rules. One is removed and six are added, giving 7.
    QCOMPARE(m_form->adminData()->TemplateRules.RulesOfOwner(FreshTemplate).size(), 7);
}

void TestMainFormRules::deleteRule()
{
    start();
    m_form->pages()->setCurrentIndex(TMainForm::tsRules);
    selectListItem(m_form->lists()->lbUsers, Alice);
    // selectRuleRow leaves rule 2 current, so only that rule is removed.
    selectRuleRow(m_form->lists()->vtrRules, "9000-9500");
    run(_ac_DeleteRule);
    QCOMPARE(m_sent,
        QList<QByteArray>(
            { request("ADMINRD", ruleBytes(2, Alice, West, "9000-9500", 1)), request("ADMING") }));
    // Deleting a single rule asks nothing.
    QVERIFY(m_boxes.isEmpty()); // no question is asked
    QVERIFY(!m_form->adminData()->Rules.FindByID(2));
}

void TestMainFormRules::deleteAllRules_data()
{
    QTest::addColumn<qint32>("user");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("sends");
    QTest::newRow("yes") << qint32(Alice) << int(QMessageBox::Yes) << true;
    QTest::newRow("no") << qint32(Alice) << int(QMessageBox::No) << false;
    QTest::newRow("cancel") << qint32(Alice) << int(QMessageBox::Cancel) << false;
    // The question is asked even for a user without rules, but answering Yes sends nothing then.
    QTest::newRow("user without rules") << qint32(Bob) << int(QMessageBox::Yes) << false;
}

void TestMainFormRules::deleteAllRules()
{
    QFETCH(qint32, user);
    QFETCH(int, answer);
    QFETCH(bool, sends);
    start();
    // Stored as int in the data table and cast back to the button returned for the question.
    m_answer = QMessageBox::StandardButton(answer);
    m_form->pages()->setCurrentIndex(TMainForm::tsRules);
    selectListItem(m_form->lists()->lbUsers, user);
    run(_ac_DeleteAllRules);
    // Exactly one question is asked in every row, including No, Cancel and the user without rules.
    QCOMPARE(m_boxes, QStringList { QStringLiteral("Are You Sure?") });
    if (!sends) {
        QCOMPARE(m_sent, QList<QByteArray>());
        return;
    }
    // All of Alice's rules go in one delete request, their records joined in ID order.
    QCOMPARE(m_sent,
        QList<QByteArray>(
            { request("ADMINRD",
                  ruleBytes(1, Alice, West, "8800\tX", 0) + ruleBytes(2, Alice, West, "9000-9500", 1)
                      + ruleBytes(3, Alice, West, "1", 4)),
                request("ADMING") }));
    // Alice held every rule, so none are left after the reload.
    QCOMPARE(m_form->adminData()->Rules.Count(), 0);
}

void TestMainFormRules::deleteTemplateRules()
{
    start();
    m_form->pages()->setCurrentIndex(TMainForm::tsTemplates);
    selectListItem(m_form->lists()->lbTemplates, FreshTemplate);
    selectRuleRow(m_form->lists()->vtrTemplates, "10000");
    run(_ac_DeleteTemplateRule);
    QCOMPARE(m_sent,
        QList<QByteArray>({ request("ADMINTRD", templateRuleBytes(3, FreshTemplate, East, "10000", 0)),
            request("ADMING") }));
    QVERIFY(m_boxes.isEmpty());

    // The second action is checked on its own, so the first one's requests are dropped.
    m_sent.clear();
    selectListItem(m_form->lists()->lbTemplates, SwappedTemplate);
    // Swapped has a single rule, so deleting all of its rules sends just that one record after one
    // question.
    run(_ac_DeleteAllTemplateRules);
    QCOMPARE(m_boxes, QStringList { QStringLiteral("Are You Sure?") });
    QCOMPARE(m_sent,
        QList<QByteArray>({ request("ADMINTRD", templateRuleBytes(2, SwappedTemplate, West, "9500-9000", 1)),
            request("ADMING") }));
    // 4 seeded template rules minus the two removed above.
    QCOMPARE(m_form->adminData()->TemplateRules.Count(), 2);
}

void TestMainFormRules::deleteTemplateWithRulesIsRefused()
{
    start();
    m_form->pages()->setCurrentIndex(TMainForm::tsTemplates);
    // Alias still owns a template rule, so deletion is refused with a box and nothing is sent.
    selectListItem(m_form->lists()->lbTemplates, AliasTemplate);
    run(_ac_DeleteTemplate);
    QCOMPARE(m_boxes,
        QStringList { QStringLiteral("Some Rules are registered with this Template. Remove Them First!") });
    QCOMPARE(m_sent, QList<QByteArray>());

    m_boxes.clear();
    // The empty template gets the confirmation instead. No keeps it.
    m_answer = QMessageBox::No;
    selectListItem(m_form->lists()->lbTemplates, EmptyTemplate);
    run(_ac_DeleteTemplate);
    QCOMPARE(
        m_boxes, QStringList { QStringLiteral("This will remove Template permanently!\r\nAre You Sure?") });
    QCOMPARE(m_sent, QList<QByteArray>());

    // The template answer brings the reload; the action sends none itself.
    m_answer = QMessageBox::Yes;
    run(_ac_DeleteTemplate);
    // The delete goes out with the template's ID and name fields, and is followed by the reload.
    QCOMPARE(m_sent,
        QList<QByteArray>(
            { request("ADMINTD", field("TID", "4") + field("TNAME", "Empty")), request("ADMING") }));
    QVERIFY(!m_form->adminData()->Templates.FindByID(EmptyTemplate));
}

void TestMainFormRules::noGroups()
{
    // No groups means no rules, so Bob is as good as anyone to edit.
    start(false);
    m_form->pages()->setCurrentIndex(TMainForm::tsRules);
    selectListItem(m_form->lists()->lbUsers, Bob);
    run(_ac_EditRules);
    QCOMPARE(m_boxes, QStringList { QStringLiteral("No Groups Defined!") });
    QVERIFY(m_dialogBoxes.isEmpty());
    // No dialog was opened at all. The refusal comes before the editor is shown.
    QCOMPARE(m_dialogs.closed(), 0);
    QCOMPARE(m_sent, QList<QByteArray>());

    // The template editor says it in a plain box of its own.
    m_boxes.clear();
    m_form->pages()->setCurrentIndex(TMainForm::tsTemplates);
    selectListItem(m_form->lists()->lbTemplates, EmptyTemplate);
    run(_ac_EditTemplate);
    QVERIFY(m_boxes.isEmpty());
    // This refusal carries the title "Fail", so it lands in m_dialogBoxes rather than m_boxes.
    QCOMPARE(m_dialogBoxes, QStringList { QStringLiteral("Fail: No Groups Defined!") });
    QCOMPARE(m_dialogs.closed(), 0);
    QCOMPARE(m_sent, QList<QByteArray>());
}

void TestMainFormRules::newAndRenameTemplate()
{
    start();
    m_form->pages()->setCurrentIndex(TMainForm::tsTemplates);
    QString caption;
    onModal<TGroupForm>([&](TGroupForm *form) {
        caption = form->windowTitle();
        form->edName->setText(QStringLiteral("North"));
        form->btnOK->click();
    });
    // Needs no template selected. The new template is sent with TID 0.
    run(_ac_NewTemplate);
    QCOMPARE(caption, QStringLiteral("Template"));
    QCOMPARE(m_sent,
        QList<QByteArray>(
            { request("ADMINTA", field("TID", "0") + field("TNAME", "North")), request("ADMING") }));
    // 4 seeded templates plus North.
    QCOMPARE(m_form->adminData()->Templates.Count(), 5);

    m_sent.clear();
    selectListItem(m_form->lists()->lbTemplates, SwappedTemplate);
    QString shown;
    onModal<TGroupForm>([&](TGroupForm *form) {
        // The rename dialog opens with the template's current name.
        shown = form->edName->text();
        form->edName->setText(QStringLiteral("Turned"));
        form->btnOK->click();
    });
    run(_ac_RenameTemplate);
    QCOMPARE(shown, QStringLiteral("Swapped"));
    QCOMPARE(m_sent,
        QList<QByteArray>(
            { request("ADMINTE", field("TID", "2") + field("TNAME", "Turned")), request("ADMING") }));
    QCOMPARE(m_form->adminData()->Templates.FindByID(SwappedTemplate)->Name, QStringLiteral("Turned"));
}

void TestMainFormRules::applyTemplate_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("ticked");
    QTest::addColumn<QByteArray>("sent"); // empty: nothing is sent
    // Template rules come out as Alice's rules with ID 0 in the add request, keeping their group,
    // value and type.
    const QByteArray fresh = ruleBytes(0, Alice, East, "10000", 0) + ruleBytes(0, Alice, East, "1", 3);
    QTest::newRow("channel with another alias")
        << int(TMainForm::tsRules) << QStringLiteral("Alias") << QByteArray();
    QTest::newRow("range with swapped ends")
        << int(TMainForm::tsRules) << QStringLiteral("Swapped") << QByteArray();
    QTest::newRow("new rules") << int(TMainForm::tsRules) << QStringLiteral("Fresh") << fresh;
    QTest::newRow("new rules, users tab") << int(TMainForm::tsUsers) << QStringLiteral("Fresh") << fresh;
}

void TestMainFormRules::applyTemplate()
{
    QFETCH(int, tab);
    QFETCH(QString, ticked);
    QFETCH(QByteArray, sent);
    start();
    m_form->pages()->setCurrentIndex(tab);
    TAdminLists *lists = m_form->lists();
    // On the Users tab the target is the row in vtrUsers. Bob is selected in lbUsers only to prove
    // that list is not the one used.
    if (tab == TMainForm::tsUsers) {
        // The user is the Users tab's row, not the one chosen on the Rules tab.
        selectListItem(lists->lbUsers, Bob);
        auto *users = lists->usersModel();
        // Finds Alice's row in the users table model and makes it current, since the table's row
        // order need not match the IDs.
        for (int row = 0; row < users->rowCount(); ++row) {
            if (users->userAt(users->index(row, 0))->ID == Alice)
                lists->vtrUsers->selectionModel()->setCurrentIndex(
                    users->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        QCOMPARE(lists->SelectedRow(lists->vtrUsers).User->ID, Alice);
    } else {
        selectListItem(lists->lbUsers, Alice);
    }
    QStringList entries;
    QString caption;
    QString info;
    onModal<TSelectForm>([&](TSelectForm *form) {
        caption = form->windowTitle();
        info = form->lbInfo->text();
        for (int row = 0; row < form->clbSelection->count(); ++row) {
            QListWidgetItem *item = form->clbSelection->item(row);
            entries << item->text();
            // Ticks only the entry named in this row. OK then applies the ticked template to the
            // chosen user.
            if (item->text() == ticked)
                item->setCheckState(Qt::Checked);
        }
        form->btnOK->click();
    });
    run(_ac_ApplyTemplate);
    QCOMPARE(caption, QStringLiteral("Templates"));
    QCOMPARE(info, QStringLiteral("Select Template"));
    // The empty template is not offered.
    QCOMPARE(entries,
        QStringList({ QStringLiteral("Alias"), QStringLiteral("Fresh"), QStringLiteral("Swapped") }));
    QVERIFY(m_boxes.isEmpty());
    // Alias and Swapped add nothing: their rules match rules Alice already has, so no request and
    // no reload follow.
    if (sent.isEmpty()) {
        QCOMPARE(m_sent, QList<QByteArray>());
        return;
    }
    QCOMPARE(m_sent, QList<QByteArray>({ request("ADMINRA", sent), request("ADMING") }));
    // Alice's 3 rules plus the 2 from Fresh.
    QCOMPARE(m_form->adminData()->Rules.RulesOfOwner(Alice).size(), 5);
}

QTEST_MAIN(TestMainFormRules)
#include "tst_mainformrules.moc"
