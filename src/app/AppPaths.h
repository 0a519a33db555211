#pragma once

#include <QString>

// Where the program keeps its files. The base folder is the one that holds the program file,
// unless RM7300ADM_HOME names another; "conf" and "logs" below it are used when they can be
// written, otherwise the per-user configuration and data folders. A program installed in a system
// folder (below /usr, or where this build installs its programs) always uses the per-user
// folders: files beside it would be shared by every user, and root could write them.
namespace AppPaths {

// The names the per-user folders are made of; the console's application object carries them.
inline constexpr const char *OrganizationName = "Tavo Broadcast";
inline constexpr const char *ApplicationName = "rm7300adm";

QString baseFolder();
// Where the open-picture dialog starts: the base folder, or for a program installed in a system
// folder the user's pictures folder.
QString pictureFolder();
// The folder of the configuration and package files, created when missing.
QString confFolder();
// "conf" below the base folder: where confFolder() is unless that cannot be written.
QString preferredConfFolder();
// The folder of the settings copy files, created when missing.
QString logsFolder();
QString configFile(); // confFolder() + "/rm7300adm.ini"
QString packageFile(); // confFolder() + "/main.pck"

// The configuration file the console reads when its program file lies in programFolder, found as
// confFolder() finds it but without creating anything; for the companion programs, which look
// for the console's file beside themselves.
QString findConfigFile(const QString &programFolder);

// The console's per-user configuration folder, whatever the running program's own names are.
QString perUserConfigFolder();

// The path with the user's home folder written as "~", for help texts.
QString displayPath(const QString &path);

// True for a folder below /usr or the folder this build installs its programs to.
bool isSystemProgramFolder(const QString &folder);

// True when files can be created in the folder (creating it when missing).
bool ensureWritableFolder(const QString &path);

} // namespace AppPaths
