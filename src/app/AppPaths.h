#pragma once

#include <QString>

// Where the program keeps its files. The base folder is the one that holds the program file,
// unless RM7300ADM_HOME names another; "conf" and "logs" below it are used when they can be
// written, otherwise the per-user configuration and data folders.
namespace AppPaths {

QString baseFolder();
// The folder of the configuration and package files, created when missing.
QString confFolder();
// "conf" below the base folder: where confFolder() is unless that cannot be written.
QString preferredConfFolder();
// The folder of the settings copy files, created when missing.
QString logsFolder();
QString configFile();    // confFolder() + "/rm7300adm.ini"
QString packageFile();   // confFolder() + "/main.pck"

// True when files can be created in the folder (creating it when missing).
bool ensureWritableFolder(const QString &path);

} // namespace AppPaths
