#pragma once

#include <QFrame>
#include <QLineEdit>

#include <array>

class QLabel;
class TIPEdit;

// One octet field of an address: digits only, at most three, centred, no border.
class TIPByteEdit : public QLineEdit
{
    Q_OBJECT
public:
    TIPByteEdit(TIPEdit *owner, int position);
    int position() const { return m_position; }
    // The field's text as leaving the field makes it: its whole-number value modulo 256.
    void normalize();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    TIPEdit *m_owner;
    int m_position;
};

// An IPv4 address entry: four octet fields separated by dots on a flat panel.
class TIPEdit : public QFrame
{
    Q_OBJECT
public:
    explicit TIPEdit(QWidget *parent = nullptr);
    ~TIPEdit() override;

    // The four fields' texts joined with ".".
    QString Text() const;
    // Trims the text and takes up to four "."-terminated parts, each modulo 256; fields without a
    // part keep their text, a part that is not a whole number gives 0.
    void setText(const QString &text);
    // The first field in the most significant byte (127.0.0.1 is 0x7F000001).
    quint32 Value() const;
    void setValue(quint32 value);
    bool Enabled() const { return m_enabled; }
    // Sets the panel, the fields and the dots.
    void SetEnabled(bool enabled);
    // A single line border or none.
    void setBorderStyle(bool single);
    void setColor(const QColor &color);

    TIPByteEdit *field(int index) const { return m_fields[static_cast<size_t>(index)]; }
    QLabel *dot(int index) const { return m_dots[static_cast<size_t>(index)]; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void OnChange();
    void OnClick();
    void OnDblClick();
    // The focus came into the panel from outside and sits on a field.
    void entered();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class TIPByteEdit;
    struct Metrics
    {
        int border;
        int dotWidth;
        int fieldWidth;
        int textHeight;
    };
    Metrics metrics(int panelWidth) const;
    void layoutFields();
    void focusChanged(QWidget *from, QWidget *to);

    std::array<TIPByteEdit *, 4> m_fields {};
    std::array<QLabel *, 4> m_dots {};
    bool m_enabled = true;
    bool m_skipClick = false;
    Qt::FocusReason m_focusReason = Qt::OtherFocusReason;
};
