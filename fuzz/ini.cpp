// Any bytes as the configuration file. The codec must keep every line it does not write, find what
// it wrote, and leave every other key as it was; the configuration read from the file must hold
// its documented bounds and survive being saved and read again.
#include "AppConfig.h"
#include "CodePage.h"
#include "FuzzCheck.h"
#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <cstdint>

namespace {

// Names compare as the codec compares them.
struct TKey
{
    QByteArray section;
    QByteArray key;
    bool operator==(const TKey &other) const
    {
        return section.compare(other.section, Qt::CaseInsensitive) == 0
            && key.compare(other.key, Qt::CaseInsensitive) == 0;
    }
};
size_t qHash(const TKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.section.size(), k.key.size());
}

// Every section and key the document names, as the codec's parse sees them.
QList<TKey> keysOf(const QByteArray &contents)
{
    QList<TKey> keys;
    QByteArray section;
    for (const QByteArray &raw : contents.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            section = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
        } else if (!line.startsWith(';') && line.contains('=')) {
            const QByteArray key = line.left(line.indexOf('=')).trimmed();
            if (!key.isEmpty())
                keys.append({ section, key });
        }
    }
    return keys;
}

// A name the codec can write as it is: one line, no brackets or '=' that would change its meaning.
QByteArray writableName(QByteArray name)
{
    for (char &c : name) {
        if (c == '\n' || c == '\r' || c == '=' || c == '[' || c == ']' || c == ';' || c == '\0')
            c = '_';
    }
    name = name.trimmed();
    return name.isEmpty() ? QByteArrayLiteral("k") : name;
}

void exerciseCodec(
    const QByteArray &contents, const QByteArray &section, const QByteArray &key, QByteArray value)
{
    TIniFile ini;
    ini.parse(contents);
    const QByteArray text = ini.serialize();
    // What the codec writes back, it reads as the same document.
    TIniFile again;
    again.parse(text);
    check(again.serialize() == text);

    QHash<TKey, QByteArray> before;
    for (const TKey &k : keysOf(contents))
        before.insert(k, ini.readRaw(k.section, k.key));
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        bool found = false;
        check(again.readRaw(it.key().section, it.key().key, &found) == it.value());
        int number = 0;
        if (TIniFile::parseInteger(it.value(), &number))
            check(ini.readInteger(it.key().section, it.key().key, number + 1) == number);
    }

    value.replace('\r', ' ').replace('\n', ' ');
    value = value.trimmed();
    ini.writeRaw(section, key, value);
    ini.writeInteger(section, key + "#", -7);
    check(ini.readRaw(section, key) == value);
    check(ini.readInteger(section, key + "#", 0) == -7);
    TIniFile written;
    written.parse(ini.serialize());
    check(written.readRaw(section, key) == value);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const TKey &k = it.key();
        if (k == TKey { section, key } || k == TKey { section, key + "#" })
            continue;
        check(written.readRaw(k.section, k.key) == it.value());
    }
}

// Texts as they come back from the file: the codec trims values and turns line ends into blanks.
QString normal(const QString &text)
{
    return rm::fromAnsi(rm::toAnsi(text).replace('\r', ' ').trimmed());
}

void normalize(TAppConfig &c)
{
    for (QString *text : { &c.ServerPassword, &c.ServerHost, &c.UserColumns, &c.DeviceColumns,
             &c.GroupColumns, &c.RuleColumns, &c.TemplateColumns })
        *text = normal(*text);
}

bool singleByteCodePage()
{
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    return rm::toAnsi(rm::fromAnsi(all)) == all;
}

void exerciseConfig(const QByteArray &contents, const QString &path)
{
    rm::setCodePage(rm::DefaultCodePage);
    {
        QFile file(path);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        check(file.write(contents) == contents.size());
    }
    TDM dm(path);
    TAppConfig config;
    dm.LoadConfig(config);
    check(config.MapWindowWidth >= 0 && config.MapWindowHeight >= 0);
    check(config.MapWindowTop >= 0 && config.MapWindowLeft >= 0);
    check(config.ServerPassword.size() <= PasswordCapacity && config.ServerHost.size() <= HostCapacity);
    for (const QString *text : { &config.UserColumns, &config.DeviceColumns, &config.GroupColumns,
             &config.RuleColumns, &config.TemplateColumns }) {
        check(text->size() <= ColumnTextCapacity);
        const QList<int> widths = ParseColumnWidths(*text, 13);
        check(widths.size() <= 13);
        for (int w : widths)
            check(w >= -1 && w <= 10000);
    }

    // Saved and read again: the same configuration, as far as a file can hold it.
    check(dm.SaveConfig(config));
    TAppConfig reread;
    dm.LoadConfig(reread);
    if (singleByteCodePage()) {
        normalize(config);
        normalize(reread);
        check(reread == config);
    }
    rm::setCodePage(rm::DefaultCodePage);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    check(dir.isValid());
    // The first bytes name the section, key and value the codec writes; the rest is the file.
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QByteArray> parts = input.left(64).split('\x01');
    const QByteArray section = writableName(parts.value(0).left(16));
    const QByteArray key = writableName(parts.value(1).left(16));
    const QByteArray value = parts.value(2).left(32);
    exerciseCodec(input, section, key, value);
    exerciseConfig(input, dir.filePath(QStringLiteral("rm7300adm.ini")));
    return 0;
}
