#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The program's settings, read once at start and written once at normal exit.
struct TAppConfig
{
    int X = 0;
    int Y = 0;
    int Width = 800;
    int Height = 600;
    bool Maximized = false;
    int ActivePage = 0;
    QString ServerPassword;
    QString ServerHost;
    int ServerPort = 2106;
    // Seconds the console waits for the server's banner and, from the request and from every
    // byte received, for an answer (keys Server / BannerTimeout and AnswerTimeout).
    int BannerTimeout = 15;
    int AnswerTimeout = 60;
    int MapX = 0;
    int MapY = 0;
    int MapZoom = 100;
    bool MapGray = false;
    int MapWindowWidth = 570;
    int MapWindowHeight = 468;
    int MapWindowTop = 0; // key FX
    int MapWindowLeft = 0; // key FY
    bool MapAutoLock = true;
    QString UserColumns;
    QString DeviceColumns;
    QString GroupColumns;
    QString RuleColumns;
    QString TemplateColumns;
    // The receivers' state checks: seconds between sweeps (0: none) and probes at a time.
    int StateInterval = 60;
    int StateProbes = 64;
    // The single-byte code page of every wire and file text.
    QByteArray CodePage;
    // Receivers: the shared mail account "Use Defaults" fills in, and the codes the operator
    // enters before "Reset Device" and "Format" (section Receiver; the password and the codes are
    // stored scrambled, and read in the clear from files that hold them so).
    QString SmtpServer;
    QString SmtpPrimaryAccount;
    QString SmtpSecondaryAccount;
    QString SmtpPassword;
    QString ResetCode;
    QString FormatCode;

    bool operator==(const TAppConfig &) const = default;
};

// Capacities of the record's texts; longer texts are cut when stored.
inline constexpr int PasswordCapacity = 40;
inline constexpr int HostCapacity = 15;
inline constexpr int ColumnTextCapacity = 255;
// The longest wait for the server a configuration may ask for, in seconds.
inline constexpr int MaxServerTimeout = 3600;

const TAppConfig &DefaultConfig();

// Cuts the texts of the record to their capacities.
void LimitConfigTexts(TAppConfig &config);

// Reads and writes the configuration file.
class TDM
{
public:
    explicit TDM(QString fileName);

    const QString &fileName() const { return m_fileName; }
    // Fills the record from the file; missing keys and non-numbers give the defaults.
    void LoadConfig(TAppConfig &config);
    // Writes every key; false (with errorString) when the file could not be written, in which case
    // the previous file is left as it was.
    bool SaveConfig(const TAppConfig &config);
    QString errorString() const { return m_error; }

private:
    QString m_fileName;
    QString m_error;
};

// Column-width texts: each width followed by a comma ("116,80,50,").
QString ColumnWidthsText(const QList<int> &widths);
// The widths a text sets, by column index; -1 where a column keeps its width. A text without a
// comma sets nothing; empty pieces are dropped; a piece that is not a whole number from 0 to
// 10000 leaves its column as it is; pieces beyond columnCount are ignored.
QList<int> ParseColumnWidths(const QString &text, int columnCount);
