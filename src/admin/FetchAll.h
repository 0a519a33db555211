#pragma once

#include "DeviceManager.h"
#include "GroupManager.h"
#include "RuleManager.h"
#include "UserManager.h"

#include <QByteArrayView>
#include <QObject>

#include <limits>
#include <memory>

// The console's copy of the administration server's database: the six containers every fetch
// empties and refills.
//
// Lists, map markers and open dialogs hold references into the containers. Every change of all
// the records at once (Adopt, Clear, a decode into them) is announced to any number of listeners:
// aboutToBeReset while the old records are still there, so that each lets go of them, and
// resetDone once the new ones are in, so that each reads them again. The announcement is the
// only order there is: no listener needs to know of the others or be called before them.
struct TAdminData : public QObject
{
    Q_OBJECT
public:
    TUserManager Users;
    TDeviceManager Devices;
    TRuleManager Rules;
    TGroupManager Groups;
    TGroupManager Templates;
    TRuleManager TemplateRules;

    void Clear();
    // Takes the records of `fresh` in one step and leaves it the ones held before. The containers
    // stay where they are, so whatever refers to them keeps working; each is told of the change.
    void adopt(TAdminData &fresh);

    // Brackets a change of all the records; nested pairs announce once, at the outermost.
    void beginReset();
    void endReset();

signals:
    void aboutToBeReset();
    void resetDone();

private:
    int m_resetDepth = 0;
};

// What a fetch-all decode did with the records of the stream.
struct TFetchResult
{
    qsizetype Fields = 0; // fields read
    qsizetype Added = 0; // records that reached their container
    qsizetype Duplicates = 0; // records whose ID was already there (the first one wins)
    qsizetype Orphans = 0; // memberships whose group was not read before them or that it refused
    qsizetype Damaged = 0; // records with an unreadable number or a date-time of fewer than 8 bytes
    qsizetype Unclosed = 0; // records opened again or left open at the end before their closing field
    bool CutShort = false; // the stream ended inside a field

    // Records of the stream that did not reach their containers.
    qsizetype dropped() const { return Duplicates + Orphans + Damaged + Unclosed; }
};

// Empties the containers and fills them from a fetch-all record stream (inflated and unscrambled),
// announced as one reset.
// Each record runs from its opening field (its ID) to its closing field; fields of unknown names,
// and fields of a kind with no open record, are skipped. Groups must come before their
// memberships. A record holding a number that is not a decimal 32-bit integer (a type not 0..255),
// or a date-time shorter than 8 bytes, is left out whole: a record with a misread ID could
// otherwise become the target of a later change or delete. Change notifications of the devices,
// groups and templates containers are held back and sent once at the end.
TFetchResult DecodeFetchAll(QByteArrayView stream, TAdminData &data);

// The same decoding for a stream handed over in pieces of any size, as it is inflated, so that the
// whole stream never has to be held: at a million records that is over 100 MB saved.
class TFetchAllDecoder
{
public:
    // Empties the containers.
    explicit TFetchAllDecoder(TAdminData &data);
    ~TFetchAllDecoder();
    TFetchAllDecoder(const TFetchAllDecoder &) = delete;
    TFetchAllDecoder &operator=(const TFetchAllDecoder &) = delete;

    void Feed(QByteArrayView piece);
    // Ends the stream: a field cut short is taken with the bytes that are there and records still
    // open are dropped; the memberships read join their groups only now. Later calls give the
    // same result.
    TFetchResult finish();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A fetch-all answer's data as it arrives (zlib stream of the scrambled record stream), inflated,
// unscrambled with the key and decoded piece by piece into the containers, which it empties first.
// The record stream may unpack to at most maxStream bytes.
class TFetchAnswerDecoder
{
public:
    TFetchAnswerDecoder(QByteArrayView key, TAdminData &data, qsizetype maxStream);
    ~TFetchAnswerDecoder();
    TFetchAnswerDecoder(const TFetchAnswerDecoder &) = delete;
    TFetchAnswerDecoder &operator=(const TFetchAnswerDecoder &) = delete;

    // False once the data is found damaged; later pieces are then ignored.
    bool Feed(QByteArrayView compressed);
    // Ends the data. False, with the reason in *error, when it is not one complete zlib stream
    // within the bound; the containers then hold the records read before the fault.
    bool finish(TFetchResult *result = nullptr, QString *error = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The same for data that is all there.
bool DecodeFetchAnswer(QByteArrayView compressed, QByteArrayView key, TAdminData &data,
    TFetchResult *result = nullptr, QString *error = nullptr,
    qsizetype maxStream = std::numeric_limits<qsizetype>::max());
