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
        pages->addTab(second, QStringLiteral("Map && Layout"));
        setFixedSize(509, 237);
        Loaded();
    }
    int lastTag = -2;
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
};

void TestSettingsForm::arrangement()
{
    TSettingsForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Settings"));
    QCOMPARE(form.btnOK->geometry(), QRect(250, 204, 75, 25));
    QCOMPARE(form.btnDefault->geometry(), QRect(333, 204, 85, 25));
    QCOMPARE(form.btnCancel->geometry(), QRect(426, 204, 75, 25));
    QCOMPARE(form.pageList()->geometry(), QRect(0, 0, 150, 237));
    QCOMPARE(form.pageControl()->geometry(), QRect(156, 4, 509 - 156 - 6, 237 - 44));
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
    QCOMPARE(form.edIP->Text(), QStringLiteral("10.1.2.3"));
    QCOMPARE(form.edPort->value(), 3000);
    QCOMPARE(form.edPass->text(), QStringLiteral("pw"));
    form.edIP->SetText(QStringLiteral("255.255.255.255"));
    form.edPort->setValue(4000);
    form.edPass->setText(QStringLiteral("new"));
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
    QCOMPARE(form.edPass->echoMode(), QLineEdit::Password);
    form.cbShowPass->setChecked(true);
    QCOMPARE(form.edPass->echoMode(), QLineEdit::Normal);
}

QTEST_MAIN(TestSettingsForm)
#include "tst_settingsform.moc"
