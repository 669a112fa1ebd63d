#include "pages/call/call_page_controller.h"

#include "api/async.h"
#include "api/exception.h"
#include "api/logger.h"
#include "app/run_with_loading_dialog.h"
#include "calls/call_membership.h"
#include "calls/call_moderation.h"
#include "calls/call_view_state.h"
#include "calls/group_call_controller.h"
#include "client/client.h"
#include "room/event_texts.h"
#include "room/room.h"

#include <QVideoSink>

namespace zv {

namespace {

constexpr std::chrono::milliseconds durationTick{1000};

QString videoSourceName(const std::optional<CallTrackPublication> &video) {
    if (!video) {
        return {};
    }
    return video->source == CallTrackSource::screenShare ? QStringLiteral("screen")
                                                         : QStringLiteral("camera");
}

QString urlText(const std::optional<QUrl> &url) {
    return url ? url->toString() : QString();
}

} // namespace

CallPageController::CallPageController(Environment environment, QString roomId,
                                       GroupCallController *call, QObject *parent)
    : PageState(parent)
    , environment_(std::move(environment))
    , roomId_(std::move(roomId))
    , call_(call) {
    holdTimer(durationTimer_);
}

CallPageController::~CallPageController() = default;

void CallPageController::onInit() {
    if (environment_.client) {
        room_ = environment_.client->getRoomById(roomId_);
    }
    if (call_) {
        connect(call_, &GroupCallController::changed, this, &CallPageController::refresh);
        connect(call_, &GroupCallController::hungUp, this, &CallPageController::refresh);
        connect(call_, &QObject::destroyed, this, &CallPageController::refresh);
        connect(&call_->ringState(), &CallRingState::changed, this, &CallPageController::refresh);
    }
    refresh();
}

void CallPageController::release() {
    if (call_) {
        disconnect(call_, nullptr, this, nullptr);
        disconnect(&call_->ringState(), nullptr, this, nullptr);
    }
    durationTimer_.reset();
}

GroupCallController *CallPageController::callController() const {
    return call_.data();
}

QObject *CallPageController::moderation() const {
    return call_ ? &call_->moderation() : nullptr;
}

QString CallPageController::callingStatus() const {
    return callCallingStatusText(facts_.outcome);
}

QString CallPageController::durationText() const {
    if (!answeredAt_ || !environment_.clock) {
        return {};
    }
    return formatCallDuration(
        std::chrono::milliseconds(answeredAt_->msecsTo(environment_.clock->now())));
}

void CallPageController::onCallGone() {
    durationTimer_.reset();
    if (!closeTold_) {
        closeTold_ = true;
        emit changed();
        emit closeRequested();
    }
}

void CallPageController::refresh() {
    if (!mounted()) {
        return;
    }
    if (call_ && call_->moderationNotice() == CallModerationEvent::removed && !removedTold_) {
        removedTold_ = true;
        emit removedFromCall();
    }
    if (!call_ || call_->closed() || !room_ || !environment_.client) {
        onCallGone();
        return;
    }
    Client &client = *environment_.client;
    Room &room = *room_;
    const QDateTime now = environment_.clock->now();
    const CallSessionState &media = call_->mediaState();
    CallMediaRoom *mediaRoom = call_->mediaRoom();
    const std::optional<CallMediaParticipant> local =
        mediaRoom ? mediaRoom->localParticipant() : std::nullopt;
    const bool connected =
        mediaRoom && (mediaRoom->connectionState() == CallConnectionState::connected ||
                      mediaRoom->connectionState() == CallConnectionState::reconnecting);

    CallRingState &ring = call_->ringState();
    facts_.group = call_->isGroupCall();
    facts_.hasMediaRoom = mediaRoom != nullptr;
    facts_.joined = connected && local.has_value();
    facts_.connecting = media.connecting;
    facts_.ringing = ring.ringing();
    facts_.rejoining = ring.rejoining();
    facts_.outcome = ring.outcome();
    facts_.warning = call_->connectionWarning();
    facts_.memberCount = distinctCallDeviceCount(room, now);
    facts_.othersInCall = hasActiveCallMembership(room, client, now);

    switch (callPageBody(facts_)) {
    case CallPageBody::calling:
        body_ = Body::Calling;
        break;
    case CallPageBody::progress:
        body_ = Body::Progress;
        break;
    case CallPageBody::lobby:
        body_ = Body::Lobby;
        break;
    case CallPageBody::tiles:
        body_ = Body::Tiles;
        break;
    }

    roomName_ = room.displayName();
    roomAvatarUrl_ = urlText(room.avatarUrl());
    const QString ownUserId = client.userID().value_or(QString());
    const RoomMember ownMember = room.memberOrPlaceholder(ownUserId);
    ownName_ = displayName(ownMember);
    ownAvatarUrl_ = urlText(ownMember.avatarUrl());
    moderationNotice_ = call_->moderationNotice() == CallModerationEvent::muted
                            ? callModerationNoticeText(CallModerationEvent::muted)
                            : QString();
    status_ = callStatusLine(facts_);
    errorText_ =
        media.lastError ? std::optional<QString>(callErrorText(media.failedKind)) : std::nullopt;
    offersSettings_ = media.lastError && offersPrivacySettings(media.failedKind);

    microphoneOn_ = facts_.joined ? call_->isMicrophoneOn() : media.microphoneOn;
    cameraOn_ = facts_.joined ? local->hasSourceOn(CallTrackSource::camera) : media.cameraOn;
    screenSharing_ = local && local->hasSourceOn(CallTrackSource::screenShare);
    handRaised_ = call_->isHandRaised(ownUserId, client.deviceID());
    CallLocalTrack *preview = call_->previewTrack();
    previewShown_ = preview && !preview->muted();
    if (preview && previewSink_) {
        preview->setVideoSink(qobject_cast<QVideoSink *>(previewSink_.data()));
    }
    participantCount_ = int(call_->participantRows().size());

    const std::optional<QDateTime> answeredAt = ring.answeredAt();
    if (answeredAt != answeredAt_) {
        answeredAt_ = answeredAt;
        durationTimer_.reset();
        if (answeredAt_) {
            const QPointer<CallPageController> self(this);
            std::shared_ptr<std::function<void()>> tick = std::make_shared<std::function<void()>>();
            const std::weak_ptr<std::function<void()>> weakTick = tick;
            *tick = [self, weakTick] {
                if (!self || !self->mounted() || !self->answeredAt_) {
                    return;
                }
                emit self->durationChanged();
                if (const auto next = weakTick.lock()) {
                    self->durationTimer_ =
                        self->environment_.clock->callAfter(durationTick, [next] { (*next)(); });
                }
            };
            durationTimer_ = environment_.clock->callAfter(durationTick, [tick] { (*tick)(); });
        }
        emit durationChanged();
    }

    tileInfos_ = facts_.joined
                     ? buildCallTiles(room, mediaRoom, client.userID(), client.deviceID(), now)
                     : QList<CallTileInfo>();
    relayout();
    emit changed();
}

CallPageTile CallPageController::pageTile(const CallTilePlacement &placement, bool inStrip) const {
    const CallTileInfo &info = placement.tile;
    CallPageTile tile;
    tile.key = info.key;
    tile.identity = info.identity;
    tile.userId = info.userId;
    if (room_) {
        const RoomMember member = room_->memberOrPlaceholder(info.userId);
        tile.displayName = displayName(member);
        tile.avatarUrl = urlText(member.avatarUrl());
    }
    tile.x = placement.rect.x();
    tile.y = placement.rect.y();
    tile.width = placement.rect.width();
    tile.height = placement.rect.height();
    tile.contain = placement.contain;
    tile.featured = placement.featured && !inStrip;
    tile.videoSource = videoSourceName(info.video);
    tile.videoShown = info.video && !info.video->muted;
    tile.screenShare = info.isScreenShare();
    tile.hasAudio = info.audio.has_value();
    tile.audioMuted = info.audio && info.audio->muted;
    tile.connected = info.connected;
    tile.speaking = info.speaking;
    if (call_) {
        tile.handRaised = call_->isHandRaised(info.userId);
        tile.audioUnavailable = callTileAudioUnavailable(info, call_->undecryptableParticipants());
    }
    tile.focusable = !compact_;
    tile.moderatable = room_ && !info.own && canModerateCallParticipant(*room_, info.userId);
    return tile;
}

void CallPageController::relayout() {
    QList<CallPageTile> tiles;
    QList<CallPageTile> stripTiles;
    StripSide stripSide = StripSide::None;
    QRectF stripRect;
    QSizeF stripContent;
    if (call_ && !tileInfos_.isEmpty()) {
        const QString ownUserId =
            environment_.client ? environment_.client->userID().value_or(QString()) : QString();
        const CallTileLayout layout =
            layoutCallTiles(tileInfos_, call_->mediaState().focusedTileKey, area_, compact_,
                            thumbnailSize(), ownUserId);
        for (const CallTilePlacement &placement : layout.main) {
            tiles.append(pageTile(placement, false));
        }
        for (const CallTilePlacement &placement : layout.strip) {
            stripTiles.append(pageTile(placement, true));
        }
        switch (layout.stripSide) {
        case CallStripSide::none:
            break;
        case CallStripSide::right:
            stripSide = StripSide::Right;
            break;
        case CallStripSide::bottom:
            stripSide = StripSide::Bottom;
            break;
        }
        stripRect = layout.stripRect;
        stripContent = layout.stripContent;
    }
    if (tiles == tiles_ && stripTiles == stripTiles_ && stripSide == stripSide_ &&
        stripRect == stripRect_ && stripContent == stripContent_) {
        return;
    }
    tiles_ = std::move(tiles);
    stripTiles_ = std::move(stripTiles);
    stripSide_ = stripSide;
    stripRect_ = stripRect;
    stripContent_ = stripContent;
    emit tilesChanged();
}

void CallPageController::setArea(qreal width, qreal height) {
    const QSizeF area(std::max<qreal>(0, width), std::max<qreal>(0, height));
    if (area == area_) {
        return;
    }
    area_ = area;
    relayout();
    emit changed();
}

void CallPageController::setCompact(bool compact) {
    if (inputChanged(compact_, compact)) {
        relayout();
        emit changed();
    }
}

void CallPageController::setWide(bool wide) {
    if (inputChanged(wide_, wide)) {
        relayout();
        emit changed();
    }
}

QCoro::Task<void> CallPageController::track(QCoro::Task<void> task) {
    const QPointer<CallPageController> self(this);
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Call page action failed"), e);
        if (self && self->mounted()) {
            emit self->errorReported(exceptionText(e));
        }
    }
}

QCoro::Task<void> CallPageController::joinTask() {
    const QPointer<GroupCallController> call = call_;
    if (!call || call->closed() || facts_.connecting) {
        co_return;
    }
    co_await call->join();
}

void CallPageController::join() {
    runDetached(track(joinTask()));
}

QCoro::Task<void> CallPageController::toggleMicrophoneTask() {
    const QPointer<GroupCallController> call = call_;
    if (!call || call->closed()) {
        co_return;
    }
    if (!facts_.joined) {
        call->togglePreviewMicrophone();
        co_return;
    }
    co_await call->toggleMicrophone();
}

void CallPageController::toggleMicrophone() {
    runDetached(track(toggleMicrophoneTask()));
}

QCoro::Task<void> CallPageController::toggleCameraTask() {
    const QPointer<GroupCallController> call = call_;
    if (!call || call->closed()) {
        co_return;
    }
    if (!facts_.joined) {
        co_await call->togglePreviewCamera();
        co_return;
    }
    co_await call->toggleCamera();
}

void CallPageController::toggleCamera() {
    runDetached(track(toggleCameraTask()));
}

void CallPageController::toggleFocus(const QString &tileKey) {
    if (call_ && !call_->closed() && !compact_) {
        call_->toggleFocus(tileKey);
    }
}

QCoro::Task<void> CallPageController::toggleHandTask() {
    const QPointer<GroupCallController> call = call_;
    if (!call || call->closed() || !facts_.group) {
        co_return;
    }
    const bool lower = handRaised_;
    std::function<QCoro::Task<std::optional<QString>>()> step =
        [call, lower]() -> QCoro::Task<std::optional<QString>> {
        if (!call) {
            co_return std::nullopt;
        }
        if (lower) {
            co_return co_await call->lowerHand();
        }
        co_return co_await call->raiseHand();
    };
    if (environment_.dialogs && environment_.clock) {
        DialogHost &dialogs = *environment_.dialogs;
        Clock &clock = *environment_.clock;
        co_await runWithLoadingDialog<std::optional<QString>>(dialogs, clock, std::move(step));
        co_return;
    }
    co_await step();
}

void CallPageController::toggleHand() {
    runDetached(track(toggleHandTask()));
}

void CallPageController::openSettings() {
    if (call_ && call_->mediaState().failedKind) {
        openPrivacySettings(*call_->mediaState().failedKind);
    }
}

void CallPageController::hangUp() {
    if (call_) {
        call_->hangUp();
    }
    refresh();
}

void CallPageController::attachVideo(const QString &identity, const QString &videoSource,
                                     QObject *sink) {
    if (!call_ || !call_->mediaRoom()) {
        return;
    }
    const CallTrackSource source = videoSource == QLatin1String("screen")
                                       ? CallTrackSource::screenShare
                                       : CallTrackSource::camera;
    call_->mediaRoom()->setVideoSink(identity, source, qobject_cast<QVideoSink *>(sink));
}

void CallPageController::attachPreview(QObject *sink) {
    previewSink_ = sink;
    if (call_ && call_->previewTrack()) {
        call_->previewTrack()->setVideoSink(qobject_cast<QVideoSink *>(sink));
    }
}

} // namespace zv
