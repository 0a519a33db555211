/*
 * Keeps an INI file as its list of lines, each with its original text, so comments, blank lines,
 * the order of keys and the line-end style survive a save. Section and key names match regardless
 * of letter case, and a read takes the first matching key in the first section of that name. A
 * write rewrites the found line in place, or inserts a new line after the section's last key,
 * appending the section when it is missing. Values pass through rm::fromAnsi and rm::toAnsi, and
 * save() replaces the file in one step through QSaveFile.
 */
#include "IniFile.h"

#include "AppLog.h"
#include "CodePage.h"

#include <QFile>
#include <QSaveFile>

namespace {

// Section and key names match regardless of letter case.
bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

QByteArray TIniFile::defaultEol()
{
#ifdef Q_OS_WIN
    // Used only when the file held no line end to copy.
    return QByteArrayLiteral("\r\n");
#else
    return QByteArrayLiteral("\n");
#endif
}

bool TIniFile::load(const QString &path)
{
    m_error.clear();
    QFile file(path);
    // A missing file is not an error: the object starts empty and the first save creates the file.
    if (!file.exists()) {
        parse(QByteArray());
        return true;
    }
    // On a read failure the error is kept and the contents are cleared, so every read gives its
    // default.
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = file.errorString();
        parse(QByteArray());
        return false;
    }
    parse(file.readAll());
    // The file holds passwords: its size and line count only.
    qCDebug(lcApp, "INI file %s read: %lld bytes, %lld lines", qPrintable(path),
        static_cast<long long>(file.size()), static_cast<long long>(m_lines.size()));
    return true;
}

void TIniFile::parse(const QByteArray &contents)
{
    m_lines.clear();
    // CRLF wins when it appears anywhere, even in a file that mixes styles; otherwise LF; a file
    // without any line end gets the platform default.
    m_eol = contents.contains("\r\n") ? QByteArrayLiteral("\r\n")
        : contents.contains('\n')     ? QByteArrayLiteral("\n")
                                      : defaultEol();
    // An empty file counts as ending with a line end, so the first line written to it is
    // terminated.
    m_endsWithEol = contents.isEmpty() || contents.endsWith('\n');

    QByteArray current;
    qsizetype start = 0;
    // A final LF starts no extra line: "a\nb\n" gives the lines "a" and "b" with m_endsWithEol
    // true, and serialize writes back the same bytes.
    while (start < contents.size()) {
        qsizetype end = contents.indexOf('\n', start);
        if (end < 0)
            end = contents.size();
        QByteArray text = contents.mid(start, end - start);
        // A CR belongs to the line end only before an LF; one left at the very end of the file is
        // kept, so saving writes the last line back as it was.
        if (end < contents.size() && text.endsWith('\r'))
            text.chop(1);
        start = end + 1;

        Line line;
        line.text = text;
        const QByteArray trimmed = text.trimmed();
        // A header's section is the text between "[" and the first "]", trimmed; without a "]" it
        // is the rest of the line. "[Server] ; x" gives Server.
        if (trimmed.startsWith('[')) {
            const qsizetype close = trimmed.indexOf(']');
            line.isHeader = true;
            line.section = trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
            current = line.section;
        } else if (!trimmed.startsWith(';') && trimmed.contains('=')) {
            line.section = current;
            line.key = trimmed.left(trimmed.indexOf('=')).trimmed();
        }
        if (!line.isHeader && line.key.isEmpty())
            line.section = current;
        m_lines.append(line);
    }
}

QByteArray TIniFile::serialize() const
{
    QByteArray out;
    // Every line but the last gets the file's line end; the last gets one only if the file ended
    // with one.
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        out += m_lines[i].text;
        if (i + 1 < m_lines.size() || m_endsWithEol)
            out += m_eol;
    }
    return out;
}

bool TIniFile::save(const QString &path)
{
    m_error.clear();
    // QSaveFile writes to a temporary file and renames it on commit, so a failure leaves the
    // previous file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = file.errorString();
        return false;
    }
    // Owner read and write only, because the file holds passwords.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray data = serialize();
    if (file.write(data) != data.size()) {
        m_error = file.errorString();
        // Discards the temporary file; commit is never reached.
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        m_error = file.errorString();
        return false;
    }
    return true;
}

qsizetype TIniFile::findSection(const QByteArray &section) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].isHeader && sameName(m_lines[i].section, section))
            return i;
    }
    return -1;
}

qsizetype TIniFile::findKey(const QByteArray &section, const QByteArray &key) const
{
    // Windows reads the first occurrence of a key in the first section of that name.
    bool inSection = false;
    // seenSection stops a second section of the same name from matching, and meeting any header
    // after the matching section ends the search.
    bool seenSection = false;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines[i];
        if (line.isHeader) {
            if (inSection)
                return -1;
            inSection = !seenSection && sameName(line.section, section);
            seenSection = seenSection || inSection;
            continue;
        }
        if (inSection && !line.key.isEmpty() && sameName(line.key, key))
            return i;
    }
    return -1;
}

QByteArray TIniFile::valueOf(const Line &line)
{
    // The value is everything after the first "=", trimmed: "a = b=c" gives "b=c"; a line with no
    // "=" gives an empty value.
    const qsizetype eq = line.text.indexOf('=');
    return eq < 0 ? QByteArray() : line.text.mid(eq + 1).trimmed();
}

bool TIniFile::hasKey(const QByteArray &section, const QByteArray &key) const
{
    return findKey(section, key) >= 0;
}

QByteArray TIniFile::readRaw(const QByteArray &section, const QByteArray &key, bool *found) const
{
    const qsizetype i = findKey(section, key);
    // found tells a missing key apart from a key with an empty value.
    if (found)
        *found = i >= 0;
    return i < 0 ? QByteArray() : valueOf(m_lines[i]);
}

QString TIniFile::readString(const QByteArray &section, const QByteArray &key, const QString &def) const
{
    bool found = false;
    const QByteArray raw = readRaw(section, key, &found);
    // A key that is present but empty gives an empty string, not the default.
    return found ? rm::fromAnsi(raw) : def;
}

// Accepts an optional sign, then either decimal digits only or 0x followed by hexadecimal digits.
// For example "-0x10" gives -16, "0xFFFFFFFF" gives -1, and "2147483648" is refused as outside the
// 32-bit range.
bool TIniFile::parseInteger(const QByteArray &text, int *value)
{
    QByteArray t = text.trimmed();
    bool negative = false;
    if (t.startsWith('-') || t.startsWith('+')) {
        negative = t.startsWith('-');
        t = t.mid(1);
    }
    if (t.isEmpty())
        return false;
    bool ok = false;
    qlonglong v = 0;
    if (t.startsWith("0x") || t.startsWith("0X")) {
        const QByteArray digits = t.mid(2);
        if (digits.isEmpty())
            return false;
        v = digits.toLongLong(&ok, 16);
        // Hexadecimal text up to eight digits is a 32-bit pattern (0xFFFFFFFF is -1).
        if (ok && v >= 0 && v <= 0xFFFFFFFFLL)
            v = static_cast<qint32>(static_cast<quint32>(v));
    } else {
        // Any character other than a digit refuses the text, so "12abc", "1.5" and "1 2" all fail.
        for (char c : t) {
            if (c < '0' || c > '9')
                return false;
        }
        v = t.toLongLong(&ok, 10);
    }
    if (!ok)
        return false;
    if (negative)
        v = -v;
    // The range check runs after the sign is applied, so "-2147483648" is accepted.
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return false;
    *value = static_cast<int>(v);
    return true;
}

int TIniFile::readInteger(const QByteArray &section, const QByteArray &key, int def) const
{
    bool found = false;
    const QByteArray raw = readRaw(section, key, &found);
    int value = def;
    // A missing key or text that is not a valid number both give def.
    if (!found || !parseInteger(raw, &value))
        return def;
    return value;
}

void TIniFile::writeRaw(const QByteArray &section, const QByteArray &key, const QByteArray &value)
{
    const qsizetype existing = findKey(section, key);
    // An existing line is rebuilt from its key and the new value, so the key keeps its original
    // spelling and case, while spaces around "=" are dropped.
    if (existing >= 0) {
        Line &line = m_lines[existing];
        line.text = line.key + '=' + value;
        return;
    }
    Line line;
    line.section = section;
    line.key = key;
    line.text = key + '=' + value;

    // A missing section goes at the end of the file, preceded by a blank line unless the last line
    // is already blank.
    qsizetype header = findSection(section);
    if (header < 0) {
        if (!m_lines.isEmpty() && !m_lines.last().text.trimmed().isEmpty()) {
            Line blank;
            blank.section = m_lines.last().section;
            m_lines.append(blank);
        }
        Line head;
        head.isHeader = true;
        head.section = section;
        head.text = '[' + section + ']';
        m_lines.append(head);
        m_lines.append(line);
        // The new key line is now last and must be terminated; the line before it gets its line
        // end from serialize, since it is no longer last.
        m_endsWithEol = true;
        return;
    }
    // After the section's last key line, so blank lines and comments before the next header stay
    // where they were.
    qsizetype insertAt = header + 1;
    // Scans up to the next header and remembers the position after the last key line. With a
    // header at 3, keys at 4 and 5, a blank line at 6 and a header at 7, the new line goes at 6; a
    // section with no keys gets it right after the header.
    for (qsizetype i = header + 1; i < m_lines.size() && !m_lines[i].isHeader; ++i) {
        if (!m_lines[i].key.isEmpty())
            insertAt = i + 1;
    }
    m_lines.insert(insertAt, line);
    // A line appended at the very end of the file must itself be terminated.
    if (insertAt == m_lines.size() - 1)
        m_endsWithEol = true;
}

void TIniFile::writeString(const QByteArray &section, const QByteArray &key, const QString &value)
{
    // The text is converted to the configured single-byte code page that readString converts back
    // from.
    QByteArray bytes = rm::toAnsi(value);
    // A line end inside a value would split the line and corrupt the file.
    bytes.replace('\r', ' ').replace('\n', ' ');
    writeRaw(section, key, bytes);
}

void TIniFile::writeInteger(const QByteArray &section, const QByteArray &key, int value)
{
    // Written in decimal, which parseInteger reads back.
    writeRaw(section, key, QByteArray::number(value));
}
