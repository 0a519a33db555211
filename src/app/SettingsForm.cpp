#include "SettingsForm.h"

#include "DialogHelpers.h"
#include "IPEdit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

TSettingsForm::TSettingsForm(QWidget *owner)
    : TCustomSettingsForm(owner)
{
    setObjectName(QStringLiteral("SettingsForm"));
    setWindowTitle(QStringLiteral("Settings"));

    auto *list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("tvPages"));
    auto *pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pcPages"));
    auto *server = new QWidget(pages);
    server->setObjectName(QStringLiteral("tsServer"));
    server->setProperty("tag", 0);
    pages->addTab(server, RM_TRANSLATABLE("Server"));

    edIP = new TIPEdit(server);
    edIP->setObjectName(QStringLiteral("edIP"));
    edPort = new QSpinBox(server);
    edPort->setObjectName(QStringLiteral("edPort"));
    edPort->setRange(1024, 65000);
    edPass = new QLineEdit(server);
    edPass->setObjectName(QStringLiteral("edPass"));
    edPass->setMaxLength(PasswordCapacity);
    cbShowPass = AddShowToggle(edPass, server, "cbShowPass");
    auto *passRow = new QHBoxLayout;
    passRow->addWidget(edPass, 1);
    passRow->addWidget(cbShowPass);
    auto *form = new QFormLayout(server);
    form->addRow(QStringLiteral("IP"), edIP);
    form->addRow(QStringLiteral("Port"), edPort);
    form->addRow(QStringLiteral("Password"), passRow);

    setFixedSize(509, 237);
    Loaded();
}

void TSettingsForm::LoadSettings(const TAppConfig &config)
{
    m_config = config;
    edPass->setText(config.ServerPassword);
    edIP->SetText(config.ServerHost);
    edPort->setValue(config.ServerPort);
}

void TSettingsForm::StoreSettings(TAppConfig &config)
{
    config = m_config;
    config.ServerPassword = edPass->text().left(PasswordCapacity);
    config.ServerHost = edIP->Text().left(HostCapacity);
    config.ServerPort = edPort->value();
}

void TSettingsForm::ResetDefaults(int)
{
    // The layouts go back to the defaults; the server values and the code page are not layout.
    TAppConfig scratch;
    StoreSettings(scratch);
    TAppConfig reset = DefaultConfig();
    reset.ServerPassword = scratch.ServerPassword;
    reset.ServerHost = scratch.ServerHost;
    reset.ServerPort = scratch.ServerPort;
    reset.CodePage = scratch.CodePage;
    LoadSettings(reset);
}

TInputError TSettingsForm::CheckSettings() const
{
    return ValidateServerSettings(edPass->text());
}

QWidget *TSettingsForm::SettingsField(int) const
{
    return edPass;
}
