// Feeds arbitrary bytes to the receiver frame automaton in arbitrary chunks and checks the frames
// against a plain reading of the framing; every frame is then encoded again and must read back.
#include "ProtocolAutomata.h"

#include <cstdint>
#include <cstdlib>

namespace {

struct Collector
{
    QList<QByteArray> frames;
    void onFrames(const TChangeArray &changes, int count)
    {
        if (count != changes.size())
            std::abort();
        for (const TChange &change : changes)
            frames.append(change.Data);
    }
};

QList<QByteArray> reference(QByteArrayView bytes, bool &open)
{
    QList<QByteArray> frames;
    qsizetype i = 0;
    open = false;
    while (i < bytes.size()) {
        const int length = static_cast<quint8>(bytes[i++]);
        if (length == 0)
            continue;
        if (bytes.size() - i < length) {
            open = true;
            break;
        }
        frames.append(bytes.sliced(i, length).toByteArray());
        i += length;
    }
    return frames;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte chooses the chunk size, so every split of the stream gets exercised.
    const qsizetype chunk = qsizetype(data[0] % 17) + 1;
    const QByteArrayView stream(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    TPARM7300 automaton;
    Collector collector;
    automaton.SetOnFrames(TOnFramesEvent(&collector, &Collector::onFrames));
    for (qsizetype i = 0; i < stream.size(); i += chunk)
        automaton.Feed(stream.sliced(i, std::min(chunk, stream.size() - i)));

    bool open = false;
    if (collector.frames != reference(stream, open) || automaton.inFrame() != open)
        std::abort();

    TPARM7300 echo;
    Collector echoed;
    echo.SetOnFrames(TOnFramesEvent(&echoed, &Collector::onFrames));
    for (const QByteArray &frame : collector.frames) {
        QByteArray wire;
        if (!automaton.Encode(frame, wire) || wire.size() != frame.size() + 1)
            std::abort();
        echo.Feed(wire);
    }
    if (echoed.frames != collector.frames || echo.inFrame())
        std::abort();
    return 0;
}
