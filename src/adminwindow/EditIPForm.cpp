/*
 * Shows a small tool-window dialog holding a single address editor preset to 127.0.0.1. OK is
 * wired to accept and Cancel to reject, so the caller runs the dialog with exec and reads edIP
 * after an accepted result.
 */
#include "EditIPForm.h"

#include "IPEdit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TEditIPForm::TEditIPForm(QWidget *owner)
    : QDialog(owner, Qt::Tool)
{
    setObjectName(QStringLiteral("EditIPForm"));
    setWindowTitle(QStringLiteral("IP"));
    setSizeGripEnabled(true);

    edIP = new TIPEdit(this);
    edIP->setObjectName(QStringLiteral("edIP"));
    edIP->setText(QStringLiteral("127.0.0.1"));
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Being the default button, OK is triggered by Enter; the focused octet field still normalizes
    // itself through editingFinished.
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(edIP);
    layout->addLayout(buttons);
    // The dialog opens at least 172 by 68 pixels, or larger when the layout's size hint needs it.
    resize(qMax(172, sizeHint().width()), qMax(68, sizeHint().height()));
}
