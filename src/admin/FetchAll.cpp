#include "FetchAll.h"

#include "AdminLog.h"
#include "CodePage.h"
#include "Inflater.h"
#include "RecordFields.h"
#include "RecordStream.h"

#include <QtEndian>

#include <array>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

namespace fields = rm::fields;

enum TKind : quint8 { kUser, kDevice, kRule, kGroup, kMember, kTemplate, kTemplateRule, KindCount };

// One entry per field name of every kind, in the order a fetch sends them.
struct TFieldName
{
    std::string_view name;
    TKind kind;
    fields::TRole role;
    quint8 index; // in its kind's table
};

template <class Table> constexpr size_t countOf(const Table &)
{
    return std::tuple_size_v<Table>;
}

constexpr auto FieldNames = [] {
    std::array<TFieldName,
        countOf(fields::user::Fetched) + countOf(fields::device::Fetched) + countOf(fields::rule::Fetched)
            + countOf(fields::group::Fetched) + countOf(fields::membership::Fetched)
            + countOf(fields::templ::Fetched) + countOf(fields::templateRule::Fetched)>
        names {};
    size_t at = 0;
    auto add = [&](TKind kind, const auto &table) {
        for (size_t i = 0; i < table.size(); ++i)
            names[at++] = { table[i].name, kind, table[i].role, static_cast<quint8>(i) };
    };
    add(kUser, fields::user::Fetched);
    add(kDevice, fields::device::Fetched);
    add(kRule, fields::rule::Fetched);
    add(kGroup, fields::group::Fetched);
    add(kMember, fields::membership::Fetched);
    add(kTemplate, fields::templ::Fetched);
    add(kTemplateRule, fields::templateRule::Fetched);
    return names;
}();

// FNV-1a, folded: spreads the short keys hashed here (field names, rule values) well enough.
quint32 shortHash(QByteArrayView bytes)
{
    quint32 h = 2166136261u;
    for (char c : bytes)
        h = (h ^ static_cast<quint8>(c)) * 16777619u;
    return h ^ (h >> 16);
}

// Whether two runs of n bytes, Word <= n <= 2 * Word, are equal: one load from each end covers them.
template <class Word> bool sameEnds(const char *a, const char *b, size_t n)
{
    Word a0, b0, a1, b1;
    std::memcpy(&a0, a, sizeof(Word));
    std::memcpy(&b0, b, sizeof(Word));
    std::memcpy(&a1, a + n - sizeof(Word), sizeof(Word));
    std::memcpy(&b1, b + n - sizeof(Word), sizeof(Word));
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}

// Whether two runs of n bytes are equal, without a library call for the short runs compared here
// (field names, rule values).
inline bool sameBytes(const char *a, const char *b, size_t n)
{
    if (n > 16)
        return std::memcmp(a, b, n) == 0;
    if (n >= 8)
        return sameEnds<quint64>(a, b, n);
    if (n >= 4)
        return sameEnds<quint32>(a, b, n);
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

bool sameName(QByteArrayView name, std::string_view candidate)
{
    return static_cast<size_t>(name.size()) == candidate.size()
        && sameBytes(name.data(), candidate.data(), candidate.size());
}

// Every field of a fetch is looked up by name, so the names sit in a small open-addressing table.
// The server writes a record's fields in table order, so the field after the last one found is
// tried first: most fields are then found with one comparison and no hashing.
class TFieldTable
{
public:
    TFieldTable()
    {
        m_slots.fill(-1);
        for (size_t i = 0; i < std::size(FieldNames); ++i) {
            size_t slot
                = hash(QByteArrayView(FieldNames[i].name.data(), qsizetype(FieldNames[i].name.size())));
            while (m_slots[slot] >= 0)
                slot = (slot + 1) & Mask;
            m_slots[slot] = static_cast<qint8>(i);
            // After a record's closing field comes the next record of the same kind, most likely.
            size_t next = i + 1;
            if (FieldNames[i].role == fields::Closing) {
                next = i;
                while (FieldNames[next].role != fields::Opening)
                    --next;
            }
            m_next[i] = static_cast<quint8>(next);
        }
    }

    // The entry of the name; after points at the entry found last, or is null.
    const TFieldName *find(QByteArrayView name, const TFieldName *after) const
    {
        if (after) {
            const TFieldName &guess = FieldNames[m_next[static_cast<size_t>(after - FieldNames.data())]];
            if (sameName(name, guess.name))
                return &guess;
        }
        if (name.size() < 2 || name.size() > 10)
            return nullptr;
        for (size_t slot = hash(name);; slot = (slot + 1) & Mask) {
            const qint8 entry = m_slots[slot];
            if (entry < 0)
                return nullptr;
            const TFieldName &candidate = FieldNames[static_cast<size_t>(entry)];
            if (sameName(name, candidate.name))
                return &candidate;
        }
    }

private:
    static constexpr size_t Size = 256;
    static constexpr size_t Mask = Size - 1;

    static size_t hash(QByteArrayView name) { return shortHash(name) & Mask; }

    std::array<qint8, Size> m_slots;
    std::array<quint8, std::size(FieldNames)> m_next {};
};

const TFieldTable &fieldTable()
{
    static const TFieldTable table;
    return table;
}

class TFetchDecoder
{
public:
    explicit TFetchDecoder(TAdminData &data)
        : m_data(data)
    { }

    void field(const TDRecord &field)
    {
        const TFieldName *entry = fieldTable().find(field.Name, m_last);
        if (!entry)
            return;
        m_last = entry;
        const TKind kind = entry->kind;
        if (entry->role == fields::Opening) {
            if (m_open[kind])
                ++m_result.Unclosed;
            open(kind);
        } else if (!m_open[kind]) {
            return;
        }
        set(*entry, field);
        if (entry->role == fields::Closing)
            close(kind);
    }

    TFetchResult finish()
    {
        for (bool open : m_open) {
            if (open)
                ++m_result.Unclosed;
        }
        placeMembers();
        return m_result;
    }

private:
    void open(TKind kind)
    {
        m_open[kind] = true;
        m_damaged[kind] = false;
        switch (kind) {
        case kUser:
            m_user = std::make_unique<TUser>();
            break;
        case kDevice:
            m_device = std::make_unique<TDevice>();
            break;
        case kRule:
            m_rule = std::make_unique<TRule>();
            break;
        case kGroup:
            m_group = std::make_unique<TGroup>();
            break;
        case kMember:
            m_member = std::make_unique<TGroupRule>();
            break;
        case kTemplate:
            m_template = std::make_unique<TGroup>();
            break;
        case kTemplateRule:
            m_templateRule = std::make_unique<TRule>();
            break;
        case KindCount:
            break;
        }
    }

    template <class T, class Container> void handOver(std::unique_ptr<T> &record, Container &container)
    {
        if (container.Add(record))
            ++m_result.Added;
        else
            ++m_result.Duplicates;
        record.reset();
    }

    void close(TKind kind)
    {
        m_open[kind] = false;
        if (m_damaged[kind]) {
            ++m_result.Damaged;
            return;
        }
        switch (kind) {
        case kUser:
            handOver(m_user, m_data.Users);
            break;
        case kDevice:
            handOver(m_device, m_data.Devices);
            break;
        case kRule:
            handOver(m_rule, m_data.Rules);
            break;
        case kGroup:
            handOver(m_group, m_data.Groups);
            break;
        case kMember: {
            // The group must have been read by now; the membership joins it at the end.
            const qsizetype group = m_data.Groups.indexOfID(m_member->GroupID);
            if (group >= 0)
                m_members.push_back({ group, std::move(m_member) });
            else
                ++m_result.Orphans;
            m_member.reset();
            break;
        }
        case kTemplate:
            handOver(m_template, m_data.Templates);
            break;
        case kTemplateRule:
            handOver(m_templateRule, m_data.TemplateRules);
            break;
        case KindCount:
            break;
        }
    }

    void integer(TKind kind, const TDRecord &field, qint32 &target)
    {
        if (!ParseDecimalInt32(field.Data, target))
            m_damaged[kind] = true;
    }

    void type(TKind kind, const TDRecord &field, quint8 &target)
    {
        qint32 value = 0;
        if (ParseDecimalInt32(field.Data, value) && value >= 0 && value <= 255)
            target = static_cast<quint8>(value);
        else
            m_damaged[kind] = true;
    }

    void dateTime(TKind kind, const TDRecord &field, double &target)
    {
        if (field.HasValue)
            target = field.Value;
        else
            m_damaged[kind] = true;
    }

    static QString text(const TDRecord &field) { return rm::fromAnsi(field.Data); }

    // Rule values repeat across the whole database: six rule types only ever hold "1", and "Allow
    // All" gives every user the same band. Values seen lately are kept in a small table and a rule
    // with the same bytes shares that copy (the byte array detaches when a rule is edited), which
    // spares one allocation for nearly every rule. A slot gives its value up only after several
    // misses in a row: letting go of a value touches its counter, long out of the cache, and for
    // values that never repeat (frequencies with their names) that miss cost more than the
    // sharing saves.
    QByteArray ruleValue(QByteArrayView data)
    {
        if (data.isEmpty() || data.size() > MaxSharedValue)
            return data.toByteArray();
        if (m_values.empty())
            m_values.resize(ValueSlots);
        const quint32 hash = shortHash(data);
        TValueSlot &slot = m_values[hash & (ValueSlots - 1)];
        if (slot.hash == hash && slot.value.size() == data.size()
            && sameBytes(slot.value.constData(), data.data(), size_t(data.size()))) {
            slot.misses = 0;
            return slot.value;
        }
        if (slot.value.isNull() || ++slot.misses >= MissesBeforeReplace) {
            slot.value = data.toByteArray();
            slot.hash = hash;
            slot.misses = 0;
            return slot.value;
        }
        return data.toByteArray();
    }

    struct TValueSlot
    {
        QByteArray value;
        quint32 hash = 0;
        quint8 misses = 0;
    };

    static constexpr qsizetype MaxSharedValue = 32;
    static constexpr size_t ValueSlots = 4096;
    static constexpr quint8 MissesBeforeReplace = 8;

    void set(const TFieldName &entry, const TDRecord &f)
    {
        switch (entry.kind) {
        case kUser:
            apply(fields::user::Fetched[entry.index], *m_user, f, kUser);
            break;
        case kDevice:
            apply(fields::device::Fetched[entry.index], *m_device, f, kDevice);
            break;
        case kRule:
            apply(fields::rule::Fetched[entry.index], *m_rule, f, kRule);
            break;
        case kGroup:
            apply(fields::group::Fetched[entry.index], *m_group, f, kGroup);
            break;
        case kMember:
            apply(fields::membership::Fetched[entry.index], *m_member, f, kMember);
            break;
        case kTemplate:
            apply(fields::templ::Fetched[entry.index], *m_template, f, kTemplate);
            break;
        case kTemplateRule:
            apply(fields::templateRule::Fetched[entry.index], *m_templateRule, f, kTemplateRule);
            break;
        case KindCount:
            break;
        }
    }

    template <class R> void apply(const fields::TField<R> &field, R &record, const TDRecord &f, TKind kind)
    {
        using fields::target;
        switch (field.codec) {
        case fields::fcInteger:
            integer(kind, f, target<qint32>(field, record));
            break;
        case fields::fcType:
            type(kind, f, target<quint8>(field, record));
            break;
        case fields::fcText:
            target<QString>(field, record) = text(f);
            break;
        case fields::fcAnsiText:
            target<TAnsiText>(field, record) = TAnsiText::fromBytes(f.Data);
            break;
        case fields::fcDateTime:
            dateTime(kind, f, target<double>(field, record));
            break;
        case fields::fcBytes:
            target<QByteArray>(field, record) = ruleValue(f.Data);
            break;
        case fields::fcDeviceConfig:
            target<TDeviceConfig>(field, record) = TDeviceConfig::fromBytes(f.Data);
            break;
        case fields::fcFlag:
            target<quint8>(field, record) = f.Data.size() == 1 ? static_cast<quint8>(f.Data[0]) : 0;
            break;
        }
    }

    // Memberships name their groups in no order, so handing each one to its group as it comes
    // reaches into a different group every time: at a million records those cache misses took an
    // eighth of the decoding time, a share that grows with the database. They are gathered
    // instead, sorted by group (stable, so in the order they came) and handed over group by group
    // into member lists sized once.
    void placeMembers()
    {
        const size_t groups = static_cast<size_t>(m_data.Groups.Count());
        std::vector<size_t> starts(groups + 1, 0);
        for (const TPendingMember &pending : m_members)
            ++starts[static_cast<size_t>(pending.group) + 1];
        for (size_t g = 1; g <= groups; ++g)
            starts[g] += starts[g - 1];
        std::vector<std::unique_ptr<TGroupRule>> sorted(m_members.size());
        {
            std::vector<size_t> next(starts.begin(), starts.end() - 1);
            for (TPendingMember &pending : m_members)
                sorted[next[static_cast<size_t>(pending.group)]++] = std::move(pending.member);
            std::vector<TPendingMember>().swap(m_members);
        }
        for (size_t g = 0; g < groups; ++g) {
            const size_t first = starts[g];
            const size_t last = starts[g + 1];
            if (first == last)
                continue;
            TGroup &group = *m_data.Groups.Items(static_cast<int>(g));
            group.reserveMembers(static_cast<qsizetype>(last - first));
            for (size_t k = first; k < last; ++k) {
                // The memberships lie in memory in the order they came: ask for each one a few
                // steps ahead, or every one read here is a cache miss of its own.
                if (k + PrefetchDistance < sorted.size())
                    prefetch(sorted[k + PrefetchDistance].get());
                if (group.AddMember(sorted[k]))
                    ++m_result.Added;
                else
                    ++m_result.Orphans;
            }
        }
    }

    static constexpr size_t PrefetchDistance = 8;
    static void prefetch(const void *address)
    {
#if defined(__GNUC__)
        __builtin_prefetch(address);
#else
        Q_UNUSED(address);
#endif
    }

    struct TPendingMember
    {
        qsizetype group; // position in the groups container
        std::unique_ptr<TGroupRule> member;
    };

    TAdminData &m_data;
    const TFieldName *m_last = nullptr; // the entry of the last field with a known name
    TFetchResult m_result;
    std::vector<TPendingMember> m_members;
    std::vector<TValueSlot> m_values; // made on the first rule value
    std::array<bool, KindCount> m_open {};
    std::array<bool, KindCount> m_damaged {};
    std::unique_ptr<TUser> m_user;
    std::unique_ptr<TDevice> m_device;
    std::unique_ptr<TRule> m_rule;
    std::unique_ptr<TGroup> m_group;
    std::unique_ptr<TGroupRule> m_member;
    std::unique_ptr<TGroup> m_template;
    std::unique_ptr<TRule> m_templateRule;
};

} // namespace

void TAdminData::beginReset()
{
    if (m_resetDepth++ == 0)
        emit aboutToBeReset();
}

void TAdminData::endReset()
{
    if (m_resetDepth > 0 && --m_resetDepth == 0)
        emit resetDone();
}

void TAdminData::Clear()
{
    beginReset();
    Users.Clear();
    Devices.Clear();
    Groups.Clear();
    Rules.Clear();
    Templates.Clear();
    TemplateRules.Clear();
    endReset();
}

void TAdminData::adopt(TAdminData &fresh)
{
    beginReset();
    fresh.beginReset();
    Users.swapItems(fresh.Users);
    Devices.swapItems(fresh.Devices);
    Groups.swapItems(fresh.Groups);
    Rules.swapItems(fresh.Rules);
    Templates.swapItems(fresh.Templates);
    TemplateRules.swapItems(fresh.TemplateRules);
    fresh.endReset();
    endReset();
}

struct TFetchAllDecoder::Impl
{
    explicit Impl(TAdminData &data)
        : data(data)
        , decoder(data)
    { }

    // Decodes the fields lying whole in the piece; returns where the first incomplete one starts.
    qsizetype whole(QByteArrayView piece)
    {
        qsizetype at = 0;
        while (piece.size() - at >= 4) {
            const qsizetype length = fieldLength(piece.data() + at);
            if (piece.size() - at < length)
                break;
            TFieldReader reader(piece.sliced(at, length));
            reader.next(field);
            decodeOne();
            at += length;
        }
        return at;
    }

    static qsizetype fieldLength(const char *header)
    {
        return 4 + qFromLittleEndian<quint16>(header) + qFromLittleEndian<quint16>(header + 2);
    }

    void decodeOne()
    {
        ++fields;
        decoder.field(field);
    }

    TAdminData &data;
    TFetchDecoder decoder;
    TDRecord field;
    QByteArray carry; // the start of a field the last piece cut
    qsizetype fields = 0;
    TFetchResult result;
    bool cutShort = false;
    bool finished = false;
};

TFetchAllDecoder::TFetchAllDecoder(TAdminData &data)
    : d(std::make_unique<Impl>(data))
{
    data.beginReset();
    data.Clear();
    data.Devices.beginUpdate();
    data.Groups.beginUpdate();
    data.Templates.beginUpdate();
}

TFetchAllDecoder::~TFetchAllDecoder()
{
    finish();
}

void TFetchAllDecoder::Feed(QByteArrayView piece)
{
    if (d->finished)
        return;
    while (!d->carry.isEmpty() && !piece.isEmpty()) {
        const qsizetype have = d->carry.size();
        const qsizetype need = have < 4 ? 4 - have : Impl::fieldLength(d->carry.constData()) - have;
        const qsizetype take = std::min(need, piece.size());
        d->carry.append(piece.first(take));
        piece = piece.sliced(take);
        if (d->carry.size() >= 4 && d->carry.size() == Impl::fieldLength(d->carry.constData())) {
            TFieldReader reader(d->carry);
            reader.next(d->field);
            d->decodeOne();
            d->carry.clear();
        }
    }
    const qsizetype used = d->whole(piece);
    if (used < piece.size())
        d->carry.append(piece.sliced(used));
}

TFetchResult TFetchAllDecoder::finish()
{
    if (d->finished)
        return d->result;
    d->finished = true;
    // A stream that ends inside a field: the field is taken with the bytes that are there.
    d->cutShort = !d->carry.isEmpty();
    if (!d->carry.isEmpty()) {
        TFieldReader reader(d->carry);
        while (reader.next(d->field))
            d->decodeOne();
        d->carry.clear();
    }
    d->result = d->decoder.finish();
    d->result.Fields = d->fields;
    d->result.CutShort = d->cutShort;
    qCDebug(lcAdmin,
        "fetch decoded: %lld fields, %lld records added, %lld duplicates, %lld orphans, %lld damaged, "
        "%lld unclosed%s",
        static_cast<long long>(d->result.Fields), static_cast<long long>(d->result.Added),
        static_cast<long long>(d->result.Duplicates), static_cast<long long>(d->result.Orphans),
        static_cast<long long>(d->result.Damaged), static_cast<long long>(d->result.Unclosed),
        d->result.CutShort ? ", cut short" : "");
    d->data.Templates.endUpdate();
    d->data.Groups.endUpdate();
    d->data.Devices.endUpdate();
    d->data.endReset();
    return d->result;
}

TFetchResult DecodeFetchAll(QByteArrayView stream, TAdminData &data)
{
    TFetchAllDecoder decoder(data);
    decoder.Feed(stream);
    return decoder.finish();
}

struct TFetchAnswerDecoder::Impl
{
    Impl(QByteArrayView key, TAdminData &data, qsizetype maxStream)
        : key(key.toByteArray())
        , inflater(maxStream)
        , decoder(data)
    { }

    QByteArray key;
    rm::TInflater inflater;
    TFetchAllDecoder decoder;
    qsizetype position = 0;
    // Unscrambled and decoded while still in the processor's cache.
    rm::TInflater::TSink sink = [this](char *piece, qsizetype size) {
        ScrambleBytes(key, piece, size, position);
        position += size;
        decoder.Feed(QByteArrayView(piece, size));
        return true;
    };
};

TFetchAnswerDecoder::TFetchAnswerDecoder(QByteArrayView key, TAdminData &data, qsizetype maxStream)
    : d(std::make_unique<Impl>(key, data, maxStream))
{ }

TFetchAnswerDecoder::~TFetchAnswerDecoder() = default;

bool TFetchAnswerDecoder::Feed(QByteArrayView compressed)
{
    return d->inflater.Feed(compressed, d->sink);
}

bool TFetchAnswerDecoder::finish(TFetchResult *result, QString *error)
{
    const bool ok = d->inflater.finish();
    const TFetchResult decoded = d->decoder.finish();
    if (result)
        *result = decoded;
    if (!ok && error)
        *error = d->inflater.Error();
    return ok;
}

bool DecodeFetchAnswer(QByteArrayView compressed, QByteArrayView key, TAdminData &data, TFetchResult *result,
    QString *error, qsizetype maxStream)
{
    TFetchAnswerDecoder decoder(key, data, maxStream);
    decoder.Feed(compressed);
    return decoder.finish(result, error);
}
