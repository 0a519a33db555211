#pragma once

#include <QString>

namespace rm {

// The text a user reads for the reply code of a mail delivery: empty for 0, an SMTP reply, an
// error of the receiver's own mail client, or "Error Code n" for anything else.
QString SmtpResponseText(int code);

} // namespace rm
