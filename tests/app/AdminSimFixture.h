// Test support shared by the main-window tests that run against the simulated administration
// server in-process on loopback.
#pragma once

#include "AdminDatabase.h"
#include "AdminServerSim.h"
#include "AppPaths.h"
#include "MainForm.h"

#include <QTest>

#include <functional>
#include <memory>

namespace adminsim {

// The simulator over the demo database on an ephemeral loopback port; `tune` adjusts its options.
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
