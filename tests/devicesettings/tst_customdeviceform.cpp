/*
 * Exercises how TCustomDeviceForm attaches to a device and to that device's connection, using
 * TCountingForm to count what the base class passes to each handler. The two probes find out
 * whether the form's received-bytes or sent-bytes handler is on a connection by toggling it twice.
 * The tests check four things: setting the same device twice leaves one subscription, clearing the
 * device detaches everything, the handlers move when the device changes connection, and statuses
 * arrive only after the device stops being silent. A destroyed form gets no calls.
 */
#include "ConnTCPfun.h"
#include "CustomDeviceForm.h"

#include <QTest>

namespace {

// Counts what the base window hands its handlers.
class TCountingForm : public TCustomDeviceForm
{
public:
    int actions = 0;
    int statuses = 0;
    int packets = 0;
    void DeviceStatus(TDev *, TConnStatus) override { ++statuses; }
    void DevicePacket(TDev *, const TChangeArray &, int) override { ++packets; }
    void DeviceAction(TDev *dev, TdAction action) override
    {
        ++actions;
        // Forwarding to the base keeps whatever it does with an action, so counting does not
        // change the behaviour under test.
        TCustomDeviceForm::DeviceAction(dev, action);
    }
};

// Whether the form's received-bytes handler is on the connection (the probe leaves it as it was).
bool dataHandlerOn(TConn &conn, TCustomDeviceForm &form)
{
    const TOnDataEvent handler(&form, &TCustomDeviceForm::ConnectionData);
    // A handler already present is taken off by this toggle, which then reports false; the second
    // toggle puts the connection back as it was.
    const bool wasOn = !conn.ToggleDataHandler(handler);
    conn.ToggleDataHandler(handler);
    return wasOn;
}

// The same probe for the handler of bytes sent.
bool sentHandlerOn(TConn &conn, TCustomDeviceForm &form)
{
    const TOnDataEvent handler(&form, &TCustomDeviceForm::ConnectionDataSent);
    const bool wasOn = !conn.ToggleSentHandler(handler);
    conn.ToggleSentHandler(handler);
    return wasOn;
}

} // namespace

class TestCustomDeviceForm : public QObject
{
    Q_OBJECT

private slots:
    void subscribesOnce()
    {
        TConnTCPfun conn(false);
        TDev dev;
        dev.SetConnection(&conn);
        TCountingForm form;
        form.SetDevice(&dev);
        QCOMPARE(form.GetDevice(), &dev);
        // The same session again: unsubscribed and subscribed, so still once.
        form.SetDevice(&dev);
        dev.FireAction(daChangeForm);
        // One action counted after two SetDevice calls shows the first subscription was dropped
        // before the second was made.
        QCOMPARE(form.actions, 1);
        QVERIFY(dataHandlerOn(conn, form));
        QVERIFY(sentHandlerOn(conn, form));

        form.SetDevice(nullptr);
        dev.FireAction(daChangeForm);
        QCOMPARE(form.actions, 1);
        QVERIFY(!dataHandlerOn(conn, form));
        QVERIFY(!sentHandlerOn(conn, form));
    }

    void connectionHandlersFollowTheSession()
    {
        TConnTCPfun first(false);
        TConnTCPfun second(false);
        TDev dev;
        dev.SetConnection(&first);
        TCountingForm form;
        form.SetDevice(&dev);
        // The form is not told about the move: the device itself must carry the handlers off first
        // and onto second.
        dev.SetConnection(&second);
        QVERIFY(!dataHandlerOn(first, form));
        QVERIFY(dataHandlerOn(second, form));
        QVERIFY(sentHandlerOn(second, form));
    }

    void statusesOnlyWhenNotSilent()
    {
        TConnTCPfun conn(false);
        TDev dev;
        dev.SetConnection(&conn);
        TCountingForm form;
        form.SetDevice(&dev);
        dev.ConnectionStatus(&conn, stConnected);
        // A fresh device is silent, so its first status reaches no handler.
        QCOMPARE(form.statuses, 0);
        dev.SetSilent(false);
        dev.ConnectionStatus(&conn, stConnected);
        QCOMPARE(form.statuses, 1);
    }

    void destroyedFormLetsGo()
    {
        TConnTCPfun conn(false);
        TDev dev;
        dev.SetConnection(&conn);
        {
            TCountingForm form;
            form.SetDevice(&dev);
        }
        // Nothing is called on a window that is gone.
        dev.FireAction(daChangeForm);
        dev.SetSilent(false);
        dev.ConnectionStatus(&conn, stConnected);
    }
};

// QTEST_MAIN supplies main and the application object the widgets need.
QTEST_MAIN(TestCustomDeviceForm)
#include "tst_customdeviceform.moc"
