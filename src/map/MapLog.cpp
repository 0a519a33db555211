/*
 * Defines the rm.map logging category; messages below info level are off by default.
 */
#include "MapLog.h"

Q_LOGGING_CATEGORY(lcMap, "rm.map", QtInfoMsg)
