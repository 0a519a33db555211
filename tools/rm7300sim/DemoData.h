#pragma once

#include <QList>
#include <QString>

// The demo network the simulator seeds: every receiver lives on 127.0.0.1, receiver n (1..20) with
// data port 7300 + n and status port 7400 + n, so that the receiver half of the simulator can
// serve exactly these devices.
namespace demo {

inline constexpr int DeviceCount = 20;
inline constexpr int FirstDataPort = 7301;
inline constexpr int FirstStatusPort = 7401;
inline const QString DeviceAddress = QStringLiteral("127.0.0.1");

struct TDemoDevice
{
    QString name;
    QString serial; // 8 upper-case characters
    QString password; // the receiver's access password
    QString gsm;
    QString ftpUser;
    QString ftpPassword;
    int dataPort = 0;
    int statusPort = 0;
};

struct TDemoUser
{
    QString name;
    QString info;
    QString gsm;
    QString email;
};

const QList<TDemoDevice> &Devices();
const QList<TDemoUser> &Users();
// Group names with the (1-based) device numbers in each and the marker position on the map.
struct TDemoGroup
{
    QString name;
    QList<int> devices;
    int x = 0;
    int y = 0;
    bool locked = false;
};
const QList<TDemoGroup> &Groups();
const QStringList &TemplateNames();

} // namespace demo
