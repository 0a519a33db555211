/*
 * Builds the fixed demo network once and hands out const references to it. Each list sits in a
 * function-local static, so it is built on first call and the same object is returned for the rest
 * of the program. Devices are generated from a table of site names, numbered 1 to DeviceCount.
 * Users, groups and template names are literal lists. The group entries refer to devices by
 * 1-based number, which is position + 1 in Devices().
 */
#include "DemoData.h"

#include <QStringList>

namespace demo {

const QList<TDemoDevice> &Devices()
{
    // The lambda runs only on the first call; later calls return the list it built.
    static const QList<TDemoDevice> devices = [] {
        // Indexed by n - 1, so site n names device n.
        static const char *const sites[DeviceCount] = { "Sofia Vitosha", "Sofia Center",
            "Plovdiv Bunardzhika", "Plovdiv South", "Varna Port", "Varna North", "Burgas Bay",
            "Burgas Airport", "Ruse Danube", "Stara Zagora", "Pleven", "Sliven", "Dobrich", "Shumen",
            "Pernik", "Haskovo", "Yambol", "Pazardzhik", "Blagoevgrad", "Veliko Tarnovo" };
        QList<TDemoDevice> list;
        for (int n = 1; n <= DeviceCount; ++n) {
            TDemoDevice d;
            d.name = QString::fromLatin1(sites[n - 1]);
            // Pads n to four digits, so device 7 gets "RM730007" and device 20 gets "RM730020":
            // always eight characters, as the header requires.
            d.serial = QStringLiteral("RM73%1").arg(n, 4, 10, QLatin1Char('0'));
            // Two-digit padding: device 3 gets "demo03", and the FTP user and password below
            // follow the same pattern.
            d.password = QStringLiteral("demo%1").arg(n, 2, 10, QLatin1Char('0'));
            // For n = 1 the number is 1000000 + 7919 = 1007919. For n = 20 it is 1158380. Every
            // device gets a distinct seven-digit suffix.
            d.gsm = QStringLiteral("+35988%1").arg(1000000 + n * 7919);
            d.ftpUser = QStringLiteral("ftp%1").arg(n, 2, 10, QLatin1Char('0'));
            d.ftpPassword = QStringLiteral("ftpdemo%1").arg(n, 2, 10, QLatin1Char('0'));
            // Device 1 gets data port 7301 and status port 7401. Device 20 gets 7320 and 7420.
            d.dataPort = FirstDataPort + n - 1;
            d.statusPort = FirstStatusPort + n - 1;
            list.append(d);
        }
        return list;
    }();
    return devices;
}

const QList<TDemoUser> &Users()
{
    // The entries include an empty GSM, an empty e-mail, an info text with a CR LF inside it, and
    // a GSM field holding two numbers joined by a semicolon.
    static const QList<TDemoUser> users {
        { QStringLiteral("Ivan Petrov"), QStringLiteral("Chief engineer\r\nNight shift"),
            QStringLiteral("+359887100201"), QStringLiteral("ivan.petrov@example.com") },
        { QStringLiteral("Maria Georgieva"), QStringLiteral("Regulator, Sofia office"),
            QStringLiteral("+359887100202"), QStringLiteral("maria.georgieva@example.com") },
        { QStringLiteral("Georgi Dimitrov"), QStringLiteral("Field technician"),
            QStringLiteral("+359887100203"), QStringLiteral("georgi.dimitrov@example.com") },
        { QStringLiteral("Elena Nikolova"), QStringLiteral("Radio Plovdiv"), QStringLiteral("+359887100204"),
            QStringLiteral("elena.nikolova@example.com") },
        { QStringLiteral("Nikolay Ivanov"), QStringLiteral("Radio Varna"), QStringLiteral("+359887100205"),
            QStringLiteral("nikolay.ivanov@example.com") },
        { QStringLiteral("Petya Stoyanova"), QStringLiteral("Monitoring desk"),
            QStringLiteral("+359887100206"), QStringLiteral("petya.stoyanova@example.com") },
        { QStringLiteral("Dimitar Kolev"), QStringLiteral("Transmitter site Burgas"),
            QStringLiteral("+359887100207"), QStringLiteral("dimitar.kolev@example.com") },
        { QStringLiteral("Svetla Todorova"), QStringLiteral("Audit"), QString(),
            QStringLiteral("svetla.todorova@example.com") },
        { QStringLiteral("Stefan Angelov"), QStringLiteral("Radio North"), QStringLiteral("+359887100209"),
            QString() },
        { QStringLiteral("Radka Hristova"), QStringLiteral("Trainee"), QStringLiteral("+359887100210"),
            QStringLiteral("radka.hristova@example.com") },
        { QStringLiteral("Kaloyan Marinov"), QStringLiteral("Broadcast partner"),
            QStringLiteral("+359887100211"), QStringLiteral("kaloyan.marinov@example.com") },
        { QStringLiteral("Zornitsa Vasileva"), QStringLiteral("Alarm duty; e-mail and GSM"),
            QStringLiteral("+359887100212;+359887100213"), QStringLiteral("zornitsa.vasileva@example.com") },
    };
    return users;
}

const QList<TDemoGroup> &Groups()
{
    // Fields are name, device numbers, map x, map y and locked. Across the six groups, each of
    // devices 1 to 20 appears exactly once. Only the first group is locked.
    static const QList<TDemoGroup> groups {
        { QStringLiteral("Sofia"), { 1, 2, 15 }, 120, 160, true },
        { QStringLiteral("Plovdiv"), { 3, 4, 18 }, 260, 300, false },
        { QStringLiteral("Black Sea"), { 5, 6, 7, 8, 13 }, 620, 200, false },
        { QStringLiteral("North"), { 9, 11, 14, 20 }, 420, 80, false },
        { QStringLiteral("South East"), { 10, 12, 16, 17 }, 480, 320, false },
        { QStringLiteral("South West"), { 19 }, 100, 360, false },
    };
    return groups;
}

const QStringList &TemplateNames()
{
    static const QStringList names { QStringLiteral("Regional operator"), QStringLiteral("Full access"),
        QStringLiteral("Listen only") };
    return names;
}

} // namespace demo
