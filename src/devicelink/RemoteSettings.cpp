#include "RemoteSettings.h"

#include "CodePage.h"

#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

void appendInt32(QByteArray &out, qint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

} // namespace

TRemoteSettings::TRemoteSettings() = default;
TRemoteSettings::~TRemoteSettings() = default;

int TRemoteSettings::IndexOf(const QString &name) const
{
    const QString key = name.toUpper();
    for (size_t i = 0; i < m_sections.size(); ++i) {
        if (m_sections[i]->Name.toUpper() == key)
            return int(i);
    }
    return -1;
}

TSettingsSection *TRemoteSettings::AddSection(const QString &name)
{
    if (TSettingsSection *existing = FindSection(name))
        return existing;
    auto section = std::make_unique<TSettingsSection>();
    section->Name = name;
    m_sections.push_back(std::move(section));
    return m_sections.back().get();
}

TSettingsSection *TRemoteSettings::SectionAt(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_sections[size_t(index)].get();
}

TSettingsSection *TRemoteSettings::FindSection(const QString &name) const
{
    return SectionAt(IndexOf(name));
}

bool TRemoteSettings::StoreReceivedAt(int index, const TSettingsSection &source)
{
    TSettingsSection *target = SectionAt(index);
    if (!target)
        return false;
    const QByteArray &bytes = source.Working;
    if (target->Working.isEmpty()) {
        target->Working = QByteArray(bytes.size(), '\0');
        target->Saved = bytes;
    }
    if (target->Working.size() != bytes.size())
        return false;
    target->Received = true;
    target->Working = bytes;
    return true;
}

bool TRemoteSettings::StoreReceived(const QString &name, const TSettingsSection &source)
{
    return StoreReceivedAt(IndexOf(name), source);
}

bool TRemoteSettings::StoreReceived(const QString &name, QByteArrayView bytes)
{
    TSettingsSection source;
    source.Working = bytes.toByteArray();
    return StoreReceived(name, source);
}

void TRemoteSettings::DeleteSection(const QString &name)
{
    const int index = IndexOf(name);
    if (index >= 0)
        m_sections.erase(m_sections.begin() + index);
}

void TRemoteSettings::CompareSection(TSettingsSection &section)
{
    // Copies of different lengths differ; comparing them byte by byte would read past Saved.
    section.Modified = section.Saved.size() < section.Working.size()
        || std::memcmp(section.Saved.constData(), section.Working.constData(), size_t(section.Working.size()))
            != 0;
}

bool TRemoteSettings::AnyModified()
{
    bool any = false;
    for (auto &section : m_sections) {
        CompareSection(*section);
        any = any || section->Modified;
    }
    return any;
}

bool TRemoteSettings::AllReceived() const
{
    return std::all_of(m_sections.begin(), m_sections.end(), [](const auto &s) { return s->Received; });
}

void TRemoteSettings::ResetAll()
{
    for (auto &section : m_sections) {
        section->Received = false;
        section->Modified = false;
        section->Working.clear();
    }
}

void TRemoteSettings::Save()
{
    for (auto &section : m_sections)
        CompareSection(*section);
    emit aboutToSave();
    for (auto &section : m_sections)
        section->Saved = section->Working;
}

QByteArray TRemoteSettings::toBytes() const
{
    QByteArray out;
    for (const auto &section : m_sections) {
        const QByteArray name = rm::toAnsi(section->Name);
        const qsizetype length = section->Working.size();
        appendInt32(out, qint32(name.size()));
        out.append(name);
        appendInt32(out, qint32(length));
        out.append(section->Working);
        // Saved always fills exactly as many bytes as Working, whatever its own length.
        const QByteArray saved = section->Saved.left(length);
        out.append(saved);
        out.append(QByteArray(length - saved.size(), '\0'));
    }
    return out;
}

bool TRemoteSettings::SaveToStream(QIODevice &stream)
{
    const QByteArray bytes = toBytes();
    // A write cut short (a full disk) reports no error; the write of the rest fails with the
    // reason.
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = stream.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            m_error = stream.errorString();
            return false;
        }
        done += written;
    }
    return true;
}

bool TRemoteSettings::SaveToFile(const QString &fileName)
{
    // Written beside the old file and renamed over it only when complete, so a write that fails
    // half-way (a full disk) leaves the previous copy as it was.
    QSaveFile file(fileName);
    // Unbuffered: a buffered flush that the disk cuts short is taken for success; our own writes
    // notice it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        m_error = file.errorString();
        return false;
    }
    // The file holds passwords: owner only, whatever an old file or the umask allowed.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        m_error = file.errorString();
        return false;
    }
    if (!SaveToStream(file))
        return false;
    if (!file.commit()) {
        m_error = file.errorString();
        return false;
    }
    return true;
}
