#pragma once

#include "DialogPrompts.h"

#include <QMainWindow>
#include <QMessageBox>

enum class TMsgKind { mkError, mkQuestion, mkWarning, mkInformation };

// Base of the main window: the start and stop operations the program calls in order, and the
// shared modal message box.
class TBaseForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TBaseForm(QWidget *parent = nullptr);

    virtual void PrepareForm() { }
    virtual void StartForm() { }
    virtual void SaveForm() { }

    // Shows a modal box with the text, icon and buttons; returns the button pressed. Tests answer
    // it through the prompt hook (SetPromptHook), where it is the prompt with an empty title.
    static QMessageBox::StandardButton ShowMessageBox(
        const QString &text, TMsgKind kind, QMessageBox::StandardButtons buttons);

    // Once set, no box waits for an operator any more: its text goes to standard error and the
    // answer is NoButton. Set when the program is told to end by a termination signal.
    static void setUnattended(bool unattended);
    static bool unattended();
};
