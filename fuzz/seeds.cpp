// Writes the seed corpus of every fuzz target from the project's own encoders and the simulators'
// data: fuzz_seeds OUTPUT_FOLDER (the committed corpus is fuzz/corpus). Seeds stay small, so that
// libFuzzer's input length follows them.
#include "AdminDatabase.h"
#include "AppConfig.h"
#include "CodePage.h"
#include "Commands.h"
#include "DeviceMessages.h"
#include "ItemPackager.h"
#include "Metafiles.h"
#include "MidWare.h"
#include "PictureLoader.h"
#include "ReceiverSim.h"
#include "RecordStream.h"
#include "RemoteSettings.h"
#include "ServerConnect.h"
#include "SettingsSections.h"
#include "StatusLogLine.h"
#include "StatusPort.h"
#include "Zlib.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

using namespace rm;

namespace {

// Set by main from the command line before any seed is written; every target gets a subfolder of
// it.
QDir out;
// Counted by seed and printed by main at the end.
int written = 0;

// Makes the target's folder if needed and writes one file into it. A failed open or a short write
// ends the program through qFatal, so no target is left with a truncated seed.
void seed(const char *target, const QString &name, const QByteArray &bytes)
{
    out.mkpath(QLatin1String(target));
    QFile file(out.filePath(QLatin1String(target) + QLatin1Char('/') + name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
    ++written;
}

// The value is cast to char, so byte(255) gives a single 0xff byte.
QByteArray byte(int value)
{
    return QByteArray(1, char(value));
}

// The fetch-all stream of the demo network, cut after whole fields into small pieces.
QList<QByteArray> fetchStreams()
{
    TAdminDatabase db;
    QString error;
    // Any failure to open or fill the demo database stops the generator with the reason.
    if (!db.open(QString(), &error) || !db.seedDemo(&error))
        qFatal("database: %s", qPrintable(error));
    const QByteArray all = db.fetchAll();
    QList<QByteArray> pieces;
    QByteArray piece;
    // Each field is re-encoded on its own, then added to the current piece. If adding it would
    // take the piece past 1500 bytes, the piece is stored first. A 1400-byte piece meeting a
    // 200-byte field (1600) is flushed and a new piece starts with that field.
    for (const TDRecord &field : ReadFields(all)) {
        QByteArray one;
        WriteField(one, field.Name, field.Data);
        if (piece.size() + one.size() > 1500) {
            pieces.append(piece);
            piece.clear();
        }
        piece += one;
    }
    // The last piece is always appended, so the list has at least one entry.
    pieces.append(piece);
    return pieces;
}

void adminSeeds(const QList<QByteArray> &streams)
{
    for (int i = 0; i < streams.size(); ++i)
        seed("fuzz_admin", QStringLiteral("fetch-%1").arg(i), streams[i]);
    // The compressed answer the target also tries, with its key.
    QByteArray scrambled = streams.value(0);
    // The stream is scrambled in place with the key, then compressed, as the answer would be.
    ScrambleStream("k3y", scrambled);
    seed("fuzz_admin", QStringLiteral("answer"), zlibCompress(scrambled));
}

// Builds a status-200 answer line whose single record holds the name field and, as a blob, the
// password-scrambled and compressed stream.
QByteArray fetchAnswer(const QByteArray &stream, const QString &password)
{
    QByteArray scrambled = stream;
    ScrambleStream(toAnsi(password), scrambled);
    return mw::answerLine(
        200, { { mw::TField { "ADMING" }, mw::TField { zlibCompress(scrambled), mw::mwBlob } } });
}

void serverSeeds(const QList<QByteArray> &streams)
{
    const QByteArray banner = "RM7300SRV5\r\n";
    // Only the first 600 bytes are used, so the whole session seed stays small.
    const QByteArray fetch = fetchAnswer(streams.value(0).left(600), QStringLiteral("fuzz-key"));
    const QByteArray changed = mw::answerLine(200, { { mw::TField { "ADMINUE" }, mw::TField { "1" } } });
    const QByteArray refused = mw::answerLine(202, { { mw::TField { "ADMINUA" } } });
    // A datagram line sent unprompted among the answers.
    const QByteArray datagram = "^^DATAGRAM " + mw::encodeBuffer({ { mw::TField { "x" } } }) + "\r\n";

    // fuzz_midware: chunk size, line limit, then the bytes.
    const QByteArray head = byte(7) + byte(255);
    seed("fuzz_midware", QStringLiteral("session"), head + banner + fetch + changed + datagram + refused);
    QByteArray record = streams.value(0).left(200);
    seed("fuzz_midware", QStringLiteral("request"),
        head + TServerConnect::buildRequest(UserUpdateCode, QStringLiteral("fuzz-key"), &record));
    // Chunk 1 + 1 = 2 and limit 8 + 2 * 16 = 40. The lines end in LF only.
    seed("fuzz_midware", QStringLiteral("lf-only"), byte(1) + byte(2) + "200 \x7f\x12\x14\x14\x14\n300 x\n");
    // Chunk 4, limit 8 + 40 * 16 = 648.
    seed("fuzz_midware", QStringLiteral("metadata"),
        byte(3) + byte(40)
            + "200 \x7f\x12\x14\x7fT1abc\x7f"
              "F\x7fR\x7f"
              "C\x7fL\x7fN\x7f\x7f\x12\x7fMmeta\x7fm\x12\x14\x14\r\n");

    // fuzz_serversession: how many requests, which, then what the server sends.
    const int fetchIndex = int(FunctionCodes().indexOf(FetchAllCode));
    const int userIndex = int(FunctionCodes().indexOf(UserUpdateCode));
    seed("fuzz_serversession", QStringLiteral("fetch"), byte(0) + byte(fetchIndex) + banner + fetch);
    seed("fuzz_serversession", QStringLiteral("change-then-fetch"),
        byte(1) + byte(userIndex) + byte(fetchIndex) + banner + changed + datagram + fetch);
    seed("fuzz_serversession", QStringLiteral("refused"), byte(0) + byte(userIndex) + banner + refused);
    // The banner names a different version than the one the other seeds send.
    seed("fuzz_serversession", QStringLiteral("wrong-banner"), byte(0) + byte(fetchIndex) + "RM7300SRV4\r\n");
    // Three requests are chosen, but only the banner follows, so none of them is answered.
    seed("fuzz_serversession", QStringLiteral("unanswered"), byte(2) + byte(1) + byte(2) + byte(3) + banner);
}

// The default configuration is saved through the real writer and read back from a temporary
// folder, so the seed holds exactly what the application writes.
void iniSeeds()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rm7300adm.ini"));
    TDM dm(path);
    if (!dm.SaveConfig(DefaultConfig()))
        qFatal("ini: %s", qPrintable(dm.errorString()));
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray saved = file.readAll();
    seed("fuzz_ini", QStringLiteral("default"), saved);
    QByteArray windows = saved;
    // The same file with CRLF line ends.
    windows.replace("\n", "\r\n");
    seed("fuzz_ini", QStringLiteral("crlf"), windows);
    // The ini target reads its first 64 bytes split at 0x01 as section, key and value, so this
    // seed writes ZOOM in Map. The file then has a comment, section names in different cases, an
    // unclosed section header, negative and oversized numbers, a long password and a malformed
    // host.
    seed("fuzz_ini", QStringLiteral("hand-edited"),
        "Map\x01ZOOM\x01 150 \n; written by hand\n[application]\nwidth = 0x400\nMaximized=1\n"
        "WUsers=116,x,,-3,99999,\n[Server]\nPASS=a password that is longer than forty characters\n"
        "HOST=192.168.100.200.1\nPORT=-1\n[Map]\nMWIDTH=-5\nFX=-1\nAUTOLOCK=0\n[Other]\nkey=kept\n"
        "[Application]\nX=5\n[Application\nCodePage=windows-1251\n");
}

void receiverSeeds()
{
    TReceiverConfig config;
    const QList<TReceivedSection> sections = initialSections(config);
    QList<QByteArray> payloads = encodeSectionMessages(sections);
    TStatusMessage status;
    // The 29th of February, a leap day in year 24.
    status.year = 24;
    status.month = 2;
    status.day = 29;
    status.gsmOperator = QStringLiteral("Operator");
    status.batteryVoltage = 12.5f;
    status.hasFanBlock = true;
    status.fanSpeed = 1200;
    payloads << encodeSerial(config.serial) << encodeAuthResult(0) << encodeAuthResult(3)
             << encodeStatus(status)
             << encodeVersion({ QStringLiteral("04.06.00"), QStringLiteral("123"), QStringLiteral("01.02"),
                    QStringLiteral("7") })
             << encodeMac({ 0, 1, 2, 3, 4, 5 }) << encodeTestStatus({ 1, 8, 1 })
             << encodeDeliveryResults({ dbPrimaryMail | dbSnmpTrap, 250, 550 })
             << encodeNetwork({ { 192, 168, 1, 10 }, { 255, 255, 255, 0 }, { 192, 168, 1, 1 }, { 8, 8, 8, 8 },
                    false, {} })
             << encodeRelativeTimer(123456)
             << encodeStatusLogLine(QStringLiteral("A012 05.03.14  12:30:45  Alarm"))
             << encodePassword(config.password) << encodeSetTime(1700000000)
             << encodeSetWan({ 203, 0, 113, 7 })
             << encodeSectionWrite(sections.value(0).name, sections.value(0).data)
             << encodeRequest(mcKeepAlive);
    // Each frame is a length byte followed by the payload, which is the framing the parm7300
    // target's reference reads. No more frames are added once 1200 bytes are reached.
    QByteArray frames;
    for (int i = 0; i < payloads.size(); ++i) {
        seed(
            "fuzz_deviceprotocol", QStringLiteral("message-%1").arg(i, 2, 10, QLatin1Char('0')), payloads[i]);
        if (frames.size() < 1200)
            frames += byte(int(payloads[i].size())) + payloads[i];
    }
    // Chunk 16 % 17 + 1 = 17. The next seed's 0 gives chunk 1, so it is fed byte by byte.
    seed("fuzz_parm7300", QStringLiteral("frames-whole"), byte(16) + frames);
    seed("fuzz_parm7300", QStringLiteral("frames-bytewise"), byte(0) + frames.left(300));
    // Chunk 5. A length of 200 followed by only "abc" leaves the stream inside an unfinished
    // frame.
    seed("fuzz_parm7300", QStringLiteral("cut-frame"), byte(4) + frames.left(200) + byte(200) + "abc");

    seed("fuzz_statusport", QStringLiteral("idle"), encodeStatusPortAnswer({ 0, config.serial }));
    // Extra bytes follow the encoded answer.
    seed("fuzz_statusport", QStringLiteral("monitor"),
        encodeStatusPortAnswer({ 2, QStringLiteral("RM73") }) + "tail");

    // Six letters are used while the type cycles through i % 5, so the last line repeats type 0
    // under a different first character.
    const char *letters = "SAIRTX";
    for (int i = 0; letters[i]; ++i) {
        TStatusLogLine line;
        line.type = TStatusLogType(i % 5);
        line.key = 7 * i;
        line.time = QDateTime(QDate(2014, 3, 5 + i), QTime(12, 30, 45));
        line.text = QStringLiteral("Channel %1 alarm\tresult").arg(i);
        QString text = formatStatusLogLine(line);
        // The formatted line's first character is replaced, which gives the parser both type
        // letters it knows and ones it does not.
        text[0] = QLatin1Char(letters[i]);
        seed("fuzz_statuslog", QStringLiteral("line-%1").arg(letters[i]), toAnsi(text));
    }
    seed("fuzz_statuslog", QStringLiteral("short"), "R5 1.1");

    // At most four received sections are stored, which keeps the settings file seed small.
    TRemoteSettings settings;
    for (const TReceivedSection &section : sections) {
        if (settings.Count() == 4)
            break;
        settings.AddSection(section.name);
        settings.StoreReceived(section.name, section.data);
    }
    // A section that has never been stored.
    settings.AddSection(QStringLiteral("never received"));
    // Flipping the low bit of the first working byte makes the working copy differ from what was
    // received.
    settings.SectionAt(0)->Working[0] = char(settings.SectionAt(0)->Working[0] ^ 1);
    seed("fuzz_settingsfile", QStringLiteral("sections"), settings.toBytes());
    seed(
        "fuzz_settingsfile", QStringLiteral("entry"), QByteArray::fromHex("0100000031030000000102030102 04"));

    // Whole copies of both layouts, each written by a save that changed a channel and a password.
    for (const char *firmware : { "04.06.00", "02.07.00" }) {
        // Each firmware string gives the generator a different section layout.
        TReceiverConfig copyConfig = config;
        copyConfig.firmware = QLatin1String(firmware);
        TRemoteSettings copy;
        for (const TReceivedSection &section : initialSections(copyConfig)) {
            copy.AddSection(section.name);
            copy.StoreReceived(section.name, section.data);
        }
        copy.FindSection(QStringLiteral("4.6"))->Working[0] = 0x0f;
        copy.FindSection(QStringLiteral("2Pass1"))->Working[0] = 'x';
        seed("fuzz_settingscopy", QLatin1String(firmware), copy.toBytes());
    }
}

// Encodes into memory through QBuffer. A format the image plugins cannot write stops the
// generator.
QByteArray encoded(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality))
        qFatal("cannot write a %s picture", format);
    return bytes;
}

void mapSeeds()
{
    // A 12 by 9 fill with a red diagonal, so the pixels are not all alike.
    QImage picture(12, 9, QImage::Format_RGB32);
    picture.fill(qRgb(30, 120, 220));
    QPainter painter(&picture);
    painter.setPen(Qt::red);
    painter.drawLine(0, 0, 11, 8);
    painter.end();
    // One fully transparent pixel makes the PNG and icon seeds carry an alpha channel.
    QImage alpha = picture.convertToFormat(QImage::Format_ARGB32);
    alpha.setPixel(1, 1, qRgba(0, 0, 0, 0));

    seed("fuzz_picture", QStringLiteral("rgb.bmp"), PictureToBmp(picture));
    seed("fuzz_picture", QStringLiteral("indexed8.bmp"),
        encoded(picture.convertToFormat(QImage::Format_Indexed8), "BMP"));
    seed("fuzz_picture", QStringLiteral("mono.bmp"),
        encoded(picture.convertToFormat(QImage::Format_Mono), "BMP"));
    seed("fuzz_picture", QStringLiteral("rgb.png"), encoded(picture, "PNG"));
    seed("fuzz_picture", QStringLiteral("alpha.png"), encoded(alpha, "PNG"));
    seed("fuzz_picture", QStringLiteral("indexed.png"),
        encoded(picture.convertToFormat(QImage::Format_Indexed8), "PNG"));
    seed("fuzz_picture", QStringLiteral("photo.jpg"), encoded(picture, "JPEG", 50));
    seed("fuzz_picture", QStringLiteral("icon.ico"), encoded(alpha, "ICO"));
    const QByteArray wmf = metafiles::redMetafile(40, 20);
    seed("fuzz_picture", QStringLiteral("placeable.wmf"), wmf);
    seed("fuzz_picture", QStringLiteral("plain.wmf"), wmf.mid(22)); // without the placeable header

    TItemPackager pack;
    // Saved before any item is added.
    seed("fuzz_packager", QStringLiteral("empty"), pack.SaveToStream());
    TPackItem *map = pack.Add();
    map->SetName(QStringLiteral("Map"));
    map->setData(PictureToBmp(picture));
    seed("fuzz_packager", QStringLiteral("map"), pack.SaveToStream());
    TPackItem *other = pack.Add();
    other->SetName(QStringLiteral("A name of thirty characters..."));
    other->setData(QByteArray("notes"));
    // A third item with no name or data set.
    pack.Add();
    seed("fuzz_packager", QStringLiteral("three-items"), pack.SaveToStream());
}

} // namespace

int main(int argc, char **argv)
{
    // Created before any other Qt object the seed code uses.
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds OUTPUT_FOLDER\n");
        // A wrong argument count writes nothing and returns 2.
        return 2;
    }
    out = QDir(QString::fromLocal8Bit(argv[1]));
    // The fetch streams are built once and shared by the admin and server seeds.
    const QList<QByteArray> streams = fetchStreams();
    adminSeeds(streams);
    serverSeeds(streams);
    iniSeeds();
    receiverSeeds();
    mapSeeds();
    std::printf("%d seeds written to %s\n", written, argv[1]);
    return 0;
}
