#pragma once

#include <QString>

// What the main window hands a device session about one receiver: its name, serial, password,
// address, ports and FTP account. The settings window writes back the ports, the password and the
// FTP account it saved to the receiver.
struct TDeviceParams
{
    static constexpr int NameCapacity = 255;
    static constexpr int SerialCapacity = 8;
    static constexpr int PasswordCapacity = 16;
    static constexpr int AddressCapacity = 255;
    static constexpr int FTPCapacity = 16;

    QString Name;
    QString Serial;
    QString Password;
    QString Address; // host name or dotted address
    quint32 DataPort = 0;
    quint32 StatusPort = 0;
    QString FTPUser;
    QString FTPPassword;

    // Cuts every text to its capacity, as the record's fixed text fields hold them.
    void limitTexts()
    {
        Name.truncate(NameCapacity);
        Serial.truncate(SerialCapacity);
        Password.truncate(PasswordCapacity);
        Address.truncate(AddressCapacity);
        FTPUser.truncate(FTPCapacity);
        FTPPassword.truncate(FTPCapacity);
    }

    bool operator==(const TDeviceParams &) const = default;
};
