#pragma once

#include "ReceiverSim.h"

#include <QList>
#include <QString>

class QCommandLineParser;
class QObject;
class QTextStream;
class TAdminDatabase;

// The command-line options of the receiver half of the simulator.
void addReceiverOptions(QCommandLineParser &parser);
// The receivers the options ask for, in order; false with a message on a bad option.
bool receiverConfigsFromParser(
    const QCommandLineParser &parser, QList<TReceiverConfig> &configs, QString *error);
// The receivers of the demo network (the devices --seed puts into the database), on the demo
// network's ports or, with freePorts, on ports the system picks when they listen.
QList<TReceiverConfig> demoReceiverConfigs(bool freePorts = false);
// One --receiver definition: comma-separated key=value pairs (see the option's help).
bool receiverConfigFromOption(const QString &option, TReceiverConfig &config, QString *error);

// Creates and starts the receivers as children of parent, one line per receiver on out ("receiver
// SERIAL listening on data ADDRESS:PORT status ADDRESS:PORT"); their log lines go to err unless
// err is null. False with a message when one cannot listen.
bool startReceivers(const QList<TReceiverConfig> &configs, QObject *parent, QTextStream &out,
    QTextStream *err, QString *error);
// Gives each device of the database that has the serial of one of the receivers (children of
// parent) that receiver's ports, so that the server answers with where they listen; false with a
// message on a database error.
bool placeReceiverDevices(const QObject *parent, TAdminDatabase &database, QString *error);
