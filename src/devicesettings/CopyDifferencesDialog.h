#pragma once

#include <QDialog>
#include <QStringList>

class QDialogButtonBox;
class QLabel;
class QListWidget;

// What loading a settings copy would change: one line per field from the receiver's values to
// the copy's. OK takes the copy's values into the window; nothing is sent until the operator saves.
class TCopyDifferencesDialog : public QDialog
{
    Q_OBJECT
public:
    TCopyDifferencesDialog(const QString &fileName, const QStringList &lines, QWidget *owner = nullptr);

    QLabel *lbFile = nullptr;
    QListWidget *lbDifferences = nullptr;
    QDialogButtonBox *Buttons = nullptr;
};
