/*
 * Decides where the console keeps its configuration, package, log and picture files. The base is
 * the absolute RM7300ADM_HOME path when that variable is set, otherwise the program's folder.
 * usableBase drops the program folder when it is a system folder, and the conf or logs folder
 * below the base is used only when files can be created there; otherwise the per-user folders are
 * used. confFolderFor serves both confFolder, which creates the folder it picks, and
 * findConfigFile, which only predicts the choice without touching the disk.
 */
#include "AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace AppPaths {
namespace {

QString homeOverride()
{
    // Empty when the variable is unset or empty; a relative value is made absolute against the
    // current working directory.
    const QString home = qEnvironmentVariable("RM7300ADM_HOME");
    return home.isEmpty() ? QString() : QDir(home).absolutePath();
}

// Asking the file system beats permission bits, which say little for root or ACLs.
bool canCreateFilesIn(const QString &folder)
{
    // The XXXXXX becomes a unique name, and QTemporaryFile deletes the probe when it goes out of
    // scope, so a successful probe leaves nothing behind.
    QTemporaryFile probe(folder + QStringLiteral("/.write-probe-XXXXXX"));
    return probe.open();
}

// Whether files could be written in the folder once it is made, found without making it.
bool couldWriteFolder(const QString &path)
{
    QFileInfo info(path);
    // Walks up to the nearest ancestor that exists: for /opt/a/conf where only /opt exists, /opt
    // is the folder tested.
    while (!info.exists()) {
        const QString parent = info.absolutePath();
        // At the file-system root a path is its own parent, so nothing existing was found.
        if (parent == info.absoluteFilePath())
            return false;
        info = QFileInfo(parent);
    }
    return info.isDir() && canCreateFilesIn(info.absoluteFilePath());
}

// The base folder the console's files may go below, or empty when only the per-user folders serve.
QString usableBase(const QString &programFolder)
{
    const QString home = homeOverride();
    if (!home.isEmpty())
        return home;
    // An explicit home is used even when it lies in a system folder; only the program's own folder
    // is refused there.
    return isSystemProgramFolder(programFolder) ? QString() : programFolder;
}

QString confFolderFor(const QString &programFolder, bool create)
{
    const QString base = usableBase(programFolder);
    if (!base.isEmpty()) {
        const QString preferred = base + QStringLiteral("/conf");
        // Creating mode makes and probes the folder; finding mode only predicts whether it could
        // be made and written. Either way, a failure falls back to the per-user folder.
        if (create ? ensureWritableFolder(preferred) : couldWriteFolder(preferred))
            return preferred;
    }
    const QString other = perUserConfigFolder();
    // The per-user folder is returned even when mkpath fails; the caller finds out when it writes.
    if (create)
        QDir().mkpath(other);
    return other;
}

} // namespace

QString baseFolder()
{
    const QString home = homeOverride();
    // Unlike usableBase, no system-folder check applies here.
    return home.isEmpty() ? QCoreApplication::applicationDirPath() : home;
}

QString pictureFolder()
{
    const QString base = usableBase(QCoreApplication::applicationDirPath());
    if (!base.isEmpty())
        return base;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // When the pictures location is empty or not a directory, the home folder is used.
    return QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

bool isSystemProgramFolder(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    // Both the cleaned path and its symlink-resolved form are checked, so a link into /usr still
    // counts; canonicalFilePath is empty for a path that does not exist, and that candidate is
    // skipped.
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    const QString real = QFileInfo(path).canonicalFilePath();
    const QString installed = QDir::cleanPath(QStringLiteral(RM_INSTALL_FULL_BINDIR));
    for (const QString &candidate : { path, real }) {
        if (candidate.isEmpty())
            continue;
#ifdef Q_OS_UNIX
        // The slash in the prefix keeps a folder such as /usrx from matching.
        if (candidate == QLatin1String("/usr") || candidate.startsWith(QLatin1String("/usr/")))
            return true;
#endif
        if (candidate == installed || candidate == QFileInfo(installed).canonicalFilePath())
            return true;
    }
    return false;
}

bool ensureWritableFolder(const QString &path)
{
    // mkpath also succeeds when the folder already exists; the probe then shows whether it can
    // really be written.
    if (path.isEmpty() || !QDir().mkpath(path))
        return false;
    return canCreateFilesIn(path);
}

QString perUserConfigFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
        + QLatin1String(OrganizationName) + QLatin1Char('/') + QLatin1String(ApplicationName);
}

QString displayPath(const QString &path)
{
    const QString home = QDir::homePath();
    // A slash must follow the home path: with home /home/u, /home/u/.config/x becomes ~/.config/x,
    // but /home/u2 stays as it is.
    if (path.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(home.size());
    return path;
}

QString confFolder()
{
    return confFolderFor(QCoreApplication::applicationDirPath(), true);
}

QString logsFolder()
{
    const QString base = usableBase(QCoreApplication::applicationDirPath());
    if (!base.isEmpty()) {
        const QString preferred = base + QStringLiteral("/logs");
        if (ensureWritableFolder(preferred))
            return preferred;
    }
    // AppDataLocation is built from the application object's organization and application names.
    const QString other
        = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/logs");
    QDir().mkpath(other);
    return other;
}

QString configFile()
{
    // Each call goes through confFolder, so the folder is created again if it has been removed
    // since.
    return confFolder() + QStringLiteral("/rm7300adm.ini");
}

QString packageFile()
{
    return confFolder() + QStringLiteral("/main.pck");
}

QString findConfigFile(const QString &programFolder)
{
    return confFolderFor(programFolder, false) + QStringLiteral("/rm7300adm.ini");
}

} // namespace AppPaths
