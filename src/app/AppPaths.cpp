#include "AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace AppPaths {

QString baseFolder()
{
    const QString home = qEnvironmentVariable("RM7300ADM_HOME");
    if (!home.isEmpty())
        return QDir(home).absolutePath();
    return QCoreApplication::applicationDirPath();
}

bool ensureWritableFolder(const QString &path)
{
    if (path.isEmpty() || !QDir().mkpath(path))
        return false;
    // Asking the file system beats permission bits, which say little for root or ACLs.
    QTemporaryFile probe(path + QStringLiteral("/.write-probe-XXXXXX"));
    return probe.open();
}

namespace {

QString folderBelowBase(const QString &name, QStandardPaths::StandardLocation fallback)
{
    const QString preferred = baseFolder() + QLatin1Char('/') + name;
    if (ensureWritableFolder(preferred))
        return preferred;
    QString other = QStandardPaths::writableLocation(fallback);
    if (fallback == QStandardPaths::AppDataLocation)
        other += QLatin1Char('/') + name;
    QDir().mkpath(other);
    return other;
}

} // namespace

QString preferredConfFolder()
{
    return baseFolder() + QStringLiteral("/conf");
}

QString confFolder()
{
    return folderBelowBase(QStringLiteral("conf"), QStandardPaths::AppConfigLocation);
}

QString logsFolder()
{
    return folderBelowBase(QStringLiteral("logs"), QStandardPaths::AppDataLocation);
}

QString configFile()
{
    return confFolder() + QStringLiteral("/rm7300adm.ini");
}

QString packageFile()
{
    return confFolder() + QStringLiteral("/main.pck");
}

} // namespace AppPaths
