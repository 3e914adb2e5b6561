// One running copy of the desktop program per user. The first copy holds a
// lock file and listens on a local socket; a later copy finds the lock, asks
// the first one to come to the front by sending "activate", and ends.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalSocket;

class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // True for the first copy, which from then on listens for activation
    // requests until this object is destroyed. False when another copy runs:
    // it has been sent "activate", and this copy should end with status 1.
    // A lock left by a copy that died is taken over.
    bool acquire();

signals:
    // A later copy was started.
    void activationRequested();

private:
    void acceptConnections();
    void readRequest(QLocalSocket* socket);
    void listen();
    void requestActivation() const;

    QString folder_;
    QLockFile lock_;
    QLocalServer server_;
};
