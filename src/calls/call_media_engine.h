#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace zv {

enum class CallTrackSource { microphone, camera, screenShare };
enum class CallConnectionState { disconnected, connecting, connected, reconnecting };
// How the frames of one remote participant decrypt.
enum class FrameCryptorState { fresh, ok, keyRatcheted, missingKey, decryptionFailed };
enum class CallConnectionQuality { excellent, good, poor, lost };
// Why a media room closed.
enum class CallDisconnectReason { clientInitiated, participantRemoved, serverShutdown, other };

struct CallTrackPublication {
    CallTrackSource source = CallTrackSource::microphone;
    bool muted = false;
    bool operator==(const CallTrackPublication &) const = default;
};

// One participant of a media room: "<user id>:<device id>" and what it publishes.
struct CallMediaParticipant {
    QString identity;
    QList<CallTrackPublication> publications;
    bool speaking = false;
    CallConnectionQuality quality = CallConnectionQuality::good;

    // It publishes the source and has not muted it.
    bool hasSourceOn(CallTrackSource source) const;
};

// One media room of a call: the connection to the media server, the own tracks, the other
// participants and the frame-encryption keys of every participant by index. Signals come on
// the thread the room lives on, never inside the call that caused them.
class CallMediaRoom : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Connects with the media server's address and the access token it handed out.
    virtual QCoro::Task<void> connect(QString url, QString token) = 0;
    virtual QCoro::Task<void> disconnect() = 0;
    // Opens the local device of the source and publishes it; fails when the device cannot be
    // opened or the room is not connected.
    virtual QCoro::Task<void> publish(CallTrackSource source) = 0;
    virtual QCoro::Task<void> unpublish(CallTrackSource source) = 0;
    virtual void setMuted(CallTrackSource source, bool muted) = 0;

    virtual CallConnectionState connectionState() const = 0;
    // None before connecting.
    virtual std::optional<CallMediaParticipant> localParticipant() const = 0;
    virtual QList<CallMediaParticipant> remoteParticipants() const = 0;

    // Frame encryption: the key of a participant at an index, the index in use for one, and
    // the index the own frames are encrypted with.
    virtual void setKey(const QString &identity, int index, const QByteArray &key) = 0;
    virtual int keyIndex(const QString &identity) const = 0;
    virtual void useOwnKeyIndex(int index) = 0;

    virtual void sendData(const QByteArray &data) = 0;

signals:
    void connectionStateChanged(zv::CallConnectionState state);
    void participantConnected(const QString &identity);
    void participantDisconnected(const QString &identity);
    void trackPublished(const QString &identity, zv::CallTrackSource source);
    void trackMuted(const QString &identity, zv::CallTrackSource source, bool muted);
    void activeSpeakersChanged(const QStringList &identities);
    void dataReceived(const QString &identity, const QByteArray &data);
    void frameCryptorStateChanged(const QString &identity, zv::FrameCryptorState state);
    void disconnected(zv::CallDisconnectReason reason);
    void errorOccurred(const QString &message);
};

// Makes the media rooms of calls; one per process.
class CallMediaEngine {
public:
    virtual ~CallMediaEngine() = default;
    virtual std::unique_ptr<CallMediaRoom> createRoom() = 0;
    // The names of the capture devices, where the platform lists them.
    virtual QStringList audioInputs() const = 0;
    virtual QStringList videoInputs() const = 0;
};

} // namespace zv
