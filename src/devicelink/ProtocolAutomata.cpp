#include "ProtocolAutomata.h"

#include "CodePage.h"
#include "DateTimeDouble.h"
#include "DeviceLinkLog.h"

#include <cstring>
#include <utility>

TProtocolAutomata::TProtocolAutomata() = default;
TProtocolAutomata::~TProtocolAutomata() = default;

void TProtocolAutomata::Reset()
{
    m_finished.clear();
}

QString TProtocolAutomata::GetName() const
{
    return QStringLiteral("PA");
}

int TProtocolAutomata::GetVersion() const
{
    return 2;
}

void TProtocolAutomata::Feed(QByteArrayView bytes)
{
    m_stamp.reset();
    m_feeding = true;
    for (char c : bytes)
        Step(static_cast<quint8>(c));
    m_feeding = false;
    if (m_finished.isEmpty())
        return;
    // Frames carry passwords and settings: their message code and size only.
    if (lcDeviceLink().isDebugEnabled()) {
        for (const TChange &frame : std::as_const(m_finished))
            qCDebug(lcDeviceLink, "frame received: code %d, %lld bytes",
                frame.Data.isEmpty() ? -1 : quint8(frame.Data[0]), static_cast<long long>(frame.Data.size()));
    }
    if (!m_onFrames) {
        // Nobody listens: the frames are dropped, as a delivery would have dropped them.
        m_finished.clear();
        return;
    }
    // The callback may feed or reset this automaton again; hand it a list of its own.
    const TChangeArray frames = std::exchange(m_finished, {});
    m_onFrames(frames, int(frames.size()));
}

bool TProtocolAutomata::EncodeText(const QString &text, QByteArray &out) const
{
    return Encode(rm::toAnsi(text), out);
}

void TProtocolAutomata::SetOnFrames(const TOnFramesEvent &handler)
{
    if (!m_onFrames.sameAs(handler))
        m_onFrames = handler;
}

TChange &TProtocolAutomata::NewChange()
{
    // Reading the local time costs more than stepping a frame; the frames of one chunk are
    // finished within microseconds of each other, so they share one reading.
    if (!m_stamp || !m_feeding)
        m_stamp = rm::nowAsDouble();
    m_finished.append(TChange { *m_stamp, QByteArray(), 0 });
    return m_finished.last();
}

TPARM7300::TPARM7300()
{
    m_frame.reserve(MaxPayload);
}

void TPARM7300::Reset()
{
    TProtocolAutomata::Reset();
    m_state = 0;
    m_expected = 0;
    m_frame.clear();
}

QString TPARM7300::GetName() const
{
    return TProtocolAutomata::GetName() + QStringLiteral("_RM7300");
}

int TPARM7300::GetVersion() const
{
    return TProtocolAutomata::GetVersion() * 256 + 2;
}

bool TPARM7300::Encode(QByteArrayView payload, QByteArray &out) const
{
    // A length byte cannot describe an empty or a longer payload; sending it anyway would shift
    // every later frame on the receiver's side.
    if (payload.isEmpty() || payload.size() > MaxPayload) {
        out.clear();
        return false;
    }
    out.resize(payload.size() + 1);
    out[0] = static_cast<char>(payload.size());
    std::memcpy(out.data() + 1, payload.data(), size_t(payload.size()));
    return true;
}

void TPARM7300::Step(quint8 byte)
{
    if (m_state == 0) {
        if (byte != 0) {
            m_expected = byte;
            m_state = 1;
        }
        return;
    }
    m_frame.append(static_cast<char>(byte));
    if (m_frame.size() == m_expected) {
        NewChange();
        m_frame.clear();
        m_state = 0;
    }
}

TChange &TPARM7300::NewChange()
{
    TChange &change = TProtocolAutomata::NewChange();
    change.Data = m_frame;
    return change;
}
