/*
 * Edits one user record through line edits, a memo and an expiry date. LoadUser fills the controls
 * from a record, and StoreUser writes all of them back. The input dialog base asks checkInput to
 * validate the input and fieldWidget to find the control an error refers to. The New button
 * replaces the UID with a freshly generated one.
 */
#include "UsrForm.h"

#include "DateTimeDouble.h"
#include "UserManager.h"

#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TUsrForm::TUsrForm(QWidget *owner)
    : TInputDialog(owner)
{
    setObjectName(QStringLiteral("UsrForm"));
    setWindowTitle(QStringLiteral("User"));

    edUID = NewLineEdit(this, "edUID", UserUIDLength);
    btnGenUID = new QPushButton(QStringLiteral("New"), this);
    btnGenUID->setObjectName(QStringLiteral("btnGenUID"));
    // Click-only focus keeps Tab from stopping on the button. Without auto-default, it never takes
    // Enter away from the dialog's default button while it has focus.
    btnGenUID->setFocusPolicy(Qt::ClickFocus);
    btnGenUID->setAutoDefault(false);
    edName = NewLineEdit(this, "edName", 255);
    memInfo = new QPlainTextEdit(this);
    memInfo->setObjectName(QStringLiteral("memInfo"));
    memInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves to the next field instead of typing a tab character into the info text.
    memInfo->setTabChangesFocus(true);
    edGSM = NewLineEdit(this, "edGSM", 128);
    edEmail = NewLineEdit(this, "edEmail", 255);
    dtExpire = new QDateTimeEdit(this);
    dtExpire->setObjectName(QStringLiteral("dtExpire"));
    dtExpire->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    dtExpire->setCalendarPopup(true);

    auto *uidRow = new QHBoxLayout;
    uidRow->addWidget(edUID, 1);
    uidRow->addWidget(btnGenUID);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("UID"), uidRow);
    form->addRow(QStringLiteral("Name"), edName);
    form->addRow(QStringLiteral("Info"), memInfo);
    form->addRow(QStringLiteral("GSM"), edGSM);
    form->addRow(QStringLiteral("Email"), edEmail);
    form->addRow(QStringLiteral("Expire"), dtExpire);

    QDialogButtonBox *buttons = newOkCancel(btnOK, btnCancel);
    connect(btnGenUID, &QPushButton::clicked, this, &TUsrForm::btnGenUIDClick);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // A new user starts out expiring now. The editor shows only the date, but StoreUser keeps the
    // time of day as well.
    dtExpire->setDateTime(QDateTime::currentDateTime());
    setClientSize(409, 273);
}

void TUsrForm::btnGenUIDClick()
{
    // Overwrites whatever UID was typed, with no check against the current text.
    edUID->setText(NewUserUID());
}

void TUsrForm::LoadUser(const TUser &user)
{
    edUID->setText(user.UID);
    edName->setText(user.Name);
    // The record joins lines with CR LF; the memo works with bare line feeds.
    memInfo->setPlainText(user.Info.toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    edGSM->setText(user.GSM);
    edEmail->setText(user.Email);
    dtExpire->setDateTime(rm::doubleToDateTime(user.Expire));
}

void TUsrForm::StoreUser(TUser &user) const
{
    user.UID.setString(edUID->text());
    user.Name.setString(edName->text());
    // The reverse of LoadUser's conversion: "a\nb" in the memo is stored as "a\r\nb".
    user.Info.setString(memInfo->toPlainText().split(QLatin1Char('\n')).join(QStringLiteral("\r\n")));
    user.GSM.setString(edGSM->text());
    user.Email.setString(edEmail->text());
    user.Expire = rm::dateTimeToDouble(dtExpire->dateTime());
}

TInputError TUsrForm::checkInput() const
{
    // Only the UID and the name are validated; the other fields are taken as typed.
    return ValidateUser(edUID->text(), edName->text());
}

QWidget *TUsrForm::fieldWidget(int field) const
{
    // Any field other than ufUID maps to the name editor.
    return field == ufUID ? static_cast<QWidget *>(edUID) : edName;
}
