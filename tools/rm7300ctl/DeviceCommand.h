#pragma once

#include <QStringList>

class QTextStream;

// "rm7300ctl device probe|backup|show|diff|restore ...": the arguments after "device". Returns
// the exit code: 0 done, 1 the receiver could not be probed, backed up or restored (diff: the
// copies differ), 2 bad arguments or a bad settings copy.
int runDeviceCommand(const QStringList &args, QTextStream &out, QTextStream &err);
// The lines the program's usage text shows for the device commands.
QString deviceCommandUsage();
// A wrong command line: the message, then the device usage on err; returns the exit code 2.
int deviceUsageError(QTextStream &err, const QString &text);
