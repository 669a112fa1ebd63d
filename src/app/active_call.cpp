#include "app/active_call.h"

#include "api/async.h"
#include "app/alert_sound_player.h"
#include "app/clients_controller.h"
#include "app/ring_manager.h"
#include "calls/group_call_controller.h"
#include "client/client.h"
#include "pages/chat/call_ring_mode.h"
#include "room/room.h"
#include "services/settings_store.h"

namespace zv {

namespace {

// A call sound that fails to start is tried once more before it is given up.
AlertSoundPlayer::Environment callSoundEnvironment(QString copiesFolder,
                                                   MediaPlayer::Factory createPlayer) {
    AlertSoundPlayer::Environment environment{std::move(copiesFolder), std::move(createPlayer)};
    environment.onceWarning = QStringLiteral("Unable to start audio player");
    environment.loopWarning = environment.onceWarning;
    environment.retryWarning = QStringLiteral("Unable to start audio player. Try again...");
    return environment;
}

} // namespace

AlertCallSoundOutput::AlertCallSoundOutput(QString copiesFolder, AlertSoundPlayer &endPlayer,
                                           std::function<MediaPlayer *()> createPlayer)
    : player_(std::make_unique<AlertSoundPlayer>(
          callSoundEnvironment(std::move(copiesFolder), std::move(createPlayer))))
    , endPlayer_(&endPlayer) {}

AlertCallSoundOutput::~AlertCallSoundOutput() = default;

void AlertCallSoundOutput::play(const QString &name, bool loop) {
    player_->play(name, loop);
}

void AlertCallSoundOutput::stop() {
    player_->stop();
}

void AlertCallSoundOutput::playEnd(const QString &name) {
    if (endPlayer_) {
        endPlayer_->play(name, false);
    }
}

ActiveCall::ActiveCall(Environment environment, QObject *parent)
    : QObject(parent)
    , environment_(std::move(environment))
    , endPlayer_(std::make_unique<AlertSoundPlayer>(
          AlertSoundPlayer::Environment{environment_.soundCopiesFolder,
                                        {},
                                        QStringLiteral("Unable to play the end of a call")})) {}

ActiveCall::~ActiveCall() {
    if (controller_) {
        controller_->dispose();
    }
}

CallHistoryStore *ActiveCall::historyOf(const QString &userId) {
    if (!environment_.settings) {
        return nullptr;
    }
    if (CallHistoryStore *found = histories_.value(userId)) {
        return found;
    }
    auto *store = new CallHistoryStore(*environment_.settings, userId, this);
    histories_.insert(userId, store);
    return store;
}

void ActiveCall::writeRingRow(Client &client, const Event &ring, RingEndReason reason) {
    if (reason != RingEndReason::missed && reason != RingEndReason::declined) {
        return;
    }
    CallHistoryStore *history = client.userID() ? historyOf(*client.userID()) : nullptr;
    const QString roomId = ring.room ? ring.room->id() : ring.roomId.value_or(QString());
    if (!history || roomId.isEmpty()) {
        return;
    }
    CallHistoryEntry row;
    row.roomId = roomId;
    row.direction =
        reason == RingEndReason::missed ? CallDirection::missed : CallDirection::declined;
    row.video =
        ring.content.value(QStringLiteral("m.call.intent")).toString() == QLatin1String("video");
    row.startedAt = ring.originServerTs;
    runDetached(history->add(row));
}

void ActiveCall::start(std::shared_ptr<Client> client, const QString &roomId,
                       std::optional<Event> ringEvent, CallIntent intent, bool replace) {
    if (!client) {
        return;
    }
    if (controller_ && !controller_->closed()) {
        if (!replace) {
            // The call page (CallPage.qml) hangs up from inside the call, but no overlay shows
            // it yet: until one does, the room's call entry hangs its running call up.
            if (!ringEvent && controller_->roomId() == roomId) {
                controller_->hangUp();
            }
            return;
        }
        runDetached(replaceWith(client, roomId, std::move(ringEvent), intent));
        return;
    }
    const std::shared_ptr<Room> room = client->getRoomById(roomId);
    if (!room || !client->userID() || !environment_.engine) {
        return;
    }
    GroupCallSetup setup;
    setup.client = client.get();
    setup.room = room;
    setup.history = historyOf(*client->userID());
    setup.engine = environment_.engine;
    setup.clock = environment_.clock;
    // The chat's choice between ringing everyone and starting quietly, made for this call.
    const std::optional<CallRingMode> chosen = takeCallRingMode(roomId);
    setup.ringMode = !ringEvent && chosen == CallRingMode::ringEveryone ? RingMode::ringEveryone
                                                                        : RingMode::quiet;
    setup.ringEvent = std::move(ringEvent);
    setup.intent = intent;
    setup.sounds =
        std::make_shared<AlertCallSoundOutput>(environment_.soundCopiesFolder, *endPlayer_);
    const int request = ++request_;
    QPointer<ActiveCall> self(this);
    setup.onClosed = [self, roomId, request] {
        if (!self) {
            return;
        }
        // Only while this call still holds the room.
        if (self->request_ == request && self->environment_.clients &&
            self->environment_.clients->activeCall() == roomId) {
            self->environment_.clients->setActiveCall(std::nullopt);
        }
        // The controller goes once its teardown has run.
        if (self->request_ == request) {
            runDetached([](QPointer<GroupCallController> closing) -> QCoro::Task<void> {
                if (closing) {
                    co_await closing->close();
                }
                if (closing) {
                    closing->deleteLater();
                }
            }(self->controller_));
        }
        emit self->changed();
    };
    auto *controller = new GroupCallController(std::move(setup), this);
    controller_ = controller;
    connect(controller, &GroupCallController::changed, this, &ActiveCall::changed);
    if (environment_.clients) {
        environment_.clients->openCallPage(roomId);
    }
    emit changed();
}

QCoro::Task<void> ActiveCall::end() {
    QPointer<GroupCallController> controller = controller_;
    if (!controller) {
        co_return;
    }
    co_await controller->endActiveCall();
    if (controller) {
        co_await controller->close();
    }
    if (controller) {
        controller->deleteLater();
    }
}

QCoro::Task<void> ActiveCall::replaceWith(std::weak_ptr<Client> weakClient, QString roomId,
                                          std::optional<Event> ringEvent, CallIntent intent) {
    QPointer<ActiveCall> self(this);
    QCoro::Task<void> ending = end();
    try {
        co_await withTimeout(std::move(ending), *environment_.clock, GroupCallController::stepLimit,
                             QStringLiteral("The running call did not end"));
    } catch (const std::exception &) {
    }
    const std::shared_ptr<Client> client = weakClient.lock();
    if (!self || !client) {
        co_return;
    }
    controller_.clear();
    start(client, roomId, std::move(ringEvent), intent);
}

} // namespace zv
