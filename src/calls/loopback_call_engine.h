#pragma once

#include "api/async.h"
#include "calls/call_media_engine.h"

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QSet>

namespace zv {

class LoopbackMediaRoom;

// A screen's thumbnail from its grab: scaled into 320 x 180, or none when the grab shows
// nothing of the screen (no picture, or one colour throughout).
QImage screenThumbnailOf(const QImage &grab);

// A media engine without a media server: every room made by one engine meets the others of
// the same address and media room in this process. Each published track sends synthetic
// frames, AES-GCM encrypted with the sender's own key at its index in use, to every other
// participant, who decrypts them with the keys set for the sender. Stands in for a real
// engine in tests and in the development server's runs; carries no audio or video.
class LoopbackCallEngine : public CallMediaEngine {
public:
    LoopbackCallEngine() = default;
    ~LoopbackCallEngine() override;

    std::unique_ptr<CallMediaRoom> createRoom() override;
    QStringList audioInputs() const override;
    QStringList videoInputs() const override;
    QList<CallMediaDevice> mediaDevices(const QString &kind) const override;
    // The screens of the application, each with a thumbnail of what it shows. The pictures are
    // taken and scaled on the thread pool: a grab of a large screen takes tens of
    // milliseconds. A screen the platform cannot grab (no picture, or one colour throughout)
    // has no thumbnail, nor has any screen of the offscreen and minimal platforms.
    QCoro::Task<QList<CallCaptureSource>> captureSources() override;
    QCoro::Task<std::unique_ptr<CallLocalTrack>> createLocalTrack(CallTrackSource source) override;

    // In place of the platform's lists, as tests set them; none gives back the platform's.
    void setDevices(const QString &kind, std::optional<QList<CallMediaDevice>> devices);
    void setCaptureSources(std::optional<QList<CallCaptureSource>> sources);
    // The local tracks made and not yet disposed of.
    int openLocalTracks() const { return openLocalTracks_; }

    // The one engine of the app.
    static LoopbackCallEngine &shared();

    // Devices that fail to open with the message, as a platform would refuse them.
    void failSource(CallTrackSource source, QString message) { failing_[source] = message; }
    void clearFailures() { failing_.clear(); }
    // What the media server's moderation does: mutes a participant's track, or removes it.
    void muteByServer(const QString &identity, CallTrackSource source);
    void removeByServer(const QString &identity);
    // While held, disconnecting waits until released, as a media server that does not answer.
    void setDisconnectsHeld(bool held);
    int heldDisconnects() const { return heldDisconnects_; }
    // Cuts one participant's connection as a network loss would. As a media server does, the
    // others keep the participant until it leaves: joining again with the same identity picks
    // its place up, and only a disconnect (or a new media room) tells them it has gone.
    void dropConnection(const QString &identity);

    // The connected rooms of a media room key ("<address>|<room id>").
    QList<LoopbackMediaRoom *> roomsOf(const QString &key) const;
    LoopbackMediaRoom *roomOf(const QString &identity) const;

private:
    friend class LoopbackMediaRoom;
    void join(LoopbackMediaRoom *room);
    void leave(LoopbackMediaRoom *room);
    void tellPeersLeft(LoopbackMediaRoom *room);

    friend class LoopbackLocalTrack;

    QMap<CallTrackSource, QString> failing_;
    QHash<QString, QList<CallMediaDevice>> devices_;
    std::optional<QList<CallCaptureSource>> captureSources_;
    int openLocalTracks_ = 0;
    bool disconnectsHeld_ = false;
    int heldDisconnects_ = 0;
    // One per hold, told once when it is let go.
    std::shared_ptr<detail::CompletionSignal> released_;
    QList<QPointer<LoopbackMediaRoom>> rooms_;
};

class LoopbackMediaRoom : public CallMediaRoom {
    Q_OBJECT

public:
    explicit LoopbackMediaRoom(LoopbackCallEngine &engine);
    ~LoopbackMediaRoom() override;

    QCoro::Task<void> connect(QString url, QString token) override;
    QCoro::Task<void> disconnect() override;
    QCoro::Task<void> publish(CallTrackSource source) override;
    QCoro::Task<void> publishScreenShare(CallScreenShareOptions options) override;
    QCoro::Task<void> unpublish(CallTrackSource source) override;
    void setMuted(CallTrackSource source, bool muted) override;

    CallConnectionState connectionState() const override { return state_; }
    std::optional<CallMediaParticipant> localParticipant() const override;
    QList<CallMediaParticipant> remoteParticipants() const override;

    void setKey(const QString &identity, int index, const QByteArray &key) override;
    int keyIndex(const QString &identity) const override;
    void useOwnKeyIndex(int index) override;
    void sendData(const QByteArray &data) override;
    QString selectedDevice(const QString &kind) const override { return devices_.value(kind); }
    void setDevice(const QString &kind, const QString &deviceId) override;
    void setVideoSink(const QString &identity, CallTrackSource source, QVideoSink *sink) override;

    QString identity() const { return identity_; }
    // What the running screen share was started with; none without one.
    std::optional<CallScreenShareOptions> screenShareOptions() const { return screenShare_; }
    QString mediaRoomKey() const { return key_; }
    // Frames of the participant this room decrypted, and the last one's text.
    int decryptedFrames(const QString &identity) const { return decrypted_.value(identity); }
    QByteArray lastFrame(const QString &identity) const { return lastFrame_.value(identity); }
    std::optional<FrameCryptorState> cryptorState(const QString &identity) const;

private:
    friend class LoopbackCallEngine;

    void setState(CallConnectionState state);
    void peerJoined(LoopbackMediaRoom *peer);
    void peerLeft(const QString &identity);
    void sendFrames(LoopbackMediaRoom *only = nullptr);
    void receiveFrame(const QString &sender, const QByteArray &frame);
    void decryptHeld(const QString &sender);
    void setCryptorState(const QString &sender, FrameCryptorState state);
    // Draws the last frame of the participant's source into its sink, when both exist.
    void drawVideo(const QString &identity, CallTrackSource source);
    void closeBy(CallDisconnectReason reason);
    // The end of a dropped connection: the others see the participant go.
    void forgetDrop();
    // Runs later on this room's thread unless it is gone by then.
    void later(std::function<void(LoopbackMediaRoom &)> step);

    LoopbackCallEngine &engine_;
    CallConnectionState state_ = CallConnectionState::disconnected;
    QString identity_;
    QString key_;
    // Dropped: gone from the engine, still a participant to the others.
    bool dropped_ = false;
    QList<CallTrackPublication> publications_;
    std::optional<CallScreenShareOptions> screenShare_;
    QMap<QString, QList<CallTrackPublication>> peers_;
    QStringList peerOrder_;
    QHash<QString, QMap<int, QByteArray>> keys_;
    QHash<QString, int> keyIndex_;
    int ownIndex_ = 0;
    QHash<QString, QByteArray> heldFrames_;
    QHash<QString, int> decrypted_;
    QHash<QString, QByteArray> lastFrame_;
    QHash<QString, FrameCryptorState> cryptorStates_;
    int frameCounter_ = 0;
    QHash<QString, QString> devices_;
    // "<identity>|<source>" -> the sink drawn into and the text of the last frame.
    QHash<QString, QPointer<QVideoSink>> sinks_;
    QHash<QString, QString> videoFrames_;
};

} // namespace zv
