// Runs one "rm7300ctl device ..." command in-process and keeps what it printed.
#pragma once

#include "DeviceCommand.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

struct Run
{
    int code = -1;
    QString out;
    QString err;
};

inline Run ctl(const QStringList &args)
{
    Run run;
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    run.code = runDeviceCommand(args, out, err);
    out.flush();
    err.flush();
    return run;
}
