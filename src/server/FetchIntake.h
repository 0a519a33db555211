#pragma once

#include "FetchAll.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Takes a fetch-all answer's data in while it arrives, into fresh containers which the owner
// adopts once the answer is complete. Two threads share the work as a pipeline: one inflates and
// unscrambles, the other decodes what the first one unpacked, so that on a machine with two cores
// the answer costs about the slower of the two instead of both. The containers shown are never
// touched, so an answer that fails leaves them as they were. Both queues are bounded: a caller
// that finds no room stops reading until it is told there is, and the inflating waits while the
// decoding has enough unpacked bytes ahead of it.
class TFetchIntake
{
public:
    // The compressed bytes that may wait for the inflating.
    static constexpr qsizetype MaxQueued = 4 * 1024 * 1024;
    // Unpacked pieces (each up to rm::TInflater::PieceSize) that may wait for the decoding.
    static constexpr int UnpackedPieces = 4;

    struct TOutcome
    {
        bool Ok = false;
        QString Error;
        std::unique_ptr<TAdminData> Data;
        TFetchResult Result;
    };

    // `notify` is called on one of the intake's threads whenever room frees up after the queue was
    // full and when the outcome is ready; it must only post to the owner's thread.
    TFetchIntake(QByteArrayView key, qsizetype maxStream, std::function<void()> notify);
    // Abandons the work and waits for both threads.
    ~TFetchIntake();
    TFetchIntake(const TFetchIntake &) = delete;
    TFetchIntake &operator=(const TFetchIntake &) = delete;

    // Hands over the next piece of the compressed data (shared, not copied).
    void push(const QByteArray &piece);
    // The data is complete.
    void End();
    bool hasRoom() const;
    bool Done() const;
    // The outcome, once Done.
    TOutcome take();

private:
    struct TPiece
    {
        std::unique_ptr<char[]> Bytes;
        qsizetype Size = 0;
    };

    void inflate();
    void decode();
    // Hands an unpacked piece to the decoding; false when the work was abandoned.
    bool deliver(const char *data, qsizetype size, qsizetype position);

    const QByteArray m_key;
    const qsizetype m_maxStream;
    const std::function<void()> m_notify;
    mutable std::mutex m_mutex;
    std::condition_variable m_wakeInflate; // compressed bytes, a free piece, or the end
    std::condition_variable m_wakeDecode; // an unpacked piece, or the end of the unpacking
    std::deque<QByteArray> m_queue; // compressed
    qsizetype m_queued = 0;
    std::vector<TPiece> m_free; // unpacked pieces' room, ready for reuse
    int m_pieces = 0; // the pieces made so far
    std::deque<TPiece> m_unpacked; // waiting for the decoding, in order
    bool m_full = false; // the owner was told there was no room
    bool m_ended = false; // the compressed data is complete
    bool m_unpackEnded = false; // the inflating is over: no more unpacked pieces come
    bool m_unpackOk = false;
    QString m_unpackError;
    bool m_cancelled = false;
    bool m_done = false;
    TOutcome m_outcome;
    std::thread m_inflateThread;
    std::thread m_decodeThread;
};
