/*
 * Defines the lcApp logging category, which shows informational messages and above by default.
 */
#include "AppLog.h"

Q_LOGGING_CATEGORY(lcApp, "rm.app", QtInfoMsg)
