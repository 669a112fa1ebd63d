#include "app/incoming_call_sheet_state.h"

#include "api/async.h"
#include "api/logger.h"
#include "app/ring_manager.h"
#include "app/ringtone_scope.h"
#include "client/client.h"
#include "room/call_summary.h"
#include "room/event_texts.h"
#include "room/room.h"

#include <QCoreApplication>

namespace zv {

namespace {

bool isVideoRing(const Event &ring) {
    return ring.content.value(QStringLiteral("m.call.intent")).toString() == QLatin1String("video");
}

} // namespace

IncomingCallSheetState::IncomingCallSheetState(Environment environment, QObject *parent)
    : QObject(parent)
    , environment_(std::move(environment))
    , ringtone_(environment_.ringtone) {
    if (ringtone_) {
        ringtone_->setParent(this);
    }
    if (environment_.rings) {
        connect(environment_.rings, &RingManager::changed, this,
                &IncomingCallSheetState::onRingsChanged);
    }
    if (environment_.clock) {
        const std::optional<RtcNotification> notification = RtcNotification::of(environment_.ring);
        const qint64 remaining =
            notification ? std::max<qint64>(0, environment_.clock->now().msecsTo(
                                                   notification->ringEnd(environment_.ring)))
                         : 0;
        timer_ = environment_.clock->callAfter(std::chrono::milliseconds(remaining), [this] {
            // The timer (and this callback with it) lives on until the callback has returned.
            std::shared_ptr<void> running = timer_;
            // The ring manager's own timer may have ended it already: then nothing is left.
            if (const std::shared_ptr<Client> client = environment_.client.lock();
                client && environment_.rings) {
                environment_.rings->end(*client, environment_.ring.eventId, RingEndReason::missed);
            }
            close(false);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [running = std::move(running)] {},
                Qt::QueuedConnection);
        });
    }
}

IncomingCallSheetState::~IncomingCallSheetState() = default;

QString IncomingCallSheetState::title() const {
    Room *room = environment_.ring.room;
    if (room && !room->directChatPartnerId()) {
        return qtTrId("notificationGroupCall");
    }
    return qtTrId("callIncoming");
}

QString IncomingCallSheetState::roomName() const {
    Room *room = environment_.ring.room;
    return room ? room->displayName() : QString();
}

QString IncomingCallSheetState::avatarUri() const {
    Room *room = environment_.ring.room;
    const std::optional<QUrl> url = room ? room->avatarUrl() : std::nullopt;
    return url ? url->toString() : QString();
}

QString IncomingCallSheetState::callerName() const {
    Room *room = environment_.ring.room;
    if (!room || room->directChatPartnerId()) {
        return QString();
    }
    return displayName(room->memberOrPlaceholder(environment_.ring.sender));
}

QStringList IncomingCallSheetState::actions() const {
    QStringList shown{declineAction, answerAction};
    if (isVideoRing(environment_.ring)) {
        shown.append(answerVideoAction);
    }
    return shown;
}

QString IncomingCallSheetState::actionLabel(const QString &action) const {
    if (action == declineAction) {
        //% "Decline"
        return qtTrId("callDecline");
    }
    if (action == answerVideoAction) {
        //% "Answer with video"
        return qtTrId("callAnswerVideo");
    }
    //% "Answer"
    return qtTrId("callAnswer");
}

QString IncomingCallSheetState::actionIcon(const QString &action) const {
    if (action == declineAction) {
        return QStringLiteral("call_end");
    }
    if (action == answerVideoAction) {
        return QStringLiteral("videocam");
    }
    return QStringLiteral("call");
}

void IncomingCallSheetState::trigger(const QString &action) {
    if (closed_) {
        return;
    }
    if (action == declineAction) {
        // The sheet closes when the ring manager tells that its ring is gone.
        const std::shared_ptr<Client> client = environment_.client.lock();
        runDetached(declineRingLogged(client, environment_.rings, environment_.ring));
        if (!closed_ && (!client || !environment_.rings ||
                         !environment_.rings->isRinging(*client, environment_.ring))) {
            close(false);
        }
        return;
    }
    intent_ = action == answerVideoAction ? Intent::video : Intent::voice;
    close(true);
}

void IncomingCallSheetState::viewShown() {
    if (ringtone_ && !closed_) {
        ringtone_->setShown(true);
    }
}

void IncomingCallSheetState::dismiss() {
    close(false);
}

void IncomingCallSheetState::onRingsChanged() {
    const std::shared_ptr<Client> client = environment_.client.lock();
    if (!client || !environment_.rings ||
        !environment_.rings->isRinging(*client, environment_.ring)) {
        close(false);
    }
}

void IncomingCallSheetState::close(bool answered) {
    if (closed_) {
        return;
    }
    closed_ = true;
    timer_.reset();
    if (environment_.rings) {
        disconnect(environment_.rings, nullptr, this, nullptr);
    }
    if (ringtone_) {
        ringtone_->setShown(false);
    }
    emit closedChanged();
    emit finished(answered);
}

} // namespace zv
