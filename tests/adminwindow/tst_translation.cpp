#include "../admin/TestStrings.h"
#include "Balloon.h"
#include "DialogHelpers.h"
#include "GroupForm.h"
#include "GroupManager.h"
#include "ListFixture.h"
#include "RuleForm.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// The program's German catalogue, as the build compiles and installs it, under a German locale:
// real message boxes and dialogs show the translated texts.
class TestTranslation : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void messageBoxTextAndCaption();
    void dialogCaption();
    void balloonCaptionAndMessage();
    void untranslatedTextStaysAsWritten();

private:
    // Runs the action, which opens one modal window; records that window's title and text, then
    // closes it, so that a failing check never leaves a modal loop running.
    void withNextModal(const std::function<void()> &action, QString *title, QString *text);
    // The rule editor over one group with one channel, that channel selected.
    std::unique_ptr<TRuleForm> ruleFormWithOneChannel();

    TRuleManager m_rules;
    TGroupManager m_groups;
};

void TestTranslation::initTestCase()
{
    QLocale::setDefault(QLocale::c());
    SetTranslationFolder(QStringLiteral(RM_CATALOGUE_FOLDER));
}

void TestTranslation::withNextModal(const std::function<void()> &action, QString *title, QString *text)
{
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        poll.stop();
        *title = modal->windowTitle();
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            *text = box->text();
        else if (auto *input = qobject_cast<QInputDialog *>(modal))
            *text = input->labelText();
        qobject_cast<QDialog *>(modal)->reject();
    });
    poll.start();
    action();
}

std::unique_ptr<TRuleForm> TestTranslation::ruleFormWithOneChannel()
{
    m_groups.Clear();
    m_rules.Clear();
    ListFixture::addGroup(m_groups, 1, QStringLiteral("West"));
    ListFixture::addRule(m_rules, 10, 5, 1, rtFrequency, "8800\tX");
    auto form = std::make_unique<TRuleForm>(nullptr, 5, m_rules, m_groups);
    form->show();
    form->lbFreqs->setCurrentRow(0);
    return form;
}

void TestTranslation::messageBoxTextAndCaption()
{
    const auto form = ruleFormWithOneChannel();
    QString title, text;
    withNextModal([&] { form->btnDelChan->click(); }, &title, &text);
    QCOMPARE(text, QStringLiteral("Sind Sie sicher?"));
    QCOMPARE(title, QStringLiteral("Warnung"));
    QCOMPARE(form->lbFreqs->count(), 1); // answered No
}

void TestTranslation::dialogCaption()
{
    const auto form = ruleFormWithOneChannel();
    QString title, text;
    withNextModal([&] { form->btnEditChan->click(); }, &title, &text);
    QCOMPARE(title, QStringLiteral("Kanal 88.00 MHz bearbeiten"));
    QCOMPARE(text, QStringLiteral("Alias:"));
}

void TestTranslation::balloonCaptionAndMessage()
{
    TGroupForm form;
    form.show();
    form.edName->clear();
    form.accept();
    QVERIFY(form.isVisible());
    QCOMPARE(form.errorBalloon().balloon()->Caption(), QStringLiteral("Fehler"));
    QCOMPARE(form.errorBalloon().messageLine()->text(), QStringLiteral("Bitte einen Namen angeben!"));
}

void TestTranslation::untranslatedTextStaysAsWritten()
{
    QCOMPARE(Translate("Not a text of the program"), QStringLiteral("Not a text of the program"));
    QCOMPARE(Translate("Error"), QStringLiteral("Fehler"));
}

QTEST_MAIN(TestTranslation)
#include "tst_translation.moc"
