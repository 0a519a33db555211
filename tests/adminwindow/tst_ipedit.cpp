/*
 * Tests TIPEdit, an address editor made of four number fields separated by dot labels, and
 * TEditIPForm, the dialog that wraps one. setText parses text part by part into the fields. Value
 * and setValue convert to and from a 32-bit value, high byte first. Typing keeps only digits, a
 * period moves focus on to the next field, and leaving a field brings its number into range modulo
 * 256. The remaining slots check the click and entry signals, the geometry of fields and dots, the
 * enabled state, and the dialog's defaults.
 */
#include "EditIPForm.h"
#include "IPEdit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

class TestIPEdit : public QObject
{
    Q_OBJECT
private slots:
    void writeText_data();
    void writeText();
    void value_data();
    void value();
    void typingDotMovesOn();
    void otherCharactersSwallowed();
    void leavingBringsIntoRange_data();
    void leavingBringsIntoRange();
    void valueOfUnleftField();
    void clicksAndSkip();
    void enteringStartsAtFirstField();
    void layout();
    void enabled();
    void editIPForm();
};

void TestIPEdit::writeText_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("full") << QStringLiteral("0.0.0.0") << QStringLiteral("192.168.1.20")
                          << QStringLiteral("192.168.1.20");
    QTest::newRow("two parts keep the rest")
        << QStringLiteral("9.9.9.9") << QStringLiteral("10.1") << QStringLiteral("10.1.9.9");
    QTest::newRow("trimmed") << QStringLiteral("0.0.0.0") << QStringLiteral("  1.2.3.4 ")
                             << QStringLiteral("1.2.3.4");
    // Out-of-range parts wrap: 300 mod 256 is 44, and 256 becomes 0.
    QTest::newRow("modulo 256") << QStringLiteral("0.0.0.0") << QStringLiteral("300.256.1.2")
                                << QStringLiteral("44.0.1.2");
    // Parts after the fourth are dropped.
    QTest::newRow("extra parts ignored")
        << QStringLiteral("0.0.0.0") << QStringLiteral("1.2.3.4.5") << QStringLiteral("1.2.3.4");
    // A part that is not a number becomes 0, and the fields after the text keep their old values.
    QTest::newRow("not a number") << QStringLiteral("7.7.7.7") << QStringLiteral("a.2")
                                  << QStringLiteral("0.2.7.7");
}

void TestIPEdit::writeText()
{
    QFETCH(QString, start);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    TIPEdit edit;
    edit.setText(start);
    edit.setText(text);
    QCOMPARE(edit.Text(), shown);
}

void TestIPEdit::value_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("value");
    QTest::newRow("private") << QStringLiteral("192.168.1.20") << 0xC0A80114u;
    QTest::newRow("loopback") << QStringLiteral("127.0.0.1") << 2130706433u;
    QTest::newRow("zero") << QStringLiteral("0.0.0.0") << 0u;
    QTest::newRow("broadcast") << QStringLiteral("255.255.255.255") << 0xFFFFFFFFu;
}

void TestIPEdit::value()
{
    QFETCH(QString, text);
    QFETCH(quint32, value);
    TIPEdit edit;
    edit.setText(text);
    QCOMPARE(edit.Value(), value);
    // setValue overwrites all four fields, whatever they held before.
    TIPEdit other;
    other.setText(QStringLiteral("9.9.9.9"));
    other.setValue(value);
    QCOMPARE(other.Text(), text);
}

void TestIPEdit::typingDotMovesOn()
{
    QWidget window;
    auto *edit = new TIPEdit(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    edit->field(0)->setFocus();
    edit->field(0)->selectAll();
    QTest::keyClicks(edit->field(0), QStringLiteral("1"));
    // The key goes to whichever field has focus, so the focused widget is looked up after the
    // typing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Period, Qt::NoModifier);
    QCOMPARE(QApplication::focusWidget(), edit->field(1));
    edit->field(1)->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2"));
    QCOMPARE(edit->field(0)->text(), QStringLiteral("1"));
    QCOMPARE(edit->field(1)->text(), QStringLiteral("2"));

    // A dot in the last field goes nowhere.
    edit->field(3)->setFocus();
    QTest::keyClick(edit->field(3), Qt::Key_Period, Qt::NoModifier);
    QCOMPARE(QApplication::focusWidget(), edit->field(3));
    // A period in the last field is neither inserted nor moves focus, so the field keeps its "0".
    QCOMPARE(edit->field(3)->text(), QStringLiteral("0"));
}

void TestIPEdit::otherCharactersSwallowed()
{
    TIPEdit edit;
    edit.field(2)->setText(QString());
    // Letters, the dash and the space are dropped, leaving only "123". Backspace still edits as
    // usual.
    QTest::keyClicks(edit.field(2), QStringLiteral("a1-b2 3x4"));
    QCOMPARE(edit.field(2)->text(), QStringLiteral("123"));
    QTest::keyClick(edit.field(2), Qt::Key_Backspace);
    QCOMPARE(edit.field(2)->text(), QStringLiteral("12"));
}

void TestIPEdit::leavingBringsIntoRange_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("left");
    // Leaving a field turns 300 into 44, drops the leading zeros of 007, and turns an empty field
    // into 0.
    QTest::newRow("300") << QStringLiteral("300") << QStringLiteral("44");
    QTest::newRow("007") << QStringLiteral("007") << QStringLiteral("7");
    QTest::newRow("empty") << QString() << QStringLiteral("0");
    QTest::newRow("255") << QStringLiteral("255") << QStringLiteral("255");
}

void TestIPEdit::leavingBringsIntoRange()
{
    QFETCH(QString, typed);
    QFETCH(QString, left);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new TIPEdit(&window);
    auto *other = new QLineEdit(&window);
    layout->addWidget(edit);
    layout->addWidget(other);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    edit->field(1)->setFocus();
    edit->field(1)->setText(typed);
    // Moving focus to another widget is what makes the field leave and normalise its text.
    other->setFocus();
    QCOMPARE(edit->field(1)->text(), left);
}

void TestIPEdit::valueOfUnleftField()
{
    // Enter in a dialog confirms it while the field still holds what was typed.
    TIPEdit edit;
    edit.setText(QStringLiteral("1.2.3.4"));
    edit.field(2)->setText(QStringLiteral("300"));
    // Value already reads the unleft 300 as 44 (0x2C), even though the text still shows 300.
    // Return then rewrites the text.
    QCOMPARE(edit.Value(), 0x01022C04u);
    QTest::keyClick(edit.field(2), Qt::Key_Return);
    QCOMPARE(edit.Text(), QStringLiteral("1.2.44.4"));
}

void TestIPEdit::clicksAndSkip()
{
    QWidget window;
    auto *edit = new TIPEdit(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A click on a field and a click on a dot label both count as OnClick.
    QSignalSpy clicks(edit, &TIPEdit::OnClick);
    QSignalSpy doubleClicks(edit, &TIPEdit::OnDblClick);
    QTest::mouseClick(edit->field(0), Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
    QTest::mouseClick(edit->dot(1), Qt::LeftButton);
    QCOMPARE(clicks.count(), 2);

    // The click after a "." is swallowed once.
    edit->field(0)->setFocus();
    QTest::keyClick(edit->field(0), Qt::Key_Period, Qt::NoModifier);
    QTest::mouseClick(edit->field(1), Qt::LeftButton);
    // The click that follows a period moving focus is swallowed once, and the next click counts
    // again.
    QCOMPARE(clicks.count(), 2);
    QTest::mouseClick(edit->field(1), Qt::LeftButton);
    QCOMPARE(clicks.count(), 3);

    // Double-clicking a dot label emits OnDblClick.
    QTest::mouseDClick(edit->dot(0), Qt::LeftButton);
    QCOMPARE(doubleClicks.count(), 1);
}

void TestIPEdit::enteringStartsAtFirstField()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *before = new QLineEdit(&window);
    auto *edit = new TIPEdit(&window);
    layout->addWidget(before);
    layout->addWidget(edit);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy entered(edit, &TIPEdit::entered);
    before->setFocus();
    // Focus from outside lands on the first field and emits entered once.
    edit->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), edit->field(0));
    QCOMPARE(entered.count(), 1);
    // Moving between the fields is not entering.
    edit->field(2)->setFocus(Qt::TabFocusReason);
    QCOMPARE(entered.count(), 1);
}

void TestIPEdit::layout()
{
    TIPEdit edit;
    edit.show();
    edit.resize(200, 30);
    const int dotWidth = edit.dot(0)->width();
    // The four fields share the width left over by three dot labels. Field i starts at i *
    // (dotWidth + w), and dot i sits right after field i.
    const int w = (200 - 3 * dotWidth) / 4;
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(edit.field(i)->x(), i * (dotWidth + w));
        QCOMPARE(edit.field(i)->width(), w);
        QCOMPARE(edit.dot(i)->x(), w + i * (dotWidth + w));
        QCOMPARE(edit.dot(i)->y(), edit.field(i)->y());
    }
    // Fields are centred vertically within the panel.
    QCOMPARE(edit.field(0)->y(), (30 - edit.field(0)->height()) / 2);
    // A fourth dot label exists, so dot(3) is valid, but it stays hidden and empty.
    QVERIFY(!edit.dot(3)->isVisible());
    QVERIFY(edit.dot(3)->text().isEmpty());

    // Too small a panel grows to what its fields need.
    edit.resize(10, 5);
    QVERIFY(edit.height() >= edit.field(0)->height());
    // When shrunk, the panel grows back to at least one field's height and four "000" widths.
    QVERIFY(edit.width() >= 4 * QFontMetrics(edit.dot(0)->font()).horizontalAdvance(QStringLiteral("000")));
}

void TestIPEdit::enabled()
{
    TIPEdit edit;
    edit.SetEnabled(false);
    QVERIFY(!edit.Enabled());
    for (int i = 0; i < 4; ++i) {
        // isEnabledTo shows that each field and dot is disabled in its own right, not just through
        // the panel.
        QVERIFY(!edit.field(i)->isEnabledTo(&edit));
        QVERIFY(!edit.dot(i)->isEnabledTo(&edit));
    }
    edit.SetEnabled(true);
    QVERIFY(edit.Enabled() && edit.field(3)->isEnabled());
}

void TestIPEdit::editIPForm()
{
    TEditIPForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("IP"));
    QCOMPARE(form.edIP->Text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(form.edIP->Value(), 2130706433u);
    QVERIFY(form.Button1->isDefault());
    QCOMPARE(form.Button1->text(), QStringLiteral("OK"));
    QCOMPARE(form.Button2->text(), QStringLiteral("Cancel"));
    form.setWindowTitle(QStringLiteral("WAN IP"));
    form.edIP->setText(QStringLiteral("10.0.0.2"));
    // The zero-delay timer clicks the button only after exec has started its event loop, so exec
    // returns that button's result.
    QTimer::singleShot(0, form.Button1, &QPushButton::click);
    QCOMPARE(form.exec(), int(QDialog::Accepted));
    QCOMPARE(form.edIP->Text(), QStringLiteral("10.0.0.2"));
    QTimer::singleShot(0, form.Button2, &QPushButton::click);
    QCOMPARE(form.exec(), int(QDialog::Rejected));
}

QTEST_MAIN(TestIPEdit)
#include "tst_ipedit.moc"
