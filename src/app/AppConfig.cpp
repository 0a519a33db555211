/*
 * Keeps the application's settings in an INI file with four sections: window layout, server
 * connection, map view, and receiver mail and access codes. Defaults are built once and stand in
 * for missing keys. LoadConfig sets the process code page before reading any text, then replaces
 * out-of-range values. SaveConfig writes into the file as loaded, so keys it does not own survive.
 * Both pass texts through LimitConfigTexts, three receiver values go through the scramble helpers
 * in both directions, and the column helpers turn list column widths into the comma text stored in
 * the file and back.
 */
#include "AppConfig.h"

#include "CodePage.h"
#include "Commands.h"
#include "IniFile.h"
#include "RecordStream.h"
#include "SmtpDefaults.h"

namespace {

const QByteArray Application = QByteArrayLiteral("Application");
const QByteArray Server = QByteArrayLiteral("Server");
const QByteArray Map = QByteArrayLiteral("Map");
const QByteArray Receiver = QByteArrayLiteral("Receiver");

// The receivers' shared mail password and access codes are kept from being read at a glance in
// the file (only its owner may read it at all): their UTF-8 bytes XOR a fixed key, in hex, after
// a mark. A value without the mark, or whose hex is broken, is taken as written in the clear (a
// file from before, or edited by hand); the next save stores it scrambled.
const QByteArray ScrambledMark = QByteArrayLiteral("~rm~");
const QByteArray ScrambleKey = QByteArrayLiteral("RM7300 receiver access");

// An empty value is written as empty text with no mark, so reading it back takes the clear-text
// path.
QByteArray scrambledValue(const QString &value)
{
    if (value.isEmpty())
        return {};
    QByteArray bytes = value.toUtf8();
    ScrambleStream(ScrambleKey, bytes);
    // Each byte becomes two hex digits after the mark, so a three-byte value is stored as the mark
    // plus six characters.
    return ScrambledMark + bytes.toHex();
}

QString readScrambled(const TIniFile &ini, const QByteArray &key, const QString &def)
{
    bool found = false;
    const QByteArray raw = ini.readRaw(Receiver, key, &found);
    if (!found)
        return def;
    if (raw.startsWith(ScrambledMark)) {
        const QByteArray hex = raw.mid(ScrambledMark.size());
        const auto decoded = QByteArray::fromHex(hex);
        // fromHex skips characters that are not hex digits, so the round trip through toHex is
        // what proves the text is whole. An odd length means a digit is missing. For "~rm~4g", the
        // decoded bytes re-encode to something other than "4g", and the value is read in the
        // clear.
        if (hex.size() % 2 == 0 && decoded.toHex() == hex.toLower()) {
            QByteArray bytes = decoded;
            // Applying the same XOR a second time restores the original UTF-8 bytes.
            ScrambleStream(ScrambleKey, bytes);
            return QString::fromUtf8(bytes);
        }
    }
    return rm::fromAnsi(raw);
}

TAppConfig makeDefaultConfig()
{
    // Fields not set here keep the values TAppConfig itself gives them, and LoadConfig's integer
    // reads fall back to those.
    TAppConfig c;
    c.ServerPassword = rm::DefaultServerPassword;
    c.ServerHost = QStringLiteral("127.0.0.1");
    c.UserColumns = QStringLiteral("116,50,100,50,50,100,100,100,100");
    c.DeviceColumns = QStringLiteral("116,80,50,50,70,50,50,50,50,50,50,50,50");
    c.GroupColumns = QStringLiteral("120,120,120,120");
    c.RuleColumns = QStringLiteral("120,120,120,120,100");
    c.TemplateColumns = QStringLiteral("120,120,120,120,100");
    c.CodePage = rm::DefaultCodePage;
    const rm::TSmtpDefaults smtp;
    c.SmtpServer = smtp.server;
    c.SmtpPrimaryAccount = smtp.primaryAccount;
    c.SmtpSecondaryAccount = smtp.secondaryAccount;
    c.SmtpPassword = smtp.password;
    c.ResetCode = QLatin1String(rm::DefaultResetCode);
    c.FormatCode = QLatin1String(rm::DefaultFormatCode);
    return c;
}

} // namespace

const TAppConfig &DefaultConfig()
{
    // Built on the first call only; later calls return the same object, and C++11 makes this
    // initialisation thread-safe.
    static const TAppConfig config = makeDefaultConfig();
    return config;
}

void LimitConfigTexts(TAppConfig &config)
{
    // Caps each text at the length its capacity constant allows and leaves shorter texts
    // untouched. Loading and saving both apply it, so a hand-edited file cannot bring longer texts
    // into the configuration.
    config.ServerPassword.truncate(PasswordCapacity);
    config.ServerHost.truncate(HostCapacity);
    for (QString *text : { &config.UserColumns, &config.DeviceColumns, &config.GroupColumns,
             &config.RuleColumns, &config.TemplateColumns })
        text->truncate(ColumnTextCapacity);
}

TDM::TDM(QString fileName)
    : m_fileName(std::move(fileName))
{ }

void TDM::LoadConfig(TAppConfig &config)
{
    TIniFile ini;
    ini.load(m_fileName);
    const TAppConfig &d = DefaultConfig();

    // The code page comes first: the texts below are decoded with it.
    config.CodePage = ini.readRaw(Application, "CodePage").trimmed();
    // The raw value was trimmed, so a value made only of blanks counts as missing and takes the
    // default.
    if (config.CodePage.isEmpty())
        config.CodePage = d.CodePage;
    rm::setCodePage(config.CodePage);

    config.Width = ini.readInteger(Application, "WIDTH", d.Width);
    config.Height = ini.readInteger(Application, "HEIGHT", d.Height);
    config.X = ini.readInteger(Application, "X", d.X);
    config.Y = ini.readInteger(Application, "Y", d.Y);
    // Any nonzero number in the file counts as true.
    config.Maximized = ini.readInteger(Application, "Maximized", d.Maximized) != 0;
    config.ActivePage = ini.readInteger(Application, "Active", d.ActivePage);
    // A missing column key reads as empty text, so the lists keep their designed widths.
    config.UserColumns = ini.readString(Application, "WUsers", QString());
    config.DeviceColumns = ini.readString(Application, "WDevices", QString());
    config.GroupColumns = ini.readString(Application, "WGroups", QString());
    config.RuleColumns = ini.readString(Application, "WRules", QString());
    config.TemplateColumns = ini.readString(Application, "WTemplates", QString());
    config.StateInterval = ini.readInteger(Application, "StateInterval", d.StateInterval);
    config.StateProbes = ini.readInteger(Application, "StateProbes", d.StateProbes);

    config.ServerPassword = ini.readString(Server, "PASS", d.ServerPassword);
    config.ServerHost = ini.readString(Server, "HOST", d.ServerHost);
    config.ServerPort = ini.readInteger(Server, "PORT", d.ServerPort);
    config.BannerTimeout = ini.readInteger(Server, "BannerTimeout", d.BannerTimeout);
    config.AnswerTimeout = ini.readInteger(Server, "AnswerTimeout", d.AnswerTimeout);
    // Every wait needs a bound: no wait, and none beyond an hour.
    if (config.BannerTimeout < 1 || config.BannerTimeout > MaxServerTimeout)
        config.BannerTimeout = d.BannerTimeout;
    if (config.AnswerTimeout < 1 || config.AnswerTimeout > MaxServerTimeout)
        config.AnswerTimeout = d.AnswerTimeout;

    config.MapX = ini.readInteger(Map, "X", d.MapX);
    config.MapY = ini.readInteger(Map, "Y", d.MapY);
    config.MapZoom = ini.readInteger(Map, "ZOOM", d.MapZoom);
    config.MapGray = ini.readInteger(Map, "GRAY", d.MapGray) != 0;
    config.MapWindowWidth = ini.readInteger(Map, "MWIDTH", d.MapWindowWidth);
    config.MapWindowHeight = ini.readInteger(Map, "MHEIGHT", d.MapWindowHeight);
    config.MapWindowTop = ini.readInteger(Map, "FX", d.MapWindowTop);
    config.MapWindowLeft = ini.readInteger(Map, "FY", d.MapWindowLeft);
    // Negative map window sizes or positions fall back to the fixed values below, not to the
    // defaults.
    if (config.MapWindowWidth < 0)
        config.MapWindowWidth = 570;
    if (config.MapWindowHeight < 0)
        config.MapWindowHeight = 468;
    if (config.MapWindowTop < 0)
        config.MapWindowTop = 0;
    if (config.MapWindowLeft < 0)
        config.MapWindowLeft = 0;
    config.MapAutoLock = ini.readInteger(Map, "AUTOLOCK", d.MapAutoLock) != 0;

    config.SmtpServer = ini.readString(Receiver, "SMTPSERVER", d.SmtpServer);
    config.SmtpPrimaryAccount = ini.readString(Receiver, "SMTPUSER1", d.SmtpPrimaryAccount);
    config.SmtpSecondaryAccount = ini.readString(Receiver, "SMTPUSER2", d.SmtpSecondaryAccount);
    config.SmtpPassword = readScrambled(ini, "SMTPPASS", d.SmtpPassword);
    config.ResetCode = readScrambled(ini, "RESETCODE", d.ResetCode);
    config.FormatCode = readScrambled(ini, "FORMATCODE", d.FormatCode);

    LimitConfigTexts(config);
}

bool TDM::SaveConfig(const TAppConfig &source)
{
    // Works on a copy so that truncating texts leaves the caller's settings intact.
    TAppConfig config = source;
    LimitConfigTexts(config);

    // Start from the file as it stands so that keys and sections we do not own survive.
    TIniFile ini;
    ini.load(m_fileName);

    ini.writeInteger(Application, "WIDTH", config.Width);
    ini.writeInteger(Application, "HEIGHT", config.Height);
    ini.writeInteger(Application, "X", config.X);
    ini.writeInteger(Application, "Y", config.Y);
    ini.writeInteger(Application, "Maximized", config.Maximized ? 1 : 0);
    ini.writeInteger(Application, "Active", config.ActivePage);
    ini.writeString(Application, "WUsers", config.UserColumns);
    ini.writeString(Application, "WDevices", config.DeviceColumns);
    ini.writeString(Application, "WGroups", config.GroupColumns);
    ini.writeString(Application, "WRules", config.RuleColumns);
    ini.writeString(Application, "WTemplates", config.TemplateColumns);
    ini.writeInteger(Application, "StateInterval", config.StateInterval);
    ini.writeInteger(Application, "StateProbes", config.StateProbes);
    ini.writeString(Server, "PASS", config.ServerPassword);
    ini.writeString(Server, "HOST", config.ServerHost);
    ini.writeInteger(Server, "PORT", config.ServerPort);
    ini.writeInteger(Server, "BannerTimeout", config.BannerTimeout);
    ini.writeInteger(Server, "AnswerTimeout", config.AnswerTimeout);
    ini.writeInteger(Map, "X", config.MapX);
    ini.writeInteger(Map, "Y", config.MapY);
    ini.writeInteger(Map, "ZOOM", config.MapZoom);
    ini.writeInteger(Map, "GRAY", config.MapGray ? 1 : 0);
    ini.writeInteger(Map, "MWIDTH", config.MapWindowWidth);
    ini.writeInteger(Map, "MHEIGHT", config.MapWindowHeight);
    ini.writeInteger(Map, "FX", config.MapWindowTop);
    ini.writeInteger(Map, "FY", config.MapWindowLeft);
    ini.writeInteger(Map, "AUTOLOCK", config.MapAutoLock ? 1 : 0);
    ini.writeString(Receiver, "SMTPSERVER", config.SmtpServer);
    ini.writeString(Receiver, "SMTPUSER1", config.SmtpPrimaryAccount);
    ini.writeString(Receiver, "SMTPUSER2", config.SmtpSecondaryAccount);
    // Written raw because the scrambled form is already the mark plus hex, and readScrambled reads
    // these keys back raw.
    ini.writeRaw(Receiver, "SMTPPASS", scrambledValue(config.SmtpPassword));
    ini.writeRaw(Receiver, "RESETCODE", scrambledValue(config.ResetCode));
    ini.writeRaw(Receiver, "FORMATCODE", scrambledValue(config.FormatCode));
    // An empty code page is stored as the default name, so the next load finds the same one it
    // would have fallen back to.
    ini.writeRaw(Application, "CodePage",
        config.CodePage.isEmpty() ? QByteArray(rm::DefaultCodePage) : config.CodePage);

    // On failure the reason is kept in m_error; success clears any earlier reason.
    if (!ini.save(m_fileName)) {
        m_error = ini.errorString();
        return false;
    }
    m_error.clear();
    return true;
}

QString ColumnWidthsText(const QList<int> &widths)
{
    QString text;
    // Every width is followed by a comma, even the last. {120, 80} becomes "120,80,", and a single
    // width gives "120,", which still holds the comma ParseColumnWidths requires.
    for (int w : widths)
        text += QString::number(w) + QLatin1Char(',');
    return text;
}

QList<int> ParseColumnWidths(const QString &text, int columnCount)
{
    QList<int> widths;
    // Text without any comma, such as the empty text read for a missing key, yields an empty list,
    // as does a column count of zero or less.
    if (!text.contains(QLatin1Char(',')) || columnCount <= 0)
        return widths;
    const QStringList pieces = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        if (widths.size() >= columnCount)
            break;
        bool ok = false;
        const int w = piece.trimmed().toInt(&ok);
        // Pieces beyond columnCount are ignored. A piece that is not a number, or lies outside 0
        // to 10000, becomes -1 so the others keep their positions: "120,x,50," gives 120, -1, 50.
        widths.append(ok && w >= 0 && w <= 10000 ? w : -1);
    }
    return widths;
}
