/*
 * Implements the base window's shared message box. One process-wide flag decides its route: when
 * unattended, the text goes to standard error; otherwise the prompt hook may answer; only then is
 * a real modal box shown.
 */
#include "BaseForm.h"

#include <QApplication>
#include <QTextStream>

namespace {
// One flag for the whole process, not for each window.
bool unattendedFlag = false;
} // namespace

TBaseForm::TBaseForm(QWidget *parent)
    : QMainWindow(parent)
{ }

void TBaseForm::setUnattended(bool unattended)
{
    unattendedFlag = unattended;
}

bool TBaseForm::unattended()
{
    return unattendedFlag;
}

QMessageBox::StandardButton TBaseForm::ShowMessageBox(
    const QString &text, TMsgKind kind, QMessageBox::StandardButtons buttons)
{
    if (unattendedFlag) {
        // CRLF pairs become spaces so the message stays on one line; a lone LF is left as it is.
        QTextStream(stderr) << QApplication::applicationName() << ": "
                            << QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" ")) << Qt::endl;
        return QMessageBox::NoButton;
    }
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (kind) {
    case TMsgKind::mkError:
        icon = QMessageBox::Critical;
        break;
    case TMsgKind::mkQuestion:
        icon = QMessageBox::Question;
        break;
    case TMsgKind::mkWarning:
        icon = QMessageBox::Warning;
        break;
    case TMsgKind::mkInformation:
        icon = QMessageBox::Information;
        break;
    }
    TPrompt prompt;
    prompt.Text = text;
    prompt.Icon = icon;
    prompt.Buttons = buttons;
    // When the hook supplies an answer, no box is shown.
    if (const auto answer = AnswerByHook(prompt))
        return *answer;
    // The box is parented to the active window, which may be null when none is active.
    QMessageBox box(
        icon, QApplication::applicationDisplayName(), text, buttons, QApplication::activeWindow());
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
