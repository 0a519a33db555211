#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// The modal boxes the dialogs raise themselves: a message box with a title of its own and the
// one-line input box. Tests answer them through the hooks instead of a modal loop.

// Shows the box over the owner; returns the button pressed.
QMessageBox::StandardButton ShowDialogMessage(QWidget *owner, const QString &text, const QString &title,
    QMessageBox::Icon icon, QMessageBox::StandardButtons buttons);

// Asks for one line of text, starting from `text`; true and the new text on OK, false and `text`
// untouched on Cancel.
bool InputQuery(QWidget *owner, const QString &caption, const QString &prompt, QString &text);
// The same with the entry masked, for a password or an access code.
bool InputPasswordQuery(QWidget *owner, const QString &caption, const QString &prompt, QString &text);

using TDialogMessageHook = std::function<QMessageBox::StandardButton(
    const QString &text, const QString &title, QMessageBox::Icon icon, QMessageBox::StandardButtons buttons)>;
using TInputQueryHook = std::function<bool(const QString &caption, const QString &prompt, QString &text)>;
// Empty hooks give the real boxes.
void SetDialogMessageHook(TDialogMessageHook hook);
void SetInputQueryHook(TInputQueryHook hook);
