/*
 * Raises modal message and one-line input boxes, each described by a TPrompt. A single
 * process-wide hook may answer the prompt first; only when it gives no answer does a real
 * QMessageBox or QInputDialog run.
 */
#include "DialogPrompts.h"

#include <QInputDialog>
#include <QLineEdit>

namespace {
TPromptHook &promptHook()
{
    // A function-local static, so the hook is created on first use and shared by all callers.
    static TPromptHook hook;
    return hook;
}
} // namespace

void SetPromptHook(TPromptHook hook)
{
    promptHook() = std::move(hook);
}

std::optional<QMessageBox::StandardButton> AnswerByHook(TPrompt &prompt)
{
    // An empty std::function tests false, giving nullopt and hence the real box; a set hook may
    // also return nullopt to let the box show.
    return promptHook() ? promptHook()(prompt) : std::nullopt;
}

QMessageBox::StandardButton ShowDialogMessage(QWidget *owner, const QString &text, const QString &title,
    QMessageBox::Icon icon, QMessageBox::StandardButtons buttons)
{
    TPrompt prompt;
    prompt.Title = title;
    prompt.Text = text;
    prompt.Icon = icon;
    prompt.Buttons = buttons;
    if (const auto answer = AnswerByHook(prompt))
        return *answer;
    QMessageBox box(icon, title, text, buttons, owner);
    // For standard buttons exec returns the clicked button's StandardButton value, hence the cast.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

namespace {
bool inputQuery(QWidget *owner, const QString &caption, const QString &label, QString &text, bool masked)
{
    TPrompt prompt;
    prompt.Kind = TPrompt::pkInput;
    prompt.Title = caption;
    prompt.Text = label;
    prompt.Buttons = QMessageBox::Ok | QMessageBox::Cancel;
    prompt.Masked = masked;
    prompt.Value = text;
    // A hook answers through prompt.Value: any answer other than Ok counts as Cancel, and only Ok
    // copies Value back into the caller's text.
    if (const auto answer = AnswerByHook(prompt)) {
        if (*answer != QMessageBox::Ok)
            return false;
        text = prompt.Value;
        return true;
    }
    QInputDialog dialog(owner);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(label);
    dialog.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    dialog.setTextValue(text);
    // Rejected or closed, text keeps its starting value.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    text = dialog.textValue();
    return true;
}
} // namespace

bool InputQuery(QWidget *owner, const QString &caption, const QString &prompt, QString &text)
{
    return inputQuery(owner, caption, prompt, text, false);
}

bool InputPasswordQuery(QWidget *owner, const QString &caption, const QString &prompt, QString &text)
{
    return inputQuery(owner, caption, prompt, text, true);
}
