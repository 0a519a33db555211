/*
 * Checks the decoding of the server's fetch-all answer into TAdminData. TAnswer writes fields in
 * the order the server sends them, and the tests decode those bytes with DecodeFetchAll or the
 * incremental TFetchAllDecoder. For the compressed path, compressAnswer scrambles and deflates the
 * bytes first, and DecodeFetchAnswer or TFetchAnswerDecoder decode the result. The tests compare
 * the containers and the TFetchResult counts (added, duplicates, orphans, damaged, unclosed)
 * against what each stream should give. Whole and piecewise decoding are checked against each
 * other through dump and sameResult. The code page is global state, so cleanup resets it after
 * each test.
 */
#include "AdminDump.h"
#include "CodePage.h"
#include "FetchAll.h"
#include "RecordStream.h"

#include <QTest>

#include <zlib.h>

namespace {

// Builds a fetch-all answer the way the server lays it out.
class TAnswer
{
public:
    // Appends one raw field. It returns *this so that calls chain, and call order is stream order.
    // Order matters because an opening field such as ID starts a record and that kind's closing
    // field ends it.
    TAnswer &f(QByteArrayView name, QByteArrayView data)
    {
        WriteField(stream, name, data);
        return *this;
    }
    // Writes the day-count double through WriteDateTimeField. A date-time field shorter than 8
    // bytes marks its record as damaged (see damagedRecordDropped).
    TAnswer &t(QByteArrayView name, double value)
    {
        WriteDateTimeField(stream, name, value);
        return *this;
    }
    // Opens with ID and closes with UDTLASTCON, so one call gives one complete user. The four
    // date-times are fixed at 3, 1, 2 and 4.
    TAnswer &user(const char *id, const char *name = "u")
    {
        return f("ID", id).f("UNAME", name).t("UDTEXPIRE", 3).t("UDTCR", 1).t("UDTMOD", 2).t("UDTLASTCON", 4);
    }
    // One complete group: GID opens it and GDTMOD closes it.
    TAnswer &group(const char *id, const char *name = "g")
    {
        return f("GID", id).f("GNAME", name).t("GDTCR", 1).t("GDTMOD", 2);
    }
    // A membership is attached to the group named by GRGID, and only if that group was already
    // decoded. Otherwise it counts as an orphan.
    TAnswer &member(const char *id, const char *group, const char *device)
    {
        return f("GRID", id).f("GRGID", group).f("GRDID", device).t("GRDTMOD", 2);
    }
    // The default config is 17 bytes, the only size the decoder reads into Config (see
    // deviceConfigSize). DCONFIG is last because it closes the device.
    TAnswer &device(const char *id, QByteArrayView config = QByteArray(17, '\0'))
    {
        return f("DID", id).f("DNAME", "d").f("DCONFIG", config);
    }
    // The encoded answer so far. Tests read it directly to decode, chop or compress it.
    QByteArray stream;
};

// Collects user IDs in container order, so a test can check both which users were kept and their
// order.
QList<int> userIds(const TAdminData &data)
{
    QList<int> ids;
    for (const auto &u : data.Users)
        ids.append(u->ID);
    return ids;
}

// Holds one of each fault next to good records: user 1 repeated ("dup"), membership 102 for the
// missing group 12, a 16-byte device config, a rule whose ID "x" is not a number, and a user left
// open at the end. Every TFetchResult counter is therefore nonzero when whole and piecewise
// decoding are compared.
QByteArray sampleAnswer()
{
    TAnswer a;
    a.user("1", "Ann").user("2", "Bob").user("1", "dup");
    a.group("10").group("11").member("100", "10", "5").member("101", "11", "6").member("102", "12", "7");
    a.device("5").device("6", QByteArray(16, '\1'));
    a.f("RID", "20").f("RUID", "1").f("RGID", "10").f("RVALUE", "8750\tX").f("RTYPE", "0").t("RDTMOD", 1);
    a.f("RID", "x").t("RDTMOD", 1);
    a.f("TID", "30").f("TNAME", "T").t("TDTMOD", 2).f("TRID", "40").f("TRTID", "30").t("TRDTMOD", 3);
    a.f("ID", "3").f("UNAME", "open at the end");
    return a.stream;
}

// Follows the server's order: scramble with the key, then zlib-compress. The decoders must
// therefore inflate before they unscramble. The "empty key" test row expects an empty key to leave
// the stream plain.
QByteArray compressAnswer(QByteArray stream, QByteArrayView key)
{
    ScrambleStream(key, stream);
    // compressBound gives the worst-case output size. compress2 writes the real size back into
    // size, and resize trims the buffer to it.
    uLongf size = compressBound(static_cast<uLong>(stream.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef *>(out.data()), &size,
        reinterpret_cast<const Bytef *>(stream.constData()), static_cast<uLong>(stream.size()),
        Z_DEFAULT_COMPRESSION);
    out.resize(static_cast<qsizetype>(size));
    return out;
}

// Compares all six counters one by one. Tests use it to show that pieces, whole streams and
// repeated finish calls agree.
bool sameResult(const TFetchResult &a, const TFetchResult &b)
{
    return a.Fields == b.Fields && a.Added == b.Added && a.Duplicates == b.Duplicates
        && a.Orphans == b.Orphans && a.Damaged == b.Damaged && a.Unclosed == b.Unclosed;
}

} // namespace

class TestFetchAll : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function. codePageText and textsGoBackAsFetched switch the global code
    // page, and without this reset the change would carry into later tests.
    void cleanup() { rm::setCodePage(rm::DefaultCodePage); }
    void everyKindAndField();
    void membershipWithoutItsGroupLeftOut();
    void membershipsSpreadOverGroups_data();
    void membershipsSpreadOverGroups();
    void duplicateIdsFirstWins();
    void deviceConfigSize_data();
    void deviceConfigSize();
    void groupConfigSize();
    void recordBoundaries();
    void damagedRecordDropped_data();
    void damagedRecordDropped();
    void containersEmptiedFirstAndToldOnce();
    void resetAnnouncedToEveryListener_data();
    void resetAnnouncedToEveryListener();
    void codePageText();
    void textsGoBackAsFetched_data();
    void textsGoBackAsFetched();
    void ruleValuesKeptAsSent();
    void piecesDecodeLikeWhole_data();
    void piecesDecodeLikeWhole();
    void compressedAnswer_data();
    void compressedAnswer();
    void answerInPieces_data();
    void answerInPieces();
};

void TestFetchAll::everyKindAndField()
{
    // 17 bytes, read as little-endian: ConfigA = 1, ConfigB = 2, flag 1, IP bytes 01 00 00 0a read
    // as 0x0A000001, port 0x50 = 80.
    const QByteArray config = QByteArray::fromHex("0100000002000000 01 0100000a 50000000");
    TAnswer a;
    // UINFO keeps its CR LF unchanged; the expected value has the same two bytes.
    a.f("ID", "7").f("UID", "abc").f("UNAME", "Ann").f("UINFO", "a\r\nb").f("UGSM", "+1").f("UEMAIL", "a@b");
    a.t("UDTEXPIRE", 46000.5).t("UDTCR", 45000).t("UDTMOD", 45001).t("UDTLASTCON", 45002.25);
    a.f("DID", "3").f("DIP", "10.0.0.1").f("DDPORT", "5000").f("DSPORT", "5001").f("DNAME", "Rx");
    a.f("DSERIAL", "SN1").f("DPASS", "pw").f("DGSM", "+2").f("DFTPU", "fu").f("DFTPP", "fp");
    a.t("DDTCR", 1).t("DDTMOD", 2).f("DCONFIG", config);
    // GX shows that a leading minus sign is accepted. A GCONFIG of exactly one byte becomes
    // Config.
    a.f("GID", "11").f("GNAME", "North").f("GX", "-20").f("GY", "300").f("GCONFIG", "\x01").t("GDTCR", 5);
    a.t("GDTMOD", 6);
    a.f("GRID", "21").f("GRGID", "11").f("GRDID", "3").t("GRDTCR", 7).t("GRDTMOD", 8);
    a.f("RID", "31").f("RUID", "7").f("RGID", "11").f("RVALUE", "8750\tR1").f("RTYPE", "0").t("RDTCR", 9);
    a.t("RDTMOD", 10);
    a.f("TID", "41").f("TNAME", "Basic").t("TDTCR", 11).t("TDTMOD", 12);
    // TRTYPE "+7" shows that a leading plus sign is accepted; it maps to rtLoggers, just as RTYPE
    // "0" maps to rtFrequency.
    a.f("TRID", "51").f("TRTID", "41").f("TRGID", "11").f("TRVALUE", "1").f("TRTYPE", "+7").t("TRDTCR", 13);
    a.t("TRDTMOD", 14);

    TAdminData data;
    // One record of each of the seven kinds: user, device, group, membership, rule, template and
    // template rule, so Added is 7.
    const TFetchResult result = DecodeFetchAll(a.stream, data);
    QCOMPARE(result.Added, qsizetype(7));
    // Fields counts every field read, known or not, so it equals what ReadFields finds in the same
    // bytes.
    QCOMPARE(result.Fields, qsizetype(ReadFields(a.stream).size()));
    QCOMPARE(result.Duplicates + result.Orphans + result.Damaged + result.Unclosed, qsizetype(0));

    QCOMPARE(data.Users.Count(), 1);
    const TUser &u = *data.Users.Items(0);
    QCOMPARE(u.ID, 7);
    QCOMPARE(u.UID, QStringLiteral("abc"));
    QCOMPARE(u.Name, QStringLiteral("Ann"));
    QCOMPARE(u.Info, QStringLiteral("a\r\nb"));
    QCOMPARE(u.GSM, QStringLiteral("+1"));
    QCOMPARE(u.Email, QStringLiteral("a@b"));
    QCOMPARE(u.Expire, 46000.5);
    QCOMPARE(u.Created, 45000.0);
    QCOMPARE(u.Modified, 45001.0);
    QCOMPARE(u.LastConnection, 45002.25);

    const TDevice &d = *data.Devices.FindByID(3);
    QCOMPARE(d.IP, QStringLiteral("10.0.0.1"));
    QCOMPARE(d.DataPort, 5000);
    QCOMPARE(d.StatusPort, 5001);
    QCOMPARE(d.Name, QStringLiteral("Rx"));
    QCOMPARE(d.Serial, QStringLiteral("SN1"));
    QCOMPARE(d.Password, QStringLiteral("pw"));
    QCOMPARE(d.GSM, QStringLiteral("+2"));
    QCOMPARE(d.FTPUser, QStringLiteral("fu"));
    QCOMPARE(d.FTPPassword, QStringLiteral("fp"));
    QCOMPARE(d.Created, 1.0);
    QCOMPARE(d.Modified, 2.0);
    QCOMPARE(d.Config.ConfigA, 1);
    QCOMPARE(d.Config.ConfigB, 2);
    QCOMPARE(d.Config.ConfigFlag, quint8(1));
    QCOMPARE(d.Config.StreamIP, 0x0A000001u);
    QCOMPARE(d.Config.StreamPort, 80);

    const TGroup &g = *data.Groups.FindByID(11);
    QCOMPARE(g.Name, QStringLiteral("North"));
    QCOMPARE(g.X, -20);
    QCOMPARE(g.Y, 300);
    QCOMPARE(g.Config, quint8(1));
    QCOMPARE(g.Created, 5.0);
    QCOMPARE(g.Modified, 6.0);
    // Memberships live inside their group, not in a container of their own.
    QCOMPARE(g.MemberCount(), 1);
    const TGroupRule &m = *g.Members(0);
    QCOMPARE(m.ID, 21);
    QCOMPARE(m.GroupID, 11);
    QCOMPARE(m.DeviceID, 3);
    QCOMPARE(m.Created, 7.0);
    QCOMPARE(m.Modified, 8.0);

    const TRule &r = *data.Rules.FindByID(31);
    QCOMPARE(r.OwnerID, 7);
    QCOMPARE(r.GroupID, 11);
    QCOMPARE(r.Value, QByteArray("8750\tR1"));
    QCOMPARE(r.RuleType, quint8(rtFrequency));
    QCOMPARE(r.Created, 9.0);
    QCOMPARE(r.Modified, 10.0);

    const TGroup &t = *data.Templates.FindByID(41);
    QCOMPARE(t.Name, QStringLiteral("Basic"));
    QCOMPARE(t.Created, 11.0);
    QCOMPARE(t.Modified, 12.0);
    // Templates share the TGroup type but go into their own container.
    QCOMPARE(data.Groups.Count(), 1); // templates do not mix with groups

    const TRule &tr = *data.TemplateRules.FindByID(51);
    QCOMPARE(tr.OwnerID, 41);
    QCOMPARE(tr.GroupID, 11);
    QCOMPARE(tr.Value, QByteArray("1"));
    QCOMPARE(tr.RuleType, quint8(rtLoggers));
    QCOMPARE(tr.Created, 13.0);
    QCOMPARE(tr.Modified, 14.0);
    QCOMPARE(data.Rules.Count(), 1);
}

// Orphans here are member 1, whose group arrives later, and member 3, which names group 9 that
// never arrives. Group 5 keeps members 2 and 5 in arrival order.
void TestFetchAll::membershipWithoutItsGroupLeftOut()
{
    TAnswer a;
    a.member("1", "5", "100"); // group 5 comes later: too late
    a.group("5").group("6");
    a.member("2", "5", "101").member("3", "9", "102").member("4", "6", "103").member("5", "5", "104");
    TAdminData data;
    const TFetchResult result = DecodeFetchAll(a.stream, data);
    QCOMPARE(result.Orphans, qsizetype(2));
    const TGroup &five = *data.Groups.FindByID(5);
    QCOMPARE(five.MemberCount(), 2);
    QCOMPARE(five.Members(0)->ID, 2);
    QCOMPARE(five.Members(1)->ID, 5);
    QCOMPARE(data.Groups.FindByID(6)->MemberCount(), 1);
}

void TestFetchAll::membershipsSpreadOverGroups_data()
{
    QTest::addColumn<QList<int>>("groupIds");
    QTest::newRow("three, ascending") << QList<int> { 1, 2, 3 };
    QTest::newRow("three, descending") << QList<int> { 30, 20, 10 };
    QList<int> many;
    // 17 and 40 share no factor, so this gives each of 1..40 exactly once in shuffled order: 1,
    // 18, 35, 12, ...
    for (int i = 0; i < 40; ++i)
        many.append((i * 17) % 40 + 1); // out of order, past the size at which lists use an index
    QTest::newRow("forty, shuffled") << many;
    QList<int> gaps;
    for (int i = 0; i < 40; ++i)
        gaps.append(i * i + 5);
    QTest::newRow("forty, ascending with gaps") << gaps;
}

// Memberships come in no order of their groups; each group must end up with exactly its own, in
// the order they came, whatever order the groups themselves came in.
void TestFetchAll::membershipsSpreadOverGroups()
{
    QFETCH(QList<int>, groupIds);
    TAnswer a;
    for (int id : groupIds)
        a.group(QByteArray::number(id).constData());
    QMap<int, QList<int>> expected;
    for (int member = 1; member <= 500; ++member) {
        // Multiplying by 7919 scatters consecutive members over the groups. With three groups,
        // 7919 % 3 = 2, so member 1 goes to groupIds[2].
        const int group = groupIds[(member * 7919) % groupIds.size()];
        // The device ID is derived from the member ID so the loop below can check each
        // membership's device without storing it.
        const int device = member % 13;
        a.member(QByteArray::number(member).constData(), QByteArray::number(group).constData(),
            QByteArray::number(device).constData());
        expected[group].append(member);
    }
    const int firstGroup = groupIds[7919 % groupIds.size()];
    a.member("1", QByteArray::number(firstGroup).constData(), "1"); // refused: its group has ID 1
    TAdminData data;
    const TFetchResult result = DecodeFetchAll(a.stream, data);
    // Every group plus the 500 first-time memberships; the repeated membership is not added.
    QCOMPARE(result.Added, qsizetype(groupIds.size() + 500));
    QCOMPARE(result.Orphans, qsizetype(1));
    for (int i = 0; i < data.Groups.Count(); ++i) {
        const TGroup &group = *data.Groups.Items(i);
        // Groups stay in arrival order even when their IDs are descending or shuffled.
        QCOMPARE(group.ID, groupIds[i]);
        QList<int> members;
        for (int m = 0; m < group.MemberCount(); ++m) {
            QCOMPARE(group.Members(m)->GroupID, group.ID);
            QCOMPARE(group.Members(m)->DeviceID, group.Members(m)->ID % 13);
            members.append(group.Members(m)->ID);
        }
        QCOMPARE(members, expected.value(group.ID));
    }
}

void TestFetchAll::duplicateIdsFirstWins()
{
    TAnswer a;
    // User 7 is sent twice. The first copy wins and the second is counted once under Duplicates,
    // while user 8 keeps its place between them.
    a.user("7", "first").user("8").user("7", "second");
    a.group("1").member("10", "1", "1").member("10", "1", "2");
    TAdminData data;
    const TFetchResult result = DecodeFetchAll(a.stream, data);
    QCOMPARE(userIds(data), QList<int>({ 7, 8 }));
    QCOMPARE(data.Users.FindByID(7)->Name, QStringLiteral("first"));
    QCOMPARE(data.Groups.FindByID(1)->MemberCount(), 1);
    QCOMPARE(data.Groups.FindByID(1)->Members(0)->DeviceID, 1);
    QCOMPARE(result.Duplicates, qsizetype(1));
    QCOMPARE(result.Orphans, qsizetype(1)); // the group refused the second membership 10
}

void TestFetchAll::deviceConfigSize_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<quint32>("streamIP");
    QTest::addColumn<qint32>("streamPort");
    QTest::addColumn<quint8>("flag");
    // Two zero ints, flag 01, IP bytes 04 03 02 c8 read little-endian as 0xC8020304, and port 90
    // 1f 00 00 = 0x1F90 = 8080. Any other length leaves all of Config zero, yet the device is
    // still kept.
    const QByteArray block = QByteArray::fromHex("0000000000000000 01 040302c8 901f0000");
    QTest::newRow("17 bytes") << block << 0xC8020304u << 8080 << quint8(1);
    QTest::newRow("16 bytes") << block.left(16) << 0u << 0 << quint8(0);
    QTest::newRow("18 bytes") << block + "x" << 0u << 0 << quint8(0);
    QTest::newRow("empty") << QByteArray() << 0u << 0 << quint8(0);
}

void TestFetchAll::deviceConfigSize()
{
    QFETCH(QByteArray, config);
    QFETCH(quint32, streamIP);
    QFETCH(qint32, streamPort);
    QFETCH(quint8, flag);
    TAnswer a;
    a.device("1", config);
    TAdminData data;
    DecodeFetchAll(a.stream, data);
    QCOMPARE(data.Devices.Count(), 1);
    QCOMPARE(data.Devices.Items(0)->Config.StreamIP, streamIP);
    QCOMPARE(data.Devices.Items(0)->Config.StreamPort, streamPort);
    QCOMPARE(data.Devices.Items(0)->Config.ConfigFlag, flag);
}

void TestFetchAll::groupConfigSize()
{
    TAnswer a;
    // GCONFIG is read only when it is exactly one byte. Two bytes or none leave Config at 0.
    a.f("GID", "1").f("GCONFIG", "\x01").t("GDTMOD", 0);
    a.f("GID", "2").f("GCONFIG", "\x01\x01").t("GDTMOD", 0);
    a.f("GID", "3").f("GCONFIG", "").t("GDTMOD", 0);
    TAdminData data;
    DecodeFetchAll(a.stream, data);
    QCOMPARE(data.Groups.FindByID(1)->Config, quint8(1));
    QCOMPARE(data.Groups.FindByID(2)->Config, quint8(0));
    QCOMPARE(data.Groups.FindByID(3)->Config, quint8(0));
}

void TestFetchAll::recordBoundaries()
{
    TAnswer a;
    // These fields come before any opening field. They are skipped and neither open nor close
    // anything.
    a.f("UNAME", "no record open").f("UDTLASTCON", QByteArray(8, '\0')); // ignored: nothing open
    // ID 2 reopens before user 1 is closed, so user 1 is lost and counted under Unclosed. User 3
    // at the end is the other Unclosed.
    a.f("ID", "1").f("UNAME", "dropped"); // reopened before closing
    // Names match case-sensitively, and unknown names are skipped without spoiling the open user.
    a.f("ID", "2").f("uname", "lower case is another name").f("XNAME", "unknown");
    // An opening field of another kind does not close the user. Both records stay open side by
    // side, and each is ended by its own closing field: UDTLASTCON and then DCONFIG.
    a.f("DID", "9").f("DNAME", "interleaved"); // a device opens inside the user
    a.f("UNAME", "kept").t("UDTLASTCON", 1);
    a.f("DCONFIG", QByteArray(17, '\0'));
    a.f("ID", "3").f("UNAME", "left open at the end");
    TAdminData data;
    const TFetchResult result = DecodeFetchAll(a.stream, data);
    QCOMPARE(userIds(data), QList<int>({ 2 }));
    QCOMPARE(data.Users.Items(0)->Name, QStringLiteral("kept"));
    QCOMPARE(data.Devices.FindByID(9)->Name, QStringLiteral("interleaved"));
    QCOMPARE(result.Unclosed, qsizetype(2));
    QCOMPARE(result.Added, qsizetype(2));

    // A stream cut inside a field: the records before it stay.
    TAnswer cut;
    cut.user("4").user("5");
    TAdminData cutData;
    // Cutting 3 bytes ends the stream inside user 5's last field, so only user 4 survives.
    DecodeFetchAll(QByteArrayView(cut.stream).chopped(3), cutData);
    QCOMPARE(userIds(cutData), QList<int>({ 4 }));
}

void TestFetchAll::damagedRecordDropped_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("kept");
    // The kept rows show the accepted numbers: plain decimal, optional minus sign, leading zeros,
    // the full int32 range, and RTYPE from 0 to 255.
    QTest::newRow("plain id") << QByteArray("RID") << QByteArray("12") << true;
    QTest::newRow("negative id") << QByteArray("RID") << QByteArray("-12") << true;
    QTest::newRow("largest") << QByteArray("RUID") << QByteArray("2147483647") << true;
    QTest::newRow("smallest") << QByteArray("RUID") << QByteArray("-2147483648") << true;
    QTest::newRow("leading zeros") << QByteArray("RGID") << QByteArray("0007") << true;
    QTest::newRow("type 255") << QByteArray("RTYPE") << QByteArray("255") << true;
    // The refused rows show what is not accepted: trailing letters, empty data, spaces, a bare
    // sign, hex, values beyond int32 or beyond 0..255 for RTYPE, and a date-time shorter than 8
    // bytes.
    QTest::newRow("letters after digits") << QByteArray("RID") << QByteArray("12a") << false;
    QTest::newRow("empty id") << QByteArray("RID") << QByteArray() << false;
    QTest::newRow("space") << QByteArray("RUID") << QByteArray(" 1") << false;
    QTest::newRow("sign only") << QByteArray("RUID") << QByteArray("-") << false;
    QTest::newRow("hex") << QByteArray("RGID") << QByteArray("0x10") << false;
    QTest::newRow("too large") << QByteArray("RGID") << QByteArray("2147483648") << false;
    QTest::newRow("far too large") << QByteArray("RGID") << QByteArray("99999999999999999999") << false;
    QTest::newRow("type 256") << QByteArray("RTYPE") << QByteArray("256") << false;
    QTest::newRow("type -1") << QByteArray("RTYPE") << QByteArray("-1") << false;
    QTest::newRow("short date") << QByteArray("RDTCR") << QByteArray(7, '\0') << false;
}

// The chosen rule for unreadable numbers and short date-times: the whole record is left out and
// counted, the records around it are kept.
void TestFetchAll::damagedRecordDropped()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, data);
    QFETCH(bool, kept);
    TAnswer a;
    // Rule 1 before and rule 2 after stay complete, so the test can show that damage spreads to
    // neither neighbour.
    a.f("RID", "1").f("RVALUE", "1").f("RTYPE", "2").t("RDTMOD", 0);
    a.f("RID", "12").f("RUID", "1").f("RGID", "1").f("RTYPE", "3");
    // The field under test goes inside rule 12, before the RDTMOD that closes it.
    a.f(name, data);
    a.t("RDTMOD", 0);
    a.f("RID", "2").f("RTYPE", "2").t("RDTMOD", 0);
    TAdminData out;
    const TFetchResult result = DecodeFetchAll(a.stream, out);
    QCOMPARE(out.Rules.Count(), kept ? 3 : 2);
    QCOMPARE(result.Damaged, qsizetype(kept ? 0 : 1));
    QCOMPARE(out.Rules.Items(0)->ID, 1);
    QCOMPARE(out.Rules.Items(out.Rules.Count() - 1)->ID, 2);
    // Damage ends with its record: a short date-time closing the record spoils only that record.
    TAnswer b;
    // The five-byte GDTMOD is a short date-time that also closes group 1. Group 2, which follows,
    // must decode normally.
    b.f("GID", "1").f("GDTMOD", "short").group("2");
    TAdminData groups;
    QCOMPARE(DecodeFetchAll(b.stream, groups).Damaged, qsizetype(1));
    QCOMPARE(groups.Groups.Count(), 1);
    QCOMPARE(groups.Groups.Items(0)->ID, 2);
}

void TestFetchAll::containersEmptiedFirstAndToldOnce()
{
    TAdminData data;
    // Stale records sit in two containers. TemplateRules is emptied even though the answer has no
    // template rules at all.
    auto stale = std::make_unique<TUser>();
    stale->ID = 99;
    data.Users.append(std::move(stale));
    auto staleRule = std::make_unique<TRule>();
    data.TemplateRules.append(std::move(staleRule));
    int groupCalls = 0;
    int deviceCalls = 0;
    int groupsSeen = -1;
    // Counts change notifications. Decoding emits once when a container is emptied and once after
    // it is filled, not once per record. groupsSeen holds the count at the last emission, which is
    // 3.
    QObject::connect(data.Groups.Signals(), &TListSignals::changed, [&] {
        ++groupCalls;
        groupsSeen = data.Groups.Count();
    });
    QObject::connect(data.Devices.Signals(), &TListSignals::changed, [&] { ++deviceCalls; });
    TAnswer a;
    a.user("1").group("1").group("2").group("3").device("1").device("2");
    DecodeFetchAll(a.stream, data);
    QCOMPARE(userIds(data), QList<int>({ 1 }));
    QCOMPARE(data.TemplateRules.Count(), 0);
    QCOMPARE(groupCalls, 2); // emptied, then filled
    QCOMPARE(groupsSeen, 3);
    QCOMPARE(deviceCalls, 2);
    // Notifications flow again one by one afterwards.
    data.Groups.append(std::make_unique<TGroup>());
    // Decoding has ended, so a single append emits its own notification again.
    QCOMPARE(groupCalls, 3);
}

void TestFetchAll::resetAnnouncedToEveryListener_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("after");
    QTest::newRow("adopt") << QStringLiteral("adopt") << QStringLiteral("1/2");
    QTest::newRow("clear") << QStringLiteral("clear") << QStringLiteral("0/0");
    QTest::newRow("decode") << QStringLiteral("decode") << QStringLiteral("1/2");
}

// Every listener hears of the reset once, sees the old records before it and the new ones after,
// whatever the order in which the listeners came.
void TestFetchAll::resetAnnouncedToEveryListener()
{
    QFETCH(QString, how);
    QFETCH(QString, after);
    TAdminData data;
    TAnswer old;
    old.user("1").user("2").group("1");
    DecodeFetchAll(old.stream, data);
    TAnswer next;
    next.user("7").group("3").group("4");

    QStringList heard;
    // Formats the user and group counts at the moment a signal fires, e.g. "2/1" for the old data.
    auto counts = [&] { return QStringLiteral("%1/%2").arg(data.Users.Count()).arg(data.Groups.Count()); };
    QObject first;
    QObject second;
    // Each listener is the context object of its connections, and first is connected before
    // second. The expected list relies on that connection order.
    for (QObject *listener : { &first, &second }) {
        const QString name = listener == &first ? QStringLiteral("first") : QStringLiteral("second");
        QObject::connect(&data, &TAdminData::aboutToBeReset, listener,
            [&heard, &counts, name] { heard << name + QStringLiteral(" before ") + counts(); });
        QObject::connect(&data, &TAdminData::resetDone, listener,
            [&heard, &counts, name] { heard << name + QStringLiteral(" after ") + counts(); });
    }
    TAdminData fresh;
    // Three ways to replace the contents: adopt a separately decoded TAdminData, Clear it, or
    // decode straight into it. Each must send aboutToBeReset to all listeners before anything
    // changes and resetDone after. Clear leaves 0/0.
    if (how == QLatin1String("adopt")) {
        DecodeFetchAll(next.stream, fresh);
        data.adopt(fresh);
    } else if (how == QLatin1String("clear")) {
        data.Clear();
    } else {
        DecodeFetchAll(next.stream, data);
    }
    QCOMPARE(heard,
        QStringList({ QStringLiteral("first before 2/1"), QStringLiteral("second before 2/1"),
            QStringLiteral("first after ") + after, QStringLiteral("second after ") + after }));
}

void TestFetchAll::codePageText()
{
    // setCodePage returns false for a name it cannot use, so the test stops here instead of
    // comparing garbled text.
    QVERIFY(rm::setCodePage("windows-1251"));
    TAnswer a;
    // These windows-1251 bytes decode to the Cyrillic word below. The rule value's 0xC0 byte is
    // kept raw.
    a.f("ID", "1").f("UNAME", "\xcf\xf0\xe8\xe2\xe5\xf2").t("UDTLASTCON", 0);
    a.f("RID", "1").f("RVALUE", "8750\t\xc0").t("RDTMOD", 0);
    TAdminData data;
    DecodeFetchAll(a.stream, data);
    QCOMPARE(data.Users.Items(0)->Name, QString::fromUtf8("Привет"));
    QCOMPARE(data.Rules.Items(0)->Value, QByteArray("8750\t\xc0")); // rule values keep their bytes
}

namespace {

// Returns the data of the first field with that name. "(missing)" can never equal a test's text,
// so a field left out of the record fails the comparison.
QByteArray fieldData(const TRecordStream &record, QByteArrayView name)
{
    for (const TDRecord &field : ReadFields(record.Stream)) {
        if (field.Name == name)
            return field.Data.toByteArray();
    }
    return "(missing)";
}

} // namespace

void TestFetchAll::textsGoBackAsFetched_data()
{
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("ascii") << QByteArray("windows-1252") << QByteArray("Receiver 12");
    QTest::newRow("cyrillic") << QByteArray("windows-1251") << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2");
    // 0xD2 is no character in windows-1253: through Unicode it came back as another byte.
    QTest::newRow("undefined byte") << QByteArray("windows-1253") << QByteArray("a\xd2z");
    QByteArray high;
    for (int b = 0x80; b <= 0xff; ++b)
        high.append(static_cast<char>(b));
    QTest::newRow("every high byte, 1252") << QByteArray("windows-1252") << high;
    QTest::newRow("every high byte, 1251") << QByteArray("windows-1251") << high;
    QTest::newRow("every high byte, 1255") << QByteArray("windows-1255") << high; // eleven undefined
}

// A record fetched and sent again unchanged carries its texts byte for byte.
void TestFetchAll::textsGoBackAsFetched()
{
    QFETCH(QByteArray, codePage);
    QFETCH(QByteArray, text);
    QVERIFY(rm::setCodePage(codePage));
    TAnswer a;
    a.f("ID", "1").f("UNAME", text).f("UID", text).f("UINFO", text).f("UGSM", text).f("UEMAIL", text);
    a.t("UDTLASTCON", 0);
    a.f("DID", "2").f("DIP", text).f("DNAME", text).f("DSERIAL", text).f("DPASS", text).f("DGSM", text);
    a.f("DFTPU", text).f("DFTPP", text).f("DCONFIG", QByteArray(17, '\0'));
    TAdminData data;
    DecodeFetchAll(a.stream, data);
    QCOMPARE(data.Users.Count(), 1);
    QCOMPARE(data.Devices.Count(), 1);
    const TUser &user = *data.Users.Items(0);
    // The stored text is the code-page decoding of the bytes, matching rm::fromAnsi.
    QCOMPARE(user.Name.toString(), rm::fromAnsi(text));
    // UserRecord re-encodes the user. Each text field must come back as the original bytes,
    // including bytes the code page does not define.
    const TRecordStream userRecord = UserRecord(user);
    QVERIFY2(userRecord.ok(), qPrintable(userRecord.Error));
    for (const char *name : { "UNAME", "UID", "UINFO", "UGSM", "UEMAIL" })
        QCOMPARE(fieldData(userRecord, name), text);
    const TRecordStream deviceRecord = DeviceRecord(*data.Devices.Items(0));
    QVERIFY2(deviceRecord.ok(), qPrintable(deviceRecord.Error));
    for (const char *name : { "DIP", "DNAME", "DSERIAL", "DPASS", "DGSM", "DFTPU", "DFTPP" })
        QCOMPARE(fieldData(deviceRecord, name), text);
}

// Identical rule values share one copy; every rule must still hold exactly its own bytes, also
// when values of the same length alternate in one table slot, and after one of them is edited.
void TestFetchAll::ruleValuesKeptAsSent()
{
    // The values cover repeats, an empty value, lengths 32 and 33, an embedded NUL, and 5000
    // numbers in 8700..10799 that repeat because (i*37) % 2100 cycles.
    QList<QByteArray> values { "1", "1", "8700-10800", "1", "", "8750\tRadio", "8751\tRadio", "8750\tRadio",
        QByteArray(32, 'x'), QByteArray(33, 'x'), QByteArray(33, 'x'), QByteArray("\0\x01", 2), "0" };
    for (int i = 0; i < 5000; ++i)
        values.append(QByteArray::number(8700 + (i * 37) % 2100));
    TAnswer a;
    for (int i = 0; i < values.size(); ++i) {
        a.f("RID", QByteArray::number(i + 1)).f("RVALUE", values[i]).t("RDTMOD", 0);
        a.f("TRID", QByteArray::number(i + 1)).f("TRVALUE", values[i]).t("TRDTMOD", 0);
    }
    TAdminData data;
    DecodeFetchAll(a.stream, data);
    QCOMPARE(data.Rules.Count(), int(values.size()));
    QCOMPARE(data.TemplateRules.Count(), int(values.size()));
    for (int i = 0; i < values.size(); ++i) {
        QCOMPARE(data.Rules.Items(i)->Value, values[i]);
        QCOMPARE(data.TemplateRules.Items(i)->Value, values[i]);
    }
    // Writing through one rule's value must not reach rules or template rules holding equal bytes.
    // Each must behave as its own copy.
    data.Rules.Items(0)->Value[0] = '0';
    QCOMPARE(data.Rules.Items(1)->Value, QByteArray("1"));
    QCOMPARE(data.TemplateRules.Items(0)->Value, QByteArray("1"));
}

void TestFetchAll::piecesDecodeLikeWhole_data()
{
    QTest::addColumn<int>("cut");
    QTest::newRow("whole") << 0;
    QTest::newRow("cut inside the last field") << 3;
    QTest::newRow("cut inside a header") << 22;
}

// Fed in pieces of every small size, the decoder must build exactly what one whole stream builds,
// including a stream that ends inside a field.
void TestFetchAll::piecesDecodeLikeWhole()
{
    QFETCH(int, cut);
    // A cut of 3 ends inside the last field and a cut of 22 ends inside a header. The whole decode
    // is the reference for each.
    const QByteArray stream = sampleAnswer().chopped(cut);
    TAdminData whole;
    const TFetchResult expected = DecodeFetchAll(stream, whole);
    QVERIFY(expected.Added > 5);
    const QByteArray expectedDump = dump(whole);
    // Each piece size decodes into fresh data, so the results can only match if the decoder
    // carries partial fields and headers across Feed calls.
    for (int piece : { 1, 2, 3, 4, 5, 7, 13, 64, 1000 }) {
        TAdminData data;
        TFetchAllDecoder decoder(data);
        for (qsizetype at = 0; at < stream.size(); at += piece)
            decoder.Feed(QByteArrayView(stream).sliced(at, std::min<qsizetype>(piece, stream.size() - at)));
        // An empty Feed must change nothing before finish.
        decoder.Feed(QByteArrayView());
        const TFetchResult result = decoder.finish();
        QVERIFY2(sameResult(result, expected), qPrintable(QString::number(piece)));
        QCOMPARE(dump(data), expectedDump);
        // finish can be called a second time and returns the same counts.
        QVERIFY(sameResult(decoder.finish(), expected));
    }
}

void TestFetchAll::compressedAnswer_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("server password") << QByteArray("5820471369258041379625801473692850374169");
    QTest::newRow("one byte") << QByteArray("k");
    QTest::newRow("empty key leaves the stream plain") << QByteArray();
}

void TestFetchAll::compressedAnswer()
{
    QFETCH(QByteArray, key);
    QByteArray stream = sampleAnswer();
    // Big enough to span several inflate pieces.
    for (int i = 0; i < 20000; ++i) {
        TAnswer more;
        more.user(QByteArray::number(1000 + i).constData(), "many");
        stream += more.stream;
    }
    TAdminData whole;
    const TFetchResult expected = DecodeFetchAll(stream, whole);
    const QByteArray compressed = compressAnswer(stream, key);

    TAdminData data;
    TFetchResult result;
    QString error;
    // On success the call returns true, fills result with the same counts as the plain decode, and
    // leaves error empty.
    QVERIFY(DecodeFetchAnswer(compressed, key, data, &result, &error));
    QVERIFY(error.isEmpty());
    QVERIFY(sameResult(result, expected));
    QCOMPARE(data.Users.Count(), 20002);
    QCOMPARE(dump(data), dump(whole));

    // A cut or damaged answer is reported; the containers hold what was read before the fault.
    QVERIFY(!DecodeFetchAnswer(QByteArrayView(compressed).chopped(20), key, data, &result, &error));
    QVERIFY(error.contains(QStringLiteral("ends")));
    QVERIFY(data.Users.Count() < 20002);
    QByteArray damaged = compressed;
    // Flips bits in every seventh byte from offset 10 onward, so both the zlib stream and its
    // check fail.
    for (qsizetype i = 10; i < damaged.size(); i += 7)
        damaged[i] = char(damaged[i] ^ 0x5A);
    error.clear();
    QVERIFY(!DecodeFetchAnswer(damaged, key, data, &result, &error));
    QVERIFY(!error.isEmpty());
    // Empty input fails too, and data is left with no users.
    QVERIFY(!DecodeFetchAnswer(QByteArrayView(), key, data, &result, &error));
    QCOMPARE(data.Users.Count(), 0);
}

void TestFetchAll::answerInPieces_data()
{
    QTest::addColumn<qsizetype>("pieceSize");
    QTest::newRow("one byte") << qsizetype(1);
    QTest::newRow("13 bytes") << qsizetype(13);
    QTest::newRow("4 KiB") << qsizetype(4096);
}

// The data of an answer as the socket hands it over, in pieces of any size: the same containers
// and counts as the data in one piece, and the same refusal of a damaged copy.
void TestFetchAll::answerInPieces()
{
    QFETCH(qsizetype, pieceSize);
    const QByteArray key = "k3y";
    QByteArray stream = sampleAnswer();
    for (int i = 0; i < 3000; ++i) {
        TAnswer more;
        more.user(QByteArray::number(1000 + i).constData(), "many");
        stream += more.stream;
    }
    const QByteArray compressed = compressAnswer(stream, key);
    TAdminData whole;
    TFetchResult wholeResult;
    QVERIFY(DecodeFetchAnswer(compressed, key, whole, &wholeResult));

    auto feedInPieces = [&](QByteArrayView data, TAdminData &into, TFetchResult &result, QString &error) {
        // Each call builds a fresh decoder from the same key, so the good and damaged runs do not
        // share state.
        TFetchAnswerDecoder decoder(key, into, 1 << 30);
        for (qsizetype at = 0; at < data.size(); at += pieceSize)
            decoder.Feed(data.sliced(at, std::min(pieceSize, data.size() - at)));
        return decoder.finish(&result, &error);
    };
    TAdminData pieces;
    TFetchResult piecesResult;
    QString error;
    QVERIFY2(feedInPieces(compressed, pieces, piecesResult, error), qPrintable(error));
    QVERIFY(sameResult(piecesResult, wholeResult));
    QCOMPARE(dump(pieces), dump(whole));

    QByteArray damaged = compressed;
    // One flipped bit in the middle. The piecewise decoder must refuse exactly as the whole
    // decoder does and report the same error text.
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x40);
    TAdminData wrecked;
    QString wholeError;
    const bool wholeOk = DecodeFetchAnswer(damaged, key, wrecked, &wholeResult, &wholeError);
    // wrecked already holds the whole decoder's partial result; decoding the pieces into it
    // replaces that result.
    QCOMPARE(feedInPieces(damaged, wrecked, piecesResult, error), wholeOk);
    QVERIFY(!wholeOk);
    QCOMPARE(error, wholeError);
}

// The tests need no GUI, so the main runs them without a GUI application object.
QTEST_GUILESS_MAIN(TestFetchAll)
#include "tst_fetchall.moc"
