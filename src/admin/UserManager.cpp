#include "UserManager.h"

#include <QCryptographicHash>

QByteArray UserUIDTimeText(const QDateTime &time)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    // Written by hand rather than with a date format so that no locale or calendar can change
    // the digits the server's identifiers are made from.
    return QString::asprintf("%02d%02d%04d%02d%02d%02d%03d", date.day(), date.month(), date.year(),
        clock.hour(), clock.minute(), clock.second(), clock.msec())
        .toLatin1();
}

QString NewUserUID(const QDateTime &time)
{
    const QByteArray digest = QCryptographicHash::hash(UserUIDTimeText(time), QCryptographicHash::Sha1);
    return QString::fromLatin1(digest.toHex());
}

QString NewUserUID()
{
    return NewUserUID(QDateTime::currentDateTime());
}
