/*
 * Turns room events, rings and reactions into desktop notifications and carries the user's
 * response back into the app. An event passes privacy, ring, service-room and open-chat checks in
 * showEventNotification before its title, body and picture are built. Notification ids are derived
 * from the client name and room, plus the event id for anything but a ring, so later code can
 * cancel one without keeping a record. Responses come in through the notifier's handler or the
 * main port; onNotificationResponse deals with calls itself and passes the rest to
 * handleNotificationResponse. Members used after a wait depend on this object still being alive,
 * hence the QPointer checks.
 */
#include "app/app_notifications.h"

#include "api/async.h"
#include "api/logger.h"
#include "api/matrix_names.h"
#include "app/app_lock_state.h"
#include "app/app_presence.h"
#include "app/app_router.h"
#include "app/avatar.h"
#include "app/clients_controller.h"
#include "app/notification_ports.h"
#include "app/push_rule_defaults.h"
#include "calls/call_membership.h"
#include "calls/call_membership_manager.h"
#include "client/client.h"
#include "company/contacts/contacts_service.h"
#include "company/crypto_identity/crypto_identity_coordinator.h"
#include "company/crypto_identity/key_escrow_service.h"
#include "company/event_checks.h"
#include "company/privacy/privacy_history.h"
#include "company/privacy/privacy_rules.h"
#include "company/service_messages/service_message_center.h"
#include "company/telegram/bridged_chat_notify_defaults.h"
#include "media/download_media.h"
#include "room/call_summary.h"
#include "room/event_texts.h"
#include "room/push_rule_state.h"
#include "room/room.h"
#include "room/room_display_name.h"
#include "room/timeline_display.h"
#include "services/app_setting.h"
#include "services/settings_store.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QJsonArray>
#include <QLinearGradient>
#include <QPainter>
#include <QTextOption>

namespace zv {

namespace {

const QString callSummaryType = QStringLiteral("com.zavivari.call.summary");
const QString callDeclineType = QStringLiteral("com.zavivari.call.decline");
constexpr int pictureSize = 128;
// Bounds the event lookup in notificationJumpEventId, so a slow server delays the opening of a
// tapped chat by a few seconds at most; the chat then opens without a jump target.
constexpr std::chrono::seconds jumpEventTimeLimit{3};

// A call notification whose ring flag is unset returns false here and goes through the ordinary
// message checks, with an id of its own instead of the room's ring id.
bool isRing(const Event &event) {
    const std::optional<RtcNotification> notification = RtcNotification::of(event);
    return notification && notification->ring;
}

// A missing or malformed m.mentions reads as an empty object and so gives false. Without an own
// user id only a mention of the whole room counts.
bool mentionsOwnUserOrRoom(const Event &event, const std::optional<QString> &own) {
    const QJsonObject mentions = event.content.value(QStringLiteral("m.mentions")).toObject();
    return mentions.value(QStringLiteral("room")).toBool() ||
           (own && mentions.value(QStringLiteral("user_ids")).toArray().contains(*own));
}

// A direct chat with nothing in it yet that the user did not keep: not worth a notification.
bool isPlainDirectChat(Room &room, const ClientsControllerHooks &hooks) {
    // All the conditions must hold, so a single event, a favourite mark, the saved-messages tag or
    // a bridge is enough to keep the notification. It is asked only for member events; messages
    // are not dropped by it.
    return !room.lastEvent() && room.directChatPartnerId() && !room.isFavourite() &&
           !room.tags().contains(roomTag::savedMessages) && !hooks.isBridged(room);
}

// The sender's name leads in a group, and in a direct chat only after the user wrote last.
bool withSenderNameIn(Client &client, Room &room) {
    // The null check has to precede the read of the sender: a direct chat without a last event
    // gets no name prefix.
    return !room.directChatPartnerId() ||
           (room.lastEvent() && room.lastEvent()->sender == client.userID());
}

// Types not listed, such as reactions and member changes, get a notification without buttons. The
// two message actions are later carried out by handleNotificationResponse, enterCall by
// onNotificationResponse.
QList<NotificationAction> actionsFor(const Event &event) {
    if (event.type == eventType::roomMessage || event.type == eventType::roomEncrypted ||
        event.type == eventType::sticker) {
        return {NotificationAction::markAsRead, NotificationAction::mute};
    }
    if (event.type == eventType::rtcNotification) {
        return {NotificationAction::enterCall};
    }
    return {};
}

// The bytes go to a ".part" file that is then renamed, so a caller that finds the final path does
// not pick up a half-written picture. An existing file counts as success and is left untouched.
QCoro::Task<bool> writeFileIfMissing(QString path, QByteArray bytes) {
    if (QFileInfo::exists(path)) {
        co_return true;
    }
    const QString partial = path + QStringLiteral(".part");
    QFile file(partial);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        co_return false;
    }
    // Closing flushes what QFile still buffers; it has to come before the rename so that the final
    // name stands for complete contents.
    file.close();
    // QFile::rename does not overwrite. If another writer put the same file in place meanwhile,
    // the rename fails but the file is there, which is just as good for the caller.
    co_return QFile::rename(partial, path) || QFileInfo::exists(path);
}

QString roomNameOf(Room &room) {
    return room.displayName(AppEventLocalizations());
}

} // namespace

QCoro::Task<QString> notificationText(Event event, bool withSenderName) {
    if (event.room) {
        std::shared_ptr<Room> room;
        // The room is looked up again through its client to hold a shared_ptr, which keeps it
        // alive across the member requests below.
        if (Client *client = Client::of(*event.room)) {
            room = client->getRoomById(event.room->id());
        }
        // The names the text shows are looked up first, so it does not read "Unknown user".
        try {
            // A redacted event's text names whoever redacted it, so that member is requested
            // instead of the original sender, whether or not a name prefix is wanted.
            if (room && event.isRedacted()) {
                co_await room->requestMember(event.redactedBecause()->sender, true);
            } else if (room && withSenderName &&
                       (event.type == eventType::roomMessage ||
                        event.type == eventType::roomEncrypted)) {
                co_await room->requestMember(event.sender, true);
            }
        } catch (const std::exception &e) {
            // A failed lookup costs only the proper name; the text is still built and the
            // notification still appears.
            Logger::instance().debug(QStringLiteral("No member for a notification text"), e);
        }
    }
    BodyTextOptions options;
    options.hideReply = true;
    options.hideEdit = true;
    options.removeMarkdown = true;
    options.plaintextBody = true;
    options.withSenderNamePrefix = withSenderName;
    co_return toDisplayText(event, AppEventLocalizations(), options);
}

namespace {

// The room may already be in the local data that startup is still loading, so those loads are
// awaited first. Only a room still unknown after that is waited for in the sync, up to the limit.
QCoro::Task<void> waitForRoom(Client &client, QString roomId, std::chrono::milliseconds limit) {
    if (const std::shared_ptr<SharedOperation> loads = client.startupLoads()) {
        co_await loads->wait();
    }
    if (!client.getRoomById(roomId)) {
        co_await withTimeout(client.waitForRoomInSync(roomId), client.clock(), limit,
                             QStringLiteral("The room did not arrive in time"));
    }
}

} // namespace

// Used by notificationPicture when no avatar can be had. A failure is logged and becomes nullopt,
// so the notification goes out without a picture instead of not at all.
std::optional<QByteArray> drawLettersPicture(const QString &name) {
    try {
        QImage image(pictureSize, pictureSize, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) {
            throw Exception(QStringLiteral("No picture memory"));
        }
        // A new QImage has uninitialised pixels, so it is cleared before anything is blended onto
        // it.
        image.fill(Qt::transparent);
        const auto [top, bottom] = avatarColorsFor(name);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(0, 0, 0, pictureSize);
        gradient.setColorAt(0, top);
        gradient.setColorAt(1, bottom);
        painter.fillRect(image.rect(), gradient);
        QFont font;
        font.setPixelSize(51);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(Qt::white);
        const qreal textWidth = 97.28;
        // Centres the text box: (128 - 97.28) / 2 = 15.36 pixels stay free on the left and on the
        // right, while the height is the full picture.
        const QRectF box((pictureSize - textWidth) / 2, 0, textWidth, pictureSize);
        QTextOption option(Qt::AlignCenter);
        // A fixed direction keeps the paragraph layout from depending on the script of the
        // initials.
        option.setTextDirection(Qt::LeftToRight);
        painter.drawText(box, Avatar::initialsOf(name), option);
        // The painter has to let go of the image before it is encoded.
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) {
            throw Exception(QStringLiteral("The picture could not be encoded"));
        }
        return bytes;
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to draw a notification picture"), e);
    }
    return std::nullopt;
}

// The ring manager decides when a ring ends; the callbacks given to it do the visible part. The
// first two lead to endRing, which takes down or replaces the notification, and the third tells
// the room that the ring was declined.
AppNotifications::AppNotifications(DesktopNotifier &notifier, std::shared_ptr<Clock> clock,
                                   QObject *parent)
    : QObject(parent)
    , notifier_(notifier)
    , clock_(clock)
    , rings_(
          clock,
          RingManagerCallbacks{
              [this](Client &client, const Event &ring, RingEndReason reason) {
                  // The history entry is written before endRing starts, so it does not depend on
                  // the notification work. Without a user id nothing is recorded, but the
                  // notification is still dealt with.
                  if (writeCallHistory_ && client.userID()) {
                      writeCallHistory_(client, ring, reason);
                  }
                  runDetached(endRing(client, ring, reason));
              },
              [this](Client &client, Event ring) -> QCoro::Task<void> {
                  try {
                      // This task is handed back to the ring manager, so a failing notifier is
                      // logged here and does not surface in the manager's own flow.
                      co_await endRing(client, std::move(ring), RingEndReason::answeredElsewhere);
                  } catch (const std::exception &e) {
                      Logger::instance().warning(QStringLiteral("Unable to take down a ring"), e);
                  }
              },
              [](Event ring) -> QCoro::Task<void> {
                  if (!ring.room) {
                      co_return;
                  }
                  // The m.reference relation ties the decline to one particular ring; without it a
                  // receiver could not tell which ring was turned down. showEventNotification
                  // drops events of this type, so a decline raises no notification.
                  const QJsonObject content{
                      {QStringLiteral("m.relates_to"),
                       QJsonObject{{QStringLiteral("rel_type"), QStringLiteral("m.reference")},
                                   {QStringLiteral("event_id"), ring.eventId}}}};
                  SendEventOptions options;
                  options.type = callDeclineType;
                  co_await ring.room->sendEvent(content, options);
              }}) {}

AppNotifications::~AppNotifications() {
    // The port was registered with this object as its owner in initDesktopNotifications, and both
    // name and owner are given to remove it.
    NotificationPorts::instance().removePort(NotificationPorts::mainPort, this);
}

void AppNotifications::setController(ClientsController *controller) {
    controller_ = controller;
}

void AppNotifications::setAppLock(AppLockState *lock) {
    appLock_ = lock;
}

std::shared_ptr<Client> AppNotifications::activeClient() const {
    return controller_ ? controller_->activeClient() : nullptr;
}

bool AppNotifications::inFront() const {
    // A missing controller or an unknown state counts as active, so notifications of hidden
    // service rooms are then held back as if the user were looking at the app.
    const std::optional<Qt::ApplicationState> state =
        controller_ ? controller_->applicationState() : std::nullopt;
    return state.value_or(Qt::ApplicationActive) == Qt::ApplicationActive;
}

bool AppNotifications::locked() const {
    return appLock_ && appLock_->coversApp();
}

QCoro::Task<void> AppNotifications::initDesktopNotifications() {
    // Both handlers below can be called after this object is gone. They hold a QPointer instead of
    // a bare this and drop the response once it is null.
    QPointer<AppNotifications> self = this;
    DesktopNotifier::ResponseHandler handler = [self](const NotificationResponse &response) {
        if (self) {
            runDetached(self->onNotificationResponse(response));
        }
    };
    // Responses that a background worker was handed come here while the app runs.
    NotificationPorts::instance().registerPort(
        NotificationPorts::mainPort, this, [self](const QVariant &message) {
            if (self) {
                // A port message carries the response as a map, so it is rebuilt first and then
                // takes the same path as one from the notifier.
                runDetached(
                    self->onNotificationResponse(NotificationResponse::fromMap(message.toMap())));
            }
        });
    // The port is registered before this wait, so a response passed on by the background worker
    // finds a receiver even while the notifier is still initialising.
    co_await notifier_.initialise(std::move(handler));
}

void AppNotifications::setPresence(AppPresence *presence) {
    presence_ = presence;
}

void AppNotifications::applyNotificationDefaults(Client &client) {
    runDetached(applyNotificationDefaultsLogged(client));
}

QCoro::Task<void> AppNotifications::clearStaleCallMemberships(Client &client) {
    // The zv:: is needed: unqualified, the name would resolve to this member, which would then
    // call itself.
    return zv::clearStaleCallMemberships(client);
}

bool AppNotifications::isActiveIncomingRing(const Event &event) const {
    return zv::isActiveIncomingRing(event, clock_->now());
}

void AppNotifications::onCallEvent(Client &client, const Event &event) {
    rings_.onCallEvent(client, event);
}

void AppNotifications::reviewRings(Client &client) {
    rings_.reviewRings(client);
}

void AppNotifications::removeClientRings(Client &client) {
    rings_.removeClient(client);
}

void AppNotifications::startCall(Client &client, const QString &roomId, CallIntent intent) {
    // Without a handler the request is silently dropped.
    if (startCall_) {
        startCall_(client, roomId, intent);
    }
}

CryptoIdentityCoordinator *AppNotifications::cryptoIdentity() const {
    return cryptoIdentity_;
}

void AppNotifications::setCryptoIdentity(CryptoIdentityCoordinator *coordinator) {
    cryptoIdentity_ = coordinator;
}

void AppNotifications::setKeyEscrow(KeyEscrowServices *services) {
    keyEscrow_ = services;
}

void AppNotifications::ensureCryptoIdentity(Client &client) {
    if (cryptoIdentity_) {
        runDetached(cryptoIdentity_->ensureCryptoIdentity(client));
    }
}

void AppNotifications::forgetCryptoAccountKey(Client &client) {
    if (cryptoIdentity_) {
        cryptoIdentity_->forget(cryptoAccountKey(client));
    }
}

namespace {

constexpr int escrowNoticeMs = 3000;

// The pointers are weak and taken by value because the task runs detached and may outlive both
// objects. The user id stands in when the client is gone or the profile has no display name, and
// the controller is tested only after the profile wait.
QCoro::Task<void> showEscrowUnlockNotice(QPointer<ClientsController> controller,
                                         QPointer<Client> client, QString userId) {
    QString name = userId;
    if (client) {
        const Profile profile = co_await client->getProfileOrEmpty(userId);
        if (profile.displayName && !profile.displayName->isEmpty()) {
            name = *profile.displayName;
        }
    }
    if (controller) {
        controller->showMessageBar(qtTrId("escrowUnlockedOldMessages").arg(name), escrowNoticeMs);
    }
}

} // namespace

void AppNotifications::registerKeyEscrow(Client &client) {
    if (!keyEscrow_) {
        return;
    }
    const QPointer<ClientsController> controller = controller_;
    const QPointer<Client> weak(&client);
    // The callback captures weak pointers and not this, so an unlock reported late cannot reach a
    // destroyed object.
    keyEscrow_->registerClient(client, [controller, weak](const QString &userId, const QString &) {
        runDetached(showEscrowUnlockNotice(controller, weak, userId));
    });
}

void AppNotifications::disposeKeyEscrow(Client &client) {
    if (keyEscrow_) {
        keyEscrow_->dispose(client);
    }
}

QCoro::Task<QString> AppNotifications::notificationTitleFor(Client &client, QString roomName) {
    // Without a controller the count is taken as one. With fewer than two accounts the room name
    // alone is clear enough and no profile is fetched; from two on, the title also says which
    // account the event belongs to.
    const int signedIn = controller_ ? int(controller_->signedInClients().size()) : 1;
    if (signedIn < 2) {
        co_return roomName;
    }
    // This name is the fallback: if the profile fetch below fails, the title is still built with
    // it.
    QString own = client.ownDisplayName();
    try {
        const Profile profile = co_await client.fetchOwnProfile();
        own = client.ownDisplayName(profile);
    } catch (const std::exception &e) {
        Logger::instance().debug(QStringLiteral("Own profile not fetched for a notification"), e);
    }
    co_return joinWithMiddleDot(signedIn, own, roomName);
}

// The order of the checks matters. Privacy comes before addRing, so a blocked call neither rings
// nor raises the window, and everything that can drop the event comes before the slower text and
// picture work.
QCoro::Task<void> AppNotifications::showEventNotification(Client &client, Event event) {
    QPointer<AppNotifications> self = this;
    // The shared_ptr keeps the room alive across the waits below, even if the client lets go of it
    // meanwhile.
    std::shared_ptr<Room> room = client.getRoomById(event.room ? event.room->id() : QString());
    if (!room) {
        co_return;
    }
    if (event.type == eventType::roomMember && isProfileChangeOnly(event)) {
        co_return;
    }
    if (event.type == eventType::roomMember && isPlainDirectChat(*room, *this)) {
        co_return;
    }
    if (event.type == callSummaryType || event.type == callDeclineType) {
        co_return;
    }
    // This runs ahead of the ring handling, so an alert that is routed elsewhere is not added to
    // the active rings.
    if (routeDeveloperRingAlert(client, event)) {
        co_return;
    }
    const bool ring = isRing(event);
    if (ring) {
        if (directChatPersonOf(*room)) {
            PrivacyHistory &history = PrivacyHistory::of(client);
            // A call already recorded as blocked ends here, so a second delivery of the same event
            // is not recorded or declined again.
            if (history.isBlockedCall(event)) {
                co_return;
            }
            if (isCallFromBlockedSender(client, event)) {
                // Recorded before the decline is sent: if sending fails, the call is still in the
                // history and stays blocked on the next delivery.
                co_await history.recordBlockedCall(event);
                try {
                    co_await rings_.declineIncoming(client, event);
                } catch (const std::exception &e) {
                    Logger::instance().warning(QStringLiteral("Unable to decline private call"), e);
                }
                co_return;
            }
        }
    } else if (isHiddenByPrivacy(*room)) {
        // Rings do not reach this check; in a direct chat they are judged by their sender above.
        co_return;
    }
    if (controller_ && !controller_->shown()) {
        // Thrown before addRing, so no ring is registered that would have no notification.
        // showReactionNotification tests shown() beforehand to avoid this exception.
        throw Exception(QStringLiteral("The accounts scope is not shown"));
    }
    if (ring) {
        // A refused ring ends here, before the window is raised or showFirstRing_ is called.
        if (!rings_.addRing(client, event)) {
            co_return;
        }
        if (presence_) {
            presence_->showWindow();
        }
        if (showFirstRing_) {
            showFirstRing_();
        }
    }
    // Read once and reused, so the checks, the body and the picture agree with each other even if
    // the lock changes during a wait.
    const bool isLocked = locked();
    if (room->isServiceRoom()) {
        const qint64 lastNotice =
            serviceMessages_ ? serviceMessages_->lastSignedInNotice(client) : 0;
        if (isKnownSecurityNotice(event, lastNotice)) {
            co_return;
        }
        // Notices of a hidden service room are shown only while the app is in the background or
        // locked.
        if (room->isHiddenServiceRoom() && inFront() && !isLocked) {
            co_return;
        }
    }
    const AppRouter *router = controller_ ? controller_->router() : nullptr;
    const bool chatOpen = router && router->path() == QStringLiteral("/rooms/") + room->id();
    const bool fullScreenCall =
        controller_ && controller_->callActive() && callFullScreen_ && callFullScreen_();
    // The event is dropped only when the user can already see it: unlocked, same account active,
    // this chat on the router's path, no full-screen call over it and the app in front. For a room
    // with id "r1" the path must be exactly "/rooms/r1"; a longer path does not match. A ring is
    // exempt and shows even in the open chat.
    if (!ring && !isLocked && activeClient().get() == &client && chatOpen && !fullScreenCall &&
        inFront()) {
        co_return;
    }

    const QString roomName = roomNameOf(*room);
    const QString title = co_await notificationTitleFor(client, roomName);
    // This object may have been destroyed during the wait, so self is tested before a member is
    // touched again. The same holds after the waits for the body and the picture.
    if (!self) {
        co_return;
    }
    QString body;
    // Under the lock the body is a fixed phrase, and the picture is left out further down, so
    // neither the message text nor an avatar appears.
    if (isLocked) {
        body = qtTrId("newMessage");
    } else if (const std::optional<QString> summary = callSummaryText(event)) {
        body = *summary;
    } else {
        body = co_await notificationText(event, withSenderNameIn(client, *room));
        if (!self) {
            co_return;
        }
    }
    // The room's avatar comes first, and in a group the sender's is the fallback. A direct chat
    // without a room avatar leaves this empty, and notificationPicture then draws letters from the
    // room name.
    std::optional<QString> avatar;
    if (const std::optional<QUrl> url = room->avatarUrl()) {
        avatar = url->toString();
    } else if (!room->directChatPartnerId()) {
        if (const std::optional<QUrl> senderAvatar =
                room->memberOrPlaceholder(event.sender).avatarUrl()) {
            avatar = senderAvatar->toString();
        }
    }
    // The ring may have ended during the waits for title and body. Showing it now would bring back
    // a notification that endRing has already cancelled.
    if (ring && !rings_.isRinging(client, event)) {
        co_return;
    }
    DesktopNotification notification;
    if (!isLocked) {
        notification.picturePath = co_await notificationPicture(client, avatar, roomName);
        if (!self) {
            co_return;
        }
    }
    const QString tag = chatNotificationTag(client.clientName(), room->id());
    // A ring uses the bare room tag, so endRing can work out the same id from the room alone.
    // Other events add their own id: with tag "T" and event "e1" the key is "T/e1", which lets
    // several messages of a chat stand side by side. clearReadChats finds those through their
    // payload.
    notification.id = notificationIdOf(ring ? tag : tag + QLatin1Char('/') + event.eventId);
    notification.title = title;
    notification.body = body;
    // These three values are all a later response has to go by: the account, the room and the
    // event.
    notification.payload =
        NotificationPayload::write(client.clientName(), room->id(), event.eventId);
    notification.actions = actionsFor(event);
    // The message sound setting does not apply to rings; they are not silenced by it.
    notification.silent =
        !ring &&
        !getSetting<bool>(AppSetting::messageSound, settings_ ? settings_ : currentSettingsStore());
    notification.time = event.originServerTs;
    co_await notifier_.show(std::move(notification));
}

// Returns the user's own message that the reaction belongs to, or nullopt if the reaction deserves
// no notification. The tests that need no lookup come first, so the event is fetched only for a
// reaction that could still be shown.
QCoro::Task<std::optional<Event>> reactionNotificationTarget(Client &client, Event reaction) {
    const std::optional<QString> related = reaction.relatesToEventId();
    if (reaction.type != eventType::reaction ||
        reaction.relationType() != QStringLiteral("m.annotation") || !related ||
        reaction.isRedacted() || reaction.sender == client.userID() || !reaction.room) {
        co_return std::nullopt;
    }
    std::shared_ptr<Room> room = client.getRoomById(reaction.room->id());
    // Only the full notify level lets reactions through; a room muted to mentions only does not
    // show them.
    if (!room || room->pushRuleState() != PushRuleState::notify || client.allNotificationsMuted()) {
        co_return std::nullopt;
    }
    const qint64 age = reaction.originServerTs.msecsTo(client.clock().now());
    // An age equal to the limit still passes. A server time ahead of the local clock gives a
    // negative age, which passes too.
    if (age > std::chrono::milliseconds(AppNotifications::reactionMaxAge).count()) {
        co_return std::nullopt;
    }
    const std::optional<Event> target = co_await room->getEventById(*related);
    if (!target || isAnnouncementAck(reaction, *target) || target->sender != client.userID()) {
        co_return std::nullopt;
    }
    co_return target;
}

QCoro::Task<void> AppNotifications::showReactionNotification(Client &client, Event event) {
    QPointer<AppNotifications> self = this;
    try {
        const std::optional<Event> target = co_await reactionNotificationTarget(client, event);
        // The target only answers whether to notify; it is the reaction itself that is shown. Both
        // self and the controller are looked at after the wait, since either may have changed.
        if (target && self && (!controller_ || controller_->shown())) {
            co_await showEventNotification(client, event);
        }
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to show reaction notification"), e);
    }
}

// Clears a chat when its count falls to zero, or when it is first seen at zero, which also covers
// notifications left from before this object existed. With counts 2, 0, 0 in three calls, only the
// second call clears; the third finds a remembered 0 and does nothing.
void AppNotifications::clearReadChatNotifications(Client &client) {
    QList<int> ids;
    QSet<QString> tags;
    // Counts are kept per client name, so two accounts in the same room do not overwrite each
    // other's.
    QHash<QString, int> &lastCounts = lastNotificationCounts_[client.clientName()];
    for (const std::shared_ptr<Room> &room : client.rooms) {
        const int count = room->notificationCount();
        const auto remembered = lastCounts.find(room->id());
        if (count == 0 && (remembered == lastCounts.end() || *remembered != 0)) {
            const QString key = chatNotificationTag(client.clientName(), room->id());
            ids.append(notificationIdOf(key));
            tags.insert(key);
        }
        if (remembered == lastCounts.end()) {
            lastCounts.insert(room->id(), count);
        } else {
            *remembered = count;
        }
    }
    if (ids.isEmpty()) {
        return;
    }
    runDetached(clearReadChats(notifier_, std::move(ids), std::move(tags)));
}

// Takes the notifier and its own copies of the ids and tags, so the detached task uses no members
// of this object. Cancelling by id comes first and reaches rings and missed calls under the bare
// room tag; the listing then finds message notifications, whose ids also contain an event id. If
// the listing fails, the first pass has already been done.
QCoro::Task<void> AppNotifications::clearReadChats(DesktopNotifier &notifier, QList<int> ids,
                                                   QSet<QString> tags) {
    for (const int id : ids) {
        co_await notifier.cancel(id);
    }
    try {
        const QList<DesktopNotification> shown = co_await notifier.shownNotifications();
        for (const DesktopNotification &notification : shown) {
            // A notification whose payload lacks the client name or the room cannot be matched to
            // a chat and is left alone.
            const NotificationPayload payload = NotificationPayload::parse(notification.payload);
            const bool ofReadChat =
                payload.clientName && payload.roomId &&
                tags.contains(chatNotificationTag(*payload.clientName, *payload.roomId));
            if (ofReadChat) {
                co_await notifier.cancel(notification.id);
            }
        }
    } catch (const std::exception &e) {
        Logger::instance().debug(QStringLiteral("Unable to clear notifications of read chats"), e);
    }
}

// Tries the avatar, then drawn letters, and yields the path of a file in the client's cache
// directory. File names are derived from the avatar URI or the name, so later notifications reuse
// the file without a download or a drawing. Without a cache directory there is no picture.
QCoro::Task<std::optional<QString>>
AppNotifications::notificationPicture(Client &client, std::optional<QString> avatarUri,
                                      QString name) {
    const std::optional<QString> directory = client.database().fileCacheDirectory();
    if (!directory) {
        co_return std::nullopt;
    }
    QDir().mkpath(*directory);
    const QDir folder(*directory);
    if (avatarUri) {
        const QString path = folder.filePath(avatarNotificationPictureName(*avatarUri));
        if (QFileInfo::exists(path)) {
            co_return path;
        }
        // No bytes or a failed write is not an error: control falls through to the letters below.
        const std::optional<QByteArray> bytes = co_await notificationAvatar(&client, avatarUri);
        if (bytes && co_await writeFileIfMissing(path, *bytes)) {
            co_return path;
        }
    }
    const QString path = folder.filePath(lettersNotificationPictureName(name));
    if (QFileInfo::exists(path)) {
        co_return path;
    }
    const std::optional<QByteArray> letters = drawLettersPicture(name);
    if (letters && co_await writeFileIfMissing(path, *letters)) {
        co_return path;
    }
    co_return std::nullopt;
}

// Works out the ring's notification id from the room and then either cancels it or puts a lasting
// notice under that id.
QCoro::Task<void> AppNotifications::endRing(Client &client, Event ring, RingEndReason reason) {
    if (!ring.room) {
        co_return;
    }
    const QString tag = chatNotificationTag(client.clientName(), ring.room->id());
    const int id = notificationIdOf(tag);
    const bool group = !ring.room->directChatPartnerId();
    const bool missed = reason == RingEndReason::missed;
    // A group call that runs on stays to be joined later; a declined one that has ended
    // leaves nothing behind.
    const bool groupStillRunning =
        group &&
        (reason == RingEndReason::stillActive || missed || reason == RingEndReason::declined) &&
        ringCallIsLive(ring, clock_->now());
    // An answer on another device matches neither case, so the ring is simply taken down.
    if (!missed && !groupStillRunning) {
        co_await notifier_.cancel(id);
        co_return;
    }
    const QString roomName = roomNameOf(*ring.room);
    DesktopNotification notification;
    // Reusing the ring's id avoids a second entry for the room, and clearReadChatNotifications can
    // still cancel it by the bare room tag.
    notification.id = id;
    // A missed group call that is still live gets the group call title, since it can still be
    // joined.
    notification.title = groupStillRunning ? qtTrId("notificationGroupCall") : qtTrId("callMissed");
    notification.body = co_await notificationTitleFor(client, roomName);
    notification.payload =
        NotificationPayload::write(client.clientName(), ring.room->id(), ring.eventId);
    notification.time = ring.originServerTs;
    co_await notifier_.show(std::move(notification));
}

// Call actions are settled here because they need the active rings and the call callbacks; the
// rest goes to handleNotificationResponse with a context. Exceptions from either part are logged
// and reported through responseFailed.
QCoro::Task<void> AppNotifications::onNotificationResponse(NotificationResponse response) {
    QPointer<AppNotifications> self = this;
    const std::optional<NotificationAction> action =
        response.actionId ? notificationActionOf(*response.actionId) : std::nullopt;
    // Declining leaves the window as it is. A plain tap has no action, and an empty optional
    // differs from declineCall, so it does raise the window.
    if (action != NotificationAction::declineCall && presence_) {
        presence_->showWindow();
    }
    try {
        if (action == NotificationAction::enterCall || action == NotificationAction::declineCall) {
            const NotificationPayload payload = NotificationPayload::parse(response.payload);
            Client *client = payload.clientName && payload.eventId
                                 ? rings_.clientOf(*payload.clientName, *payload.eventId)
                                 : nullptr;
            std::optional<Event> ring;
            for (const Event &event : rings_.activeRingEvents()) {
                // The client is part of the test, so a ring found here guarantees the non-null
                // client that is dereferenced below. Event and room must both match the payload.
                if (client && event.eventId == payload.eventId && event.room &&
                    event.room->id() == payload.roomId) {
                    ring = event;
                }
            }
            if (!ring || !zv::isActiveIncomingRing(*ring, clock_->now())) {
                // A ring that has ended joins the call still running in its room, and
                // starts none of its own.
                const std::shared_ptr<Client> named =
                    controller_ && payload.clientName
                        ? controller_->clientByName(*payload.clientName)
                        : nullptr;
                const std::shared_ptr<Room> room =
                    named && payload.roomId ? named->getRoomById(*payload.roomId) : nullptr;
                // Declining a ring that is over does nothing. A non-null room implies that the
                // controller and the client name were present, which makes the dereferences here
                // valid.
                if (action == NotificationAction::enterCall && room &&
                    hasActiveCallMembership(*room, *named, clock_->now())) {
                    controller_->startCall(payload.clientName, *payload.roomId);
                }
                co_return;
            }
            if (action == NotificationAction::declineCall) {
                // An accept is ignored while another call is active, and the ring stays as it is;
                // a decline goes through regardless.
                co_await rings_.declineIncoming(*client, *ring);
            } else if (acceptIncomingCall_ && controller_ && !controller_->callActive()) {
                acceptIncomingCall_(*client, *ring);
            }
            co_return;
        }
        if (!controller_) {
            co_return;
        }
        const NotificationPayload payload = NotificationPayload::parse(response.payload);
        const std::shared_ptr<Client> client =
            controller_->clientByName(payload.clientName.value_or(QString()));
        if (!client) {
            co_return;
        }
        // Only a tap or the open action switches accounts; muting, replying or marking as read
        // works on the named account in the background.
        if (response.type == NotificationResponseType::selectedNotification ||
            action == NotificationAction::open) {
            controller_->setActiveClient(client);
        }
        NotificationResponseContext context;
        context.clients = controller_->clients();
        context.controller = controller_;
        context.router = controller_->router();
        context.notifier = &notifier_;
        // Filled from this object's own store when one is set; the handler reads the setting
        // itself only if the context leaves it empty.
        context.publicReadReceipts = getSetting<bool>(
            AppSetting::sendPublicReadReceipts, settings_ ? settings_ : currentSettingsStore());
        co_await handleNotificationResponse(std::move(response), std::move(context));
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to handle a notification response"), e);
        // The failure may come after a wait during which this object was destroyed, so the signal
        // is sent only if it still exists.
        if (self) {
            emit self->responseFailed(QString::fromUtf8(e.what()));
        }
    }
}

// Only an event that mentions the user or the whole room yields a jump target; for an ordinary
// message, a call notification or a failed lookup the result is nullopt and the chat opens without
// one.
QCoro::Task<std::optional<QString>> notificationJumpEventId(std::shared_ptr<Room> room,
                                                            std::optional<QString> eventId) {
    if (!eventId || !room) {
        co_return std::nullopt;
    }
    try {
        Client *client = Client::of(*room);
        if (!client) {
            co_return std::nullopt;
        }
        const std::optional<Event> event =
            co_await withTimeout(room->getEventById(*eventId), client->clock(),
                                 std::chrono::milliseconds(jumpEventTimeLimit),
                                 QStringLiteral("The event took too long"));
        if (!event || event->type == eventType::rtcNotification ||
            !mentionsOwnUserOrRoom(*event, client->userID())) {
            co_return std::nullopt;
        }
        co_return event->eventId;
    } catch (const std::exception &e) {
        Logger::instance().debug(QStringLiteral("No event to jump to from a notification"), e);
    }
    co_return std::nullopt;
}

// Works from the context alone, so it needs no AppNotifications object. A tap leads to a chat or
// the chat list and returns quietly when data is missing, whereas a button without an action or
// room id throws, so that the caller can report it.
QCoro::Task<void> handleNotificationResponse(NotificationResponse response,
                                             NotificationResponseContext context) {
    const NotificationPayload payload = NotificationPayload::parse(response.payload);
    std::shared_ptr<Client> client;
    for (const std::shared_ptr<Client> &candidate : context.clients) {
        if (payload.clientName && candidate->clientName() == *payload.clientName) {
            client = candidate;
        }
    }
    // In effect this serves payloads that name no account. If the payload names "b" and only "a"
    // is present, "a" is picked here and then rejected by the name check below, so nothing is done
    // under the wrong account.
    if (!client && !context.clients.isEmpty()) {
        client = context.clients.first();
    }
    if (!client) {
        co_return;
    }
    // The response is for another account.
    if (payload.clientName && *payload.clientName != client->clientName()) {
        co_return;
    }
    const std::optional<NotificationAction> action =
        response.actionId ? notificationActionOf(*response.actionId) : std::nullopt;
    const bool tap = response.type == NotificationResponseType::selectedNotification;
    if ((tap || action == NotificationAction::open || action == NotificationAction::enterCall) &&
        context.controller && context.router) {
        context.controller->setActiveClient(client);
    }
    // The router can disappear during the waits below, so each use after one tests this pointer
    // again.
    QPointer<AppRouter> router = context.router;
    if (context.notifier) {
        co_await context.notifier->cancel(notificationIdOf(client->clientName()));
    }
    const QString name = client->clientName();
    if (tap) {
        if (!payload.roomId || payload.roomId->isEmpty() || !router) {
            co_return;
        }
        // A tap may arrive before the room is known, for instance right after the start, so it
        // gets some time to load or sync in.
        co_await waitForRoom(*client, *payload.roomId, context.roomWait);
        const std::shared_ptr<Room> room = client->getRoomById(*payload.roomId);
        if (!router) {
            co_return;
        }
        // A room that is unknown, only an invite or hidden cannot be opened as a chat, so the tap
        // ends in the chat list.
        if (!room || room->membership() == Membership::invite || room->isHiddenServiceRoom()) {
            co_await router->goTo(notificationChatsLocation(name));
            co_return;
        }
        const std::optional<QString> jump = co_await notificationJumpEventId(room, payload.eventId);
        if (router) {
            co_await router->goTo(notificationChatLocation(name, room->id(), jump));
        }
        co_return;
    }
    if (!action) {
        throw Exception(QStringLiteral("Selected notification with action but no action ID"));
    }
    if (!payload.roomId || payload.roomId->isEmpty()) {
        throw Exception(QStringLiteral("Selected notification with action but no payload"));
    }
    // Buttons wait for the startup loads but, unlike a tap, not for the sync: a room still unknown
    // after that is an error.
    if (const std::shared_ptr<SharedOperation> loads = client->startupLoads()) {
        co_await loads->wait();
    }
    const std::shared_ptr<Room> room = client->getRoomById(*payload.roomId);
    if (!room) {
        throw Exception(QStringLiteral("Selected notification with action but unknown room ") +
                        *payload.roomId);
    }
    switch (*action) {
    // onNotificationResponse settles this action itself and returns, so this branch serves other
    // callers. The request travels with the navigation, so the chat page is told to enter the
    // call.
    case NotificationAction::enterCall:
        if (router) {
            const QVariant enterCall = QVariant::fromValue(EnterCallRequest());
            co_await router->goTo(notificationChatLocation(name, room->id()), enterCall);
        }
        break;
    case NotificationAction::open:
        if (router) {
            const bool list =
                room->membership() == Membership::invite || room->isHiddenServiceRoom();
            // Named before the wait: GCC 12 destroys a conditional's temporary inside a
            // co_await twice.
            const QString location =
                list ? notificationChatsLocation(name) : notificationChatLocation(name, room->id());
            co_await router->goTo(location);
        }
        break;
    case NotificationAction::mute:
        // Muting from a notification lowers the room to mentions only, so mentions can still
        // notify.
        co_await room->setPushRuleState(PushRuleState::mentionsOnly);
        break;
    case NotificationAction::reply: {
        const QString input = response.input.value_or(QString());
        if (input.isEmpty()) {
            throw Exception(
                QStringLiteral("Selected notification with reply action but without input"));
        }
        const std::optional<QString> sent = co_await room->sendTextMessage(input);
        // No event id back means the message was not sent; throwing lets the user learn of it, as
        // the notification offers no other feedback.
        if (!sent) {
            throw Exception(QStringLiteral("Unable to send reply from notification"));
        }
        break;
    }
    case NotificationAction::markAsRead: {
        // Without an event id in the payload the room's last event is marked instead; an empty
        // room has none, and nothing is sent.
        std::optional<QString> eventId = payload.eventId;
        if (!eventId || eventId->isEmpty()) {
            eventId = room->lastEvent() ? std::optional(room->lastEvent()->eventId) : std::nullopt;
        }
        if (eventId) {
            const bool publicReceipt = context.publicReadReceipts.value_or(
                getSetting<bool>(AppSetting::sendPublicReadReceipts));
            co_await room->setReadMarker(*eventId, *eventId, publicReceipt);
        }
        break;
    }
    // Nothing to do: a decline needs the active ring, which onNotificationResponse handles.
    case NotificationAction::declineCall:
        break;
    }
}

void AppNotifications::notePrivacyMessageSent(Client &client, const Event &event) {
    PrivacyHistory::of(client).noteMessageSent(event);
}

bool AppNotifications::isHiddenByPrivacy(const Room &room) const {
    return isHiddenByPrivacyOf(room);
}

void AppNotifications::checkBridgedDefaults(Client &client, const SyncUpdate *update) {
    BridgedChatNotifyDefaults::of(client).check(update);
}

void AppNotifications::startClientServices(Client &client) {
    // Detached, so the caller does not wait for the contacts work.
    runDetached(ContactsService::of(client).reportAndRefresh());
}

void AppNotifications::onResumed(Client &client) {
    runDetached(ContactsService::of(client).refreshOnResume());
}

} // namespace zv
