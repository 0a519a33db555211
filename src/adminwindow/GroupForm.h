#pragma once

#include "InputDialog.h"

class QLineEdit;
class QPushButton;
class TGroup;

// The group dialog (caption "Group"); the template actions show it captioned "Template".
class TGroupForm : public TInputDialog
{
    Q_OBJECT
public:
    explicit TGroupForm(QWidget *owner = nullptr);

    void LoadGroup(const TGroup &group);
    void StoreGroup(TGroup &group) const;

    QLineEdit *edName = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    TInputError checkInput() const override;
    QWidget *fieldWidget(int field) const override;
};
