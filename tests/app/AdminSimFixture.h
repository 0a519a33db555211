// Test support shared by the main-window tests that run against the simulated administration
// server in-process on loopback.
#pragma once

#include "AdminDatabase.h"
#include "AdminServerSim.h"
#include "AppPaths.h"
#include "DemoData.h"
#include "HeldPort.h"
#include "MainForm.h"

#include <QTest>

#include <functional>
#include <memory>

namespace adminsim {

// Moves every device of the demo network to ports held for as long as holder lives: each status
// check finds its device unreachable, whatever else listens on the machine (the demo network's own
// ports are fixed and may be another program's).
inline void holdDemoPorts(TAdminDatabase &db, QObject *holder)
{
    for (const demo::TDemoDevice &device : demo::Devices())
        QCOMPARE(db.placeDevice(device.serial, holdPort(holder), holdPort(holder)), 1);
}

// The simulator over the demo database on an ephemeral loopback port, its devices unreachable;
// `tune` adjusts its options.
inline void startSimulator(std::unique_ptr<TAdminDatabase> &db, std::unique_ptr<TAdminServerSim> &sim,
    const QString &password, const std::function<void(TAdminSimOptions &)> &tune = {})
{
    db = std::make_unique<TAdminDatabase>();
    QVERIFY(db->open(QString()));
    QVERIFY(db->seedDemo());
    TAdminSimOptions options;
    options.port = 0;
    options.password = password;
    if (tune)
        tune(options);
    sim = std::make_unique<TAdminServerSim>(*db, options);
    QVERIFY(sim->listen());
    holdDemoPorts(*db, sim.get());
}

// The main window configured for the server at 127.0.0.1:port, shown and started.
inline void startForm(std::unique_ptr<TMainForm> &form, quint16 port, const QString &password,
    const std::function<void(TAppConfig &)> &tune = {})
{
    TDM dm(AppPaths::configFile());
    TAppConfig config = DefaultConfig();
    config.ServerHost = QStringLiteral("127.0.0.1");
    config.ServerPort = port;
    config.ServerPassword = password;
    if (tune)
        tune(config);
    QVERIFY(dm.SaveConfig(config));
    form = std::make_unique<TMainForm>();
    form->PrepareForm();
    form->show();
    form->StartForm();
}

} // namespace adminsim
