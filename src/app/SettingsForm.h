#pragma once

#include "AppConfig.h"
#include "CustomSettingsForm.h"
#include "KeptNumber.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

// The program settings (caption "Settings"): the administration server's address, port and
// password on the page "Server"; "Default" puts the window layouts back to their defaults.
class TSettingsForm : public TCustomSettingsForm
{
    Q_OBJECT
public:
    explicit TSettingsForm(QWidget *owner = nullptr);

    void LoadSettings(const TAppConfig &config) override;
    void StoreSettings(TAppConfig &config) override;
    void ResetDefaults(int tag) override;

    // The server's host: a dotted address or a host name.
    QLineEdit *edIP = nullptr;
    QSpinBox *edPort = nullptr;
    QLineEdit *edPass = nullptr;
    QCheckBox *cbShowPass = nullptr;

protected:
    TInputError checkSettings() const override;
    QWidget *settingsField(int field) const override;

private:
    TAppConfig m_config;
    TKeptNumber m_port;
    bool m_hostEdited = false; // the operator typed in edIP since the record was loaded
};
