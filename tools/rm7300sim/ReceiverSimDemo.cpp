#include "DemoData.h"
#include "ReceiverSimOptions.h"

#include <QStringList>

// The receivers of the demo network, one per demo device, so that the console can open every
// device the seeded database lists; the firmware versions cycle so that every gate shows.
QList<TReceiverConfig> demoReceiverConfigs(bool freePorts)
{
    static const char *const firmwares[] = { "02.07.00", "02.08.01", "04.05.00", "04.06.00", "05.01.00" };
    QList<TReceiverConfig> configs;
    const QList<demo::TDemoDevice> &devices = demo::Devices();
    for (qsizetype i = 0; i < devices.size(); ++i) {
        const demo::TDemoDevice &device = devices[i];
        TReceiverConfig config;
        config.name = device.name;
        config.address = QHostAddress(demo::DeviceAddress);
        config.dataPort = freePorts ? 0 : quint16(device.dataPort);
        config.statusPort = freePorts ? 0 : quint16(device.statusPort);
        config.serial = device.serial;
        config.password = device.password;
        config.ftpUser = device.ftpUser;
        config.ftpPassword = device.ftpPassword;
        config.firmware = QLatin1String(firmwares[i % qsizetype(std::size(firmwares))]);
        configs.append(config);
    }
    return configs;
}
