#pragma once

#include <QStringList>

class QTextStream;

// "rm7300ctl device probe|backup ...": the arguments after "device". Returns the exit code: 0
// done, 1 the receiver could not be probed or backed up, 2 bad arguments.
int runDeviceCommand(const QStringList &args, QTextStream &out, QTextStream &err);
// The lines the program's usage text shows for the device commands.
QString deviceCommandUsage();
