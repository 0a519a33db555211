/*
 * Keeps a record's out-of-range number past the spin box's clamping, until the operator edits,
 * then reads the editor.
 */
#include "KeptNumber.h"

#include <QSpinBox>

void TKeptNumber::attach(QSpinBox *editor)
{
    m_editor = editor;
    QObject::connect(editor, &QSpinBox::valueChanged, editor, [this] { m_kept.reset(); });
}

void TKeptNumber::load(qint32 value)
{
    m_editor->setValue(value);
    if (value != m_editor->value())
        m_kept = value;
}

qint32 TKeptNumber::value() const
{
    return m_kept ? *m_kept : m_editor->value();
}
