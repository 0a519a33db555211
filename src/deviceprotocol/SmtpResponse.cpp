/*
 * Turns a mail-delivery reply code into the text shown to a user. Two fixed tables are searched in
 * turn, standard SMTP replies first and then the receiver's own error codes from 1000 up. The
 * first entry with the code decides the wording; codes in neither table get a generic line.
 */
#include "SmtpResponse.h"

namespace rm {
namespace {

struct SmtpReply
{
    int code;
    const char *text;
};

// Standard SMTP reply codes, each listed once; the texts are shown as they stand.
const SmtpReply SmtpReplies[] = {
    { 200, "(nonstandard success response, see rfc876)" },
    { 211, "System status, or system help reply" },
    { 214, "Help message" },
    { 220, "<domain> Service ready" },
    { 221, "<domain> Service closing transmission channel" },
    { 250, "Requested mail action okay, completed" },
    { 251, "User not local; will forward to <forward-path>" },
    { 354, "Start mail input; end with <CRLF>.<CRLF>" },
    { 421, "<domain> Service not available, closing transmission channel" },
    { 450, "Requested mail action not taken: mailbox unavailable" },
    { 451, "Requested action aborted: local error in processing" },
    { 452, "Requested action not taken: insufficient system storage" },
    { 500, "Syntax error, command unrecognised" },
    { 501, "Syntax error in parameters or arguments" },
    { 502, "Command not implemented" },
    { 503, "Bad sequence of commands" },
    { 504, "Command parameter not implemented" },
    { 521, "<domain> does not accept mail (see rfc1846)" },
    { 530, "Access denied" },
    { 535, "SMTP Authentication unsuccessful/Bad username or password" },
    { 550, "Requested action not taken: mailbox unavailable" },
    { 551, "User not local; please try <forward-path>" },
    { 552, "Requested mail action aborted: exceeded storage allocation" },
    { 553, "Requested action not taken: mailbox name not allowed" },
    { 554, "Transaction failed" },
};

struct DeviceError
{
    int code;
    const char *title;
    const char *explanation;
};

// The receiver's own mail-client errors: 1xxx for resolve, connect and session failures, 2xxx for
// settings that are disabled, empty or blank.
const DeviceError DeviceErrors[] = {
    { 1000, "SMTP RESOLVE ERROR", "The SMTP server could not be resolved." },
    { 1001, "SMTP CONNECT ERROR", "The connection to the SMTP server failed or was prematurely terminated." },
    { 1002, "SMTP SESSION TIMEOUT", "The SMTP session was terminated due timeout." },
    { 2000, "SMTP NOTIFICATION DISABLED", "E-mail notifications are disabled." },
    { 2001, "SMTP MISSING TO FIELD", "\"Recepient\" field is empty, or not contain \"@\"." },
    { 2002, "SMTP MISSING_FROM_FIELD", "Site Name String is empty. Can not fill \"From\" field." },
    { 2003, "SMTP BLANK USER FIELD",
        "SMTP \"User Name\" field is not empty, but is blank (contains only blank characters)." },
    { 2004, "SMTP EMPTY PASS FIELD", "SMTP \"User Name\" field is ok, but SMTP \"Password\" is empty." },
    { 2005, "SMTP BLANK PASS FIELD", "SMTP \"User Name\" field is ok, but SMTP \"Password\" is blank." },
    { 2006, "SMTP EMPTY USER FIELD", "SMTP \"User Name\" field is empty." },
};

// Lines of the reply text are separated by CR LF.
const QString Crlf = QStringLiteral("\r\n");

} // namespace

QString SmtpResponseText(int code)
{
    // 0 means no reply and gives an empty string; neither table holds it.
    if (code == 0)
        return {};
    for (const SmtpReply &reply : SmtpReplies) {
        if (reply.code == code)
            return QStringLiteral("SMTP Response Code: ") + QString::number(code) + Crlf
                + QLatin1String(reply.text);
    }
    for (const DeviceError &error : DeviceErrors) {
        // Device errors give three lines: the code line, then the title, then the explanation; for
        // example, 1002 is followed by "SMTP SESSION TIMEOUT".
        if (error.code == code)
            return QStringLiteral("DEVICE Response Code: ") + QString::number(code) + Crlf
                + QLatin1String(error.title) + Crlf + QLatin1String(error.explanation);
    }
    // Example: 600 gives "Error Code 600".
    return QStringLiteral("Error Code %1").arg(code);
}

} // namespace rm
