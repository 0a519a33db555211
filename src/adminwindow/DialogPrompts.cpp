#include "DialogPrompts.h"

#include <QInputDialog>
#include <QLineEdit>

namespace {
TDialogMessageHook &messageHook()
{
    static TDialogMessageHook hook;
    return hook;
}

TInputQueryHook &inputHook()
{
    static TInputQueryHook hook;
    return hook;
}
} // namespace

void SetDialogMessageHook(TDialogMessageHook hook)
{
    messageHook() = std::move(hook);
}

void SetInputQueryHook(TInputQueryHook hook)
{
    inputHook() = std::move(hook);
}

QMessageBox::StandardButton ShowDialogMessage(QWidget *owner, const QString &text, const QString &title,
    QMessageBox::Icon icon, QMessageBox::StandardButtons buttons)
{
    if (messageHook())
        return messageHook()(text, title, icon, buttons);
    QMessageBox box(icon, title, text, buttons, owner);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

namespace {
bool inputQuery(QWidget *owner, const QString &caption, const QString &prompt, QString &text, bool masked)
{
    if (inputHook())
        return inputHook()(caption, prompt, text);
    QInputDialog dialog(owner);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    dialog.setTextValue(text);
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
