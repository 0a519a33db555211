/*
 * TDeviceRestore extends the backup job. Once every section has been read, ready() checks that the
 * copy fits and lists the changes and differing sections. Unless this is a dry run or nothing
 * differs, it then applies the copy and starts the session's save. When saveFinished reports a
 * complete save, the job listens to the device's packets and asks for the settings again in timed
 * rounds until every section of the copy has come back. compareReadBack then checks those sections
 * against the copy. Each path ends through finish(), where an empty text means success.
 */
#include "DeviceRestore.h"

#include "DeviceMessages.h"
#include "SettingsDescription.h"

#include <QTimer>

using namespace rm;

TDeviceRestore::TDeviceRestore(TBackupOptions options, TSettingsCopy copy, QString logsFolder, bool dryRun)
    : TDeviceBackup(std::move(options))
    , m_copy(std::move(copy))
    , m_logsFolder(std::move(logsFolder))
    , m_dryRun(dryRun)
{
    // Each read-back round restarts this single-shot timer, so it fires only when a whole interval
    // passes without a complete answer.
    m_readBackTimer.setSingleShot(true);
    connect(&m_readBackTimer, &QTimer::timeout, this, &TDeviceRestore::requestReadBack);
    connect(&session(), &TSettingsSession::saveFinished, this, &TDeviceRestore::saveFinished);
}

TDeviceRestore::~TDeviceRestore()
{
    m_readBackTimer.stop();
    // The handler call is repeated here only when saveFinished made it, as recorded by
    // m_subscribed, and only while the session still has a device.
    if (m_subscribed && session().Device())
        session().Device()->TogglePacketHandler(TDevicePacketEvent(this, &TDeviceRestore::packet));
}

void TDeviceRestore::ready()
{
    TRemoteSettings &settings = session().settings();
    // A copy that does not fit ends the job before any setting is changed or sent.
    const QStringList problems = copyFitProblems(m_copy, settings);
    if (!problems.isEmpty()) {
        finish(QStringLiteral("the copy does not fit the receiver (firmware %1), nothing was sent: %2")
                   .arg(session().mainVersion(), problems.join(QStringLiteral("; "))));
        return;
    }
    const QList<TReceivedSection> current = sectionsOf(settings);
    // The receiver side uses the layout its firmware implies, and the copy side uses the copy's
    // own flag. false masks secrets in the listed changes.
    m_restore.changes = differenceLines(
        current, gateNewAlarmRoutes(session().Firmware()), m_copy.sections, m_copy.newLayout, false);
    const QStringList differing = differingSections(m_copy, settings);
    // Listed as they go out.
    for (const QString &name : saveOrder()) {
        if (differing.contains(name, Qt::CaseInsensitive))
            m_restore.sections.append(name);
    }
    // Account changes come from comparing the working data of the receiver's section "1" with the
    // copy's section "1". If the receiver has no section "1", none are reported.
    const TSettingsSection *general = settings.FindSection(QStringLiteral("1"));
    for (const TReceivedSection &s : std::as_const(m_copy.sections)) {
        if (general && s.name == QLatin1String("1"))
            m_restore.accountChanges = accountChanges(general->Working, s.data);
    }
    // sectionCount counts the sections to send here, not the sections read.
    result().sectionCount = int(m_restore.sections.size());
    // A dry run, or a copy equal to the receiver, ends successfully after this report and sends
    // nothing.
    if (m_dryRun || m_restore.sections.isEmpty()) {
        finish(QString());
        return;
    }
    applySettingsCopy(m_copy, settings);
    const TSettingsSession::TSaveStart start = session().beginSave(m_logsFolder);
    // copyFile is kept even when the save fails to start, so the error message and the note in
    // restore() can name it.
    m_restore.copyFile = start.copyFile;
    if (!start.ok)
        finish(QStringLiteral("the settings copy %1 could not be written, nothing was sent: %2")
                   .arg(start.copyFile, start.error));
}

QString TDeviceRestore::linkLostText() const
{
    // During read-back the save has completed, so the only doubt left is whether the receiver
    // holds the values.
    if (m_readingBack)
        return QStringLiteral(
            "the link ended before the sections could be read back; the receiver may not hold "
            "the copy");
    const QStringList unsent = session().unsentSections();
    return QStringLiteral("the link ended during the restore; not sent: %1")
        .arg(unsent.isEmpty() ? QStringLiteral("(none)") : unsent.join(QStringLiteral(", ")));
}

void TDeviceRestore::saveFinished(bool complete)
{
    // saveFinished can still arrive after finish() has ended the run, and it is ignored then.
    if (done())
        return;
    if (!complete) {
        finish(QStringLiteral("the restore was interrupted; not sent: %1")
                   .arg(session().unsentSections().join(QStringLiteral(", "))));
        return;
    }
    // Asked for again on the same link: a receiver may move its data port with section "1".
    m_readingBack = true;
    m_subscribed = true;
    session().Device()->TogglePacketHandler(TDevicePacketEvent(this, &TDeviceRestore::packet));
    requestReadBack();
}

void TDeviceRestore::requestReadBack()
{
    if (done())
        return;
    // After requestRounds requests (6 by default) without a complete answer, the copy's sections
    // not yet seen are listed, matched by upper-cased name.
    if (m_readBackRounds >= options().requestRounds) {
        QStringList missing;
        for (const TReceivedSection &s : std::as_const(m_copy.sections)) {
            if (!m_readBack.contains(s.name.toUpper()))
                missing.append(s.name);
        }
        finish(QStringLiteral("the receiver did not send its sections back after %1 requests; missing: %2")
                   .arg(m_readBackRounds)
                   .arg(missing.join(QStringLiteral(", "))));
        return;
    }
    ++m_readBackRounds;
    session().Send(encodeRequest(mcSettingsRequest));
    // The second request is sent only when the receiver's settings hold section IFM.
    const bool ifMute = session().settings().HasSection(QStringLiteral("IFM"));
    // The receiver wants the same pause between the two requests as at the start of a session.
    if (ifMute) {
        QTimer::singleShot(session().RequestPause, this, [this] {
            if (!done())
                session().Send(encodeRequest(mcIfMute));
        });
    }
    // When the interval passes with sections still missing, the timer's timeout calls this method
    // again for the next round.
    m_readBackTimer.start(options().requestIntervalMs);
}

void TDeviceRestore::packet(TDev *, const TChangeArray &frames, int count)
{
    if (done() || !m_readingBack)
        return;
    // count is capped at the size of frames.
    const int n = std::min<int>(count, int(frames.size()));
    for (int i = 0; i < n; ++i) {
        // Names are upper-cased so lookups ignore case. A later frame replaces earlier data for
        // the same section.
        for (const TReceivedSection &s : decodeSections(frames[i].Data))
            m_readBack.insert(s.name.toUpper(), s.data);
    }
    // If any section of the copy is still missing, the job waits for more frames or the next
    // round.
    for (const TReceivedSection &s : std::as_const(m_copy.sections)) {
        if (!m_readBack.contains(s.name.toUpper()))
            return;
    }
    compareReadBack();
}

void TDeviceRestore::compareReadBack()
{
    m_readBackTimer.stop();
    QList<TReceivedSection> held;
    // Read-back data is taken under the copy's own section names, and both sides are compared with
    // the copy's layout flag.
    for (const TReceivedSection &s : std::as_const(m_copy.sections))
        held.append({ s.name, m_readBack.value(s.name.toUpper()) });
    const QStringList left
        = differenceLines(held, m_copy.newLayout, m_copy.sections, m_copy.newLayout, false);
    // Any remaining difference, with secrets masked, ends the job with those lines; no difference
    // is success.
    if (!left.isEmpty()) {
        finish(QStringLiteral("read back, the receiver does not hold the copy's values (receiver → copy): %1")
                   .arg(left.join(QStringLiteral("; "))));
        return;
    }
    finish(QString());
}
