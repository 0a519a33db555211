// Any byte sequence as a fetch-all record stream, whole and in pieces, and as a compressed answer:
// nothing may read outside the input, and the containers must keep their rules.

#include "FetchAll.h"
#include "FuzzCheck.h"
#include "RecordStream.h"
#include "RuleValues.h"

#include <QSet>

#include <cstdint>

namespace {

template <class List> void checkUniqueIds(const List &list, bool negativesCompared)
{
    QSet<qint32> seen;
    for (const auto &record : list) {
        if (record->ID < 0 && !negativesCompared)
            continue;
        check(!seen.contains(record->ID));
        seen.insert(record->ID);
        check(list.FindByID(record->ID) == record.get());
    }
}

QByteArray describe(const TAdminData &data)
{
    QByteArray out;
    auto number = [&](qint64 value) { out += QByteArray::number(value) + ' '; };
    for (const auto &u : data.Users) {
        number(u->ID);
        out += u->Name.toString().toUtf8() + u->UID.toString().toUtf8() + u->Info.toString().toUtf8();
    }
    for (const auto &d : data.Devices) {
        number(d->ID);
        out += d->Config.toBytes() + d->IP.toString().toUtf8();
    }
    for (const auto &g : data.Groups) {
        number(g->ID);
        number(g->MemberCount());
        for (int i = 0; i < g->MemberCount(); ++i)
            number(g->Members(i)->DeviceID);
    }
    for (const auto &r : data.Rules)
        out += r->Value + QByteArray::number(r->RuleType);
    number(data.Templates.Count());
    number(data.TemplateRules.Count());
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(bytes), static_cast<qsizetype>(size));

    qsizetype total = 0;
    for (const TDRecord &field : ReadFields(input)) {
        check(field.Name.size() <= field.NameLength && field.Data.size() <= field.DataLength);
        total += field.Name.size() + field.Data.size();
    }
    check(total <= input.size());

    TAdminData whole;
    const TFetchResult result = DecodeFetchAll(input, whole);
    checkUniqueIds(whole.Users, true);
    checkUniqueIds(whole.Devices, true);
    checkUniqueIds(whole.Groups, true);
    checkUniqueIds(whole.Templates, true);
    checkUniqueIds(whole.Rules, false);
    checkUniqueIds(whole.TemplateRules, false);
    for (const auto &group : whole.Groups) {
        for (int i = 0; i < group->MemberCount(); ++i)
            check(group->Members(i)->GroupID == group->ID);
    }
    for (const auto &rule : whole.Rules) {
        RuleValueText(*rule);
        SplitRuleValue(*rule);
        check(CompareRules(*rule, *rule) == 1);
        RuleTypeName(rule->RuleType);
    }

    // The same stream in pieces of a size the input chooses must decode the same.
    const qsizetype piece = size > 0 ? 1 + bytes[0] % 37 : 1;
    TAdminData pieces;
    TFetchAllDecoder decoder(pieces);
    for (qsizetype at = 0; at < input.size(); at += piece)
        decoder.Feed(input.sliced(at, std::min(piece, input.size() - at)));
    const TFetchResult piecesResult = decoder.finish();
    check(piecesResult.Added == result.Added && piecesResult.Fields == result.Fields
        && piecesResult.Damaged == result.Damaged && piecesResult.Unclosed == result.Unclosed);
    check(describe(pieces) == describe(whole));

    // And as a compressed answer: almost always refused, never a crash.
    TAdminData answer;
    QString error;
    if (!DecodeFetchAnswer(input, "k3y", answer, nullptr, &error))
        check(!error.isEmpty());

    // Whatever was decoded can be written back, or is refused with a reason.
    for (const auto &user : whole.Users) {
        const TRecordStream stream = UserRecord(*user);
        if (stream.ok())
            check(ReadFields(stream.Stream).size() == 7);
        else
            check(stream.Stream.isEmpty() && !stream.Error.isEmpty());
    }
    return 0;
}
