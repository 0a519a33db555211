/*
 * Checks TIniFile, an in-memory INI document. It parses bytes, matches section and key names
 * without regard to case, and writes back the original bytes of every line it did not change. A
 * write replaces a value where its key already stands. A new key goes at the end of its section,
 * and a new section goes at the end of the file, both using the file's own line endings. save
 * gives the file owner-only read permission and reports failure through errorString.
 */
#include "IniFile.h"

#include <QTemporaryDir>
#include <QTest>

class TestIniFile : public QObject
{
    Q_OBJECT
private slots:
    void readsWindowsConventions();
    void leadingBlankLine();
    void integers_data();
    void integers();
    void untouchedLinesRoundTrip();
    void unterminatedLastLineRoundTrip_data();
    void unterminatedLastLineRoundTrip();
    void writeReplacesInPlaceAndAppends();
    void valueWithLineBreakStaysOneLine();
    void saveIsOwnerOnlyAndAtomic();
};

// Sample in Windows style, used by the read, round-trip and write tests. It has CRLF endings, a
// leading comment, mixed-case names, a value with backslashes and spaces, a key the program does
// not use, and a blank line between sections.
static const QByteArray WindowsFile = "; written on Windows\r\n"
                                      "[application]\r\n"
                                      "width=1024\r\n"
                                      "Path=C:\\Program Files\\RM7300\\conf\r\n"
                                      "WUsers=116,50,100,\r\n"
                                      "Unknown=keep me\r\n"
                                      "\r\n"
                                      "[Custom]\r\n"
                                      "Anything = at all , really\r\n";

void TestIniFile::readsWindowsConventions()
{
    TIniFile ini;
    ini.parse(WindowsFile);
    // [application] and width answer to Application and WIDTH, because names are matched without
    // regard to case.
    QCOMPARE(ini.readInteger("Application", "WIDTH", 0), 1024);
    QCOMPARE(ini.readString("APPLICATION", "path", {}), QStringLiteral("C:\\Program Files\\RM7300\\conf"));
    // Values come back as raw text, so the trailing comma is kept.
    QCOMPARE(ini.readString("Application", "WUsers", {}), QStringLiteral("116,50,100,"));
    // Spaces around the equals sign are trimmed; spaces and commas inside the value are kept.
    QCOMPARE(ini.readString("custom", "anything", {}), QStringLiteral("at all , really"));
    QCOMPARE(ini.readString("Application", "Missing", QStringLiteral("dflt")), QStringLiteral("dflt"));
    // A key belongs to its own section: width from [application] is not visible under Custom.
    QVERIFY(!ini.hasKey("Custom", "width"));
}

void TestIniFile::leadingBlankLine()
{
    // The blank line before the first section is kept, so serialize gives back the same bytes.
    const QByteArray file = "\n[Server]\nHOST=10.1.2.3\n";
    TIniFile ini;
    ini.parse(file);
    QCOMPARE(ini.readString("Server", "HOST", {}), QStringLiteral("10.1.2.3"));
    QCOMPARE(ini.serialize(), file);
}

void TestIniFile::integers_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("decimal") << QByteArray("42") << 42;
    QTest::newRow("negative") << QByteArray("-5") << -5;
    QTest::newRow("hex") << QByteArray("0x1F") << 31;
    QTest::newRow("hex upper prefix") << QByteArray("0X10") << 16;
    // Hex is read as a 32-bit pattern, so all ones gives -1 rather than the default.
    QTest::newRow("hex all ones is -1") << QByteArray("0xFFFFFFFF") << -1;
    QTest::newRow("spaces around") << QByteArray("  7 ") << 7;
    // Any text that is not wholly a number gives the default 99, whether it is letters, a number
    // with a suffix, empty, a lone sign or a bare 0x.
    QTest::newRow("not a number") << QByteArray("abc") << 99;
    QTest::newRow("trailing garbage") << QByteArray("12px") << 99;
    QTest::newRow("empty") << QByteArray("") << 99;
    QTest::newRow("lone minus") << QByteArray("-") << 99;
    // 99999999999 does not fit in int, so the default is returned.
    QTest::newRow("too large") << QByteArray("99999999999") << 99;
    QTest::newRow("bare hex prefix") << QByteArray("0x") << 99;
}

void TestIniFile::integers()
{
    QFETCH(QByteArray, text);
    QFETCH(int, expected);
    TIniFile ini;
    // Each value sits alone in section S under key K, so only the number parsing varies between
    // rows.
    ini.parse("[S]\nK=" + text + "\n");
    QCOMPARE(ini.readInteger("S", "K", 99), expected);
}

void TestIniFile::untouchedLinesRoundTrip()
{
    TIniFile ini;
    ini.parse(WindowsFile);
    QCOMPARE(ini.serialize(), WindowsFile);

    TIniFile lf;
    // LF endings and a missing final newline come back unchanged; no newline is added.
    lf.parse("[A]\nx=1");
    QCOMPARE(lf.serialize(), QByteArray("[A]\nx=1"));
}

void TestIniFile::unterminatedLastLineRoundTrip_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("value");
    // A final CR without LF still ends the line, so the value is 1 and not 1 followed by CR.
    QTest::newRow("CR without LF") << QByteArray("[A]\r\nx=1\r") << QByteArray("1");
    QTest::newRow("two CRs") << QByteArray("[A]\r\nx=1\r\r") << QByteArray("1");
    // A file holding a single CR has no section A, so readRaw gives an empty array.
    QTest::newRow("only a CR") << QByteArray("\r") << QByteArray();
    QTest::newRow("no line end") << QByteArray("[A]\r\nx=1") << QByteArray("1");
}

void TestIniFile::unterminatedLastLineRoundTrip()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, value);
    TIniFile ini;
    ini.parse(file);
    QCOMPARE(ini.readRaw("A", "x"), value);
    // The unusual ending must survive serialize, and also a second parse of that output, so
    // repeated load-save cycles do not change it.
    QCOMPARE(ini.serialize(), file);
    TIniFile again;
    again.parse(ini.serialize());
    QCOMPARE(again.serialize(), file);
}

void TestIniFile::writeReplacesInPlaceAndAppends()
{
    TIniFile ini;
    ini.parse(WindowsFile);
    // width already exists, so its value changes in place and the key keeps its lowercase
    // spelling.
    ini.writeInteger("APPLICATION", "WIDTH", 800);
    // HEIGHT is new, so it goes after the last key of [application], ahead of the blank line that
    // separates the sections.
    ini.writeInteger("Application", "HEIGHT", 600);
    // A section that does not exist yet is appended after a blank line, with the same CRLF endings
    // as the rest of the file.
    ini.writeString("Server", "HOST", QStringLiteral("10.0.0.1"));
    const QByteArray expected = "; written on Windows\r\n"
                                "[application]\r\n"
                                "width=800\r\n"
                                "Path=C:\\Program Files\\RM7300\\conf\r\n"
                                "WUsers=116,50,100,\r\n"
                                "Unknown=keep me\r\n"
                                "HEIGHT=600\r\n"
                                "\r\n"
                                "[Custom]\r\n"
                                "Anything = at all , really\r\n"
                                "\r\n"
                                "[Server]\r\n"
                                "HOST=10.0.0.1\r\n";
    QCOMPARE(ini.serialize(), expected);
}

void TestIniFile::valueWithLineBreakStaysOneLine()
{
    TIniFile ini;
    // Each CR and LF in a value is written as one space, so a CR LF b reads back as a, two spaces,
    // b, and the text cannot start a key b.
    ini.writeString("S", "K", QStringLiteral("a\r\nb"));
    TIniFile back;
    back.parse(ini.serialize());
    QCOMPARE(back.readString("S", "K", {}), QStringLiteral("a  b"));
    QVERIFY(!back.hasKey("S", "b"));
}

void TestIniFile::saveIsOwnerOnlyAndAtomic()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.ini"));
    TIniFile ini;
    ini.writeString("S", "PASS", QStringLiteral("secret"));
    QVERIFY(ini.save(path));
    // The saved file must not be readable by group or others, since it can hold a password such as
    // PASS.
    QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
        QFileDevice::Permissions());

    // A folder that does not exist cannot take the file; nothing is half written.
    QVERIFY(!ini.save(dir.filePath(QStringLiteral("missing/x.ini"))));
    // A failed save leaves a message in errorString.
    QVERIFY(!ini.errorString().isEmpty());
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
