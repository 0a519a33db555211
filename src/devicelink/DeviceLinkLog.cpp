/*
 * Defines the devicelink logging category, reporting info messages and above by default.
 */
#include "DeviceLinkLog.h"

Q_LOGGING_CATEGORY(lcDeviceLink, "rm.devicelink", QtInfoMsg)
