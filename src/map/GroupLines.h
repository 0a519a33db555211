#pragma once

#include <QStringList>

class TGroup;
class TDeviceManager;

// The lines the group balloon shows for a group: one per member whose device exists, in member
// order, as "Name: IP [ Serial ]". Members whose device is missing leave no line.
QStringList GroupDeviceLines(const TGroup &group, const TDeviceManager &devices);
