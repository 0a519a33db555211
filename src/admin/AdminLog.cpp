/*
 * Defines the rm.admin logging category; debug messages stay off unless enabled.
 */
#include "AdminLog.h"

Q_LOGGING_CATEGORY(lcAdmin, "rm.admin", QtInfoMsg)
