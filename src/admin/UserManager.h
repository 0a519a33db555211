#pragma once

#include "AnsiText.h"
#include "RecordList.h"

#include <QDateTime>
#include <QString>

// A user of the monitoring network, as the administration server stores it. Its texts are kept
// in the code page they came in (see AnsiText.h).
struct TUser
{
    qint32 ID = 0; // 0 in a user about to be created
    TAnsiText UID; // 40 lower-case hexadecimal digits (NewUserUID)
    TAnsiText Name;
    TAnsiText Info;
    TAnsiText GSM;
    TAnsiText Email;
    double Expire = 0;
    double LastConnection = 0; // set by the server
    double Created = 0; // set by the server
    double Modified = 0; // set by the server
};

class TUserManager : public TRecordList<TUser>
{
};

// A new user identifier: the SHA-1 of the local time written "ddmmyyyyhhnnsszzz", as 40
// lower-case hexadecimal digits.
QString NewUserUID();
QString NewUserUID(const QDateTime &time);
// The 17-digit time text that NewUserUID hashes.
QByteArray UserUIDTimeText(const QDateTime &time);
