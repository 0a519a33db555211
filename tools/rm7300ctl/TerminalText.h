#pragma once

#include <QString>

// Text a receiver sent, made safe to print: control characters and other unprintable ones as
// \xNN (or \u{NNNN}), and the backslash doubled, so that nothing a receiver sends can move the
// cursor, set a window title or forge a line of output.
QString terminalText(QStringView text);
