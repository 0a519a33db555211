#pragma once

#include "InputDialog.h"

class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
struct TUser;

// The user dialog (caption "User").
class TUsrForm : public TInputDialog
{
    Q_OBJECT
public:
    explicit TUsrForm(QWidget *owner = nullptr);

    void LoadUser(const TUser &user);
    // Overwrites every field of the record, the expiry with the editor's date and time.
    void StoreUser(TUser &user) const;
    // A new UID in edUID.
    void btnGenUIDClick();

    QLineEdit *edUID = nullptr;
    QPushButton *btnGenUID = nullptr;
    QLineEdit *edName = nullptr;
    QPlainTextEdit *memInfo = nullptr;
    QLineEdit *edGSM = nullptr;
    QLineEdit *edEmail = nullptr;
    QDateTimeEdit *dtExpire = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    TInputError checkInput() const override;
    QWidget *fieldWidget(int field) const override;
};
