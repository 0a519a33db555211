#include "AnsiText.h"
#include "CodePage.h"

#include <QTest>

#include <utility>

// The texts of the table cover each way a text is stored: empty, inline, inline and full, one byte
// past it (the first on the heap), long.
namespace {

QByteArray sample(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
}

const QList<QByteArray> &storageSamples()
{
    static const QList<QByteArray> samples { QByteArray(), sample(1), sample(TAnsiText::InlineCapacity),
        sample(TAnsiText::InlineCapacity + 1), sample(300) };
    return samples;
}

} // namespace

class TestAnsiText : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { rm::setCodePage(rm::DefaultCodePage); }
    void keepsBytes_data();
    void keepsBytes();
    void copiesAndMoves_data();
    void copiesAndMoves();
    void selfAssignment_data();
    void selfAssignment();
    void fromString_data();
    void fromString();
    void comparesWithString();
    void setStringKeepsUnchangedBytes_data();
    void setStringKeepsUnchangedBytes();
};

void TestAnsiText::keepsBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one byte") << QByteArray("x");
    QTest::newRow("inline limit") << sample(TAnsiText::InlineCapacity);
    QTest::newRow("limit + 1") << sample(TAnsiText::InlineCapacity + 1);
    QTest::newRow("long") << sample(1000);
    QTest::newRow("zero bytes inline") << QByteArray("a\0b\0", 4);
    QTest::newRow("zero bytes on heap") << QByteArray(40, '\0');
    QByteArray high;
    for (int b = 0x80; b <= 0xff; ++b)
        high.append(static_cast<char>(b));
    QTest::newRow("every high byte") << high;
    QTest::newRow("high bytes inline") << QByteArray("\x80\x81\x8d\x8f\x90\x9d\xff");
    // A full inline text ending in what would be the heap tag.
    QTest::newRow("full inline, last 0xff") << sample(TAnsiText::InlineCapacity - 1) + '\xff';
}

void TestAnsiText::keepsBytes()
{
    QFETCH(QByteArray, bytes);
    const TAnsiText text = TAnsiText::fromBytes(bytes);
    QCOMPARE(text.bytes().toByteArray(), bytes);
    QCOMPARE(text.size(), bytes.size());
    QCOMPARE(text.isEmpty(), bytes.isEmpty());
    QCOMPARE(text.toString(), rm::fromAnsi(bytes));
    QVERIFY(text == TAnsiText::fromBytes(bytes));
    QVERIFY(text == text.toString());
    if (!bytes.isEmpty()) {
        QByteArray other = bytes;
        other[other.size() - 1] = static_cast<char>(other.back() ^ 1);
        QVERIFY(!(text == TAnsiText::fromBytes(other)));
        QVERIFY(!(text == TAnsiText::fromBytes(bytes.left(bytes.size() - 1))));
    }
}

void TestAnsiText::copiesAndMoves_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    for (const QByteArray &from : storageSamples()) {
        for (const QByteArray &to : storageSamples())
            QTest::addRow("%d onto %d", int(from.size()), int(to.size())) << from << to;
    }
}

// Run under ASan this also shows each combination frees what it owned, once.
void TestAnsiText::copiesAndMoves()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    const TAnsiText source = TAnsiText::fromBytes(from);

    TAnsiText copied(source);
    QCOMPARE(copied.bytes().toByteArray(), from);

    TAnsiText assigned = TAnsiText::fromBytes(to);
    assigned = source;
    QCOMPARE(assigned.bytes().toByteArray(), from);
    QCOMPARE(source.bytes().toByteArray(), from);

    TAnsiText moveSource = TAnsiText::fromBytes(from);
    TAnsiText moveAssigned = TAnsiText::fromBytes(to);
    moveAssigned = std::move(moveSource);
    QCOMPARE(moveAssigned.bytes().toByteArray(), from);
    QVERIFY(moveSource.isEmpty());
    // A moved-from text is usable again.
    moveSource = TAnsiText::fromBytes(to);
    QCOMPARE(moveSource.bytes().toByteArray(), to);

    TAnsiText moved(std::move(moveAssigned));
    QCOMPARE(moved.bytes().toByteArray(), from);
    QVERIFY(moveAssigned.isEmpty());

    TAnsiText a = TAnsiText::fromBytes(from);
    TAnsiText b = TAnsiText::fromBytes(to);
    std::swap(a, b);
    QCOMPARE(a.bytes().toByteArray(), to);
    QCOMPARE(b.bytes().toByteArray(), from);
}

void TestAnsiText::selfAssignment_data()
{
    QTest::addColumn<QByteArray>("bytes");
    for (const QByteArray &bytes : storageSamples())
        QTest::addRow("%d bytes", int(bytes.size())) << bytes;
}

void TestAnsiText::selfAssignment()
{
    QFETCH(QByteArray, bytes);
    TAnsiText text = TAnsiText::fromBytes(bytes);
    TAnsiText &alias = text;
    text = alias;
    QCOMPARE(text.bytes().toByteArray(), bytes);
    text = std::move(alias);
    QCOMPARE(text.bytes().toByteArray(), bytes);
}

void TestAnsiText::fromString_data()
{
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << QByteArray("windows-1252") << QStringLiteral("Receiver 7")
                           << QByteArray("Receiver 7");
    QTest::newRow("western") << QByteArray("windows-1252") << QString::fromUtf8("Café €5")
                             << QByteArray("Caf\xe9 \x80\x35");
    QTest::newRow("cyrillic") << QByteArray("windows-1251") << QString::fromUtf8("Привет")
                              << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2");
    // Characters the code page lacks (null bytes: the replacement the code page's conversion sends,
    // one byte for each).
    QTest::newRow("outside 1251") << QByteArray("windows-1251") << QString::fromUtf8("aü€中") << QByteArray();
    QTest::newRow("outside 1252, long")
        << QByteArray("windows-1252") << QString::fromUtf8("Привет, это длинный текст") << QByteArray();
}

void TestAnsiText::fromString()
{
    QFETCH(QByteArray, codePage);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QVERIFY(rm::setCodePage(codePage));
    if (bytes.isNull()) {
        bytes = rm::toAnsi(text); // as it would be sent
        QCOMPARE(bytes.size(), text.size());
        QVERIFY(rm::fromAnsi(bytes) != text);
    }
    QCOMPARE(rm::toAnsi(text), bytes); // the table agrees with the code page's own conversion
    const TAnsiText stored(text);
    QCOMPARE(stored.bytes().toByteArray(), bytes);
    QCOMPARE(stored.toString(), rm::fromAnsi(bytes));
    const QString converted = stored;
    QCOMPARE(converted, rm::fromAnsi(bytes));
    QCOMPARE(stored == text, rm::fromAnsi(bytes) == text);
}

void TestAnsiText::comparesWithString()
{
    QVERIFY(rm::setCodePage("windows-1251"));
    const TAnsiText stored = TAnsiText::fromBytes("\xcf\xf0\xe8\xe2\xe5\xf2");
    QVERIFY(stored == QString::fromUtf8("Привет"));
    QVERIFY(QString::fromUtf8("Привет") == stored);
    QVERIFY(stored != QString::fromUtf8("Привет!"));
    // A character the code page lacks is stored as its replacement, and the text no longer reads
    // as the one typed; two such characters read alike.
    const TAnsiText replaced(QString::fromUtf8("中"));
    QVERIFY(replaced != QString::fromUtf8("中"));
    QVERIFY(replaced == TAnsiText(QString::fromUtf8("日")));
    QVERIFY(replaced == replaced.toString());
    QVERIFY(TAnsiText() == QString());
    QVERIFY(TAnsiText() == TAnsiText::fromBytes(""));
}

void TestAnsiText::setStringKeepsUnchangedBytes_data()
{
    QTest::addColumn<QByteArray>("fetched");
    QTest::addColumn<QString>("typed"); // null: the text as the fetched bytes read
    QTest::addColumn<QByteArray>("expected");
    // 0xD2 is no character in windows-1253: converted back it would not be this byte.
    QTest::newRow("left alone, undefined byte") << QByteArray("a\xd2z") << QString() << QByteArray("a\xd2z");
    QTest::newRow("left alone, long")
        << QByteArray("\xd2").repeated(30) << QString() << QByteArray("\xd2").repeated(30);
    QTest::newRow("edited") << QByteArray("a\xd2z") << QString::fromUtf8("Γεια")
                            << QByteArray("\xc3\xe5\xe9\xe1");
    QTest::newRow("emptied") << QByteArray("abc") << QStringLiteral("") << QByteArray();
}

// What a dialog stores: a field the user left alone keeps its bytes.
void TestAnsiText::setStringKeepsUnchangedBytes()
{
    QFETCH(QByteArray, fetched);
    QFETCH(QString, typed);
    QFETCH(QByteArray, expected);
    QVERIFY(rm::setCodePage("windows-1253"));
    if (typed.isNull()) // the case needs a byte that Unicode does not give back
        QVERIFY(rm::toAnsi(rm::fromAnsi(fetched)) != fetched);
    TAnsiText text = TAnsiText::fromBytes(fetched);
    text.setString(typed.isNull() ? text.toString() : typed);
    QCOMPARE(text.bytes().toByteArray(), expected);
}

QTEST_GUILESS_MAIN(TestAnsiText)
#include "tst_ansitext.moc"
