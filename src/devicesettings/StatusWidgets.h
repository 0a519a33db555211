#pragma once

#include "SettingsSession.h"

#include <QColor>
#include <QWidget>

// The status bar across the bottom of the settings window: the status text in bold on its
// background, in a frame of the text colour; a set blink phase swaps the two colours. What it
// paints it also carries as its accessible name.
class TStatusImage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int BarHeight = 22;
    explicit TStatusImage(QWidget *parent = nullptr);

    void setState(const rm::TStatusState &state);
    const rm::TStatusState &State() const { return m_state; }
    // Where the text goes for a widget of this height (x 10, centred, rounded down).
    static QPoint textOrigin(int height, const QFontMetrics &metrics);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    rm::TStatusState m_state;
};

// The GSM signal strength: a bar from 0 to 31 in a colour, without text; its accessible name
// tells the position.
class TGauge : public QWidget
{
    Q_OBJECT
public:
    explicit TGauge(QWidget *parent = nullptr);

    void setPosition(int position, const QColor &colour);
    int Position() const { return m_position; }
    QColor Colour() const { return m_colour; }
    int Maximum() const { return rm::TGaugeState::Maximum; }
    QSize sizeHint() const override { return { 100, 14 }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_position = 0;
    QColor m_colour = Qt::green;
};

inline QColor toColor(rm::TRgb rgb)
{
    return QColor(QRgb(rgb));
}
