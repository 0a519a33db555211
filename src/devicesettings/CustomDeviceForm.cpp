#include "CustomDeviceForm.h"

TCustomDeviceForm::TCustomDeviceForm(QWidget *owner)
    : QDialog(owner)
{ }

TCustomDeviceForm::~TCustomDeviceForm()
{
    // Non-virtual here: the derived part is gone, only this class's subscriptions remain.
    TCustomDeviceForm::SetDevice(nullptr);
}

void TCustomDeviceForm::toggleDeviceHandlers(TDev *device)
{
    device->ToggleStatusHandler(TDeviceStatusEvent(this, &TCustomDeviceForm::DeviceStatus));
    device->TogglePacketHandler(TDevicePacketEvent(this, &TCustomDeviceForm::DevicePacket));
    device->ToggleActionHandler(TDeviceActionEvent(this, &TCustomDeviceForm::DeviceAction));
    if (device->Connection())
        toggleConnectionHandlers(device->Connection());
}

void TCustomDeviceForm::toggleConnectionHandlers(TConn *connection)
{
    connection->ToggleDataHandler(TOnDataEvent(this, &TCustomDeviceForm::ConnectionData));
    connection->ToggleSentHandler(TOnDataEvent(this, &TCustomDeviceForm::ConnectionDataSent));
}

void TCustomDeviceForm::SetDevice(TDev *device)
{
    if (m_device)
        toggleDeviceHandlers(m_device);
    m_device = device;
    if (m_device)
        toggleDeviceHandlers(m_device);
}

void TCustomDeviceForm::DeviceStatus(TDev *, TConnStatus) { }

void TCustomDeviceForm::DevicePacket(TDev *, const TChangeArray &, int) { }

void TCustomDeviceForm::DeviceAction(TDev *dev, TdAction action)
{
    // Fired before the change the toggle takes the handlers off the old connection; fired after
    // it, puts them on the new one.
    if ((action == daChangeConnection || action == daConnectionChanged) && dev && dev->Connection())
        toggleConnectionHandlers(dev->Connection());
}

void TCustomDeviceForm::ConnectionData(TConn *, const QByteArray &, qint32, double, quint32) { }

void TCustomDeviceForm::ConnectionDataSent(TConn *, const QByteArray &, qint32, double, quint32) { }
