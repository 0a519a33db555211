#pragma once

#include "StatusPort.h"

#include <QString>

// Asks a receiver's status port for its mode and serial, as the settings window does before it
// opens a session: connect, send "Status", read the first answer bytes.
struct TProbeResult
{
    bool ok = false;
    QString error; // why there is no answer
    rm::TStatusPortAnswer answer;
};

// Runs the event loop of the calling thread until the answer, an error or the timeout.
TProbeResult probeStatusPort(const QString &host, quint16 port, int timeoutMs = 5000);
