#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The modal boxes the program raises: the shared message box of the main window
// (TBaseForm::ShowMessageBox), the dialogs' own message boxes and the one-line input box. Each is
// described by a TPrompt, which the one prompt hook answers instead of a modal loop when set
// (tests, and nothing else, set it).
struct TPrompt
{
    enum TKind { pkMessage, pkInput };
    TKind Kind = pkMessage;
    QString Title; // the box's title; empty for the shared message box (the program's name)
    QString Text; // the message, or the input box's prompt
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons Buttons; // a message's buttons; an input box has OK and Cancel
    bool Masked = false; // an input box's entry is masked (a password or an access code)
    QString Value; // an input box's text: the one it starts with, then the one entered on OK
};

// Answers a prompt: the button pressed; for an input box Ok (Value taken) or Cancel; nothing to
// let the real box show.
using TPromptHook = std::function<std::optional<QMessageBox::StandardButton>(TPrompt &prompt)>;
// An empty hook gives the real boxes.
void SetPromptHook(TPromptHook hook);
// The hook's answer, or nothing for a real box (no hook, or the hook let the box show).
std::optional<QMessageBox::StandardButton> AnswerByHook(TPrompt &prompt);

// Shows the box over the owner; returns the button pressed.
QMessageBox::StandardButton ShowDialogMessage(QWidget *owner, const QString &text, const QString &title,
    QMessageBox::Icon icon, QMessageBox::StandardButtons buttons);

// Asks for one line of text, starting from `text`; true and the new text on OK, false and `text`
// untouched on Cancel.
bool InputQuery(QWidget *owner, const QString &caption, const QString &prompt, QString &text);
// The same with the entry masked, for a password or an access code.
bool InputPasswordQuery(QWidget *owner, const QString &caption, const QString &prompt, QString &text);
