#pragma once

#include "ConnStatus.h"
#include "StatusPort.h"

#include <QString>

#include <optional>

struct TTCPNode;

namespace rm {

// What a status-port probe tells about a receiver, by the rules a session applies before it
// connects: no answer, or one too short to hold mode and serial, means unreachable; an answer
// with another serial is not the device; a busy mode keeps the console out.
struct TStatusCheck
{
    enum TKind { scNoAnswer, scUnreadable, scSerialMismatch, scBusy, scReady };
    TKind Kind = scNoAnswer;
    TConnStatus Result = stUnknown; // the probe's outcome
    qsizetype AnswerSize = 0;
    std::optional<TStatusPortAnswer> Answer;

    bool reachable() const { return Kind == scBusy || Kind == scReady; }
};

// The probe's target after the scanner has finished it (none when the probe never ran), and the
// serial the device is registered with.
TStatusCheck checkStatusProbe(const TTCPNode *probe, const QString &serial);

} // namespace rm
