#include "CodePage.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>
#include <QStringEncoder>

#include <atomic>

namespace rm {
namespace {

QMutex nameMutex;
QByteArray currentName = DefaultCodePage;
std::atomic<int> generation { 1 };

// Converters are costly to open, so each thread keeps its own pair and renews it only when the
// code page changes.
struct ThreadCodecs
{
    int generation = 0;
    QStringEncoder encoder;
    QStringDecoder decoder;
};

ThreadCodecs &codecs()
{
    thread_local ThreadCodecs local;
    const int current = generation.load(std::memory_order_acquire);
    if (local.generation != current) {
        QByteArray name;
        {
            QMutexLocker lock(&nameMutex);
            name = currentName;
        }
        local.encoder = QStringEncoder(name.constData(), QStringConverter::Flag::Stateless);
        local.decoder = QStringDecoder(name.constData(), QStringConverter::Flag::Stateless);
        if (!local.encoder.isValid() || !local.decoder.isValid()) {
            local.encoder = QStringEncoder(QStringConverter::Latin1, QStringConverter::Flag::Stateless);
            local.decoder = QStringDecoder(QStringConverter::Latin1, QStringConverter::Flag::Stateless);
        }
        local.generation = current;
    }
    return local;
}

bool isAscii(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

} // namespace

bool isAscii(QByteArrayView bytes)
{
    // No early exit: the loop vectorises, and names are short.
    unsigned char seen = 0;
    for (char c : bytes)
        seen |= static_cast<unsigned char>(c);
    return seen < 0x80;
}

bool isCodePageAvailable(const QByteArray &name)
{
    if (name.isEmpty())
        return false;
    QStringEncoder encoder(name.constData());
    QStringDecoder decoder(name.constData());
    return encoder.isValid() && decoder.isValid();
}

bool setCodePage(const QByteArray &name)
{
    if (!isCodePageAvailable(name))
        return false;
    {
        QMutexLocker lock(&nameMutex);
        if (currentName.compare(name, Qt::CaseInsensitive) == 0)
            return true;
        currentName = name;
    }
    generation.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

QByteArray codePage()
{
    QMutexLocker lock(&nameMutex);
    return currentName;
}

namespace {

// The converter writes SUB (0x1A) for a character the code page lacks, where the system's own
// converter, and so the server and its other clients, write '?'. A single-byte code page gives one
// byte per character, so each SUB can be checked against the character it stands for; any other
// output is left as it is.
void questionMarksForLacking(QStringView text, QByteArray &out)
{
    auto characterEnd = [&text](qsizetype i) {
        return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? i + 2
                                                                                                : i + 1;
    };
    qsizetype characters = 0;
    for (qsizetype i = 0; i < text.size(); i = characterEnd(i))
        ++characters;
    if (characters != out.size())
        return;
    for (qsizetype i = 0, at = 0; i < text.size(); i = characterEnd(i), ++at) {
        if (out[at] == '\x1a' && text[i] != QChar(0x1A))
            out[at] = '?';
    }
}

} // namespace

QByteArray toAnsi(QStringView text)
{
    if (isAscii(text))
        return text.toLatin1();
    QByteArray out = codecs().encoder.encode(text);
    if (out.contains('\x1a'))
        questionMarksForLacking(text, out);
    return out;
}

QString fromAnsi(QByteArrayView bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    QString out = codecs().decoder.decode(bytes);
    return out;
}

void appendFromAnsi(QString &to, QByteArrayView bytes)
{
    if (isAscii(bytes))
        to.append(QLatin1StringView(bytes.data(), bytes.size()));
    else
        to.append(codecs().decoder.decode(bytes));
}

QString fromAnsiZ(QByteArrayView bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    return fromAnsi(zero < 0 ? bytes : bytes.first(zero));
}

} // namespace rm
