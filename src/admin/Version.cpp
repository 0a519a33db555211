/*
 * Builds the version text from the RM_VERSION_* numbers, adding the patch and tweak numbers when
 * full is set.
 */
#include "Version.h"

QString GetVersionText(bool full)
{
    QString text = QString::number(RM_VERSION_MAJOR) + QLatin1Char('.') + QString::number(RM_VERSION_MINOR);
    if (full)
        text += QLatin1Char('.') + QString::number(RM_VERSION_PATCH) + QLatin1Char('.')
            + QString::number(RM_VERSION_TWEAK);
    return text;
}
