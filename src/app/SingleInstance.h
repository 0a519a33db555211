#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// Keeps one running copy per user desktop. The first copy holds a lock file and listens on a
// local socket; a later copy finds the lock, asks the first to come forward and ends quietly.
class TSingleInstance : public QObject
{
    Q_OBJECT
public:
    // The per-user name: "RM7300ADMTAVO_ONEINSTANCE" plus the user, plus a digest of
    // RM7300ADM_HOME when set (a demo or test home is another installation).
    static QString defaultName();

    explicit TSingleInstance(QString name = defaultName(), QObject *parent = nullptr);
    ~TSingleInstance() override;

    // True: go on starting. False: another copy runs and has been asked to come forward.
    bool IsFirstInstance();

signals:
    // Another copy asked this one to come forward; emitted on the GUI thread.
    void activationRequested();

private:
    void onNewConnection();
    bool signalRunningInstance();

    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
