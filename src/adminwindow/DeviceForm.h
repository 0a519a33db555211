#pragma once

#include "InputDialog.h"

#include <optional>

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
    TInputError CheckInput() const override;
    QWidget *FieldWidget(int field) const override;

private:
    // A port the record holds outside the editor's range (0 for a device without streaming, say)
    // is shown clamped but kept as it is unless the operator changes that editor: opening a
    // device to rename it must not rewrite its ports.
    struct TKeptPort
    {
        QSpinBox *editor = nullptr;
        std::optional<qint32> value;
    };
    void keepPort(TKeptPort &port, QSpinBox *editor);
    static void loadPort(TKeptPort &port, qint32 value);
    static qint32 portValue(const TKeptPort &port);

    TKeptPort m_dataPort;
    TKeptPort m_statusPort;
    TKeptPort m_streamPort;
};
