#pragma once

#include <QByteArrayView>
#include <QString>

namespace rm {

// The password of the shared default mail account. It is a setting, not a constant of the code:
// callers take it from their configuration and fall back to this value.
inline constexpr const char *DefaultSmtpPasswordValue = "lumo5870";
// What the operator enters before "Reset Device" and "Format" go to a receiver; settings as well,
// with these values by default.
inline constexpr const char *DefaultResetCode = "ST@RLIGHTER";
inline constexpr const char *DefaultFormatCode = "er@sed";

// The values that "Use Defaults" puts into an e-mail account.
struct TSmtpDefaults
{
    QString server = QStringLiteral("smtp.rm7300.example.net");
    QString primaryAccount = QStringLiteral("rm7300.primary@rm7300.example.net");
    QString secondaryAccount = QStringLiteral("rm7300.secondary@rm7300.example.net");
    QString password = QLatin1String(DefaultSmtpPasswordValue);
    int port = 25;
    bool useSsl = false;
    bool authenticate = true;

    // account 1 is the primary, 2 the secondary account.
    QString accountAddress(int account) const { return account == 2 ? secondaryAccount : primaryAccount; }
};

// One e-mail account as its three sections hold it.
struct TSmtpAccount
{
    QString server;
    QString userName;
    QString password;
    int port = 25;
    bool useSsl = false;
    bool authenticate = false;
};

TSmtpAccount readSmtpAccount(
    QByteArrayView serverSection, QByteArrayView userSection, QByteArrayView passwordSection);
// Whether the account holds exactly the default values (the "Use Defaults" box is then checked).
bool isDefaultAccount(const TSmtpAccount &account, const TSmtpDefaults &defaults, int which);
// What checking ("Use Defaults" on) or unchecking it puts into the account.
TSmtpAccount defaultAccount(const TSmtpDefaults &defaults, int which);
TSmtpAccount clearedAccount();

} // namespace rm
