#include "calls/loopback_call_engine.h"

#include "api/exception.h"
#include "api/on_thread_pool.h"

#include <QAudioDevice>
#include <QCameraDevice>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMediaDevices>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <utility>

namespace zv {

namespace {

constexpr int ivSize = 12;
constexpr QSize thumbnailSize(320, 180);
constexpr int tagSize = 16;

QString sourceName(CallTrackSource source) {
    switch (source) {
    case CallTrackSource::microphone:
        return QStringLiteral("microphone");
    case CallTrackSource::camera:
        return QStringLiteral("camera");
    case CallTrackSource::screenShare:
        return QStringLiteral("screen");
    }
    return {};
}

// A test card of colour bars with the frame's text, as the synthetic video shows.
void drawTestCard(QVideoSink *sink, const QString &caption) {
    if (!sink) {
        return;
    }
    constexpr int width = 320;
    constexpr int height = 180;
    QImage image(width, height, QImage::Format_ARGB32);
    static const QRgb bars[] = {0xffc0c0c0, 0xffc0c000, 0xff00c0c0, 0xff00c000,
                                0xffc000c0, 0xffc00000, 0xff0000c0};
    constexpr int barCount = int(std::size(bars));
    QPainter painter(&image);
    for (int i = 0; i < barCount; ++i) {
        painter.fillRect(i * width / barCount, 0, width / barCount + 1, height * 2 / 3,
                         QColor(bars[i]));
    }
    painter.fillRect(0, height * 2 / 3, width, height - height * 2 / 3, QColor(0xff202020));
    painter.setPen(Qt::white);
    painter.drawText(QRect(8, height * 2 / 3, width - 16, height / 3),
                     Qt::AlignCenter | Qt::TextWordWrap, caption);
    painter.end();
    QVideoFrame frame(QVideoFrameFormat(image.size(), QVideoFrameFormat::Format_BGRA8888));
    if (!frame.map(QVideoFrame::WriteOnly)) {
        return;
    }
    const int rowBytes = std::min<int>(frame.bytesPerLine(0), int(image.bytesPerLine()));
    for (int y = 0; y < height; ++y) {
        std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), image.constScanLine(y),
                    size_t(rowBytes));
    }
    frame.unmap();
    sink->setVideoFrame(frame);
}

QString sinkKey(const QString &identity, CallTrackSource source) {
    return identity + QLatin1Char('|') + sourceName(source);
}

// "<index><iv><cipher text><tag>", AES-GCM with the 16-byte key; empty when it fails.
QByteArray sealFrame(const QByteArray &key, int index, const QByteArray &plain) {
    if (key.size() != 16) {
        return {};
    }
    QByteArray iv(ivSize, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(iv.data()), ivSize) != 1) {
        return {};
    }
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    QByteArray out(plain.size(), Qt::Uninitialized);
    QByteArray tag(tagSize, Qt::Uninitialized);
    int length = 0;
    int finalLength = 0;
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    const auto *v = reinterpret_cast<const unsigned char *>(iv.constData());
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_gcm(), nullptr, k, v) != 1 ||
        EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &length,
                          reinterpret_cast<const unsigned char *>(plain.constData()),
                          int(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(out.data()) + length,
                            &finalLength) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tagSize, tag.data()) != 1) {
        return {};
    }
    return QByteArray(1, char(index)) + iv + out + tag;
}

std::optional<QByteArray> openFrame(const QByteArray &key, const QByteArray &frame) {
    if (key.size() != 16 || frame.size() < 1 + ivSize + tagSize) {
        return std::nullopt;
    }
    const QByteArray iv = frame.mid(1, ivSize);
    const QByteArray sealed = frame.mid(1 + ivSize, frame.size() - 1 - ivSize - tagSize);
    QByteArray tag = frame.right(tagSize);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    QByteArray out(sealed.size(), Qt::Uninitialized);
    int length = 0;
    int finalLength = 0;
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    const auto *v = reinterpret_cast<const unsigned char *>(iv.constData());
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_gcm(), nullptr, k, v) != 1 ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &length,
                          reinterpret_cast<const unsigned char *>(sealed.constData()),
                          int(sealed.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tagSize, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(out.data()) + length,
                            &finalLength) != 1) {
        return std::nullopt;
    }
    return out;
}

// The "sub" of the media server's token: "<identity>|<room id>".
std::pair<QString, QString> tokenSubject(const QString &token) {
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3) {
        return {};
    }
    const QByteArray payload = QByteArray::fromBase64(
        parts.at(1).toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const QString subject =
        QJsonDocument::fromJson(payload).object().value(QStringLiteral("sub")).toString();
    const int bar = subject.lastIndexOf(QLatin1Char('|'));
    if (bar <= 0 || bar == subject.size() - 1) {
        return {};
    }
    return {subject.left(bar), subject.mid(bar + 1)};
}

CallMediaDevice ownDevice(const QString &kind) {
    if (kind == QLatin1String("audioinput")) {
        return {QStringLiteral("loopback-microphone"), QStringLiteral("Loopback microphone"), kind};
    }
    if (kind == QLatin1String("audiooutput")) {
        return {QStringLiteral("loopback-speaker"), QStringLiteral("Loopback speaker"), kind};
    }
    return {QStringLiteral("loopback-camera"), QStringLiteral("Loopback camera"), kind};
}

} // namespace

// A local device track of the loopback engine: nothing is captured, only its state is kept.
class LoopbackLocalTrack : public CallLocalTrack {
public:
    LoopbackLocalTrack(LoopbackCallEngine &engine, CallTrackSource source)
        : engine_(engine)
        , source_(source) {
        ++engine_.openLocalTracks_;
    }
    ~LoopbackLocalTrack() override { close(); }

    CallTrackSource source() const override { return source_; }
    bool muted() const override { return muted_; }
    QCoro::Task<void> mute() override {
        if (!muted_) {
            muted_ = true;
            emit changed();
        }
        co_return;
    }
    QCoro::Task<void> dispose() override {
        close();
        co_return;
    }
    void setVideoSink(QVideoSink *sink) override {
        if (open_ && source_ != CallTrackSource::microphone) {
            drawTestCard(sink, QStringLiteral("Local ") + sourceName(source_) +
                                   QStringLiteral(" preview"));
        }
    }

private:
    void close() {
        if (open_) {
            open_ = false;
            --engine_.openLocalTracks_;
        }
    }

    LoopbackCallEngine &engine_;
    CallTrackSource source_;
    bool muted_ = false;
    bool open_ = true;
};

bool CallMediaParticipant::hasSourceOn(CallTrackSource source) const {
    return std::any_of(
        publications.begin(), publications.end(),
        [source](const CallTrackPublication &p) { return p.source == source && !p.muted; });
}

LoopbackCallEngine::~LoopbackCallEngine() = default;

std::unique_ptr<CallMediaRoom> LoopbackCallEngine::createRoom() {
    return std::make_unique<LoopbackMediaRoom>(*this);
}

QStringList LoopbackCallEngine::audioInputs() const {
    QStringList names;
    for (const QAudioDevice &device : QMediaDevices::audioInputs()) {
        names.append(device.description());
    }
    return names;
}

QStringList LoopbackCallEngine::videoInputs() const {
    QStringList names;
    for (const QCameraDevice &device : QMediaDevices::videoInputs()) {
        names.append(device.description());
    }
    return names;
}

QList<CallMediaDevice> LoopbackCallEngine::mediaDevices(const QString &kind) const {
    if (devices_.contains(kind)) {
        return devices_.value(kind);
    }
    QList<CallMediaDevice> found;
    if (kind == QLatin1String("audioinput") || kind == QLatin1String("audiooutput")) {
        const QList<QAudioDevice> audio = kind == QLatin1String("audioinput")
                                              ? QMediaDevices::audioInputs()
                                              : QMediaDevices::audioOutputs();
        for (const QAudioDevice &device : audio) {
            found.append({QString::fromUtf8(device.id()), device.description(), kind});
        }
    } else if (kind == QLatin1String("videoinput")) {
        for (const QCameraDevice &device : QMediaDevices::videoInputs()) {
            found.append({QString::fromUtf8(device.id()), device.description(), kind});
        }
    } else {
        return {};
    }
    if (found.isEmpty()) {
        found.append(ownDevice(kind));
    }
    return found;
}

QImage screenThumbnailOf(const QImage &grab) {
    if (grab.isNull()) {
        return {};
    }
    QImage thumbnail = grab.scaled(thumbnailSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_ARGB32);
    thumbnail.setDevicePixelRatio(1);
    const QRgb first = thumbnail.pixel(0, 0);
    for (int y = 0; y < thumbnail.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(thumbnail.constScanLine(y));
        if (std::any_of(line, line + thumbnail.width(), [first](QRgb p) { return p != first; })) {
            return thumbnail;
        }
    }
    return {};
}

QCoro::Task<QList<CallCaptureSource>> LoopbackCallEngine::captureSources() {
    if (captureSources_) {
        // A copy: the task's result takes what it is given.
        co_return QList<CallCaptureSource>(*captureSources_);
    }
    QList<CallCaptureSource> sources;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        co_return sources;
    }
    // The virtual platforms have no screen to picture: the offscreen one's grab is an
    // uninitialised picture with the application's own windows drawn on it.
    const QString platform = QGuiApplication::platformName();
    const bool grabbable =
        platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
    // A screen that goes away waits in its removal for a grab of it that runs, and is not
    // grabbed after it.
    struct Grabs {
        QMutex mutex;
        QSet<const QScreen *> removed;
    };
    const auto grabs = std::make_shared<Grabs>();
    QObject removals;
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, &removals, [grabs](QScreen *screen) {
        const QMutexLocker lock(&grabs->mutex);
        grabs->removed.insert(screen);
    });
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        CallCaptureSource source;
        source.id = QStringLiteral("screen:") + QString::number(i);
        source.name = screens.at(i)->name();
        sources.append(source);
    }
    if (!grabbable) {
        co_return sources;
    }
    // Named, not a temporary of the awaiting expression, which this compiler destroys twice.
    auto grabAll = [grabs, screens] {
        QList<QImage> images;
        for (QScreen *screen : screens) {
            QImage grab;
            {
                const QMutexLocker lock(&grabs->mutex);
                if (!grabs->removed.contains(screen)) {
                    grab = screen->grabWindow(0).toImage();
                }
            }
            images.append(screenThumbnailOf(grab));
        }
        return images;
    };
    const QList<QImage> thumbnails = co_await onThreadPool(std::move(grabAll));
    for (int i = 0; i < sources.size() && i < thumbnails.size(); ++i) {
        sources[i].thumbnail = thumbnails.at(i);
    }
    co_return sources;
}

QCoro::Task<std::unique_ptr<CallLocalTrack>>
LoopbackCallEngine::createLocalTrack(CallTrackSource source) {
    if (failing_.contains(source)) {
        throw Exception(failing_.value(source));
    }
    co_return std::make_unique<LoopbackLocalTrack>(*this, source);
}

void LoopbackCallEngine::setDevices(const QString &kind,
                                    std::optional<QList<CallMediaDevice>> devices) {
    if (devices) {
        devices_.insert(kind, *devices);
    } else {
        devices_.remove(kind);
    }
}

void LoopbackCallEngine::setCaptureSources(std::optional<QList<CallCaptureSource>> sources) {
    captureSources_ = std::move(sources);
}

LoopbackCallEngine &LoopbackCallEngine::shared() {
    static LoopbackCallEngine engine;
    return engine;
}

QList<LoopbackMediaRoom *> LoopbackCallEngine::roomsOf(const QString &key) const {
    QList<LoopbackMediaRoom *> found;
    for (const QPointer<LoopbackMediaRoom> &room : rooms_) {
        if (room && room->key_ == key) {
            found.append(room.data());
        }
    }
    return found;
}

LoopbackMediaRoom *LoopbackCallEngine::roomOf(const QString &identity) const {
    for (const QPointer<LoopbackMediaRoom> &room : rooms_) {
        if (room && room->identity_ == identity) {
            return room.data();
        }
    }
    return nullptr;
}

void LoopbackCallEngine::join(LoopbackMediaRoom *room) {
    const QList<LoopbackMediaRoom *> peers = roomsOf(room->key_);
    rooms_.append(room);
    for (LoopbackMediaRoom *peer : peers) {
        peer->peerJoined(room);
        room->peerJoined(peer);
    }
}

void LoopbackCallEngine::leave(LoopbackMediaRoom *room) {
    rooms_.removeIf([room](const QPointer<LoopbackMediaRoom> &r) { return !r || r == room; });
    tellPeersLeft(room);
}

void LoopbackCallEngine::tellPeersLeft(LoopbackMediaRoom *room) {
    for (LoopbackMediaRoom *peer : roomsOf(room->key_)) {
        peer->peerLeft(room->identity_);
    }
}

void LoopbackCallEngine::muteByServer(const QString &identity, CallTrackSource source) {
    if (LoopbackMediaRoom *room = roomOf(identity)) {
        room->setMuted(source, true);
    }
}

void LoopbackCallEngine::removeByServer(const QString &identity) {
    if (LoopbackMediaRoom *room = roomOf(identity)) {
        room->closeBy(CallDisconnectReason::participantRemoved);
    }
}

void LoopbackCallEngine::dropConnection(const QString &identity) {
    LoopbackMediaRoom *room = roomOf(identity);
    if (!room) {
        return;
    }
    rooms_.removeIf([room](const QPointer<LoopbackMediaRoom> &r) { return !r || r == room; });
    room->dropped_ = true;
    room->peers_.clear();
    room->peerOrder_.clear();
    room->publications_.clear();
    room->setState(CallConnectionState::disconnected);
    room->later([](LoopbackMediaRoom &r) { emit r.disconnected(CallDisconnectReason::other); });
}

LoopbackMediaRoom::LoopbackMediaRoom(LoopbackCallEngine &engine)
    : engine_(engine) {}

LoopbackMediaRoom::~LoopbackMediaRoom() {
    if (state_ != CallConnectionState::disconnected) {
        engine_.leave(this);
    }
    forgetDrop();
}

void LoopbackMediaRoom::forgetDrop() {
    if (std::exchange(dropped_, false)) {
        engine_.tellPeersLeft(this);
    }
}

void LoopbackMediaRoom::later(std::function<void(LoopbackMediaRoom &)> step) {
    QPointer<LoopbackMediaRoom> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, step = std::move(step)] {
            if (self) {
                step(*self);
            }
        },
        Qt::QueuedConnection);
}

void LoopbackMediaRoom::setState(CallConnectionState state) {
    if (state_ == state) {
        return;
    }
    state_ = state;
    later([state](LoopbackMediaRoom &room) { emit room.connectionStateChanged(state); });
}

QCoro::Task<void> LoopbackMediaRoom::connect(QString url, QString token) {
    if (state_ == CallConnectionState::connected) {
        co_return;
    }
    const auto [identity, roomId] = tokenSubject(token);
    const QUrl address(url);
    if (identity.isEmpty() || !address.isValid() || address.host().isEmpty()) {
        throw Exception(QStringLiteral("The media server refused the access token"));
    }
    const QString key = address.toString(QUrl::StripTrailingSlash) + QLatin1Char('|') + roomId;
    if (identity != identity_ || key != key_) {
        forgetDrop();
    }
    // Back in the same media room, a dropped participant keeps its place.
    dropped_ = false;
    identity_ = identity;
    key_ = key;
    setState(CallConnectionState::connected);
    engine_.join(this);
    co_return;
}

void LoopbackCallEngine::setDisconnectsHeld(bool held) {
    if (held && !disconnectsHeld_) {
        released_ = std::make_shared<detail::CompletionSignal>();
    }
    disconnectsHeld_ = held;
    if (!held && released_) {
        emit std::exchange(released_, {})->completed();
    }
}

QCoro::Task<void> LoopbackMediaRoom::disconnect() {
    if (state_ == CallConnectionState::disconnected) {
        forgetDrop();
        co_return;
    }
    if (engine_.disconnectsHeld_) {
        QPointer<LoopbackMediaRoom> self(this);
        LoopbackCallEngine &engine = engine_;
        ++engine.heldDisconnects_;
        const std::shared_ptr<detail::CompletionSignal> released = engine.released_;
        co_await qCoro(released.get(), &detail::CompletionSignal::completed);
        --engine.heldDisconnects_;
        if (!self || state_ == CallConnectionState::disconnected) {
            co_return;
        }
    }
    engine_.leave(this);
    peers_.clear();
    peerOrder_.clear();
    publications_.clear();
    setState(CallConnectionState::disconnected);
    later([](LoopbackMediaRoom &room) {
        emit room.disconnected(CallDisconnectReason::clientInitiated);
    });
    co_return;
}

void LoopbackMediaRoom::closeBy(CallDisconnectReason reason) {
    engine_.leave(this);
    peers_.clear();
    peerOrder_.clear();
    publications_.clear();
    setState(CallConnectionState::disconnected);
    later([reason](LoopbackMediaRoom &room) { emit room.disconnected(reason); });
}

QCoro::Task<void> LoopbackMediaRoom::publish(CallTrackSource source) {
    if (engine_.failing_.contains(source)) {
        throw Exception(engine_.failing_.value(source));
    }
    if (state_ != CallConnectionState::connected) {
        throw Exception(QStringLiteral("Cannot publish the ") + sourceName(source) +
                        QStringLiteral(" before the media room is connected"));
    }
    publications_.removeIf([source](const CallTrackPublication &p) { return p.source == source; });
    publications_.append(CallTrackPublication{source, false});
    videoFrames_[sinkKey(identity_, source)] =
        sourceName(source) + QStringLiteral(" of ") + identity_ + QStringLiteral(" (own)");
    drawVideo(identity_, source);
    // Everyone in the media room hears of it, the own room too.
    const QString sender = identity_;
    for (LoopbackMediaRoom *room : engine_.roomsOf(key_)) {
        if (room != this) {
            room->peers_[identity_] = publications_;
        }
        room->later(
            [sender, source](LoopbackMediaRoom &r) { emit r.trackPublished(sender, source); });
    }
    sendFrames();
    co_return;
}

QCoro::Task<void> LoopbackMediaRoom::publishScreenShare(CallScreenShareOptions options) {
    co_await publish(CallTrackSource::screenShare);
    screenShare_ = std::move(options);
}

QCoro::Task<void> LoopbackMediaRoom::unpublish(CallTrackSource source) {
    if (source == CallTrackSource::screenShare) {
        screenShare_.reset();
    }
    if (publications_.removeIf(
            [source](const CallTrackPublication &p) { return p.source == source; }) == 0) {
        co_return;
    }
    const QString sender = identity_;
    for (LoopbackMediaRoom *room : engine_.roomsOf(key_)) {
        if (room != this) {
            room->peers_[identity_] = publications_;
        }
        room->later(
            [sender, source](LoopbackMediaRoom &r) { emit r.trackUnpublished(sender, source); });
    }
    co_return;
}

void LoopbackMediaRoom::setMuted(CallTrackSource source, bool muted) {
    bool changed = false;
    for (CallTrackPublication &publication : publications_) {
        if (publication.source == source && publication.muted != muted) {
            publication.muted = muted;
            changed = true;
        }
    }
    if (!changed) {
        return;
    }
    const QString own = identity_;
    later([own, source, muted](LoopbackMediaRoom &room) {
        emit room.trackMuted(own, source, muted);
    });
    for (LoopbackMediaRoom *peer : engine_.roomsOf(key_)) {
        if (peer != this) {
            peer->peers_[identity_] = publications_;
            peer->later([own, source, muted](LoopbackMediaRoom &room) {
                emit room.trackMuted(own, source, muted);
            });
        }
    }
}

std::optional<CallMediaParticipant> LoopbackMediaRoom::localParticipant() const {
    if (state_ == CallConnectionState::disconnected || identity_.isEmpty()) {
        return std::nullopt;
    }
    return CallMediaParticipant{identity_, publications_, false, CallConnectionQuality::good};
}

QList<CallMediaParticipant> LoopbackMediaRoom::remoteParticipants() const {
    QList<CallMediaParticipant> participants;
    for (const QString &identity : peerOrder_) {
        participants.append(CallMediaParticipant{identity, peers_.value(identity), false,
                                                 CallConnectionQuality::good});
    }
    return participants;
}

void LoopbackMediaRoom::setKey(const QString &identity, int index, const QByteArray &key) {
    keys_[identity][index & 0xff] = key;
    keyIndex_[identity] = index & 0xff;
    if (identity == identity_) {
        sendFrames();
    } else {
        decryptHeld(identity);
    }
}

int LoopbackMediaRoom::keyIndex(const QString &identity) const {
    return keyIndex_.value(identity, 0);
}

void LoopbackMediaRoom::useOwnKeyIndex(int index) {
    ownIndex_ = index & 0xff;
    sendFrames();
}

void LoopbackMediaRoom::setDevice(const QString &kind, const QString &deviceId) {
    devices_.insert(kind, deviceId);
}

void LoopbackMediaRoom::sendData(const QByteArray &data) {
    const QString sender = identity_;
    for (LoopbackMediaRoom *peer : engine_.roomsOf(key_)) {
        if (peer != this) {
            peer->later(
                [sender, data](LoopbackMediaRoom &room) { emit room.dataReceived(sender, data); });
        }
    }
}

std::optional<FrameCryptorState> LoopbackMediaRoom::cryptorState(const QString &identity) const {
    if (!cryptorStates_.contains(identity)) {
        return std::nullopt;
    }
    return cryptorStates_.value(identity);
}

void LoopbackMediaRoom::peerJoined(LoopbackMediaRoom *peer) {
    const QString identity = peer->identity_;
    if (!peerOrder_.contains(identity)) {
        peerOrder_.append(identity);
    }
    peers_[identity] = peer->publications_;
    later([identity](LoopbackMediaRoom &room) {
        emit room.participantConnected(identity);
        room.setCryptorState(identity, FrameCryptorState::fresh);
    });
    sendFrames(peer);
}

void LoopbackMediaRoom::peerLeft(const QString &identity) {
    peerOrder_.removeAll(identity);
    peers_.remove(identity);
    heldFrames_.remove(identity);
    later([identity](LoopbackMediaRoom &room) { emit room.participantDisconnected(identity); });
}

void LoopbackMediaRoom::sendFrames(LoopbackMediaRoom *only) {
    const QByteArray key = keys_.value(identity_).value(ownIndex_);
    if (state_ != CallConnectionState::connected || publications_.isEmpty() || key.isEmpty()) {
        return;
    }
    const QString sender = identity_;
    for (const CallTrackPublication &publication : publications_) {
        const QByteArray plain = QStringLiteral("%1 frame %2 from %3")
                                     .arg(sourceName(publication.source))
                                     .arg(++frameCounter_)
                                     .arg(sender)
                                     .toUtf8();
        const QByteArray frame = sealFrame(key, ownIndex_, plain);
        for (LoopbackMediaRoom *peer : engine_.roomsOf(key_)) {
            if (peer != this && (!only || peer == only)) {
                peer->later(
                    [sender, frame](LoopbackMediaRoom &room) { room.receiveFrame(sender, frame); });
            }
        }
    }
}

void LoopbackMediaRoom::receiveFrame(const QString &sender, const QByteArray &frame) {
    if (!peers_.contains(sender) || frame.isEmpty()) {
        return;
    }
    const int index = quint8(frame.at(0));
    const QByteArray key = keys_.value(sender).value(index);
    if (key.isEmpty()) {
        heldFrames_[sender] = frame;
        setCryptorState(sender, FrameCryptorState::missingKey);
        return;
    }
    const std::optional<QByteArray> plain = openFrame(key, frame);
    if (!plain) {
        heldFrames_[sender] = frame;
        setCryptorState(sender, FrameCryptorState::decryptionFailed);
        return;
    }
    heldFrames_.remove(sender);
    decrypted_[sender] += 1;
    lastFrame_[sender] = *plain;
    const QString text = QString::fromUtf8(*plain);
    for (const CallTrackSource source : {CallTrackSource::camera, CallTrackSource::screenShare}) {
        if (text.startsWith(sourceName(source) + QLatin1Char(' '))) {
            videoFrames_[sinkKey(sender, source)] = QStringLiteral("Decrypted ") + text;
            drawVideo(sender, source);
        }
    }
    setCryptorState(sender, FrameCryptorState::ok);
}

void LoopbackMediaRoom::decryptHeld(const QString &sender) {
    if (heldFrames_.contains(sender)) {
        receiveFrame(sender, heldFrames_.take(sender));
    }
}

void LoopbackMediaRoom::setCryptorState(const QString &sender, FrameCryptorState state) {
    if (cryptorStates_.contains(sender) && cryptorStates_.value(sender) == state) {
        return;
    }
    cryptorStates_[sender] = state;
    emit frameCryptorStateChanged(sender, state);
}

void LoopbackMediaRoom::setVideoSink(const QString &identity, CallTrackSource source,
                                     QVideoSink *sink) {
    const QString key = sinkKey(identity, source);
    if (!sink) {
        sinks_.remove(key);
        return;
    }
    sinks_.insert(key, sink);
    drawVideo(identity, source);
}

void LoopbackMediaRoom::drawVideo(const QString &identity, CallTrackSource source) {
    const QString key = sinkKey(identity, source);
    const QPointer<QVideoSink> sink = sinks_.value(key);
    if (sink && videoFrames_.contains(key)) {
        drawTestCard(sink, videoFrames_.value(key));
    }
}

} // namespace zv
