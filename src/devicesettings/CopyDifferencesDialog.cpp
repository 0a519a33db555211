/*
 * Builds a confirmation dialog that shows the copy's file name under a caption, lists the given
 * change lines one per row above a note, and ends the dialog with accept on OK and reject on
 * Cancel.
 */
#include "CopyDifferencesDialog.h"

#include "DialogHelpers.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

TCopyDifferencesDialog::TCopyDifferencesDialog(
    const QString &fileName, const QStringList &lines, QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("CopyDifferencesDialog"));
    setWindowTitle(Translate("Load Copy"));
    lbFile = new QLabel(
        Translate("Changes from the receiver's settings to the copy:") + QLatin1Char('\n') + fileName, this);
    lbFile->setObjectName(QStringLiteral("lbFile"));
    lbFile->setWordWrap(true);
    lbDifferences = new QListWidget(this);
    lbDifferences->setObjectName(QStringLiteral("lbDifferences"));
    // Each string becomes one row, in the given order; an empty list leaves the list blank.
    lbDifferences->addItems(lines);
    lbDifferences->setAccessibleName(Translate("Changes"));
    auto *note = new QLabel(Translate("OK puts these values into the settings; \"Upload Changes\" or \"OK\" "
                                      "writes them to the receiver."),
        this);
    note->setWordWrap(true);
    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbFile);
    // Stretch factor 1 gives the list all the spare height when the dialog is resized.
    layout->addWidget(lbDifferences, 1);
    layout->addWidget(note);
    layout->addWidget(Buttons);
    resize(560, 420);
}
