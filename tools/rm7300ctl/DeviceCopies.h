#pragma once

#include <QStringList>

class QTextStream;

// "rm7300ctl device show|diff ...": settings copies read back. Each returns the exit code: 0 done
// (diff: the copies are equal), 1 the copies differ, 2 a bad file or command line.
int runDeviceShow(const QStringList &args, QTextStream &out, QTextStream &err);
int runDeviceDiff(const QStringList &args, QTextStream &out, QTextStream &err);
QString deviceCopiesUsage();
