/*
 * Loads and saves the program's INI settings through TDM, using one file in a temporary folder.
 * write replaces that file before each use, and a null array leaves no file at all; load then
 * reads it into a fresh TAppConfig. The tests cover defaults, corrections of out-of-range values,
 * the exact layout of a new save, keeping unknown keys and line endings, length limits, scrambled
 * receiver secrets, the code page used to read text, and the column-width text. init resets the
 * process-wide code page, which codePageFromFile changes.
 */
#include "AppConfig.h"
#include "CodePage.h"
#include "IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestAppConfig : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void missingFileGivesDefaults();
    void corrections_data();
    void corrections();
    void saveWritesEveryKeyInOrder();
    void saveKeepsForeignKeysAndLayout();
    void passwordCutTo40();
    void receiverSecrets_data();
    void receiverSecrets();
    void codePageFromFile();
    void columnWidths_data();
    void columnWidths();
    void columnWidthsText();
    void failedSaveReportsError();

private:
    QString write(const QByteArray &contents);
    TAppConfig load(const QByteArray &contents);
    // One folder for the whole test object; every test reuses the same file name inside it.
    QTemporaryDir m_dir;
};

void TestAppConfig::init()
{
    // The code page is shared process state, reset before each test so a windows-1251 read cannot
    // leak into others.
    rm::setCodePage(rm::DefaultCodePage);
}

QString TestAppConfig::write(const QByteArray &contents)
{
    const QString path = m_dir.filePath(QStringLiteral("rm7300adm.ini"));
    QFile file(path);
    // Removing first means null contents leave no file, while an empty non-null array creates an
    // empty file.
    file.remove();
    if (!contents.isNull()) {
        file.open(QIODevice::WriteOnly);
        file.write(contents);
    }
    return path;
}

TAppConfig TestAppConfig::load(const QByteArray &contents)
{
    TDM dm(write(contents));
    TAppConfig config;
    // The load result is not checked: a missing or odd file must still yield a filled, corrected
    // record.
    dm.LoadConfig(config);
    return config;
}

void TestAppConfig::missingFileGivesDefaults()
{
    const TAppConfig config = load(QByteArray());
    QCOMPARE(config.X, 0);
    QCOMPARE(config.Y, 0);
    QCOMPARE(config.Width, 800);
    QCOMPARE(config.Height, 600);
    QCOMPARE(config.ActivePage, 0);
    QCOMPARE(config.ServerHost, QStringLiteral("127.0.0.1"));
    QCOMPARE(config.ServerPort, 2106);
    QCOMPARE(config.ServerPassword, QStringLiteral("5820471369258041379625801473692850374169"));
    QVERIFY(config.MapAutoLock);
    QCOMPARE(config.MapZoom, 100);
    // Missing column keys read as empty: the lists keep their designed widths.
    QVERIFY(config.UserColumns.isEmpty());
    QCOMPARE(config.CodePage, QByteArray("windows-1252"));
    // The defaults record itself carries the designed column texts (used by "Default").
    QCOMPARE(DefaultConfig().DeviceColumns, QStringLiteral("116,80,50,50,70,50,50,50,50,50,50,50,50"));
}

void TestAppConfig::corrections_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("expected");
    // Each row gives file contents, a field name and the int expected after loading.
    QTest::newRow("MWIDTH -5") << QByteArray("[Map]\nMWIDTH=-5\n") << "MapWindowWidth" << 570;
    QTest::newRow("MHEIGHT -1") << QByteArray("[Map]\nMHEIGHT=-1\n") << "MapWindowHeight" << 468;
    QTest::newRow("FX -1 is the top") << QByteArray("[Map]\nFX=-1\n") << "MapWindowTop" << 0;
    QTest::newRow("FX 30 is the top") << QByteArray("[Map]\nFX=30\nFY=40\n") << "MapWindowTop" << 30;
    QTest::newRow("FY 40 is the left") << QByteArray("[Map]\nFX=30\nFY=40\n") << "MapWindowLeft" << 40;
    QTest::newRow("FY -9") << QByteArray("[Map]\nFY=-9\n") << "MapWindowLeft" << 0;
    // Negative map sizes fall back to 570 and 468, and negative positions to 0; FX feeds the top
    // and FY the left.
    QTest::newRow("port not a number") << QByteArray("[Server]\nPORT=abc\n") << "ServerPort" << 2106;
    // Hex is accepted: 0x834 is 8×256 + 3×16 + 4 = 2100.
    QTest::newRow("port hex") << QByteArray("[Server]\nPORT=0x834\n") << "ServerPort" << 2100;
    QTest::newRow("flag any non-zero") << QByteArray("[Application]\nMaximized=7\n") << "Maximized" << 1;
    QTest::newRow("autolock zero") << QByteArray("[Map]\nAUTOLOCK=0\n") << "MapAutoLock" << 0;
    QTest::newRow("app X and map X apart") << QByteArray("[Application]\nX=5\n[Map]\nX=9\n") << "MapX" << 9;
    // Unlike the map window, a negative main-window width is kept as read.
    QTest::newRow("negative width kept") << QByteArray("[Application]\nWIDTH=-3\n") << "Width" << -3;
    QTest::newRow("banner timeout missing") << QByteArray("[Server]\nPORT=1\n") << "BannerTimeout" << 15;
    QTest::newRow("answer timeout missing") << QByteArray("[Server]\nPORT=1\n") << "AnswerTimeout" << 60;
    QTest::newRow("banner timeout set") << QByteArray("[Server]\nBannerTimeout=5\n") << "BannerTimeout" << 5;
    QTest::newRow("answer timeout set")
        << QByteArray("[Server]\nAnswerTimeout=3600\n") << "AnswerTimeout" << 3600;
    // Timeouts outside 1 to 3600, or not numeric, fall back to 15 and 60.
    QTest::newRow("banner timeout zero")
        << QByteArray("[Server]\nBannerTimeout=0\n") << "BannerTimeout" << 15;
    QTest::newRow("answer timeout negative")
        << QByteArray("[Server]\nAnswerTimeout=-4\n") << "AnswerTimeout" << 60;
    QTest::newRow("answer timeout beyond an hour")
        << QByteArray("[Server]\nAnswerTimeout=3601\n") << "AnswerTimeout" << 60;
    QTest::newRow("banner timeout not a number")
        << QByteArray("[Server]\nBannerTimeout=soon\n") << "BannerTimeout" << 15;
}

void TestAppConfig::corrections()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, field);
    QFETCH(int, expected);
    const TAppConfig c = load(file);
    // Maps names to fields so one function checks any row; bool fields compare as 0 or 1. The
    // contains check catches a misspelled field name in a row.
    const QHash<QString, int> values = {
        { QStringLiteral("MapWindowWidth"), c.MapWindowWidth },
        { QStringLiteral("MapWindowHeight"), c.MapWindowHeight },
        { QStringLiteral("MapWindowTop"), c.MapWindowTop },
        { QStringLiteral("MapWindowLeft"), c.MapWindowLeft },
        { QStringLiteral("ServerPort"), c.ServerPort },
        { QStringLiteral("Maximized"), c.Maximized },
        { QStringLiteral("MapAutoLock"), c.MapAutoLock },
        { QStringLiteral("MapX"), c.MapX },
        { QStringLiteral("Width"), c.Width },
        { QStringLiteral("BannerTimeout"), c.BannerTimeout },
        { QStringLiteral("AnswerTimeout"), c.AnswerTimeout },
    };
    QVERIFY(values.contains(field));
    QCOMPARE(values.value(field), expected);
}

void TestAppConfig::saveWritesEveryKeyInOrder()
{
    // Starting without a file makes the saved text exactly what SaveConfig generates.
    const QString path = write(QByteArray());
    TDM dm(path);
    TAppConfig config = DefaultConfig();
    config.MapWindowTop = 11;
    config.MapWindowLeft = 22;
    QVERIFY(dm.SaveConfig(config));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Four sections in fixed order with each key in fixed order, a blank line between sections,
    // and "\n" endings in a new file. The receiver secrets are written after the ~rm~ mark, never
    // as typed.
    const QByteArray expected
        = "[Application]\n"
          "WIDTH=800\nHEIGHT=600\nX=0\nY=0\nMaximized=0\nActive=0\n"
          "WUsers=116,50,100,50,50,100,100,100,100\n"
          "WDevices=116,80,50,50,70,50,50,50,50,50,50,50,50\n"
          "WGroups=120,120,120,120\nWRules=120,120,120,120,100\nWTemplates=120,120,120,120,100\n"
          "StateInterval=60\nStateProbes=64\n"
          "CodePage=windows-1252\n"
          "\n[Server]\n"
          "PASS=5820471369258041379625801473692850374169\nHOST=127.0.0.1\nPORT=2106\n"
          "BannerTimeout=15\nAnswerTimeout=60\n"
          "\n[Map]\n"
          "X=0\nY=0\nZOOM=100\nGRAY=0\nMWIDTH=570\nMHEIGHT=468\nFX=11\nFY=22\nAUTOLOCK=1\n"
          "\n[Receiver]\n"
          "SMTPSERVER=smtp.rm7300.example.net\nSMTPUSER1=rm7300.primary@rm7300.example.net\n"
          "SMTPUSER2=rm7300.secondary@rm7300.example.net\nSMTPPASS=~rm~3e385a5c05081742\n"
          "RESETCODE=~rm~011977617c79673a312637\nFORMATCODE=~rm~373f77405554\n";
    QCOMPARE(file.readAll(), expected);

    TAppConfig back;
    dm.LoadConfig(back);
    // Loading the saved file gives back an equal record, so every key round-trips.
    QCOMPARE(back, config);

    // The receivers' default account and access codes are settings of their own.
    const TAppConfig receiver
        = load("[Receiver]\nSMTPSERVER=mail.example.org\nSMTPPASS=other\nRESETCODE=R1\nFORMATCODE=F2\n");
    QCOMPARE(receiver.SmtpServer, QStringLiteral("mail.example.org"));
    QCOMPARE(receiver.SmtpPassword, QStringLiteral("other"));
    QCOMPARE(receiver.ResetCode, QStringLiteral("R1"));
    QCOMPARE(receiver.FormatCode, QStringLiteral("F2"));
    // Keys absent from [Receiver] keep their defaults.
    QCOMPARE(receiver.SmtpPrimaryAccount, DefaultConfig().SmtpPrimaryAccount);
}

void TestAppConfig::saveKeepsForeignKeysAndLayout()
{
    // The file has lower-case section and key names, CRLF endings, a value with a backslash and a
    // comma, and a section the program does not use.
    const QByteArray original = "[application]\r\nwidth=1000\r\nNote=a\\b,c\r\n\r\n[Extra]\r\nKey=Value\r\n";
    const QString path = write(original);
    TDM dm(path);
    TAppConfig config;
    dm.LoadConfig(config);
    QCOMPARE(config.Width, 1000);
    QVERIFY(dm.SaveConfig(config));
    TIniFile ini;
    QVERIFY(ini.load(path));
    const QByteArray saved = ini.serialize();
    // Existing lines stay verbatim and in place: names are not recased, values not re-escaped, and
    // endings stay CRLF without being doubled.
    QVERIFY2(saved.startsWith("[application]\r\nwidth=1000\r\nNote=a\\b,c\r\n"), saved.constData());
    QVERIFY(saved.contains("\r\n[Extra]\r\nKey=Value\r\n"));
    QVERIFY(!saved.contains("\r\r"));
    QVERIFY(!saved.contains(QByteArray("\n").prepend('x')));
    QCOMPARE(ini.readString("Extra", "Key", {}), QStringLiteral("Value"));
}

void TestAppConfig::passwordCutTo40()
{
    // 45 characters; only the first 40 are kept on load and written back.
    const QByteArray pass45 = "123456789012345678901234567890123456789012345";
    const QString path = write("[Server]\nPASS=" + pass45 + "\nHOST=192.168.100.200.300\n");
    TDM dm(path);
    TAppConfig config;
    dm.LoadConfig(config);
    QCOMPARE(config.ServerPassword, QString::fromLatin1(pass45.left(40)));
    QCOMPARE(config.ServerHost.size(), 15);
    QVERIFY(dm.SaveConfig(config));
    TIniFile ini;
    ini.load(path);
    QCOMPARE(ini.readRaw("Server", "PASS"), pass45.left(40));
}

void TestAppConfig::receiverSecrets_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("saved");
    // Each row gives the stored text, the value read and the text expected after saving; a null
    // saved text is not compared. Hex after the mark is read in either case and written in lower
    // case.
    QTest::newRow("scrambled") << QByteArray("~rm~3d395f5642") << u"other"_s << QByteArray("~rm~3d395f5642");
    QTest::newRow("scrambled, upper-case hex")
        << QByteArray("~rm~3D395F5642") << u"other"_s << QByteArray("~rm~3d395f5642");
    QTest::newRow("spaces and umlaut survive")
        << QByteArray("~rm~723df49710435352") << u" p\u00e4 ss "_s << QByteArray("~rm~723df49710435352");
    // A file from before, or one edited by hand: taken as it stands, scrambled on the next save.
    QTest::newRow("clear") << QByteArray("other") << u"other"_s << QByteArray("~rm~3d395f5642");
    // A value without a valid mark is taken as written, bytes read through the code page, with the
    // leading space dropped. Scrambled values keep their spaces.
    QTest::newRow("clear, in the code page")
        << QByteArray(" p\xe4 ss") << u"p\u00e4 ss"_s << QByteArray("~rm~228e93134343");
    // Broken or odd-length hex after the mark is taken literally, mark included.
    QTest::newRow("mark with broken hex is clear") << QByteArray("~rm~3d3g") << u"~rm~3d3g"_s << QByteArray();
    QTest::newRow("mark with odd hex is clear") << QByteArray("~rm~3d3") << u"~rm~3d3"_s << QByteArray();
    QTest::newRow("empty") << QByteArray("") << QString() << QByteArray("");
}

void TestAppConfig::receiverSecrets()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, value);
    QFETCH(QByteArray, saved);
    const QString path
        = write("[Receiver]\nSMTPPASS=" + stored + "\nRESETCODE=" + stored + "\nFORMATCODE=" + stored + "\n");
    TDM dm(path);
    TAppConfig config;
    dm.LoadConfig(config);
    QCOMPARE(config.SmtpPassword, value);
    QCOMPARE(config.ResetCode, value);
    QCOMPARE(config.FormatCode, value);

    QVERIFY(dm.SaveConfig(config));
    TIniFile ini;
    QVERIFY(ini.load(path));
    for (const char *key : { "SMTPPASS", "RESETCODE", "FORMATCODE" }) {
        const QByteArray raw = ini.readRaw("Receiver", key);
        if (!saved.isNull())
            QCOMPARE(raw, saved);
        // Besides the exact text, no value of three or more characters may appear readable in the
        // saved file; shorter ones could occur in the hex by chance.
        QVERIFY2(value.size() < 3 || !raw.contains(value.toUtf8()), raw.constData());
    }
    TAppConfig back;
    dm.LoadConfig(back);
    QCOMPARE(back.SmtpPassword, value);
    QCOMPARE(back.ResetCode, value);
    QCOMPARE(back.FormatCode, value);
}

void TestAppConfig::codePageFromFile()
{
    // "Привет" in windows-1251.
    const QByteArray cyrillic = "\xcf\xf0\xe8\xe2\xe5\xf2";
    // The code page comes from [Application], and the PASS bytes in [Server] are decoded with it.
    const TAppConfig config = load("[Application]\nCodePage=windows-1251\n[Server]\nPASS=" + cyrillic + "\n");
    QCOMPARE(config.CodePage, QByteArray("windows-1251"));
    QCOMPARE(config.ServerPassword, QString::fromUtf8("Привет"));
    // Restored here as well, so the next test in the run reads with the default.
    rm::setCodePage(rm::DefaultCodePage);
}

void TestAppConfig::columnWidths_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QList<int>>("expected");
    // A text without a comma sets nothing, and empty pieces are skipped. A bad or negative piece
    // yields -1 in its place, so later widths keep their columns. Pieces beyond the column count
    // are dropped.
    QTest::newRow("two widths") << "116,50" << 9 << QList<int> { 116, 50 };
    QTest::newRow("no comma sets nothing") << "116" << 9 << QList<int> {};
    QTest::newRow("trailing comma") << "116,80,50," << 13 << QList<int> { 116, 80, 50 };
    QTest::newRow("empty pieces dropped") << "116,,50" << 9 << QList<int> { 116, 50 };
    QTest::newRow("bad piece keeps its column") << "116,x,50" << 9 << QList<int> { 116, -1, 50 };
    QTest::newRow("negative piece") << "-4,50," << 9 << QList<int> { -1, 50 };
    QTest::newRow("more pieces than columns") << "1,2,3,4,5," << 3 << QList<int> { 1, 2, 3 };
    QTest::newRow("empty") << "" << 3 << QList<int> {};
}

void TestAppConfig::columnWidths()
{
    QFETCH(QString, text);
    QFETCH(int, columns);
    QFETCH(QList<int>, expected);
    QCOMPARE(ParseColumnWidths(text, columns), expected);
}

void TestAppConfig::columnWidthsText()
{
    // Every width is followed by a comma, so even one width gives text that parses back.
    QCOMPARE(ColumnWidthsText({ 116, 80, 50 }), QStringLiteral("116,80,50,"));
    QCOMPARE(ParseColumnWidths(ColumnWidthsText({ 7, 8 }), 2), (QList<int> { 7, 8 }));
}

void TestAppConfig::failedSaveReportsError()
{
    // The folders in the path do not exist, so the save cannot create the file; SaveConfig returns
    // false and sets errorString.
    TDM dm(m_dir.filePath(QStringLiteral("no/such/folder/rm7300adm.ini")));
    QVERIFY(!dm.SaveConfig(DefaultConfig()));
    QVERIFY(!dm.errorString().isEmpty());
}

QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_appconfig.moc"
