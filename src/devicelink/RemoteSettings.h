#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QIODevice;

// One settings section of a receiver: the device's values and the copy being edited.
struct TSettingsSection
{
    QByteArray Saved; // as last received from or written to the device
    QByteArray Working; // edited copy, same length as Saved
    bool Received = false;
    bool Modified = false;
    QString Name;
};

// The settings sections of one receiver, in the order they were added (which is the order of the
// settings file). Names are unique regardless of letter case.
class TRemoteSettings : public QObject
{
    Q_OBJECT
public:
    TRemoteSettings();
    ~TRemoteSettings() override;

    int Count() const { return int(m_sections.size()); }
    int IndexOf(const QString &name) const;
    // The existing section of that name, or a new empty one appended.
    TSettingsSection *AddSection(const QString &name);
    TSettingsSection *SectionAt(int index) const;
    bool HasSection(const QString &name) const { return IndexOf(name) != -1; }
    TSettingsSection *FindSection(const QString &name) const;

    // Takes a received block (the source's Working bytes). The first block after creation or
    // ResetAll fills both copies; later blocks of the same length refresh Working; a block of
    // another length is dropped. Returns true when the block was taken.
    bool StoreReceivedAt(int index, const TSettingsSection &source);
    bool StoreReceived(const QString &name, const TSettingsSection &source);
    bool StoreReceived(const QString &name, QByteArrayView bytes);

    void DeleteSection(const QString &name);
    // Recomputes the section's Modified flag.
    static void CompareSection(TSettingsSection &section);
    bool AnyModified();
    bool AllReceived() const;
    // Forgets what was received (Saved is kept until the next reception replaces it).
    void ResetAll();

    // Compares every section, emits aboutToSave, then takes Working as the device's values.
    void Save();

    // The settings file: per section the name length, the name, the data length, Working, Saved.
    // The file is readable by its owner only (it holds passwords) and replaces an existing one
    // only once it is completely written. False with errorString() (the system's reason) on
    // failure; an existing file is then left as it was.
    bool SaveToFile(const QString &fileName);
    bool SaveToStream(QIODevice &stream);
    QByteArray toBytes() const;
    QString errorString() const { return m_error; }

signals:
    // Every section's Modified flag is up to date; Saved still holds the device's old values.
    void aboutToSave();

private:
    std::vector<std::unique_ptr<TSettingsSection>> m_sections;
    QString m_error;
};
