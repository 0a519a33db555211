/*
 * Implements the offline show and diff commands, which only read .r7s settings copies and never
 * contact a receiver. Both load files with loadSettingsCopy and turn the sections into fields with
 * the settings description code: show prints describeSettings' fields as text or JSON, and diff
 * prints differenceLines between two copies. Passwords are masked unless the shared --show-secrets
 * option is set.
 */
#include "DeviceCopies.h"

#include "DeviceCommand.h"

#include "SettingsCopy.h"
#include "SettingsDescription.h"
#include "TerminalText.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

using namespace rm;

namespace {

// For diff, 1 means the copies differ, not that something failed. This matches the exit-code
// contract in DeviceCopies.h.
constexpr int ExitDiffer = 1;
constexpr int ExitUsage = 2;

int usageError(QTextStream &err, const QString &text)
{
    return deviceUsageError(err, text);
}

// A file problem exits with 2 like a usage error, but the usage text is left out because the
// command line itself was fine.
int fileError(QTextStream &err, const QString &text)
{
    err << "rm7300ctl: " << terminalText(text) << Qt::endl;
    return ExitUsage;
}

// The copy's newLayout flag selects between the two section layouts, and this text names which one
// the copy uses.
QString layoutText(bool newLayout)
{
    return newLayout ? QStringLiteral("firmware 4 or later") : QStringLiteral("firmware before 4");
}

// One option object serves both parsers, and isSet is asked with the same object.
const QCommandLineOption ShowSecrets(QStringLiteral("show-secrets"),
    QStringLiteral("Show the device, FTP and SMTP passwords instead of masking them."));

} // namespace

// Prints every described field of one copy, as text or as an indented JSON document. The exit code
// is 2 for a bad file or command line.
int runDeviceShow(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("Settings copy (.r7s)."));
    parser.addOption(
        { QStringLiteral("format"), QStringLiteral("text (default) or json."), QStringLiteral("format") });
    parser.addOption(ShowSecrets);
    if (!parser.parse(QStringList { QStringLiteral("show") } + args))
        return usageError(err, parser.errorText());
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        return usageError(err, QStringLiteral("show needs one FILE"));
    // Text is the default, and any value other than text or json is refused before the file is
    // read.
    const QString format = parser.isSet(QStringLiteral("format")) ? parser.value(QStringLiteral("format"))
                                                                  : QStringLiteral("text");
    if (format != QLatin1String("text") && format != QLatin1String("json"))
        return usageError(err, QStringLiteral("--format must be text or json"));
    const bool secrets = parser.isSet(ShowSecrets);

    TSettingsCopy copy;
    QString error;
    if (!loadSettingsCopy(positional[0], copy, &error))
        return fileError(err, error);
    // The fields are laid out according to the copy's own newLayout flag.
    const QList<TDescribedField> fields = describeSettings(copy.sections, copy.newLayout);
    // The JSON form keeps the section of each field and its secret flag, so a reader can tell
    // masked values apart. Section names are listed in file order.
    if (format == QLatin1String("json")) {
        QJsonArray list;
        for (const TDescribedField &f : fields)
            list.append(QJsonObject { { QStringLiteral("section"), f.section },
                { QStringLiteral("field"), f.name }, { QStringLiteral("value"), shownValue(f, secrets) },
                { QStringLiteral("secret"), f.secret } });
        QJsonArray sections;
        for (const TReceivedSection &s : std::as_const(copy.sections))
            sections.append(s.name);
        const QJsonObject root { { QStringLiteral("file"), copy.fileName },
            { QStringLiteral("layout"), layoutText(copy.newLayout) },
            { QStringLiteral("sections"), sections }, { QStringLiteral("fields"), list } };
        // toJson returns UTF-8 bytes. The flush is needed because no Qt::endl follows to flush the
        // stream.
        out << QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented));
        out.flush();
        return 0;
    }
    // The text form prints only field name and value; the section shows only in the JSON form.
    out << "File: " << terminalText(copy.fileName) << Qt::endl
        << "Sections: " << copy.sections.size() << " (" << layoutText(copy.newLayout) << ")" << Qt::endl;
    for (const TDescribedField &f : fields)
        out << terminalText(f.name) << ": " << terminalText(shownValue(f, secrets)) << Qt::endl;
    return 0;
}

// Prints the differing fields between copies A and B. The exit code is 0 when there are no lines
// and 1 when there are some.
int runDeviceDiff(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("a"), QStringLiteral("First settings copy."));
    parser.addPositionalArgument(QStringLiteral("b"), QStringLiteral("Second settings copy."));
    parser.addOption(ShowSecrets);
    if (!parser.parse(QStringList { QStringLiteral("diff") } + args))
        return usageError(err, parser.errorText());
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 2)
        return usageError(err, QStringLiteral("diff needs two files, A and B"));
    TSettingsCopy a;
    TSettingsCopy b;
    QString error;
    // Loading stops at the first failure, so a bad A is reported and B is not read. error holds
    // the message of whichever file failed.
    if (!loadSettingsCopy(positional[0], a, &error) || !loadSettingsCopy(positional[1], b, &error))
        return fileError(err, error);
    // Each copy carries its own layout flag, so a copy from firmware before 4 can be compared with
    // one from 4 or later.
    const QStringList lines
        = differenceLines(a.sections, a.newLayout, b.sections, b.newLayout, parser.isSet(ShowSecrets));
    for (const QString &line : lines)
        out << terminalText(line) << Qt::endl;
    return lines.isEmpty() ? 0 : ExitDiffer;
}

QString deviceCopiesUsage()
{
    return QStringLiteral("  rm7300ctl device show FILE [--format text|json] [--show-secrets]\n"
                          "  rm7300ctl device diff A B [--show-secrets]\n");
}
