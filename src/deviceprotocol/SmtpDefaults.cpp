/*
 * Reads an e-mail account from its three sections, and builds or recognises the account values
 * behind the "Use Defaults" box.
 */
#include "SmtpDefaults.h"

#include "SectionFields.h"

namespace rm {

TSmtpAccount readSmtpAccount(
    QByteArrayView serverSection, QByteArrayView userSection, QByteArrayView passwordSection)
{
    TSmtpAccount account;
    account.server = getText(serverSection, email::Text);
    account.userName = getText(userSection, email::Text);
    account.password = getText(passwordSection, email::Password);
    // Port, SSL and authentication come from the password section along with the password; each of
    // the other two sections gives one text.
    account.port = getNumber(passwordSection, email::Port);
    account.useSsl = getFlag(passwordSection, email::UseSsl);
    account.authenticate = getFlag(passwordSection, email::Authenticate);
    return account;
}

bool isDefaultAccount(const TSmtpAccount &account, const TSmtpDefaults &defaults, int which)
{
    // Server, address and password are compared with the defaults; port, SSL and authentication
    // are compared with the fixed values 25, off and on.
    return account.server == defaults.server && account.userName == defaults.accountAddress(which)
        && account.password == defaults.password && account.port == 25 && !account.useSsl
        && account.authenticate;
}

TSmtpAccount defaultAccount(const TSmtpDefaults &defaults, int which)
{
    return { defaults.server, defaults.accountAddress(which), defaults.password, defaults.port,
        defaults.useSsl, defaults.authenticate };
}

TSmtpAccount clearedAccount()
{
    return { QString(), QString(), QString(), 25, false, false };
}

} // namespace rm
