#pragma once

#include "Handlers.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// One finished frame: its payload and the local time at which its last byte was processed.
struct TChange
{
    double Time = 0; // day-count date-time
    QByteArray Data;
    quint32 Flag = 0;
};
using TChangeArray = QList<TChange>;

// Receives the frames finished by one Feed, in arrival order, with their count.
using TOnFramesEvent = THandler<const TChangeArray &, int>;

// Turns a received byte stream, in chunks of any size, into finished frames and wraps outgoing
// payloads into frames. Derived automata fix the framing through Step and Encode.
class TProtocolAutomata
{
public:
    TProtocolAutomata();
    virtual ~TProtocolAutomata();
    TProtocolAutomata(const TProtocolAutomata &) = delete;
    TProtocolAutomata &operator=(const TProtocolAutomata &) = delete;

    virtual void Reset();
    virtual QString GetName() const;
    virtual int GetVersion() const;

    // Steps through every byte; the frames finished by them reach the frames callback together.
    void Feed(QByteArrayView bytes);
    // Wraps one payload into a frame; false (and out empty) when the framing cannot carry it.
    virtual bool Encode(QByteArrayView payload, QByteArray &out) const = 0;
    // The text's single-byte characters (in the configured code page) as the payload.
    bool EncodeText(const QString &text, QByteArray &out) const;

    // Replaces the callback only when it is a different one.
    void SetOnFrames(const TOnFramesEvent &handler);
    const TOnFramesEvent &onFrames() const { return m_onFrames; }

    // Takes one byte; a frame it finishes waits in Pending until the next Feed delivers it.
    virtual void Step(quint8 byte) = 0;
    const TChangeArray &pending() const { return m_finished; }

protected:
    // Appends a finished frame stamped with the current time.
    virtual TChange &NewChange();

private:
    TOnFramesEvent m_onFrames;
    TChangeArray m_finished;
    std::optional<double> m_stamp; // the time of the chunk being fed
    bool m_feeding = false;
};

// The RM7300 framing: one length byte (1 to 255), then that many payload bytes; a zero length
// byte between frames is skipped. There is no resynchronisation: only Reset ends a cut-off frame.
class TPARM7300 : public TProtocolAutomata
{
public:
    static constexpr int MaxPayload = 255;

    TPARM7300();

    void Reset() override;
    QString GetName() const override;
    int GetVersion() const override;
    bool Encode(QByteArrayView payload, QByteArray &out) const override;

    void Step(quint8 byte) override;
    // True while a frame has been started but not finished.
    bool inFrame() const { return m_state != 0; }

protected:
    TChange &NewChange() override;

private:
    quint8 m_state = 0;
    int m_expected = 0;
    QByteArray m_frame;
};
