#include "FetchIntake.h"

#include "Inflater.h"
#include "RecordStream.h"

TFetchIntake::TFetchIntake(QByteArrayView key, qsizetype maxStream, std::function<void()> notify)
    : m_key(key.toByteArray())
    , m_maxStream(maxStream)
    , m_notify(std::move(notify))
{
    m_free.reserve(UnpackedPieces);
    m_decodeThread = std::thread([this] { decode(); });
    m_inflateThread = std::thread([this] { inflate(); });
}

TFetchIntake::~TFetchIntake()
{
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
    }
    m_wakeInflate.notify_all();
    m_wakeDecode.notify_all();
    m_inflateThread.join();
    m_decodeThread.join();
    // The containers decoded for nothing go with the intake; freeing a million records takes a
    // while, but only an abandoned answer gets here with them.
}

void TFetchIntake::push(const QByteArray &piece)
{
    if (piece.isEmpty())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(piece);
        m_queued += piece.size();
        if (m_queued >= MaxQueued)
            m_full = true;
    }
    m_wakeInflate.notify_one();
}

void TFetchIntake::End()
{
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
    }
    m_wakeInflate.notify_one();
}

bool TFetchIntake::hasRoom() const
{
    std::lock_guard lock(m_mutex);
    return m_queued < MaxQueued;
}

bool TFetchIntake::Done() const
{
    std::lock_guard lock(m_mutex);
    return m_done;
}

TFetchIntake::TOutcome TFetchIntake::take()
{
    std::lock_guard lock(m_mutex);
    return std::move(m_outcome);
}

bool TFetchIntake::deliver(const char *data, qsizetype size, qsizetype position)
{
    TPiece piece;
    {
        std::unique_lock lock(m_mutex);
        m_wakeInflate.wait(
            lock, [this] { return m_cancelled || !m_free.empty() || m_pieces < UnpackedPieces; });
        if (m_cancelled)
            return false;
        if (!m_free.empty()) {
            piece = std::move(m_free.back());
            m_free.pop_back();
        } else {
            ++m_pieces;
        }
    }
    // Room is made only when the decoding falls behind: mostly it keeps up with two or three
    // pieces, and an answer of a few megabytes should not cost two more.
    if (!piece.Bytes)
        piece.Bytes.reset(new char[rm::TInflater::PieceSize]);
    // Unscrambled while copied out of the inflater's buffer: one pass over the bytes.
    ScrambleBytes(m_key, data, piece.Bytes.get(), size, position);
    piece.Size = size;
    {
        std::lock_guard lock(m_mutex);
        m_unpacked.push_back(std::move(piece));
    }
    m_wakeDecode.notify_one();
    return true;
}

void TFetchIntake::inflate()
{
    rm::TInflater inflater(m_maxStream);
    qsizetype position = 0;
    const rm::TInflater::TSink sink = [this, &position](char *data, qsizetype size) {
        if (!deliver(data, size, position))
            return false;
        position += size;
        return true;
    };
    bool reported = false;
    // Tells the decoding that no more pieces come, and whether the data was whole.
    auto report = [this, &inflater, &reported] {
        const bool ok = inflater.finish();
        {
            std::lock_guard lock(m_mutex);
            m_unpackEnded = true;
            m_unpackOk = ok;
            m_unpackError = inflater.Error();
        }
        m_wakeDecode.notify_one();
        reported = true;
    };
    while (true) {
        QByteArray piece;
        bool tellRoom = false;
        {
            std::unique_lock lock(m_mutex);
            m_wakeInflate.wait(lock, [this] { return m_cancelled || m_ended || !m_queue.empty(); });
            if (m_cancelled)
                return;
            if (m_queue.empty())
                break; // ended
            piece = std::move(m_queue.front());
            m_queue.pop_front();
            m_queued -= piece.size();
            if (m_full && m_queued < MaxQueued / 2) {
                m_full = false;
                tellRoom = true;
            }
        }
        if (tellRoom)
            m_notify();
        // After a fault the decoding stops at once; the rest only needs to be taken off the queue.
        if (!reported && !inflater.Feed(piece, sink))
            report();
    }
    if (!reported)
        report();
}

void TFetchIntake::decode()
{
    auto data = std::make_unique<TAdminData>();
    TFetchAllDecoder decoder(*data);
    bool ok = false;
    QString error;
    while (true) {
        TPiece piece;
        {
            std::unique_lock lock(m_mutex);
            m_wakeDecode.wait(lock, [this] { return m_cancelled || m_unpackEnded || !m_unpacked.empty(); });
            if (m_cancelled)
                return;
            // Pieces unpacked before a fault are not worth decoding: the answer is refused.
            if (m_unpackEnded && (m_unpacked.empty() || !m_unpackOk)) {
                ok = m_unpackOk;
                error = m_unpackError;
                break;
            }
            piece = std::move(m_unpacked.front());
            m_unpacked.pop_front();
        }
        decoder.Feed(QByteArrayView(piece.Bytes.get(), piece.Size));
        {
            std::lock_guard lock(m_mutex);
            m_free.push_back(std::move(piece));
        }
        m_wakeInflate.notify_one();
    }
    TOutcome outcome;
    outcome.Result = decoder.finish();
    outcome.Ok = ok;
    outcome.Error = error;
    if (ok)
        outcome.Data = std::move(data);
    {
        std::lock_guard lock(m_mutex);
        if (m_cancelled)
            return;
        m_outcome = std::move(outcome);
        m_done = true;
    }
    m_notify();
}
