/*
 * Provides an IPv4 address editor: a frame holding four single-octet line edits separated by dot
 * labels, positioned by hand in layoutFields. Fields accept only digits, jump ahead on '.', and
 * reduce their text to 0..255 on Enter or focus loss. The panel reads and writes the address as
 * text or as a 32-bit number with the first field most significant. The fields and the panel share
 * m_skipClick and m_focusReason, through which clicks are reported as OnClick/OnDblClick and focus
 * entering from outside is redirected and signalled as entered.
 */
#include "IPEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpressionValidator>

namespace {

// The whole-number value of an octet text modulo 256, as the field shows it after leaving; 0 for
// a text that is not a whole number.
int octetOf(QStringView text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return 0;
    // Folding a negative remainder up gives values such as -1 → 255 and 300 → 44.
    return static_cast<int>(((value % 256) + 256) % 256);
}

} // namespace

TIPByteEdit::TIPByteEdit(TIPEdit *owner, int position)
    : QLineEdit(QStringLiteral("0"), owner)
    , m_owner(owner)
    , m_position(position)
{
    setObjectName(QStringLiteral("IPByte%1").arg(position + 1));
    setFrame(false);
    // Three digits cap the text at 999, which normalize then reduces, e.g. "300" → "44".
    setMaxLength(3);
    setAlignment(Qt::AlignCenter);
    setTextMargins(0, 0, 0, 0);
    // Typed keys are filtered below; the validator also keeps pasted text to digits.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), this));
    // Enter confirms the dialog without leaving the field: bring the field into range first.
    connect(this, &QLineEdit::editingFinished, this, &TIPByteEdit::normalize);
}

void TIPByteEdit::normalize()
{
    // Also strips leading zeros ("007" → "7"); text is only set when it differs, so an unchanged
    // field emits no textChanged and hence no OnChange.
    const QString normal = QString::number(octetOf(text()));
    if (normal != text())
        setText(normal);
}

void TIPByteEdit::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    // Only a single printable character without Control, Alt or Meta is filtered; everything else
    // goes to the base class.
    const bool character = typed.size() == 1 && typed[0].isPrint()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!character) {
        // Backspace, editing and navigation keys and shortcuts work as in any edit.
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QChar c = typed[0];
    if (c == QLatin1Char('.')) {
        event->accept();
        // In the last field '.' is swallowed. Otherwise focus moves to the next field, and the
        // next mouse release in any field is kept from emitting OnClick.
        if (m_position < 3) {
            m_owner->m_skipClick = true;
            m_owner->field(m_position + 1)->setFocus(Qt::TabFocusReason);
        }
        return;
    }
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Any other printable character is dropped.
    event->accept();
}

void TIPByteEdit::focusOutEvent(QFocusEvent *event)
{
    // Normalizing before the base handler means the field is already in range when the focus
    // leaves it.
    normalize();
    QLineEdit::focusOutEvent(event);
}

void TIPByteEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    // A release consumes a pending m_skipClick instead of emitting OnClick.
    if (m_owner->m_skipClick)
        m_owner->m_skipClick = false;
    else
        emit m_owner->OnClick();
}

void TIPByteEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    emit m_owner->OnDblClick();
}

TIPEdit::TIPEdit(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("IPEdit"));
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    for (int i = 0; i < 4; ++i) {
        auto *field = new TIPByteEdit(this, i);
        // Every field whose text changes emits OnChange, so setValue or setText can raise up to
        // four OnChange signals.
        connect(field, &QLineEdit::textChanged, this, &TIPEdit::OnChange);
        field->installEventFilter(this);
        m_fields[static_cast<size_t>(i)] = field;
        // The fourth label has no text and stays hidden; it exists only so that fields and dots
        // pair up by index.
        auto *dot = new QLabel(i < 3 ? QStringLiteral(".") : QString(), this);
        dot->setObjectName(QStringLiteral("IPDot%1").arg(i + 1));
        dot->setAlignment(Qt::AlignCenter);
        dot->adjustSize();
        dot->installEventFilter(this);
        dot->setVisible(i < 3);
        m_dots[static_cast<size_t>(i)] = dot;
    }
    // Focus given to the panel goes to the first field.
    setFocusProxy(m_fields[0]);
    // The application-wide signal lets the panel notice when focus enters any of its fields from
    // outside.
    connect(qApp, &QApplication::focusChanged, this, &TIPEdit::focusChanged);
    resize(sizeHint());
    layoutFields();
}

TIPEdit::~TIPEdit()
{
    // A focused panel loses the focus in QWidget's destructor, when this is no longer a TIPEdit:
    // the application's focus change must not reach it then.
    disconnect(qApp, &QApplication::focusChanged, this, &TIPEdit::focusChanged);
}

QString TIPEdit::Text() const
{
    QStringList parts;
    for (const TIPByteEdit *field : m_fields)
        parts << field->text();
    return parts.join(QLatin1Char('.'));
}

void TIPEdit::setText(const QString &text)
{
    // The appended dot terminates the last part. Missing parts leave the remaining fields
    // unchanged, and parts beyond four are ignored: "10.1" sets only the first two fields, and an
    // empty text sets the first field to 0.
    const QString terminated = text.trimmed() + QLatin1Char('.');
    qsizetype start = 0;
    for (int i = 0; i < 4; ++i) {
        const qsizetype dot = terminated.indexOf(QLatin1Char('.'), start);
        if (dot < 0)
            break;
        m_fields[static_cast<size_t>(i)]->setText(
            QString::number(octetOf(QStringView(terminated).mid(start, dot - start))));
        start = dot + 1;
    }
}

quint32 TIPEdit::Value() const
{
    quint32 value = 0;
    // Each field counts as leaving it would make it, so a field still being typed in cannot spill
    // into its neighbour's byte.
    for (const TIPByteEdit *field : m_fields)
        value = (value << 8) | static_cast<quint32>(octetOf(field->text()));
    return value;
}

void TIPEdit::setValue(quint32 value)
{
    for (int i = 0; i < 4; ++i)
        m_fields[static_cast<size_t>(i)]->setText(QString::number((value >> (24 - 8 * i)) & 0xFF));
}

void TIPEdit::SetEnabled(bool enabled)
{
    // Unlike setEnabled alone, this also records the state and sets each field and dot explicitly.
    m_enabled = enabled;
    setEnabled(enabled);
    for (int i = 0; i < 4; ++i) {
        m_fields[static_cast<size_t>(i)]->setEnabled(enabled);
        m_dots[static_cast<size_t>(i)]->setEnabled(enabled);
    }
}

void TIPEdit::setBorderStyle(bool single)
{
    setFrameStyle(single ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
    layoutFields();
}

void TIPEdit::setColor(const QColor &color)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, color);
    palette.setColor(QPalette::Window, color);
    setPalette(palette);
}

TIPEdit::Metrics TIPEdit::metrics(int panelWidth) const
{
    const QFontMetrics fm(m_dots[0]->font());
    Metrics m;
    m.border = 2 * frameWidth();
    m.dotWidth = m_dots[0]->width();
    // The width left after the border and three dots is split four ways, but never below the width
    // of "000"; e.g. 120 pixels with no border and 4-pixel dots gives fields of 27 pixels.
    m.fieldWidth
        = qMax((panelWidth - m.border - 3 * m.dotWidth) / 4, fm.horizontalAdvance(QStringLiteral("000")));
    m.textHeight = fm.height();
    return m;
}

QSize TIPEdit::minimumSizeHint() const
{
    // A width of 0 forces every field down to its "000" floor, which makes this the smallest
    // usable panel.
    const Metrics m = metrics(0);
    return QSize(m.border + 4 * m.fieldWidth + 3 * m.dotWidth, m.textHeight + m.border);
}

QSize TIPEdit::sizeHint() const
{
    const QSize minimum = minimumSizeHint();
    // The preferred size is at least four times the width of "0000" and at least 21 pixels high.
    return QSize(qMax(minimum.width(), 4 * QFontMetrics(font()).horizontalAdvance(QStringLiteral("0000"))),
        qMax(minimum.height(), 21));
}

void TIPEdit::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    layoutFields();
}

void TIPEdit::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // After a font or style change the dot widths change, so both the dots and the field
        // geometry are recomputed.
        for (QLabel *dot : m_dots)
            dot->adjustSize();
        layoutFields();
    }
}

void TIPEdit::layoutFields()
{
    // A panel smaller than its fields need grows to the minimum instead (its minimum size keeps
    // layouts from going below it).
    setMinimumSize(minimumSizeHint());
    const Metrics m = metrics(width());
    // A panel that is too small is enlarged to its minimum and left for the resulting resize event
    // to lay out.
    if (height() < m.textHeight + m.border || width() < m.border + 4 * m.fieldWidth + 3 * m.dotWidth) {
        resize(qMax(width(), minimumWidth()), qMax(height(), minimumHeight()));
        return;
    }
    const QRect client = contentsRect();
    // The text row is centred vertically in the contents rectangle.
    const int top = client.top() + (client.height() - m.textHeight) / 2;
    for (int i = 0; i < 4; ++i) {
        // Field i starts after i field-plus-dot steps, and dot i sits right after field i.
        m_fields[static_cast<size_t>(i)]->setGeometry(
            client.left() + i * (m.dotWidth + m.fieldWidth), top, m.fieldWidth, m.textHeight);
        m_dots[static_cast<size_t>(i)]->setGeometry(
            client.left() + m.fieldWidth + i * (m.dotWidth + m.fieldWidth), top, m.dotWidth, m.textHeight);
    }
}

void TIPEdit::focusChanged(QWidget *from, QWidget *to)
{
    // Only focus arriving from outside the panel counts; moves between its own fields are ignored.
    if (!to || !isAncestorOf(to) || (from && isAncestorOf(from)))
        return;
    // Coming in by keyboard always starts at the first field; a click keeps the field clicked.
    if (m_focusReason != Qt::MouseFocusReason && to != m_fields[0])
        m_fields[0]->setFocus(Qt::OtherFocusReason);
    emit entered();
}

bool TIPEdit::eventFilter(QObject *watched, QEvent *event)
{
    // Records the reason of every focus-in on a watched field or dot, for focusChanged to use.
    if (event->type() == QEvent::FocusIn)
        m_focusReason = static_cast<QFocusEvent *>(event)->reason();
    for (QLabel *dot : m_dots) {
        if (watched != dot)
            continue;
        // Clicks on the dots are reported as clicks on the panel.
        if (event->type() == QEvent::MouseButtonRelease)
            emit OnClick();
        else if (event->type() == QEvent::MouseButtonDblClick)
            emit OnDblClick();
    }
    return QFrame::eventFilter(watched, event);
}
