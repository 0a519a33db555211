#pragma once

#include <QLoggingCategory>

// Debug output of src/map, off by default: QT_LOGGING_RULES="rm.map.debug=true" switches it on.
// Never log a password or other secret: sizes and codes, not contents.
Q_DECLARE_LOGGING_CATEGORY(lcMap)
