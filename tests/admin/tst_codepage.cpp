/*
 * Tests the rm code-page layer. It checks which windows code pages have converters, and round
 * trips between QString and code-page bytes. It also checks that characters a page lacks become
 * question marks, that a failed switch keeps the current page, that other threads follow a switch,
 * and zero-terminated decoding. cleanup puts the default page back after every test and data row,
 * so no test inherits another's page.
 */
#include "CodePage.h"

#include <QTest>
#include <QThread>

#include <atomic>

class TestCodePage : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { rm::setCodePage(rm::DefaultCodePage); }
    void codecsExist_data();
    void codecsExist();
    void roundTrip_data();
    void roundTrip();
    void lackingCharactersBecomeQuestionMarks_data();
    void lackingCharactersBecomeQuestionMarks();
    void unknownCodePageKeepsCurrent();
    void otherThreadFollowsChange();
    void zeroTerminated();
};

// The console depends on the platform's converters for the windows code pages (Qt built with
// ICU); without them every non-ASCII text would be garbled silently.
void TestCodePage::codecsExist_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("windows-1252") << QByteArray("windows-1252");
    QTest::newRow("windows-1251") << QByteArray("windows-1251");
    QTest::newRow("windows-1250") << QByteArray("windows-1250");
}

void TestCodePage::codecsExist()
{
    QFETCH(QByteArray, name);
    // The name is the failure message, so a missing converter is reported by name.
    QVERIFY2(rm::isCodePageAvailable(name), name.constData());
    // An unknown name and an empty one must both count as unavailable.
    QVERIFY(!rm::isCodePageAvailable("no-such-code-page"));
    QVERIFY(!rm::isCodePageAvailable(QByteArray()));
}

void TestCodePage::roundTrip_data()
{
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("cyrillic 1251") << QByteArray("windows-1251") << QString::fromUtf8("Привет, Мир")
                                   << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2, \xcc\xe8\xf0");
    QTest::newRow("western 1252") << QByteArray("windows-1252") << QString::fromUtf8("Café €5 – Straße")
                                  << QByteArray("Caf\xe9 \x80\x35 \x96 Stra\xdf\x65");
    QTest::newRow("ascii") << QByteArray("windows-1251") << QStringLiteral("plain 123")
                           << QByteArray("plain 123");
    // 0x80 is the first byte that is not ASCII: it must not take the ASCII shortcut.
    QTest::newRow("only 0x80") << QByteArray("windows-1252") << QString::fromUtf8("5 €")
                               << QByteArray("5 \x80");
}

void TestCodePage::roundTrip()
{
    QFETCH(QByteArray, codePage);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    // The switch must succeed and be reported back under the same name before the conversions are
    // checked.
    QVERIFY(rm::setCodePage(codePage));
    QCOMPARE(rm::codePage(), codePage);
    QCOMPARE(rm::toAnsi(text), bytes);
    QCOMPARE(rm::fromAnsi(bytes), text);
    QString appended = QStringLiteral(">");
    // appendFromAnsi must add to the existing text, so the leading ">" has to stay in front of the
    // decoded text.
    rm::appendFromAnsi(appended, bytes);
    QCOMPARE(appended, QStringLiteral(">") + text);
}

void TestCodePage::lackingCharactersBecomeQuestionMarks_data()
{
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("a letter 1252 lacks")
        << QByteArray("windows-1252") << QString::fromUtf8("Zā €") << QByteArray("Z? \x80");
    QTest::newRow("cyrillic in 1252")
        << QByteArray("windows-1252") << QString::fromUtf8("Мир 1") << QByteArray("??? 1");
    QTest::newRow("latin in 1251") << QByteArray("windows-1251") << QString::fromUtf8("Café Мир")
                                   << QByteArray("Caf? \xcc\xe8\xf0");
    // One '?' per character, not per UTF-16 unit: the emoji is a surrogate pair, yet "x😀y€" gives
    // the four bytes "x?y" plus 0x80.
    QTest::newRow("outside the BMP") << QByteArray("windows-1252") << QString::fromUtf8("x😀y€")
                                     << QByteArray("x?y\x80");
    // The control character the converter uses as its own substitute is kept where it was typed.
    QTest::newRow("a typed SUB stays")
        << QByteArray("windows-1252") << (QString(QChar(0x1A)) + QChar(0x0101)) << QByteArray("\x1a?");
}

void TestCodePage::lackingCharactersBecomeQuestionMarks()
{
    QFETCH(QByteArray, codePage);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QVERIFY(rm::setCodePage(codePage));
    QCOMPARE(rm::toAnsi(text), bytes);
}

void TestCodePage::unknownCodePageKeepsCurrent()
{
    QVERIFY(rm::setCodePage("windows-1251"));
    // The failed switch returns false and leaves windows-1251 in force, which the name and the
    // decoding of 0xC0 below confirm.
    QVERIFY(!rm::setCodePage("no-such-code-page"));
    QCOMPARE(rm::codePage(), QByteArray("windows-1251"));
    QCOMPARE(rm::fromAnsi("\xc0"), QString::fromUtf8("А"));
    // A character the code page lacks becomes a replacement, never a dropped byte.
    QCOMPARE(rm::toAnsi(QString::fromUtf8("a€ü")).size(), 3);
}

// Converters are kept per thread; a change of code page must reach threads that converted before.
void TestCodePage::otherThreadFollowsChange()
{
    QString before;
    QString after;
    std::atomic<bool> converted { false };
    std::atomic<bool> changed { false };
    // The thread decodes once under the default page, so it already holds a converter of its own,
    // and only then waits for the switch.
    QThread *thread = QThread::create([&] {
        before = rm::fromAnsi("\xc0");
        converted = true;
        while (!changed)
            QThread::msleep(1);
        after = rm::fromAnsi("\xc0");
    });
    thread->start();
    // Waiting for the first conversion ensures the switch happens after the thread's converter
    // exists, which is the case under test.
    QVERIFY(QTest::qWaitFor([&] { return converted.load(); }, 5000));
    QVERIFY(rm::setCodePage("windows-1251"));
    changed = true;
    // Joining the thread before reading before and after keeps these strings from being read while
    // the thread may still write them.
    QVERIFY(thread->wait(5000));
    delete thread;
    // The same byte 0xC0 must decode differently once the page changes. If the thread kept its old
    // converter, after would equal before.
    QCOMPARE(before, QString::fromUtf8("À"));
    QCOMPARE(after, QString::fromUtf8("А"));
}

void TestCodePage::zeroTerminated()
{
    // fromAnsiZ stops at the first zero byte: the seven bytes "abc\0def" give "abc", and a view
    // with no zero is decoded whole.
    QCOMPARE(rm::fromAnsiZ(QByteArrayView("abc\0def", 7)), QStringLiteral("abc"));
    QCOMPARE(rm::fromAnsiZ(QByteArrayView("abc", 3)), QStringLiteral("abc"));
    // fromAnsi does not stop at a zero, so the three bytes give three characters.
    QCOMPARE(rm::fromAnsi(QByteArrayView("a\0b", 3)).size(), 3);
}

QTEST_GUILESS_MAIN(TestCodePage)
#include "tst_codepage.moc"
