/*
 * Checks what the settings window's controls hold against the loaded settings before a write. It
 * returns the first failure as field, page, untranslated title and text, plus numeric arguments,
 * or a default result whose ok is true. ValidateSettings can also change the working copy, and
 * fillFormat later fills a failure's placeholders with its arguments.
 */
#include "SettingsValidation.h"

#include "RemoteSettings.h"
#include "SectionFields.h"
#include "SettingsSections.h"

#include <QStringView>

// The texts reach the message catalogue through the window, which translates them.
#define RM_TRANSLATABLE(text) QStringLiteral(text)

namespace rm {

namespace {

TValidationResult failure(TSettingsField field, TSettingsPage page, const QString &title, const QString &text,
    QList<int> arguments = {})
{
    TValidationResult r;
    r.ok = false;
    r.field = field;
    r.page = page;
    r.title = title;
    r.text = text;
    r.arguments = std::move(arguments);
    return r;
}

// An empty text passes because the loop has nothing to reject.
bool onlyCharacters(const QString &text, QStringView allowed)
{
    for (const QChar c : text) {
        if (!allowed.contains(c))
            return false;
    }
    return true;
}

// A port below the free range must be the service's well-known one.
bool portAllowed(int port, int wellKnown)
{
    // Example: with wellKnown 21, ports 21 and 2121 pass and 990 fails.
    return port >= 1024 || port == wellKnown;
}

} // namespace

TValidationResult ValidateSettings(TRemoteSettings &settings, const TSettingsInput &input)
{
    TSettingsSection *first = nullptr;
    bool anyActive = false;
    // The loop stops at the first active channel. Missing sections are skipped, and first keeps
    // the lowest-numbered channel section that exists.
    for (int c = 0; c < ChannelCount && !anyActive; ++c) {
        TSettingsSection *section = settings.FindSection(channelSectionName(c));
        if (!section)
            continue;
        if (!first)
            first = section;
        anyActive = getFlag(section->Working, channel::Active);
    }
    // With the scheduler on, this is an error. With it off, the first existing channel is switched
    // on and checking goes on, so the working copy changes even if a later check fails.
    if (!anyActive) {
        if (input.scheduler)
            return failure(sfScheduler, spScheduler, RM_TRANSLATABLE("Ambiguous"),
                RM_TRANSLATABLE("Please Activate AT LEAST ONE Channel or disactivate Scheduler!"));
        if (first)
            setFlag(first->Working, channel::Active, true);
    }

    // Only upper-case letters, digits and spaces pass, so a lower-case letter fails.
    if (!onlyCharacters(input.siteName, u" ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"))
        return failure(sfSiteName, spGeneral, RM_TRANSLATABLE("Erroneous Input"),
            RM_TRANSLATABLE("Please enter only alphanumeric characters"));
    const TSettingsField gsmFields[3] = { sfGsm1, sfGsm2, sfGsm3 };
    for (int g = 0; g < 3; ++g) {
        if (!onlyCharacters(input.gsm[size_t(g)], u" 0123456789+"))
            return failure(gsmFields[g], spAlarms, RM_TRANSLATABLE("Erroneous Input"),
                RM_TRANSLATABLE("Please enter only digits"));
    }

    const QString portText = RM_TRANSLATABLE("Port must be equal to %0:d or between %1:d and %2:d");
    if (!portAllowed(input.ftpCommandPort, 21))
        return failure(
            sfFtpCommandPort, spGeneral, RM_TRANSLATABLE("Erroneous Port"), portText, { 21, 1024, 5000 });
    if (!portAllowed(input.httpPort, 80))
        return failure(
            sfHttpPort, spGeneral, RM_TRANSLATABLE("Erroneous Port"), portText, { 80, 1024, 5000 });

    // Each pair is compared in both orders, so the field reported is the earlier one in this list.
    // For example, an app port equal to the HTTP port names sfAppPort.
    const std::pair<TSettingsField, int> ports[5]
        = { { sfAppPort, input.appPort }, { sfHttpPort, input.httpPort }, { sfStatusPort, input.statusPort },
              { sfFtpDataPort, input.ftpDataPort }, { sfFtpCommandPort, input.ftpCommandPort } };
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            if (i != j && ports[i].second == ports[j].second)
                return failure(ports[i].first, spGeneral, RM_TRANSLATABLE("Erroneous Port"),
                    RM_TRANSLATABLE("Identical Ports are not allowed"));
        }
    }

    if (settings.HasSection(QStringLiteral("SNMP"))) {
        if (input.community.isEmpty())
            return failure(sfCommunity, spAlarms, RM_TRANSLATABLE("Erroneous Input"),
                RM_TRANSLATABLE("Please specify Community"));
        // Only characters from '!' to '}' other than the backslash pass, so a space and '~' fail
        // too.
        for (const QChar c : input.community) {
            if (c.unicode() < 0x21 || c.unicode() > 0x7D || c == QLatin1Char('\\'))
                return failure(sfCommunity, spAlarms, RM_TRANSLATABLE("Erroneous Input"),
                    RM_TRANSLATABLE("Spaces and \"\\\" are not allowed"));
        }
    }
    return {};
}

QString fillFormat(const QString &text, const QList<int> &arguments)
{
    QString out = text;
    // Placeholder i is the text "%i:d" that arg builds from "%%1:d", and at most ten arguments are
    // used. Example: the port text with {21, 1024, 5000} becomes "Port must be equal to 21 or
    // between 1024 and 5000".
    for (qsizetype i = 0; i < arguments.size() && i < 10; ++i)
        out.replace(QStringLiteral("%%1:d").arg(i), QString::number(arguments[i]));
    return out;
}

} // namespace rm
