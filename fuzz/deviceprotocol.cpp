// Feeds arbitrary bytes to every receiver message decoder, the dispatch rules, the status-port and
// status-log parsers, and the section field accessors (which must never change a section's length).
#include "DeviceDispatch.h"
#include "SectionFields.h"
#include "SmtpDefaults.h"
#include "SmtpResponse.h"
#include "StatusLogLine.h"
#include "StatusPort.h"

#include <cstdlib>

using namespace rm;

namespace {

// Works on its own copy of the section and records its length first. It then writes every field it
// can reach with a value read from a different field, and aborts if any of those writes changed
// the byte count.
void exerciseSection(QByteArray section)
{
    const qsizetype size = section.size();
    // For every quantity from qtRds through qtRf, the minimum-check flag is set to the negation of
    // the maximum-check flag read for the same quantity.
    for (int q = qtRds; q <= qtRf; ++q) {
        setFlag(section, minCheckField(TQuantity(q)), !getFlag(section, maxCheckField(TQuantity(q))));
    }
    setText(section, general::SiteName, getText(section, general::FtpUser));
    // Adding one guarantees the written number differs from the one read, so the setter really
    // rewrites the field.
    setNumber(section, general::AppPort, getNumber(section, general::HttpPort) + 1);
    setLrLevel(section, channel::LrMin, lrLevel(section, channel::LrMax));
    setAlarmRoutes(section, alarmRoutes(section, true), false);
    setAlarmTypeIndex(section, alarmTypeIndex(section));
    // Each slot takes the next slot's number, wrapping at the end. With a count of 3, slot 2 reads
    // (2 + 1) % 3 = 0.
    for (int i = 0; i < gsm::NumberCount; ++i)
        setGsmNumber(section, i, gsmNumber(section, (i + 1) % gsm::NumberCount));
    setSnmpManagerIp(section, snmpManagerIp(section));
    setSwitch(section, ifmute::Enabled, getSwitch(section, snmp::AgentEnabled));
    setText(section, snmp::Community, getText(section, email::Password));
    (void)readSmtpAccount(section, section, section);
    (void)delayText(getNumber(section, channel::AlarmAfter), getFlag(section, general::DelaysInSeconds));
    // Aborting makes the fuzzer report the input that made a field accessor grow or shrink the
    // section.
    if (section.size() != size)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray payload(reinterpret_cast<const char *>(data), qsizetype(size));
    // The same payload is dispatched under three different session values, so rules that branch on
    // the session each see it.
    for (const TSessionView &session : { TSessionView { false, false, {} }, TSessionView { true, false, {} },
             TSessionView { true, true, { 4, 6 } } }) {
        // Each part of the result that is present is handed to the parser for its kind.
        const TDispatchResult r = dispatchPayload(payload, session);
        for (const TReceivedSection &s : r.sections)
            exerciseSection(s.data);
        if (r.deliveryResults) {
            (void)SmtpResponseText(r.deliveryResults->primaryReply);
            (void)SmtpResponseText(r.deliveryResults->secondaryReply);
        }
        if (r.statusLogLine)
            (void)parseStatusLogLine(*r.statusLogLine);
        if (r.version)
            (void)TFirmware::fromVersion(r.version->mainVersion);
    }
    (void)decodeSectionWrite(payload);
    (void)decodeSetTime(payload);
    (void)decodeSetWan(payload);
    (void)decodePassword(payload);
    (void)decodeStatusPortAnswer(payload);
    (void)parseStatusLogLine(QString::fromLatin1(payload));
    (void)VersionPart(QString::fromLatin1(payload), int(size % 4));
    (void)ipv4FromText(QString::fromLatin1(payload));
    // The raw payload is also used as a section, so the accessors meet lengths that no decoder
    // produced.
    exerciseSection(payload);
    return 0;
}
