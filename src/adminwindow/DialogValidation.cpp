/*
 * Implements the input rules of the user, device, group and server settings dialogs as plain
 * functions. Each one checks its rules in a fixed order and returns the first broken rule, as a
 * field index together with an untranslated message, or an empty TInputError with Field -1 when
 * the input is acceptable.
 */
#include "DialogValidation.h"

#include "DialogHelpers.h"

#include <QRegularExpression>

// The message names the length as a number, so that the catalogue holds one text.
static_assert(DeviceSerialLength == 8);

namespace {
// Shared by several validators, so every dialog reports a missing name or password with the same
// catalogue text.
const QString NameMissing = RM_TRANSLATABLE("Please Specify Name!");
const QString PasswordMissing = RM_TRANSLATABLE("Please Specify Password!");
} // namespace

TInputError ValidateUser(const QString &uid, const QString &name)
{
    // size() counts UTF-16 code units, so the UID must be exactly 40 of them.
    if (uid.size() != UserUIDLength)
        return { ufUID, RM_TRANSLATABLE("UID must be 40 symbols!") };
    if (name.isEmpty())
        return { ufName, NameMissing };
    return {};
}

TInputError ValidateDevice(const TDeviceInput &input)
{
    // Checked first, so equal ports are reported even when the name is empty as well.
    if (input.DataPort == input.StatusPort)
        return { dfStatusPort, RM_TRANSLATABLE("Data and Status Ports must be different!") };
    if (input.Name.isEmpty())
        return { dfName, NameMissing };
    if (input.Serial.size() != DeviceSerialLength)
        return { dfSerial, RM_TRANSLATABLE("Serial must be 8 symbols") };
    if (input.Password.isEmpty())
        return { dfPassword, PasswordMissing };
    // A stream sent to another address may use any port; only the device's own ports collide.
    if (input.IP == input.StreamIP
        && (input.StreamPort == input.DataPort || input.StreamPort == input.StatusPort))
        return { dfStreamPort, RM_TRANSLATABLE("Stream Port must be different from Data and Status Ports!") };
    return {};
}

TInputError ValidateGroup(const QString &name)
{
    if (name.isEmpty())
        return { gfName, NameMissing };
    return {};
}

TInputError ValidateServerSettings(const QString &password, const std::optional<QString> &host)
{
    if (password.isEmpty())
        return { sfPassword, PasswordMissing };
    // A nullopt host skips the check entirely; an empty host that is given fails it.
    if (host && !IsHostText(*host))
        return { sfHost, QStringLiteral("Please Specify Server Address!") };
    return {};
}

bool IsHostText(const QString &host)
{
    static const QRegularExpression address(
        QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    // Each label is one to 63 characters and neither starts nor ends with a hyphen; the number of
    // labels and the total length are not limited.
    static const QRegularExpression name(QStringLiteral(
        "^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    const QRegularExpressionMatch match = address.match(host);
    if (match.hasMatch()) {
        for (int i = 1; i <= 4; ++i) {
            if (match.captured(i).toInt() > 255)
                return false;
        }
        return true;
    }
    // A name made of digits and dots alone would be read as a malformed address.
    static const QRegularExpression numeric(QStringLiteral("^[0-9.]*$"));
    // Example: "1.2.3" fits the name pattern but consists only of digits and dots, so it is
    // rejected.
    return name.match(host).hasMatch() && !numeric.match(host).hasMatch();
}
