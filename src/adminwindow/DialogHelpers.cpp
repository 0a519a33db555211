/*
 * Holds helpers shared by several windows. Translate looks texts up in the program's gettext
 * domain; the first lookup binds the catalogue folder, unless SetTranslationFolder already bound
 * one. IPToText and TextToIP convert between a 32-bit address and dotted text in either byte
 * order. EnableChildren switches a widget's embedded children on or off recursively.
 */
#include "DialogHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QWidget>

#include <libintl.h>

namespace {

constexpr const char *Domain = "rm7300adm";
// Set by every bind; Translate binds the default folder only while this is still false, so
// SetTranslationFolder must run before the first Translate to take effect for that lookup.
bool g_bound = false;

void bindFolder(const QString &folder)
{
    bindtextdomain(Domain, QFile::encodeName(folder).constData());
    bind_textdomain_codeset(Domain, "UTF-8");
    g_bound = true;
}

QString defaultFolder()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString beside = programFolder + QStringLiteral("/locale");
    if (QFileInfo(beside).isDir())
        return beside;
    // RM_LOCALE_FROM_BINDIR is a path relative to the program's folder; cleanPath folds its ".."
    // parts.
    return QDir::cleanPath(programFolder + QLatin1Char('/') + QStringLiteral(RM_LOCALE_FROM_BINDIR));
}

quint32 wholeNumber(QStringView text)
{
    bool ok = false;
    // Parsed as 64 bits and then truncated to 32, so "-1" yields 0xFFFFFFFF; anything unparsable
    // yields 0.
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? static_cast<quint32>(value) : 0;
}

} // namespace

void SetTranslationFolder(const QString &folder)
{
    bindFolder(folder);
}

QString Translate(const QString &text)
{
    // gettext answers an empty msgid with the catalogue's header entry, so an empty text must not
    // reach dgettext.
    if (text.isEmpty())
        return text;
    if (!g_bound)
        bindFolder(defaultFolder());
    // The byte array has to stay alive until the pointer comparison below, which tells a missing
    // entry from a found one.
    const QByteArray id = text.toUtf8();
    const char *translated = dgettext(Domain, id.constData());
    // gettext hands back the very pointer it was given when the catalogue has no entry.
    if (translated == id.constData())
        return text;
    return QString::fromUtf8(translated);
}

QString Translate(const char *text)
{
    return Translate(QString::fromUtf8(text));
}

QString IPToText(quint32 value, bool lowByteFirst)
{
    const quint32 b0 = value & 0xFF, b1 = (value >> 8) & 0xFF, b2 = (value >> 16) & 0xFF, b3 = value >> 24;
    const QString pattern = QStringLiteral("%1.%2.%3.%4");
    return lowByteFirst ? pattern.arg(b0).arg(b1).arg(b2).arg(b3) : pattern.arg(b3).arg(b2).arg(b1).arg(b0);
}

quint32 TextToIP(const QString &text, bool lowByteFirst)
{
    const QList<QStringView> parts = QStringView(text).split(QLatin1Char('.'));
    quint32 value = 0;
    if (lowByteFirst) {
        for (qsizetype i = parts.size() - 1; i >= 0; --i)
            value = (value << 8) + wholeNumber(parts[i]);
    } else {
        for (const QStringView part : parts)
            value = (value << 8) + wholeNumber(part);
    }
    return value;
}

void EnableChildren(QWidget *control, bool enabled)
{
    if (!control)
        return;
    // Only direct children are collected here; the recursion reaches deeper levels, and each
    // child's own children are switched before the child itself.
    const QList<QWidget *> children = control->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        // Windows of their own (dialogs, balloons) are owned here but are not part of the control.
        if (child->isWindow())
            continue;
        EnableChildren(child, enabled);
        child->setEnabled(enabled);
    }
}
