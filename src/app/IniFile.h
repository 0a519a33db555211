#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A small INI codec compatible with files written by Windows' profile functions: sections and
// keys match case-insensitively, a value is everything after the first '=' up to the line end
// (trimmed; commas and backslashes are kept), CR LF and LF line ends are both read, and every line
// we do not write (comments, unknown sections and keys) is kept byte for byte on save.
class TIniFile
{
public:
    // Reads the file; a missing file is an empty document, not an error.
    bool load(const QString &path);
    // Parses file contents directly (used by load and by tests).
    void parse(const QByteArray &contents);
    // Serialised document, with the line ends the file came with (CR LF for a new document on
    // Windows, LF elsewhere).
    QByteArray serialize() const;
    // Writes atomically; the previous file stays intact on failure. New files are readable by
    // the owner only, since the configuration holds a password.
    bool save(const QString &path);
    QString errorString() const { return m_error; }

    bool hasKey(const QByteArray &section, const QByteArray &key) const;
    // Raw value bytes in the file's code page; `found` tells a missing key from an empty value.
    QByteArray readRaw(const QByteArray &section, const QByteArray &key, bool *found = nullptr) const;
    QString readString(const QByteArray &section, const QByteArray &key, const QString &def) const;
    // Decimal or "0x" hexadecimal, optionally signed; anything else gives the default.
    int readInteger(const QByteArray &section, const QByteArray &key, int def) const;

    void writeRaw(const QByteArray &section, const QByteArray &key, const QByteArray &value);
    void writeString(const QByteArray &section, const QByteArray &key, const QString &value);
    void writeInteger(const QByteArray &section, const QByteArray &key, int value);

    static bool parseInteger(const QByteArray &text, int *value);

private:
    struct Line
    {
        QByteArray text; // the line as it stands, without its line end
        QByteArray section; // for a header, the section name; empty otherwise
        QByteArray key; // for a key line, the trimmed key; empty otherwise
        bool isHeader = false;
    };

    qsizetype findSection(const QByteArray &section) const;
    qsizetype findKey(const QByteArray &section, const QByteArray &key) const;
    static QByteArray valueOf(const Line &line);
    static QByteArray defaultEol();

    QList<Line> m_lines;
    QByteArray m_eol = defaultEol();
    bool m_endsWithEol = true;
    QString m_error;
};
