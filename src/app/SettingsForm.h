#pragma once

#include "AppConfig.h"
#include "CustomSettingsForm.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;
class TIPEdit;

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

    TIPEdit *edIP = nullptr;
    QSpinBox *edPort = nullptr;
    QLineEdit *edPass = nullptr;
    QCheckBox *cbShowPass = nullptr;

protected:
    TInputError CheckSettings() const override;
    QWidget *SettingsField(int field) const override;

private:
    TAppConfig m_config;
};
