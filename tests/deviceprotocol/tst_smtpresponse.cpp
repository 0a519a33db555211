/*
 * Checks SmtpResponseText, which turns a numeric response code into display text. Codes in its
 * table give a header line, "SMTP Response Code" or "DEVICE Response Code", a CRLF and the entry
 * text; codes outside it give "Error Code" with the number, and 0 gives an empty string.
 */
#include "SmtpResponse.h"

#include <QTest>

using namespace rm;

class TestSmtpResponse : public QObject
{
    Q_OBJECT

private slots:
    void texts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << QString();
        QTest::newRow("535") << 535
                             << QStringLiteral("SMTP Response Code: 535\r\n"
                                               "SMTP Authentication unsuccessful/Bad username or password");
        // Angle brackets and quotes in entries come back unchanged.
        QTest::newRow("354 keeps its placeholders")
            << 354 << QStringLiteral("SMTP Response Code: 354\r\nStart mail input; end with <CRLF>.<CRLF>");
        QTest::newRow("1001") << 1001
                              << QStringLiteral("DEVICE Response Code: 1001\r\nSMTP CONNECT ERROR\r\n"
                                                "The connection to the SMTP server failed or was prematurely "
                                                "terminated.");
        QTest::newRow("2001 with quotes")
            << 2001
            << QStringLiteral("DEVICE Response Code: 2001\r\nSMTP MISSING TO FIELD\r\n"
                              "\"Recepient\" field is empty, or not contain \"@\".");
        QTest::newRow("999") << 999 << QStringLiteral("Error Code 999");
        QTest::newRow("555") << 555 << QStringLiteral("Error Code 555");
        QTest::newRow("65535") << 65535 << QStringLiteral("Error Code 65535");
    }
    void texts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(SmtpResponseText(code), text);
    }

    void everyTableEntryHasItsForm()
    {
        int smtp = 0;
        int device = 0;
        // Counts each form over codes 1 to 2999; every other code must read exactly as "Error
        // Code", and the totals require 25 SMTP and 10 device entries.
        for (int code = 1; code < 3000; ++code) {
            const QString text = SmtpResponseText(code);
            if (text.startsWith(QStringLiteral("SMTP Response Code: %1\r\n").arg(code)))
                ++smtp;
            else if (text.startsWith(QStringLiteral("DEVICE Response Code: %1\r\n").arg(code)))
                ++device;
            else
                QCOMPARE(text, QStringLiteral("Error Code %1").arg(code));
        }
        QCOMPARE(smtp, 25);
        QCOMPARE(device, 10);
    }
};

QTEST_GUILESS_MAIN(TestSmtpResponse)
#include "tst_smtpresponse.moc"
