#pragma once

#include "ReceiverSim.h"

#include <QList>
#include <QString>

class QCommandLineParser;

// The command-line options of the receiver half of the simulator.
void addReceiverOptions(QCommandLineParser &parser);
// The receivers the options ask for, in order; false with a message on a bad option.
bool receiverConfigsFromParser(const QCommandLineParser &parser, QList<TReceiverConfig> &configs, QString *error);
// One --receiver specification: comma-separated key=value pairs (see the option's help).
bool receiverConfigFromSpec(const QString &spec, TReceiverConfig &config, QString *error);
