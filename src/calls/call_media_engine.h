#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <memory>
#include <optional>

class QVideoSink;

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

// A capture device as the engine lists it; kind is "audioinput", "audiooutput" or
// "videoinput".
struct CallMediaDevice {
    QString id;
    QString label;
    QString kind;
    bool operator==(const CallMediaDevice &) const = default;
};

// A screen or window that can be shared, with a thumbnail where one could be taken.
struct CallCaptureSource {
    QString id;
    QString name;
    bool screen = true;
    QImage thumbnail;
};

// What a screen share captures and sends: the chosen source at up to 1920 x 1080 and 15 frames
// a second, at most 2.5 Mbit/s.
struct CallScreenShareOptions {
    QString sourceId;
    QSize resolution{1920, 1080};
    int maxFrameRate = 15;
    int maxBitrate = 2'500'000;
    bool operator==(const CallScreenShareOptions &) const = default;
};

// A local capture track made outside a media room: the camera preview before a call is
// joined.
class CallLocalTrack : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual CallTrackSource source() const = 0;
    virtual bool muted() const = 0;
    virtual QCoro::Task<void> mute() = 0;
    // Closes the device; the track gives no frames after it.
    virtual QCoro::Task<void> dispose() = 0;
    // Where the track's frames are drawn; none stops drawing.
    virtual void setVideoSink(QVideoSink *sink) { Q_UNUSED(sink); }

signals:
    void changed();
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
    // Shares a screen or window as the screen-share track.
    virtual QCoro::Task<void> publishScreenShare(CallScreenShareOptions options) = 0;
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

    // The device of a kind the room captures from or plays to; "" for the default.
    virtual QString selectedDevice(const QString &kind) const = 0;
    // Sets it; a running camera track switches to the new camera.
    virtual void setDevice(const QString &kind, const QString &deviceId) = 0;

    // Where the decrypted video of a participant's source is drawn (the own identity for the
    // own tracks); none stops drawing into the sink held for it.
    virtual void setVideoSink(const QString &identity, CallTrackSource source, QVideoSink *sink) {
        Q_UNUSED(identity);
        Q_UNUSED(source);
        Q_UNUSED(sink);
    }

signals:
    void connectionStateChanged(zv::CallConnectionState state);
    void participantConnected(const QString &identity);
    void participantDisconnected(const QString &identity);
    // Also for the own tracks.
    void trackPublished(const QString &identity, zv::CallTrackSource source);
    void trackUnpublished(const QString &identity, zv::CallTrackSource source);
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
    // The devices of a kind; where the platform lists none, one of the engine's own.
    virtual QList<CallMediaDevice> mediaDevices(const QString &kind) const = 0;
    // The screens and windows that can be shared, thumbnails scaled into 320 x 180; a source
    // whose picture could not be taken has none.
    virtual QCoro::Task<QList<CallCaptureSource>> captureSources() = 0;
    // Opens a local device as a track of its own; fails when the device cannot be opened.
    virtual QCoro::Task<std::unique_ptr<CallLocalTrack>>
    createLocalTrack(CallTrackSource source) = 0;
};

} // namespace zv
