/*
 * Lets the operator tick any number of entries, where each entry ties a text to an opaque pointer
 * supplied by the caller. The caller fills the list with AddEntry, runs the dialog, and after OK
 * reads the ticked pointers back through checkedObjects or the typed Checked. The list keeps
 * itself sorted as entries arrive, so callers may add them in any order.
 */
#include "SelectForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// CustomizeWindowHint with only the title hint keeps the title bar but drops the default window
// buttons such as close, so the dialog is left through its own buttons or the keyboard.
TSelectForm::TSelectForm(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("SelectForm"));
    lbInfo = new QLabel(QStringLiteral("Select:"), this);
    lbInfo->setObjectName(QStringLiteral("lbInfo"));
    clbSelection = new QListWidget(this);
    clbSelection->setObjectName(QStringLiteral("clbSelection"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbInfo);
    layout->addWidget(clbSelection, 1);
    layout->addLayout(buttons);
    setMinimumSize(480, 114);
    resize(480, 259);
    setSizeGripEnabled(true);
}

void TSelectForm::AddEntry(const QString &text, void *object)
{
    // After every entry that sorts before or equal to the text, so equal texts keep their order.
    int low = 0;
    // Binary search for the first row whose text sorts after the new one. For rows "a", "B", "c",
    // adding "b" compares equal to "B", moves past it and lands at row 2.
    int high = clbSelection->count();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (QString::compare(clbSelection->item(middle)->text(), text, Qt::CaseInsensitive) <= 0)
            low = middle + 1;
        else
            high = middle;
    }
    const int row = low;
    auto *item = new QListWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    // The pointer is kept as a number in the item's user data. The list never dereferences it, and
    // checkedObjects casts it back.
    item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
    clbSelection->insertItem(row, item);
}

void TSelectForm::clearEntries()
{
    clbSelection->clear();
}

int TSelectForm::entryCount() const
{
    return clbSelection->count();
}

QList<void *> TSelectForm::checkedObjects() const
{
    QList<void *> objects;
    for (int row = 0; row < clbSelection->count(); ++row) {
        const QListWidgetItem *item = clbSelection->item(row);
        if (item->checkState() == Qt::Checked)
            objects.append(reinterpret_cast<void *>(item->data(Qt::UserRole).value<quintptr>()));
    }
    return objects;
}
