#pragma once

#include <QtGlobal>

// The state of a receiver connection as the connection threads, the device session, the status
// port scanner and the settings window report it. The values travel as one byte.
enum TConnStatus : quint8 {
    stUnknown = 0,
    stStrobe = 1, // wakes the delivery thread; never delivered
    stIdle = 2,
    stBufferOverrun = 3, // the peer sent more than the subscribers took: the link is dropped
    stClearBuffer = 4,
    stConnecting = 5,
    stResolving = 6,
    stConnected = 7,
    stAlreadyConnected = 8,
    stDisconnecting = 9,
    stDisconnected = 10,
    stNotConnected = 11,
    stSocketError = 12,
    stConnectTimeout = 13,
    stConnectionRefused = 14,
    stDisconnectedFromDevice = 15,
    stUnableToConnect = 16,
    stInvalidConnectionParams = 17,
};

// What a window shows when a connection ends with stBufferOverrun.
inline constexpr const char *BufferOverrunText = "Disconnected - Receive Buffer Overrun!";
