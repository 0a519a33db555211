/*
 * Drives the settings dialog directly: its fixed geometry, the page list kept in step with the tab
 * pages, and the path of a TAppConfig through LoadSettings, the dialog's buttons and
 * StoreSettings. A two-page subclass checks the page machinery and records which page tag the
 * Default button passes to ResetDefaults. The TSettingsForm cases load movedConfig(), press
 * Default, OK or Cancel, and compare what StoreSettings writes. A server address or port the
 * editors cannot show must be kept unless the operator edits it, and OK is refused with an error
 * balloon anchored on the offending editor.
 */
#include "AppConfig.h"
#include "Balloon.h"
#include "IPEdit.h"
#include "SettingsForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

namespace {
// Sets layout and map fields alongside the server fields. defaultThenOkResetsLayoutOnly expects
// Default followed by OK to bring the layout and map fields back to DefaultConfig()'s values,
// while the server fields stay as loaded.
TAppConfig movedConfig()
{
    TAppConfig c = DefaultConfig();
    c.X = 40;
    c.Y = 50;
    c.Width = 1000;
    c.Height = 700;
    c.Maximized = true;
    c.ActivePage = 3;
    c.MapZoom = 250;
    c.MapGray = true;
    c.MapX = 12;
    c.MapAutoLock = false;
    c.MapWindowTop = 9;
    c.UserColumns = QStringLiteral("1,2,");
    c.ServerHost = QStringLiteral("10.1.2.3");
    c.ServerPort = 3000;
    c.ServerPassword = QStringLiteral("pw");
    return c;
}

// A settings dialog with a second page whose caption holds "&&".
class TTwoPageForm : public TCustomSettingsForm
{
public:
    TTwoPageForm()
    {
        new QTreeWidget(this);
        auto *pages = new QTabWidget(this);
        auto *first = new QWidget(pages);
        first->setProperty("tag", 0);
        pages->addTab(first, QStringLiteral("Server"));
        auto *second = new QWidget(pages);
        second->setProperty("tag", 5);
        // The caption escapes its ampersand as "&&". The list entry must read "Map & Layout",
        // while RemovePage is given the escaped caption in lower case.
        pages->addTab(second, QStringLiteral("Map && Layout"));
        setFixedSize(509, 237);
        // Called only after both pages exist; the list is then expected to hold one entry per tab,
        // in tab order.
        Loaded();
    }
    // -2 is neither page's tag, so any other value shows that ResetDefaults ran and which tag it
    // received.
    int lastTag = -2;
    // Records the tag instead of resetting anything. Pressing Default while the second page is
    // current must pass 5, that page's "tag" property.
    void ResetDefaults(int tag) override { lastTag = tag; }
};
} // namespace

class TestSettingsForm : public QObject
{
    Q_OBJECT
private slots:
    void arrangement();
    void listAndPagesInStep();
    void loadAndStore();
    void cancelAfterDefaultChangesNothing();
    void defaultThenOkResetsLayoutOnly();
    void emptyPasswordRefused();
    void passwordMasked();
    void untouchedValuesKept_data();
    void untouchedValuesKept();
    void typedHostChecked_data();
    void typedHostChecked();
};

void TestSettingsForm::arrangement()
{
    TSettingsForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Settings"));
    // Worked numbers on the fixed 509×237 form: the buttons sit 8 pixels apart (250+75+8 = 333,
    // 333+85+8 = 426), the last ends at 501, 8 short of the right edge, and their bottoms at 229
    // leave 8 below.
    QCOMPARE(form.btnOK->geometry(), QRect(250, 204, 75, 25));
    QCOMPARE(form.btnDefault->geometry(), QRect(333, 204, 85, 25));
    QCOMPARE(form.btnCancel->geometry(), QRect(426, 204, 75, 25));
    QCOMPARE(form.pageList()->geometry(), QRect(0, 0, 150, 237));
    // The page control starts 6 pixels right of the 150-pixel list and spans 347×193, that is
    // 509−156−6 by 237−44.
    QCOMPARE(form.pageControl()->geometry(), QRect(156, 4, 509 - 156 - 6, 237 - 44));
    // The real dialog has only the server page, so the list holds a single entry.
    QCOMPARE(form.pageList()->topLevelItemCount(), 1);
    QCOMPARE(form.pageList()->topLevelItem(0)->text(0), QStringLiteral("Server"));
    QCOMPARE(form.edPort->minimum(), 1024);
    QCOMPARE(form.edPort->maximum(), 65000);
    QCOMPARE(form.edPass->maxLength(), 40);
}

void TestSettingsForm::listAndPagesInStep()
{
    TTwoPageForm form;
    QTreeWidget *list = form.pageList();
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(list->topLevelItem(1)->text(0), QStringLiteral("Map & Layout"));
    // Selection must flow both ways. A list click switches the tab, and a tab change moves the
    // list's current item. Lookup by tag or by caption finds the page regardless of letter case
    // ("SERVER", "map && layout").
    list->setCurrentItem(list->topLevelItem(1));
    QCOMPARE(form.pageControl()->currentIndex(), 1);
    form.btnDefault->click();
    QCOMPARE(form.lastTag, 5);
    form.pageControl()->setCurrentIndex(0);
    QCOMPARE(list->currentItem(), list->topLevelItem(0));
    form.SelectPageByTag(5);
    QCOMPARE(list->currentItem(), list->topLevelItem(1));
    QCOMPARE(form.pageControl()->currentIndex(), 1);
    form.SelectPage(QStringLiteral("SERVER"));
    QCOMPARE(form.pageControl()->currentIndex(), 0);
    form.RemovePage(QStringLiteral("map && layout"));
    QCOMPARE(list->topLevelItemCount(), 1);
}

void TestSettingsForm::loadAndStore()
{
    TSettingsForm form;
    TAppConfig config = movedConfig();
    form.LoadSettings(config);
    QCOMPARE(form.edIP->text(), QStringLiteral("10.1.2.3"));
    QCOMPARE(form.edPort->value(), 3000);
    QCOMPARE(form.edPass->text(), QStringLiteral("pw"));
    form.edIP->setText(QStringLiteral("255.255.255.255"));
    form.edPort->setValue(4000);
    form.edPass->setText(QStringLiteral("new"));
    // stored starts default-constructed. Once the three server fields are copied back, equality
    // with config means StoreSettings writes every other field as LoadSettings received it.
    TAppConfig stored;
    form.StoreSettings(stored);
    QCOMPARE(stored.ServerHost, QStringLiteral("255.255.255.255"));
    QCOMPARE(stored.ServerPort, 4000);
    QCOMPARE(stored.ServerPassword, QStringLiteral("new"));
    stored.ServerHost = config.ServerHost;
    stored.ServerPort = config.ServerPort;
    stored.ServerPassword = config.ServerPassword;
    QCOMPARE(stored, config);
}

void TestSettingsForm::cancelAfterDefaultChangesNothing()
{
    TAppConfig config = movedConfig();
    const TAppConfig before = config;
    TSettingsForm form;
    form.LoadSettings(config);
    form.show();
    // Default changes only the dialog; Cancel afterwards must leave the loaded config exactly as
    // it was.
    form.btnDefault->click();
    form.btnCancel->click();
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QCOMPARE(config, before);
}

void TestSettingsForm::defaultThenOkResetsLayoutOnly()
{
    TAppConfig config = movedConfig();
    TSettingsForm form;
    form.LoadSettings(config);
    form.edPass->setText(QStringLiteral("typed"));
    form.show();
    // Default leaves the server page's editors alone, so the typed password survives while the
    // layout fields fall back to their defaults.
    form.btnDefault->click();
    QCOMPARE(form.edPass->text(), QStringLiteral("typed"));
    form.btnOK->click();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    form.StoreSettings(config);
    TAppConfig expected = DefaultConfig();
    expected.ServerHost = QStringLiteral("10.1.2.3");
    expected.ServerPort = 3000;
    expected.ServerPassword = QStringLiteral("typed");
    QCOMPARE(config, expected);
}

void TestSettingsForm::emptyPasswordRefused()
{
    TSettingsForm form;
    form.LoadSettings(movedConfig());
    form.show();
    form.edPass->clear();
    // OK with an empty password keeps the dialog open and points the error balloon at the password
    // editor; Cancel still closes it afterwards.
    form.btnOK->click();
    QVERIFY(form.isVisible());
    QCOMPARE(form.errorBalloon().balloon()->AnchorControl(), form.edPass);
    QCOMPARE(form.errorBalloon().messageLine()->text(), QStringLiteral("Please Specify Password!"));
    form.btnCancel->click();
    QVERIFY(!form.isVisible());
}

void TestSettingsForm::passwordMasked()
{
    TSettingsForm form;
    // The password is masked until the show-password box is checked.
    QCOMPARE(form.edPass->echoMode(), QLineEdit::Password);
    form.cbShowPass->setChecked(true);
    QCOMPARE(form.edPass->echoMode(), QLineEdit::Normal);
}

void TestSettingsForm::untouchedValuesKept_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("shownPort");
    // The port editor clamps to 1024..65000, so 80 shows as 1024 and 65535 as 65000. The host rows
    // show that names, even a single label, are displayed as given.
    QTest::newRow("port below the editor's range") << QStringLiteral("10.1.2.3") << 80 << 1024;
    QTest::newRow("port above the editor's range") << QStringLiteral("10.1.2.3") << 65535 << 65000;
    QTest::newRow("host name") << QStringLiteral("adm-srv.local") << 2106 << 2106;
    QTest::newRow("short host name") << QStringLiteral("admin") << 2106 << 2106;
}

void TestSettingsForm::untouchedValuesKept()
{
    // Opening the dialog to change the password must not rewrite the address or the port.
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(int, shownPort);
    TAppConfig config = movedConfig();
    config.ServerHost = host;
    config.ServerPort = port;
    TSettingsForm form;
    form.LoadSettings(config);
    QCOMPARE(form.edIP->text(), host);
    QCOMPARE(form.edPort->value(), shownPort);
    form.show();
    form.edPass->setText(QStringLiteral("changed"));
    // Neither Default nor the password edit touches the address or port editors. StoreSettings
    // must therefore return the loaded values, e.g. 80 rather than the 1024 shown.
    form.btnDefault->click();
    form.btnOK->click();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    TAppConfig stored = config;
    form.StoreSettings(stored);
    QCOMPARE(stored.ServerHost, host);
    QCOMPARE(stored.ServerPort, port);
    QCOMPARE(stored.ServerPassword, QStringLiteral("changed"));

    // Once the operator changes the editor, its value counts.
    form.LoadSettings(config);
    // After a fresh LoadSettings, setting the editor counts as an operator change, so its value
    // 3000 is stored rather than the loaded port.
    form.edPort->setValue(3000);
    form.StoreSettings(stored);
    QCOMPARE(stored.ServerPort, 3000);
}

void TestSettingsForm::typedHostChecked_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    // Dotted addresses need four octets of at most 255. Host names are refused for an empty label
    // or a label ending in a hyphen, and an empty editor is refused too.
    QTest::newRow("dotted address") << QStringLiteral("192.168.10.2") << true;
    QTest::newRow("host name") << QStringLiteral("adm-srv.local") << true;
    QTest::newRow("address cut short") << QStringLiteral("10.1.2") << false;
    QTest::newRow("octet above 255") << QStringLiteral("10.1.2.256") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("hyphen at a label's end") << QStringLiteral("adm-.local") << false;
    QTest::newRow("empty label") << QStringLiteral("adm..local") << false;
}

void TestSettingsForm::typedHostChecked()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    TSettingsForm form;
    form.LoadSettings(movedConfig());
    form.show();
    // Clearing and typing key by key sends the text through the editor's own input handling. The
    // comparison right after shows that nothing was filtered out, so any refusal comes from OK's
    // check.
    form.edIP->selectAll();
    QTest::keyClick(form.edIP, Qt::Key_Delete);
    QTest::keyClicks(form.edIP, typed);
    QCOMPARE(form.edIP->text(), typed);
    form.btnOK->click();
    // Accepted input closes the dialog. Refused input keeps it open with the balloon on the
    // address editor, and Cancel then closes it.
    QCOMPARE(form.isVisible(), !accepted);
    if (!accepted) {
        QCOMPARE(form.errorBalloon().balloon()->AnchorControl(), form.edIP);
        QCOMPARE(form.errorBalloon().messageLine()->text(), QStringLiteral("Please Specify Server Address!"));
        form.btnCancel->click();
        return;
    }
    TAppConfig stored;
    form.StoreSettings(stored);
    QCOMPARE(stored.ServerHost, typed);
}

QTEST_MAIN(TestSettingsForm)
#include "tst_settingsform.moc"
