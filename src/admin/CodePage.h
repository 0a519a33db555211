#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Every text that travels on a wire or lives in a file is single-byte text in one configurable
// code page (the configuration key Application/CodePage, default windows-1252). These helpers are
// the one place that converts; they are safe to call from any thread.
namespace rm {

inline constexpr const char *DefaultCodePage = "windows-1252";

// True when the platform can convert to and from the named code page.
bool isCodePageAvailable(const QByteArray &name);

// Selects the code page for all later conversions. An unknown name leaves the current one in place
// and returns false.
bool setCodePage(const QByteArray &name);
QByteArray codePage();

// Unicode to code-page bytes; characters the code page lacks become '?'.
QByteArray toAnsi(QStringView text);
// True when the bytes are all ASCII, which reads the same in every code page.
bool isAscii(QByteArrayView bytes);
// Code-page bytes to Unicode; stops at nothing (embedded zero bytes are kept as U+0000).
QString fromAnsi(QByteArrayView bytes);
// The same, appended to `to` without a string of its own (plain ASCII is widened in place).
void appendFromAnsi(QString &to, QByteArrayView bytes);
// Code-page bytes up to the first zero byte (or the end), as fixed-size receiver fields hold them.
QString fromAnsiZ(QByteArrayView bytes);

} // namespace rm
