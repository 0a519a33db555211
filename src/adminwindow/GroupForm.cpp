/*
 * Lets the operator edit a group's name through a single line edit. LoadGroup and StoreGroup copy
 * the name between the record and the editor, and on OK the name is checked by ValidateGroup.
 */
#include "GroupForm.h"

#include "GroupManager.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TGroupForm::TGroupForm(QWidget *owner)
    : TInputDialog(owner)
{
    setObjectName(QStringLiteral("GroupForm"));
    setWindowTitle(QStringLiteral("Group"));

    edName = NewLineEdit(this, "edName", 255);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Name"), edName);

    QDialogButtonBox *buttons = newOkCancel(btnOK, btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setClientSize(385, 73);
}

void TGroupForm::LoadGroup(const TGroup &group)
{
    edName->setText(group.Name);
}

void TGroupForm::StoreGroup(TGroup &group) const
{
    group.Name = edName->text();
}

TInputError TGroupForm::checkInput() const
{
    return ValidateGroup(edName->text());
}

// With only one field, every validation error points at the name editor, whatever field index is
// passed.
QWidget *TGroupForm::fieldWidget(int) const
{
    return edName;
}
