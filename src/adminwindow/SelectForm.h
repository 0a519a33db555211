#pragma once

#include <QDialog>
#include <QList>

class QLabel;
class QListWidget;
class QPushButton;

// Picks several records from a list: the caller sets the caption and lbInfo, adds entries (a text
// and the record it stands for), runs the dialog and, after OK, uses the records ticked.
class TSelectForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSelectForm(QWidget *owner = nullptr);

    // Adds an unticked entry; entries stay sorted by text, ignoring case.
    void AddEntry(const QString &text, void *object);
    void clearEntries();
    int entryCount() const;
    // The records of the ticked entries, in list order.
    QList<void *> checkedObjects() const;
    template <class T> QList<T *> Checked() const
    {
        QList<T *> records;
        for (void *object : checkedObjects())
            records.append(static_cast<T *>(object));
        return records;
    }

    QLabel *lbInfo = nullptr;
    QListWidget *clbSelection = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};
