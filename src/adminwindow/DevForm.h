#pragma once

#include "InputDialog.h"
#include "KeptNumber.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TIPEdit;
struct TDevice;

// The device dialog (caption "Device").
class TDevForm : public TInputDialog
{
    Q_OBJECT
public:
    explicit TDevForm(QWidget *owner = nullptr);

    void LoadDevice(const TDevice &device);
    // Writes the fields into the record, the serial in upper case; of the configuration block only
    // the streaming address and port change.
    void StoreDevice(TDevice &device) const;
    // "Device IP": the device address becomes the streaming address.
    void Button1Click();
    // "No Stream": streaming address 0.0.0.0, the port as it was.
    void Button2Click();

    TDeviceInput input() const;

    TIPEdit *edIP = nullptr;
    QSpinBox *edDPort = nullptr;
    QSpinBox *edSPort = nullptr;
    QLineEdit *edName = nullptr;
    QLineEdit *edSerial = nullptr;
    QLineEdit *edPassword = nullptr;
    QCheckBox *cbShowPassword = nullptr;
    QLineEdit *edGSM = nullptr;
    QLineEdit *edFTPU = nullptr;
    QLineEdit *edFTPP = nullptr;
    QCheckBox *cbShowFTPPassword = nullptr;
    QGroupBox *gbStreaming = nullptr;
    TIPEdit *edIPStream = nullptr;
    QSpinBox *edPortStream = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    TInputError checkInput() const override;
    QWidget *fieldWidget(int field) const override;

private:
    TKeptNumber m_dataPort;
    TKeptNumber m_statusPort;
    TKeptNumber m_streamPort;
};
