/*
 * Defines the rm.server logging category, enabled from info level up by default.
 */
#include "ServerLog.h"

Q_LOGGING_CATEGORY(lcServer, "rm.server", QtInfoMsg)
