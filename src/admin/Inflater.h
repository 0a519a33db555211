#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>

namespace rm {

// Inflates one zlib stream (RFC 1950) handed over in pieces of any size, as it arrives. This is
// the one inflate loop of the program: whole buffers go through it too. Built on ISA-L where the
// build found it (more than twice zlib's speed on our answers), on zlib otherwise; both take and
// refuse the same streams.
class TInflater
{
public:
    // Receives the unpacked bytes in pieces of at most PieceSize; the bytes may be changed in
    // place. False stops the inflating with the fault the sink has set through Fail.
    using TSink = std::function<bool(char *data, qsizetype size)>;
    // Small enough that a piece is still in the processor's cache when the sink reads it.
    static constexpr qsizetype PieceSize = 64 * 1024;

    explicit TInflater(qsizetype maxSize);
    ~TInflater();
    TInflater(const TInflater &) = delete;
    TInflater &operator=(const TInflater &) = delete;

    // Takes the next piece of the stream. False, with a reason in Error(), for corrupt data, bytes
    // after the stream's end, or more than maxSize bytes unpacked; later calls then do nothing.
    bool Feed(QByteArrayView piece, const TSink &sink);
    // The input is complete: false when the stream is cut short (or failed before).
    bool finish();
    bool Failed() const { return !m_error.isEmpty(); }
    const QString &Error() const { return m_error; }
    qsizetype totalOut() const { return m_total; }
    // Stops with this reason (for a sink that refuses what it was given).
    void fail(const QString &reason);

    // "ISA-L" or "zlib": the inflater this build uses.
    static const char *backend();

private:
    struct Engine;
    bool header(QByteArrayView &piece);
    bool deliver(char *data, qsizetype size, const TSink &sink);

    std::unique_ptr<Engine> m_engine;
    qsizetype m_max;
    qsizetype m_total = 0;
    QString m_error;
    bool m_ended = false;
};

} // namespace rm
