#pragma once

#include "Dev.h"

#include <QDialog>

// The base window of a device session: it holds the session (not owned), subscribes its own
// handlers to the session's actions, statuses and frames and to its connection's received and
// sent bytes, and lets a derived window override the handlers it needs. The handlers run on the
// window's thread.
class TCustomDeviceForm : public QDialog
{
    Q_OBJECT
public:
    explicit TCustomDeviceForm(QWidget *owner = nullptr);
    // Lets go of the session (SetDevice with none); it does not free it.
    ~TCustomDeviceForm() override;

    virtual TDev *GetDevice() const { return m_device; }
    // Unsubscribes from the current session and its connection, then subscribes to the new one.
    virtual void SetDevice(TDev *device);

    virtual void DeviceStatus(TDev *dev, TConnStatus status);
    virtual void DevicePacket(TDev *dev, const TChangeArray &packet, int length);
    // The handlers on the connection follow a connection change of the session.
    virtual void DeviceAction(TDev *dev, TdAction action);
    virtual void ConnectionData(
        TConn *conn, const QByteArray &data, qint32 size, double arrivalTime, quint32 pid);
    virtual void ConnectionDataSent(
        TConn *conn, const QByteArray &data, qint32 size, double arrivalTime, quint32 pid);

private:
    void toggleDeviceHandlers(TDev *device);
    void toggleConnectionHandlers(TConn *connection);

    TDev *m_device = nullptr;
};
