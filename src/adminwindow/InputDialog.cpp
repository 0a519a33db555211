/*
 * Builds the parts the record dialogs share: an error balloon that points at a field, line edits,
 * a password reveal box, and a base dialog whose OK runs the subclass's check before closing.
 * TInputDialog::done is the one gate. An accepted result first goes through checkInput; a failing
 * check is reported through m_error at the widget that fieldWidget maps its Field to, and the
 * dialog stays open.
 */
#include "InputDialog.h"

#include "Balloon.h"
#include "DialogHelpers.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The caption starts empty and is set on each report; the single message line is added once here
// and rewritten by every report.
TErrorBalloon::TErrorBalloon(QWidget *owner)
    : m_balloon(new TBalloon(owner))
    , m_line(new QLabel(m_balloon))
{
    m_line->setObjectName(QStringLiteral("ErrorLine"));
    m_balloon->setVertAnchor(0);
    m_balloon->setHorzAnchor(1);
    m_balloon->setCaption(QString());
    m_balloon->LoadIcon(QStringLiteral("ERROR"));
    m_balloon->AddLine(m_line);
    m_balloon->setTimeout(5000);
}

void TErrorBalloon::report(QWidget *field, const QString &message)
{
    m_balloon->setCaption(Translate("Error"));
    m_line->setText(Translate(message));
    m_balloon->setAnchorControl(field);
    m_balloon->Show();
    // Focus moves to the offending field so the operator can correct it at once; with no field the
    // balloon is still shown but focus stays where it is.
    if (field)
        field->setFocus(Qt::OtherFocusReason);
}

QLineEdit *NewLineEdit(QWidget *parent, const char *name, int limit)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // A limit of 0 or below leaves QLineEdit's own maximum length in place.
    if (limit > 0)
        edit->setMaxLength(limit);
    return edit;
}

QCheckBox *AddShowToggle(QLineEdit *edit, QWidget *parent, const char *name)
{
    edit->setEchoMode(QLineEdit::Password);
    auto *toggle = new QCheckBox(QStringLiteral("Show"), parent);
    toggle->setObjectName(QString::fromLatin1(name));
    // With NoFocus the box takes no keyboard focus, so tabbing passes from the password straight
    // to the next field.
    toggle->setFocusPolicy(Qt::NoFocus);
    // The edit is the connection's context, so the connection ends when the edit is destroyed.
    QObject::connect(toggle, &QCheckBox::toggled, edit,
        [edit](bool shown) { edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password); });
    return toggle;
}

TInputDialog::TInputDialog(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_error(this)
{ }

void TInputDialog::done(int result)
{
    // Only acceptance is checked; reject or any other result closes at once.
    if (result == QDialog::Accepted) {
        const TInputError error = checkInput();
        if (!error.ok()) {
            m_error.report(fieldWidget(error.Field), error.Message);
            // Returning without QDialog::done keeps the dialog open.
            return;
        }
    }
    // Hidden on every close, so a balloon left by an earlier failed OK does not outlive the
    // dialog.
    m_error.balloon()->Hide();
    QDialog::done(result);
}

QDialogButtonBox *TInputDialog::newOkCancel(QPushButton *&ok, QPushButton *&cancel)
{
    auto *buttons = new QDialogButtonBox(this);
    ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    // As the default button, OK is pressed by Enter, which also goes through the check in done.
    ok->setDefault(true);
    cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // QDialog::accept calls the virtual done with Accepted, so the check runs for the button as
    // well.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    return buttons;
}

void TInputDialog::setClientSize(int width, int height)
{
    // The designed size, unless the platform's fonts need more room for the controls.
    const QSize hint = sizeHint();
    setFixedSize(qMax(width, hint.width()), qMax(height, hint.height()));
}
