/*
 * Checks the requests built by comparing the editor's copy with memory (RuleEditRequests), by
 * DeleteAllRulesRequest, and by the template path, where TemplateApplyStreams feeds
 * ApplyTemplatesRequest. Each request is a Code plus Data. Data is checked byte for byte against
 * ruleBytes(id, owner, group, value, type) for user codes, and against chained field() calls for
 * template codes. The fixture holds three rules of user 5 and one of user 6, all in group 1, with
 * an editor loaded for user 5. A test edits the copy and then builds the requests from memory and
 * the edited copy. UserRuleCodes and TemplateRuleCodes pick the ADMINR* or ADMINTR* codes.
 */
#include "../adminwindow/ListFixture.h"
#include "Commands.h"
#include "RuleBytes.h"
#include "RuleEditor.h"
#include "RuleRequests.h"
#include "TestStrings.h"

#include <QTest>

namespace {

using ListFixture::addRule;

// Rule 11 belongs to user 6, so the diffs for user 5 must never touch it.
constexpr qint32 User = 5;

QStringList codes(const TRuleRequests &requests)
{
    // Codes are listed in request order, so comparing them also checks the order of deletes,
    // updates and adds.
    QStringList out;
    for (const TRuleRequest &request : requests.Requests)
        out << request.Code;
    return out;
}

// What applying the templates to the user sends.
TRuleRequests applied(
    const TRuleManager &userRules, const QList<qint32> &templateIDs, const TRuleManager &templateRules)
{
    QList<QByteArray> streams;
    QString error;
    // On failure, the helper returns an empty request list together with the error text, so a test
    // can see the failure through the result alone.
    if (!TemplateApplyStreams(userRules, User, templateIDs, templateRules, streams, &error))
        return { {}, error };
    return ApplyTemplatesRequest(streams, UserRuleCodes());
}

} // namespace

// The requests of the rule and template actions: what an edit, a delete-all and applying templates
// send, byte for byte.
class TestRuleRequests : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void unchangedSendsNothing();
    void aliasChangeIsOneUpdate();
    void removeTwoAddOne();
    void templateCodeSet();
    void otherOwnersAreLeftAlone();
    void tooLongAliasSendsNothing();
    void deleteAll();
    void applyTemplates_data();
    void applyTemplates();
    void applyTwoTemplatesWithTheSameRule();

private:
    TRuleManager m_memory;
    std::unique_ptr<TRuleEditor> m_editor;
};

void TestRuleRequests::init()
{
    m_memory.Clear();
    addRule(m_memory, 10, User, 1, rtFrequency, "8800\tX");
    addRule(m_memory, 11, 6, 1, rtFrequency, "9000");
    addRule(m_memory, 12, User, 1, rtRange, "9000-9500");
    addRule(m_memory, 13, User, 1, rtRDS, "1");
    m_editor = std::make_unique<TRuleEditor>();
    m_editor->LoadRules(User, m_memory);
}

void TestRuleRequests::unchangedSendsNothing()
{
    // With an untouched copy there is nothing to send, and the result is still ok.
    const TRuleRequests requests = RuleEditRequests(m_memory, m_editor->Rules(), User, UserRuleCodes());
    QVERIFY(requests.ok());
    QVERIFY(requests.Requests.isEmpty());
    // Ticking and unticking a box gives the same rule again, but as a new one.
    m_editor->setPermission(1, rtListen, true);
    m_editor->setPermission(1, rtListen, false);
    // The added rule was removed again before the diff, so copy and memory match once more.
    QVERIFY(RuleEditRequests(m_memory, m_editor->Rules(), User, UserRuleCodes()).Requests.isEmpty());
}

void TestRuleRequests::aliasChangeIsOneUpdate()
{
    // The alias change keeps ID 10, so a single ADMINRE carries the whole new value.
    m_editor->editChannel(m_editor->Rules().FindByID(10), QStringLiteral("Radio1"));
    const TRuleRequests requests = RuleEditRequests(m_memory, m_editor->Rules(), User, UserRuleCodes());
    QCOMPARE(requests.Requests.size(), 1);
    QCOMPARE(requests.Requests[0].Code, QStringLiteral("ADMINRE"));
    QCOMPARE(requests.Requests[0].Data, ruleBytes(10, 5, 1, "8800\tRadio1", 0));
}

void TestRuleRequests::removeTwoAddOne()
{
    m_editor->removeRule(m_editor->Rules().FindByID(12));
    m_editor->addChannel(1, 10150, QString());
    m_editor->removeRule(m_editor->Rules().FindByID(10));
    const TRuleRequests requests = RuleEditRequests(m_memory, m_editor->Rules(), User, UserRuleCodes());
    // Both deletes come before the add, although the add was made between them.
    QCOMPARE(codes(requests), strings({ "ADMINRD", "ADMINRD", "ADMINRA" }));
    // Deletes in the order of the rules in memory, whatever the order of the edits.
    QCOMPARE(requests.Requests[0].Data, ruleBytes(10, 5, 1, "8800\tX", 0));
    QCOMPARE(requests.Requests[1].Data, ruleBytes(12, 5, 1, "9000-9500", 1));
    // The added channel carries ID -1, and without an alias its value is the bare number.
    QCOMPARE(requests.Requests[2].Data, ruleBytes(-1, 5, 1, "10150", 0));
}

void TestRuleRequests::templateCodeSet()
{
    // Clearing the alias yields the update, unticking RDS the delete and ticking BandScan the add,
    // so all three template codes appear.
    m_editor->editChannel(m_editor->Rules().FindByID(10), QString());
    m_editor->setPermission(1, rtRDS, false);
    m_editor->setPermission(1, rtBandScan, true);
    const TRuleRequests requests = RuleEditRequests(m_memory, m_editor->Rules(), User, TemplateRuleCodes());
    QCOMPARE(codes(requests), strings({ "ADMINTRE", "ADMINTRD", "ADMINTRA" }));
    // Template fields come in the order TRID, TRTID, TRGID, TRVALUE, TRTYPE, and the owner goes in
    // TRTID.
    QCOMPARE(requests.Requests[0].Data,
        field("TRID", "10") + field("TRTID", "5") + field("TRGID", "1") + field("TRVALUE", "8800")
            + field("TRTYPE", "0"));
    QCOMPARE(requests.Requests[2].Data,
        field("TRID", "-1") + field("TRTID", "5") + field("TRGID", "1") + field("TRVALUE", "1")
            + field("TRTYPE", "2"));
}

void TestRuleRequests::otherOwnersAreLeftAlone()
{
    TRuleEditor other;
    other.LoadRules(7, m_memory); // an owner without rules
    other.addRange(1, 8700, 10800);
    // Owner 7's diff yields only its own add. User 5's rules in memory are missing from this copy,
    // yet no delete is produced for them.
    const TRuleRequests requests = RuleEditRequests(m_memory, other.Rules(), 7, UserRuleCodes());
    QCOMPARE(codes(requests), strings({ "ADMINRA" }));
    QCOMPARE(requests.Requests[0].Data, ruleBytes(-1, 7, 1, "8700-10800", 1));
}

void TestRuleRequests::tooLongAliasSendsNothing()
{
    m_editor->removeRule(m_editor->Rules().FindByID(12));
    // Together with the valid delete of rule 12, a 70000-character alias makes the whole diff
    // fail. No request is produced, not even the delete.
    m_editor->editChannel(m_editor->Rules().FindByID(10), QString(70000, QLatin1Char('a')));
    const TRuleRequests requests = RuleEditRequests(m_memory, m_editor->Rules(), User, UserRuleCodes());
    QVERIFY(!requests.ok());
    QVERIFY(requests.Requests.isEmpty());
}

void TestRuleRequests::deleteAll()
{
    // An owner without rules gets no request at all.
    QVERIFY(DeleteAllRulesRequest(m_memory, 7, UserRuleCodes()).Requests.isEmpty());
    const TRuleRequests requests = DeleteAllRulesRequest(m_memory, User, UserRuleCodes());
    QCOMPARE(codes(requests), strings({ "ADMINRD" }));
    // All of the user's rules go in one ADMINRD, with Data joined in memory order.
    QCOMPARE(requests.Requests[0].Data,
        ruleBytes(10, 5, 1, "8800\tX", 0) + ruleBytes(12, 5, 1, "9000-9500", 1)
            + ruleBytes(13, 5, 1, "1", 4));
    // With template codes, owner 6's rule 11 is sent as template fields.
    const TRuleRequests templates = DeleteAllRulesRequest(m_memory, 6, TemplateRuleCodes());
    QCOMPARE(codes(templates), strings({ "ADMINTRD" }));
    QCOMPARE(templates.Requests[0].Data,
        field("TRID", "11") + field("TRTID", "6") + field("TRGID", "1") + field("TRVALUE", "9000")
            + field("TRTYPE", "0"));
}

void TestRuleRequests::applyTemplates_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("sent"); // empty: nothing is sent
    // The first four rows match a rule the user already has: the same channel with any alias, a
    // range with its ends swapped, or a permission of any value. None of them is sent.
    QTest::newRow("channel with another alias")
        << 1 << int(rtFrequency) << QByteArray("8800\tOther") << QByteArray();
    QTest::newRow("channel without alias") << 1 << int(rtFrequency) << QByteArray("8800") << QByteArray();
    QTest::newRow("range with swapped ends") << 1 << int(rtRange) << QByteArray("9500-9000") << QByteArray();
    QTest::newRow("permission with another value") << 1 << int(rtRDS) << QByteArray("0") << QByteArray();
    // Rules sent from a template carry ID 0, not the -1 of editor adds.
    QTest::newRow("new channel") << 1 << int(rtFrequency) << QByteArray("9000\tT")
                                 << ruleBytes(0, 5, 1, "9000\tT", 0);
    // A range that only overlaps the user's range is not a match, so it is sent.
    QTest::newRow("overlapping range")
        << 1 << int(rtRange) << QByteArray("9000-9600") << ruleBytes(0, 5, 1, "9000-9600", 1);
    // The same channel in group 2 is new for that group, so it is sent.
    QTest::newRow("same channel in another group")
        << 2 << int(rtFrequency) << QByteArray("8800\tX") << ruleBytes(0, 5, 2, "8800\tX", 0);
    QTest::newRow("new permission") << 1 << int(rtLoggers) << QByteArray("1") << ruleBytes(0, 5, 1, "1", 7);
}

void TestRuleRequests::applyTemplates()
{
    QFETCH(int, group);
    QFETCH(int, type);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, sent);
    TRuleManager templateRules;
    addRule(templateRules, 1, 40, group, quint8(type), value);
    // Rule 2 belongs to template 41, which is not applied, so it must never appear in the request.
    addRule(templateRules, 2, 41, 1, rtFrequency, "9900"); // another template's
    const TRuleRequests requests = applied(m_memory, { 40 }, templateRules);
    QVERIFY(requests.ok());
    if (sent.isEmpty()) {
        QVERIFY(requests.Requests.isEmpty());
    } else {
        QCOMPARE(codes(requests), strings({ "ADMINRA" }));
        QCOMPARE(requests.Requests[0].Data, sent);
    }
}

void TestRuleRequests::applyTwoTemplatesWithTheSameRule()
{
    TRuleManager templateRules;
    addRule(templateRules, 1, 40, 1, rtListen, "1");
    addRule(templateRules, 2, 41, 1, rtListen, "1");
    // The user already has 88.00 MHz, so this channel is dropped despite its other alias.
    addRule(templateRules, 3, 40, 1, rtFrequency, "8800\tY"); // the user has 88.00 already
    const TRuleRequests requests = applied(m_memory, { 40, 41 }, templateRules);
    // The two Listen rules go in one ADMINRA.
    QCOMPARE(codes(requests), strings({ "ADMINRA" }));
    // Rules added in one run are not compared with each other: the server refuses the second.
    QCOMPARE(requests.Requests[0].Data, ruleBytes(0, 5, 1, "1", 3) + ruleBytes(0, 5, 1, "1", 3));
}

QTEST_GUILESS_MAIN(TestRuleRequests)
#include "tst_rulerequests.moc"
