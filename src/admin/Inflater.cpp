#include "Inflater.h"

#include <QByteArray>

#include <algorithm>

#if defined(RM_HAVE_ISAL)
#include <isa-l/igzip_lib.h>
#else
#include <zlib.h>
#endif

namespace rm {

namespace {

// The most one call hands the engine: its counters are 32 bits wide.
constexpr qsizetype MaxCallInput = qsizetype(1) << 30;

QString corrupt()
{
    return QStringLiteral("the compressed data is damaged");
}

} // namespace

// One inflate call at a time: takes what it can of the input, fills the output it is given.
struct TInflater::Engine
{
    enum TStep { stMore, stEnd, stFault };

#if defined(RM_HAVE_ISAL)
    Engine()
    {
        isal_inflate_init(&state);
        // The two header bytes are checked and taken off by TInflater; the engine reads the deflate
        // data and checks the Adler-32 sum after it.
        state.crc_flag = ISAL_ZLIB_NO_HDR_VER;
    }
    static bool keepsHeader()
    {
        return false;
    }
    TStep step(const char *&in, qsizetype &inLeft, char *out, qsizetype &produced, qsizetype room)
    {
        state.next_in = reinterpret_cast<uint8_t *>(const_cast<char *>(in));
        state.avail_in = static_cast<uint32_t>(std::min(inLeft, MaxCallInput));
        const uint32_t given = state.avail_in;
        state.next_out = reinterpret_cast<uint8_t *>(out);
        state.avail_out = static_cast<uint32_t>(room);
        const int rc = isal_inflate(&state);
        const qsizetype used = given - state.avail_in;
        in += used;
        inLeft -= used;
        produced = room - state.avail_out;
        if (rc < 0 || rc == ISAL_NEED_DICT)
            return stFault;
        if (state.block_state != ISAL_BLOCK_FINISH)
            return stMore;
        // Bytes read ahead into the bit buffer past the stream's end count as not taken.
        const qsizetype readAhead = std::min<qsizetype>(state.read_in_length / 8, used);
        in -= readAhead;
        inLeft += readAhead;
        return stEnd;
    }
    inflate_state state;
#else
    Engine()
    {
        inflateInit(&zip);
    }
    ~Engine()
    {
        inflateEnd(&zip);
    }
    static bool keepsHeader()
    {
        return true;
    }
    TStep step(const char *&in, qsizetype &inLeft, char *out, qsizetype &produced, qsizetype room)
    {
        zip.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in));
        zip.avail_in = static_cast<uInt>(std::min(inLeft, MaxCallInput));
        const uInt given = zip.avail_in;
        zip.next_out = reinterpret_cast<Bytef *>(out);
        zip.avail_out = static_cast<uInt>(room);
        const int rc = inflate(&zip, Z_NO_FLUSH);
        const qsizetype used = given - zip.avail_in;
        in += used;
        inLeft -= used;
        produced = room - zip.avail_out;
        if (rc == Z_STREAM_END)
            return stEnd;
        return rc == Z_OK || rc == Z_BUF_ERROR ? stMore : stFault;
    }
    z_stream zip {};
#endif

    QByteArray out = QByteArray(PieceSize, Qt::Uninitialized);
    char head[2] = {};
    int headBytes = 0;
};

TInflater::TInflater(qsizetype maxSize)
    : m_engine(std::make_unique<Engine>())
    , m_max(maxSize)
{ }

TInflater::~TInflater() = default;

const char *TInflater::backend()
{
#if defined(RM_HAVE_ISAL)
    return "ISA-L";
#else
    return "zlib";
#endif
}

void TInflater::fail(const QString &reason)
{
    if (m_error.isEmpty())
        m_error = reason;
}

// The two-byte header is checked here for both engines, so that they refuse the same streams:
// deflate, a window of at most 32 KiB, the check bits right and no preset dictionary (the answers
// never use one).
bool TInflater::header(QByteArrayView &piece)
{
    Engine &e = *m_engine;
    while (e.headBytes < 2 && !piece.isEmpty()) {
        e.head[e.headBytes++] = piece.front();
        piece = piece.sliced(1);
    }
    if (e.headBytes < 2)
        return true;
    const auto cmf = static_cast<quint8>(e.head[0]);
    const auto flg = static_cast<quint8>(e.head[1]);
    if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7 || (cmf * 256 + flg) % 31 != 0 || (flg & 0x20) != 0) {
        fail(corrupt());
        return false;
    }
    e.headBytes = 3; // checked
    if (Engine::keepsHeader()) {
        const char *in = e.head;
        qsizetype left = 2;
        qsizetype produced = 0;
        if (e.step(in, left, e.out.data(), produced, PieceSize) == Engine::stFault || left != 0) {
            fail(corrupt());
            return false;
        }
    }
    return true;
}

bool TInflater::deliver(char *data, qsizetype size, const TSink &sink)
{
    if (size == 0)
        return true;
    if (size > m_max - m_total) {
        fail(QStringLiteral("the unpacked data exceeds %1 bytes").arg(m_max));
        return false;
    }
    m_total += size;
    if (!sink(data, size)) {
        fail(QStringLiteral("the unpacked data was refused"));
        return false;
    }
    return true;
}

bool TInflater::Feed(QByteArrayView piece, const TSink &sink)
{
    if (Failed())
        return false;
    if (m_ended) {
        if (!piece.isEmpty())
            fail(QStringLiteral("unexpected bytes after the compressed data"));
        return !Failed();
    }
    Engine &e = *m_engine;
    if (e.headBytes < 3 && (!header(piece) || e.headBytes < 3))
        return !Failed();
    const char *in = piece.data();
    qsizetype left = piece.size();
    while (true) {
        qsizetype produced = 0;
        const Engine::TStep step = e.step(in, left, e.out.data(), produced, PieceSize);
        if (!deliver(e.out.data(), produced, sink))
            return false;
        if (step == Engine::stFault) {
            fail(corrupt());
            return false;
        }
        if (step == Engine::stEnd) {
            m_ended = true;
            if (left > 0)
                fail(QStringLiteral("unexpected bytes after the compressed data"));
            return !Failed();
        }
        // A full output piece may leave more waiting inside the engine.
        if (left == 0 && produced < PieceSize)
            return true;
    }
}

bool TInflater::finish()
{
    if (!m_ended)
        fail(QStringLiteral("the compressed data ends before its end mark"));
    return !Failed();
}

} // namespace rm
