/*
 * Builds the settings dialog's Server page and moves the server host, port and password between
 * its fields and a TAppConfig record. LoadSettings keeps a copy of the whole record, so
 * StoreSettings writes back every value the dialog does not edit as loaded and overwrites only the
 * three server values. ResetDefaults stores the current fields into a scratch record, starts from
 * the defaults and carries the server, timeout and code-page values across before loading the
 * result. m_hostEdited records whether the operator typed in the host since the last load, which
 * decides whether checkSettings judges the host.
 */
#include "SettingsForm.h"

#include "DialogHelpers.h"
#include "DialogValidation.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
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

    edIP = new QLineEdit(server);
    edIP->setObjectName(QStringLiteral("edIP"));
    edIP->setMaxLength(HostCapacity);
    // Only letters, digits, dots and hyphens can be typed, up to HostCapacity characters.
    edIP->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9.-]*")), edIP));
    // textEdited fires on the operator's typing only, not on the setText in LoadSettings, so
    // loading a record does not mark the host as edited.
    connect(edIP, &QLineEdit::textEdited, this, [this] { m_hostEdited = true; });
    edPort = new QSpinBox(server);
    edPort->setObjectName(QStringLiteral("edPort"));
    edPort->setRange(1024, 65000);
    m_port.attach(edPort);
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
    edIP->setText(config.ServerHost);
    // Cleared after setText so that a freshly loaded host counts as untouched.
    m_hostEdited = false;
    m_port.load(config.ServerPort);
}

void TSettingsForm::StoreSettings(TAppConfig &config)
{
    config = m_config;
    config.ServerPassword = edPass->text().left(PasswordCapacity);
    config.ServerHost = edIP->text().left(HostCapacity);
    config.ServerPort = m_port.value();
}

void TSettingsForm::ResetDefaults(int)
{
    // The layouts go back to the defaults; the server values and the code page are not layout.
    TAppConfig scratch;
    // StoreSettings starts from m_config, so the timeouts and the code page come from the loaded
    // record and the server values from the fields.
    StoreSettings(scratch);
    TAppConfig reset = DefaultConfig();
    reset.ServerPassword = scratch.ServerPassword;
    reset.ServerHost = scratch.ServerHost;
    reset.ServerPort = scratch.ServerPort;
    reset.BannerTimeout = scratch.BannerTimeout;
    reset.AnswerTimeout = scratch.AnswerTimeout;
    reset.CodePage = scratch.CodePage;
    // LoadSettings clears m_hostEdited; restoring it means a host typed before "Default" was
    // pressed is still validated.
    const bool hostEdited = m_hostEdited;
    LoadSettings(reset);
    m_hostEdited = hostEdited;
}

TInputError TSettingsForm::checkSettings() const
{
    // A stored host the operator left alone is not judged again.
    return ValidateServerSettings(edPass->text(), m_hostEdited ? std::optional(edIP->text()) : std::nullopt);
}

QWidget *TSettingsForm::settingsField(int field) const
{
    // Any field other than sfHost maps to the password edit.
    return field == sfHost ? static_cast<QWidget *>(edIP) : edPass;
}
