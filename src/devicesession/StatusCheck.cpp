/*
 * Turns a finished status-port probe into a verdict for the session: unreadable, another serial,
 * busy mode or ready.
 */
#include "StatusCheck.h"

#include "StatusPortScanner.h"

namespace rm {

TStatusCheck checkStatusProbe(const TTCPNode *probe, const QString &serial)
{
    TStatusCheck check;
    if (!probe)
        return check;
    check.Result = probe->Result;
    check.AnswerSize = probe->Answer.size();
    // A null probe or an empty answer leaves the verdict at scNoAnswer, and only the empty answer
    // keeps the probe's Result and size.
    if (probe->Answer.isEmpty())
        return check;
    check.Answer = decodeStatusPortAnswer(probe->Answer);
    if (!check.Answer)
        check.Kind = TStatusCheck::scUnreadable;
    else if (check.Answer->serial != serial)
        check.Kind = TStatusCheck::scSerialMismatch;
    else if (isReceiverBusy(check.Answer->mode))
        check.Kind = TStatusCheck::scBusy;
    else
        check.Kind = TStatusCheck::scReady;
    return check;
}

} // namespace rm
