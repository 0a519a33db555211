/*
 * Lets the operator view and edit one device record. LoadDevice copies a TDevice into the editors
 * and StoreDevice writes them back. The three port spin boxes are read and filled only through the
 * TKeptNumber members attached to them, never directly. On OK, checkInput gathers the editors that
 * ValidateDevice examines into a TDeviceInput by way of input(), and fieldWidget maps the field of
 * the first broken rule to the editor to point at. Button1Click and Button2Click only rewrite the
 * streaming address; the streaming port is left as it is.
 */
#include "DevForm.h"

#include "DeviceManager.h"
#include "IPEdit.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Every port spin box made by newPort is limited to this range and starts at its lower end.
constexpr int PortMin = 1024;
constexpr int PortMax = 65535;

QSpinBox *newPort(QWidget *parent, const char *name)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(PortMin, PortMax);
    spin->setValue(PortMin);
    return spin;
}

// The first widget gets stretch factor 1, so it takes all spare width and the second keeps its
// size hint; used for an editor paired with a button or a show toggle.
QHBoxLayout *row(QWidget *first, QWidget *second)
{
    auto *layout = new QHBoxLayout;
    layout->addWidget(first, 1);
    layout->addWidget(second);
    return layout;
}
} // namespace

TDevForm::TDevForm(QWidget *owner)
    : TInputDialog(owner)
{
    setObjectName(QStringLiteral("DevForm"));
    setWindowTitle(QStringLiteral("Device"));

    edIP = new TIPEdit(this);
    edIP->setObjectName(QStringLiteral("edIP"));
    edDPort = newPort(this, "edDPort");
    edSPort = newPort(this, "edSPort");
    edName = NewLineEdit(this, "edName", 40);
    edSerial = NewLineEdit(this, "edSerial", DeviceSerialLength);
    edPassword = NewLineEdit(this, "edPassword", 16);
    cbShowPassword = AddShowToggle(edPassword, this, "cbShowPassword");
    edGSM = NewLineEdit(this, "edGSM", 0);
    edFTPU = NewLineEdit(this, "edFTPU", 16);
    edFTPP = NewLineEdit(this, "edFTPP", 16);
    cbShowFTPPassword = AddShowToggle(edFTPP, this, "cbShowFTPPassword");

    gbStreaming = new QGroupBox(QStringLiteral("Streaming"), this);
    gbStreaming->setObjectName(QStringLiteral("gbStreaming"));
    edIPStream = new TIPEdit(gbStreaming);
    edIPStream->setObjectName(QStringLiteral("edIPStream"));
    edPortStream = newPort(gbStreaming, "edPortStream");
    Button1 = new QPushButton(QStringLiteral("Device IP"), gbStreaming);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Without auto-default, a focused streaming button does not become the default button, so
    // Enter still reaches the dialog's OK button.
    Button1->setAutoDefault(false);
    Button2 = new QPushButton(QStringLiteral("No Stream"), gbStreaming);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    auto *streamForm = new QFormLayout(gbStreaming);
    streamForm->addRow(QStringLiteral("IP"), row(edIPStream, Button1));
    streamForm->addRow(QStringLiteral("Port"), row(edPortStream, Button2));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("IP"), edIP);
    form->addRow(QStringLiteral("Data Port"), edDPort);
    form->addRow(QStringLiteral("Status Port"), edSPort);
    form->addRow(QStringLiteral("Name"), edName);
    form->addRow(QStringLiteral("Serial"), edSerial);
    form->addRow(QStringLiteral("Password"), row(edPassword, cbShowPassword));
    form->addRow(QStringLiteral("GSM"), edGSM);
    form->addRow(QStringLiteral("FTP User"), edFTPU);
    form->addRow(QStringLiteral("Password"), row(edFTPP, cbShowFTPPassword));

    QDialogButtonBox *buttons = newOkCancel(btnOK, btnCancel);
    connect(Button1, &QPushButton::clicked, this, &TDevForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TDevForm::Button2Click);

    auto *columns = new QHBoxLayout;
    columns->addLayout(form, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(gbStreaming);
    right->addStretch();
    columns->addLayout(right);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buttons);

    // The kept numbers can only be attached after their spin boxes exist; loading and reading
    // ports afterwards goes through them.
    m_dataPort.attach(edDPort);
    m_statusPort.attach(edSPort);
    m_streamPort.attach(edPortStream);

    edIP->setValue(0);
    edIPStream->setValue(0);
    setClientSize(385, 285);
}

void TDevForm::LoadDevice(const TDevice &device)
{
    // The record keeps the device address as text and the streaming address as a number, so one
    // editor is filled by setText (each dot-separated part reduced modulo 256) and the other by
    // setValue.
    edIP->setText(device.IP);
    m_dataPort.load(device.DataPort);
    m_statusPort.load(device.StatusPort);
    edName->setText(device.Name);
    edSerial->setText(device.Serial);
    edPassword->setText(device.Password);
    edGSM->setText(device.GSM);
    edFTPU->setText(device.FTPUser);
    edFTPP->setText(device.FTPPassword);
    edIPStream->setValue(device.Config.StreamIP);
    m_streamPort.load(device.Config.StreamPort);
}

void TDevForm::StoreDevice(TDevice &device) const
{
    // Text() joins the four fields' texts as they are shown, while input() reads the same editor
    // numerically through Value().
    device.IP.setString(edIP->Text());
    device.DataPort = m_dataPort.value();
    device.StatusPort = m_statusPort.value();
    device.Name.setString(edName->text());
    // Only the stored serial is upper-cased; validation sees the text as typed, which matters only
    // for its length.
    device.Serial.setString(edSerial->text().toUpper());
    device.Password.setString(edPassword->text());
    device.GSM.setString(edGSM->text());
    device.FTPUser.setString(edFTPU->text());
    device.FTPPassword.setString(edFTPP->text());
    device.Config.StreamIP = edIPStream->Value();
    device.Config.StreamPort = m_streamPort.value();
}

void TDevForm::Button1Click()
{
    edIPStream->setValue(edIP->Value());
}

void TDevForm::Button2Click()
{
    edIPStream->setValue(0);
}

// Only the values ValidateDevice checks are gathered; GSM and the FTP fields take no part in
// validation.
TDeviceInput TDevForm::input() const
{
    TDeviceInput in;
    in.IP = edIP->Value();
    in.DataPort = m_dataPort.value();
    in.StatusPort = m_statusPort.value();
    in.Name = edName->text();
    in.Serial = edSerial->text();
    in.Password = edPassword->text();
    in.StreamIP = edIPStream->Value();
    in.StreamPort = m_streamPort.value();
    return in;
}

TInputError TDevForm::checkInput() const
{
    return ValidateDevice(input());
}

// There is no case for the data port because ValidateDevice reports a port clash on dfStatusPort;
// a field outside the enumeration yields nullptr.
QWidget *TDevForm::fieldWidget(int field) const
{
    switch (field) {
    case dfStatusPort:
        return edSPort;
    case dfName:
        return edName;
    case dfSerial:
        return edSerial;
    case dfPassword:
        return edPassword;
    case dfStreamPort:
        return edPortStream;
    }
    return nullptr;
}
