#pragma once

#include <QtGlobal>

#include <optional>

class QSpinBox;

// A number of a record shown in a spin box. A value the record holds outside the editor's range
// (port 0 of a device without streaming, port 80 of a server) is shown clamped but kept as it is
// unless the operator changes that editor: opening a dialog to change something else must not
// rewrite it.
class TKeptNumber
{
public:
    TKeptNumber() = default;
    TKeptNumber(const TKeptNumber &) = delete;
    TKeptNumber &operator=(const TKeptNumber &) = delete;

    // Follows the editor from now on; the object must stay where it is while the editor lives.
    void attach(QSpinBox *editor);
    void load(qint32 value);
    // The value loaded, or the editor's once the operator has changed it.
    qint32 value() const;

private:
    QSpinBox *m_editor = nullptr;
    std::optional<qint32> m_kept;
};
