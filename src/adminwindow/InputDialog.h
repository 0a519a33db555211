#pragma once

#include "DialogValidation.h"

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QPushButton;
class QLabel;
class QLineEdit;
class TBalloon;

// The error balloon of a dialog: shown above the offending field, its tail at the middle of the
// field's top edge, hiding itself after five seconds.
class TErrorBalloon
{
public:
    explicit TErrorBalloon(QWidget *owner);
    // Shows the translated title "Error" and the translated message pointing at the field.
    void report(QWidget *field, const QString &message);
    TBalloon *balloon() const { return m_balloon; }
    QLabel *messageLine() const { return m_line; }

private:
    TBalloon *m_balloon;
    QLabel *m_line;
};

// A one-line edit with its object name and, when above 0, its character limit.
QLineEdit *NewLineEdit(QWidget *parent, const char *name, int limit);

// Masks a password edit and returns a "Show" box that reveals it while ticked (unticked at first).
QCheckBox *AddShowToggle(QLineEdit *edit, QWidget *parent, const char *name);

// A dialog for one record: OK checks the input and keeps the dialog open, with the error balloon
// at the offending field, until the input is acceptable; Cancel closes it without any check.
class TInputDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TInputDialog(QWidget *owner);

    void done(int result) override;
    TErrorBalloon &errorBalloon() { return m_error; }

protected:
    // The first rule the input breaks, with a field of the dialog's own enumeration.
    virtual TInputError checkInput() const = 0;
    virtual QWidget *fieldWidget(int field) const = 0;
    // OK (default) and Cancel in a button box, wired to accept and reject.
    QDialogButtonBox *newOkCancel(QPushButton *&ok, QPushButton *&cancel);
    // A fixed, non-resizable window of the client size, centred on the owner.
    void setClientSize(int width, int height);

private:
    TErrorBalloon m_error;
};
