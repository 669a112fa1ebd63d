/*
 * Builds what a chat draws for the events of one timeline and carries out what a tap on them asks
 * for. setTimeline() sets the shared state; item() finds an event by its id, fills in the bubble
 * and picks one tile, whose text goes through drawn() and the cache of finished drawings. Answers
 * that come later, such as coloured code, link previews and receipts, end in refresh(), which
 * raises revision_ and emits changed() so that the items are asked for again; a finished drawing
 * reports its one event. Taps arrive as ids, are looked up afresh and end in a signal or a
 * detached coroutine.
 */
#include "message_view/message_display.h"

#include "api/async.h"
#include "api/logger.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "media/attachment_download.h"
#include "media/media_download_coordinator.h"
#include "message_view/bubble_geometry.h"
#include "message_view/code_highlighter.h"
#include "message_view/image_size.h"
#include "message_view/link_detection.h"
#include "message_view/location_tile.h"
#include "message_view/media_message_tiles.h"
#include "message_view/media_player.h"
#include "message_view/message_actions.h"
#include "message_view/message_delivery.h"
#include "message_view/message_item_kind.h"
#include "message_view/mxc_media.h"
#include "message_view/url_preview_cache.h"
#include "room/call_summary.h"
#include "room/event_texts.h"
#include "room/room.h"
#include "room/room_kinds.h"
#include "room/room_permissions.h"
#include "room/timeline.h"
#include "room/timeline_display.h"
#include "services/app_setting.h"
#include "services/event_date_texts.h"
#include "services/l10n.h"

#include <QJsonArray>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>

#include <cmath>

namespace zv {

namespace {

// While a file is not yet on the server, its echo shows the copy kept for the send: the
// picture itself, or a video's thumbnail.
QString localPreviewSource(const Event &event) {
    // An event that has reached the server needs no local copy, and one without unsigned data has
    // no transaction id to find the copy by.
    if (event.status == EventStatus::sent || event.status == EventStatus::synced ||
        !event.unsignedData) {
        return {};
    }
    // An echo that names the file on the server (an edited caption) shows that one.
    if (event.content.contains(QStringLiteral("url")) ||
        event.content.contains(QStringLiteral("file"))) {
        return {};
    }
    const QString txid = event.unsignedData->value(QStringLiteral("transaction_id")).toString();
    return pendingPictureSource(txid, event.messageType() == msgType::video);
}

bool isLinkedSystemBot(const QString &userId) {
    return linkedSystemOfBot(userId) != nullptr;
}

// Stands in as the blurred placeholder of pictures and videos whose content carries no blurhash
// text.
const QString defaultBlurhash = QStringLiteral("LEHV6nWB2yk8pyo0adR*.7kCMdnj");

QString senderName(const Event &event) {
    if (!event.room) {
        return event.sender;
    }
    return displayName(event.room->memberOrPlaceholder(event.sender));
}

// The id of the event a reply quotes, or for a thread message its root.
std::optional<QString> repliedToId(const Event &event) {
    const QJsonObject relation = event.content.value(contentKey::relatesTo).toObject();
    const QJsonValue inReplyTo =
        relation.value(contentKey::inReplyTo).toObject().value(QStringLiteral("event_id"));
    // An explicit reply comes before the thread's root, so an answer given inside a thread quotes
    // the message it answers.
    if (inReplyTo.isString()) {
        return inReplyTo.toString();
    }
    if (event.relationType() == relType::thread) {
        return event.relatesToEventId();
    }
    return std::nullopt;
}

// Who a forwarded message came from: the member's name and picture when the room knows the
// user, else the name the forwarder recorded.
MessageForward forwardedFrom(const Event &event) {
    const QJsonValue marker = event.content.value(QStringLiteral("com.zavivari.forward"));
    if (!marker.isObject()) {
        return {};
    }
    const QString userId = marker.toObject().value(QStringLiteral("user_id")).toString();
    QString name = marker.toObject().value(QStringLiteral("name")).toString();
    QString avatar;
    // The member event is asked for first because memberOrPlaceholder() also answers for users the
    // room does not know, and that placeholder would replace the name the forwarder recorded.
    if (!userId.isEmpty() && event.room && event.room->stateEvent(eventType::roomMember, userId)) {
        const RoomMember member = event.room->memberOrPlaceholder(userId);
        name = displayName(member);
        const std::optional<QUrl> url = member.avatarUrl();
        avatar = url ? url->toString() : QString();
    }
    // The user id is the last resort for a name. With neither name nor id the result is empty, as
    // it is for a message that was not forwarded.
    if (name.isEmpty()) {
        name = userId;
    }
    if (name.isEmpty()) {
        return {};
    }
    return {name, avatar};
}

// One line of a quoted message: its text without the quote of what it replied to.
QString quoteLine(const Event &event) {
    // Trimmed before the line breaks are replaced, so that breaks at either end vanish instead of
    // turning into spaces.
    return toDisplayText(event, AppEventLocalizations(), {.hideReply = true, .plaintextBody = true})
        .trimmed()
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// The Material icon beside an administrator's or a moderator's name, "" for others.
QString powerIcon(const Event &event) {
    if (!event.room) {
        return {};
    }
    const qint64 level = event.room->powerLevelOf(event.sender);
    // A level of 100 or more gives the filled star, 50 to 99 the outlined one, and anything lower
    // none.
    if (level >= 100) {
        return QStringLiteral("star");
    }
    return level >= 50 ? QStringLiteral("star_border") : QString();
}

} // namespace

MessageDisplay::MessageDisplay(QObject *parent)
    : QObject(parent)
    , renderHtml_(getSetting<bool>(AppSetting::renderHtml))
    , maxLines_(getSetting<int>(AppSetting::messagePreviewMaxLines)) {
    // The badge and tile texts are the app's language of the moment.
    connect(&L10n::instance(), &L10n::languageChanged, this, &MessageDisplay::refresh);
    // Through the setters, not by plain assignment, because they also connect the signals that
    // report finished work.
    setCodeHighlighter(&CodeHighlighter::shared());
    setFormattedMessageCache(&FormattedMessageCache::shared());
}

// Accepts null, after which drawn() falls back to plain text. The old cache is disconnected and
// the waiting keys are dropped, since the new cache will not answer them.
void MessageDisplay::setFormattedMessageCache(FormattedMessageCache *cache) {
    if (cache_) {
        disconnect(cache_, nullptr, this, nullptr);
    }
    cache_ = cache;
    awaiting_.clear();
    if (cache_) {
        connect(cache_, &FormattedMessageCache::rendered, this, [this](const QString &key) {
            // The shared cache also reports drawings that other displays asked for, so keys not
            // waited for here are passed over. The id is copied out before its entry is erased,
            // and the entry goes before the signal, so a slot that asks for the item again may
            // start a new wait.
            const auto found = awaiting_.constFind(key);
            if (found == awaiting_.constEnd()) {
                return;
            }
            const QString eventId = *found;
            awaiting_.erase(found);
            emit itemRendered(eventId);
        });
    }
    refresh();
}

void MessageDisplay::setCodeHighlighter(CodeHighlighter *highlighter) {
    if (highlighter_) {
        disconnect(highlighter_, nullptr, this, nullptr);
    }
    highlighter_ = highlighter;
    highlightsAsked_.clear();
    if (highlighter_) {
        connect(highlighter_, &CodeHighlighter::highlighted, this, [this](const QString &key) {
            // True only for a key this display asked for, so code coloured for another display
            // causes no redraw here. The refresh raises the revision, which makes drawn() check
            // its kept drawings again and find the new colours.
            if (highlightsAsked_.remove(key)) {
                refresh();
            }
        });
    }
    refresh();
}

MessageDisplay::~MessageDisplay() = default;

// Moves the display to another timeline, or to none. What was kept for the old one (the sync
// listener, the ring timer, the last drawings) goes before the new room is connected. Without a
// timeline find() returns nothing and items come out empty; without a host no sync listener is
// added.
void MessageDisplay::setTimeline(std::shared_ptr<Timeline> timeline) {
    timeline_ = std::move(timeline);
    syncSubscription_.cancel();
    ringCall_.reset();
    nextRingEnd_.reset();
    rendered_.clear();
    // Drawings name members, and members are looked up in the timeline's room. What was checked
    // against the old room must therefore be checked again.
    currentAt_.clear();
    pollReferencesAsked_.clear();
    Room *room = timeline_ ? timeline_->room : nullptr;
    developerRoles_.setHost(room ? room->host() : nullptr);
    disconnect(filesGoneConnection_);
    // A file the Telegram bridge turns out not to keep any more changes its tile.
    if (Client *client = room ? Client::of(*room) : nullptr; client && isTelegramChat(*room)) {
        filesGoneConnection_ =
            connect(&MediaDownloadCoordinator::of(*client),
                    &MediaDownloadCoordinator::missingChanged, this, &MessageDisplay::refresh);
    }
    if (room && room->host()) {
        // The id is captured by value, so that the listener does not have to touch the room to
        // know which one it serves.
        const QString roomId = room->id();
        // Receipts change the ticks without touching the timeline.
        syncSubscription_ =
            room->host()->onSync.listen(this, [this, roomId](const SyncUpdate &update) {
                // Each level of a sync response may be absent, and a sync that does not mention
                // this room causes no redraw.
                if (!update.rooms || !update.rooms->join || !update.rooms->join->contains(roomId)) {
                    return;
                }
                refresh();
            });
    }
    refresh();
}

void MessageDisplay::setRenderHtml(bool renderHtml) {
    renderHtml_ = renderHtml;
    refresh();
}

void MessageDisplay::refresh() {
    // Raised before the signal goes out: drawn() trusts a kept drawing without checking it while
    // its noted revision is the current one, so items asked for by a slot would otherwise show old
    // names.
    ++revision_;
    emit changed();
}

void MessageDisplay::setPageCurrent(bool current) {
    if (pageCurrent_ != current) {
        pageCurrent_ = current;
        emit pageCurrentChanged();
    }
}

QString MessageDisplay::ownUserId() const {
    Room *room = timeline_ ? timeline_->room : nullptr;
    return room && room->host() && room->host()->userID() ? *room->host()->userID() : QString();
}

QString MessageDisplay::pictureSource(const QString &eventId, bool withinSourceSize) const {
    const std::optional<Event> event = find(eventId);
    // An event that is sending or has failed gives no source, and neither does one that is not an
    // image. Stickers count as the latter, since their message type reads "m.sticker".
    if (!event || !event->room || event->status == EventStatus::sending ||
        event->status == EventStatus::error ||
        mediaWithEditedCaption(*event, *timeline_).messageType() != msgType::image) {
        return {};
    }
    return eventPictureSource(event->room->id(), event->eventId, false, 0, withinSourceSize);
}

// A room with a host goes by the host's clock, so that the times compared and the timers set for
// it agree; without one the system clock serves.
Clock &clockOfRoom(const Room *room) {
    return room && room->host() ? room->host()->clock() : *Clock::system();
}

QDateTime MessageDisplay::now() const {
    return clockOfRoom(timeline_ ? timeline_->room : nullptr).now();
}

// One timer serves all ringing calls and is set for the earliest end. With 12:00:30 pending, an
// end at 12:00:45 is ignored and one at 12:00:20 takes its place. The later end is not lost: the
// refresh has the items asked for again, and item() then schedules it.
void MessageDisplay::scheduleRingEnd(const QDateTime &end) const {
    Room *room = timeline_ ? timeline_->room : nullptr;
    const QDateTime current = now();
    if (!room || !room->host() || end <= current ||
        (nextRingEnd_ && *nextRingEnd_ <= end && ringCall_)) {
        return;
    }
    nextRingEnd_ = end;
    const QPointer<const MessageDisplay> self(this);
    // Just past the end, so that the clock has passed it when the items are asked again.
    ringCall_ = room->host()->clock().callAfter(
        std::chrono::milliseconds(current.msecsTo(end) + 1), [self] {
            if (self) {
                // Cleared before the refresh, or the end that has just passed would count as the
                // earlier one and keep the next from being scheduled.
                self->nextRingEnd_.reset();
                const_cast<MessageDisplay *>(self.data())->refresh();
            }
        });
}

std::optional<Event> MessageDisplay::shownEvent(const QString &eventId) const {
    const std::optional<Event> event = find(eventId);
    if (!event) {
        return std::nullopt;
    }
    return mediaWithEditedCaption(*event, *timeline_);
}

void MessageDisplay::openMedia(const QString &eventId) {
    const std::optional<Event> event = find(eventId);
    // A message without a file has nothing to show full-window.
    if (!event || event->status == EventStatus::sending || !messageAttachmentOf(*event)) {
        return;
    }
    // A video this computer cannot play is saved, to be opened outside the app.
    if (event->content.value(QStringLiteral("msgtype")).toString() == QStringLiteral("m.video") &&
        !MediaPlayer::videoPlaybackAvailable()) {
        requestSave(eventId);
        return;
    }
    emit mediaViewRequested(eventId);
}

void MessageDisplay::requestSave(const QString &eventId) {
    const std::optional<Event> event = find(eventId);
    // An event that is still sending, or whose send failed, is passed over without a signal.
    if (event && event->status != EventStatus::sending && event->status != EventStatus::error) {
        emit saveRequested(eventId);
    }
}

void MessageDisplay::requestCall(const QString &eventId) {
    if (find(eventId)) {
        emit callRequested(eventId);
    }
}

void MessageDisplay::toggleAudio(const QString &eventId) {
    const std::optional<Event> event = find(eventId);
    if (!event || !audioPlayback_ || event->status == EventStatus::sending) {
        return;
    }
    // Playback gets the event with its newest caption and the sender's name of this moment.
    // Without an audio player set, a tap ends above and does nothing.
    runDetached(
        audioPlayback_->toggle(mediaWithEditedCaption(*event, *timeline_), senderName(*event)));
}

// Describes one page of the full-window viewer. The content comes from the event with its edited
// caption, the sender and time from the event as the timeline holds it. An id that is not found
// gives an empty page.
MediaViewerPage MessageDisplay::mediaPage(const QString &eventId) const {
    MediaViewerPage page;
    const std::optional<Event> found = find(eventId);
    if (!found) {
        return page;
    }
    const Event shown = mediaWithEditedCaption(*found, *timeline_);
    page.eventId = eventId;
    page.video = shown.messageType() == msgType::video;
    if (page.video) {
        // Just the poster and the blurhash are used from this tile; the page's own size is read
        // from the content below.
        const MessageVideoTile tile = videoTileOf(shown, 300);
        page.source = tile.poster;
        page.blurhash = tile.blurhash;
    } else {
        page.source = pictureSource(eventId, true);
        page.blurhash = imageTile(shown, false).blurhash;
    }
    const QJsonObject info = shown.content.value(QStringLiteral("info")).toObject();
    // A missing or non-numeric size reads as 0 and a negative one is raised to it.
    // viewerPictureSize() takes a side below 1 as unknown and fills the room there is.
    page.width = std::max(info.value(QStringLiteral("w")).toInt(), 0);
    page.height = std::max(info.value(QStringLiteral("h")).toInt(), 0);
    page.senderName = senderName(*found);
    if (found->room) {
        if (const std::optional<QUrl> picture =
                found->room->memberOrPlaceholder(found->sender).avatarUrl()) {
            page.senderAvatarUrl = picture->toString();
        }
    }
    page.time = messageInfoTime(found->originServerTs, now());
    return page;
}

void MessageDisplay::openPicture(const QString &eventId) {
    const QString source = pictureSource(eventId);
    if (!source.isEmpty()) {
        emit pictureViewRequested(source);
    }
}

MapSessionRef MessageDisplay::mapSession() const {
    Room *room = timeline_ ? timeline_->room : nullptr;
    // The cast gives null when there is no host or the host is not a Client, and mapSessionFor()
    // is then called with null.
    auto *client = room ? qobject_cast<Client *>(room->host()) : nullptr;
    MapSessionRef ref;
    ref.service = mapSessionFor(client, getSetting<QString>(AppSetting::otpServiceUrl));
    return ref;
}

void MessageDisplay::openLocation(const QString &eventId) {
    const std::optional<Event> event = find(eventId);
    if (!event) {
        return;
    }
    const Event shown = mediaWithEditedCaption(*event, *timeline_);
    // A location is opened only when the type says so and locationTile() can read one from the
    // content; otherwise no signal goes out.
    if (const std::optional<MessageLocationTile> tile = shown.messageType() == locationMessageType
                                                            ? locationTile(shown.content)
                                                            : std::nullopt) {
        emit locationViewRequested(tile->latitude, tile->longitude, tile->name);
    }
}

// Matches the event id or the transaction id, so an id the view took while the message was still
// an echo goes on finding it. The walk covers the loaded events alone and runs newest first. An
// empty id finds nothing, so callers may pass one for a neighbour that is not there.
std::optional<Event> MessageDisplay::find(const QString &eventId) const {
    if (!timeline_ || eventId.isEmpty()) {
        return std::nullopt;
    }
    for (const Event &event : timeline_->chunk.events) {
        if (event.eventId == eventId || event.transactionId() == eventId) {
            return event;
        }
    }
    return std::nullopt;
}

// Fills in all the view needs for one event. `event` is the event as the timeline holds it and
// gives the id, sender, status and relations; `shown` carries the edited caption and gives the
// tile its content. An unknown id yields an empty item, and an event that is no bubble yields its
// kind alone.
MessageItem MessageDisplay::item(const QString &eventId, const QString &olderEventId,
                                 const QString &newerEventId, bool compactLight,
                                 const QColor &textColor, const QColor &linkColor,
                                 qreal maxWidth) const {
    MessageItem item;
    const std::optional<Event> found = find(eventId);
    if (!found) {
        return item;
    }
    const Event &event = *found;
    item.kind = messageItemKind(event);
    if (item.kind != MessageItemKind::Bubble) {
        return item;
    }
    const Timeline &timeline = *timeline_;
    const Event shown = mediaWithEditedCaption(event, timeline);
    // Tested for empty first, so that an unknown own id can never match a sender.
    const bool own = !ownUserId().isEmpty() && event.sender == ownUserId();
    const bool joinedAbove = joinsRun(find(olderEventId), event);
    const bool joinedBelow = joinsRun(find(newerEventId), event);
    const QString messageType = shown.messageType();
    // A sticker event reads "m.sticker" as its message type; so does a message that says so.
    const bool sticker = messageType == eventType::sticker;
    const bool bare = sticker || messageType == msgType::companyCase;
    const bool direct = event.room && event.room->directChatPartnerId().has_value();
    // An event without a room counts as not direct, so another user's message there is laid out as
    // in a group.
    const bool groupChatOther = !own && !direct;
    const bool edited = event.hasRelatedEvents(timeline, relType::replace);

    item.own = own;
    item.joinedAbove = joinedAbove;
    item.joinedBelow = joinedBelow;
    item.radii = bubbleRadii(own, joinedAbove, joinedBelow, compactLight);
    item.bare = bare;
    item.tail = !bare && !joinedBelow;
    item.failed = !failedSendsOf(event, timeline).isEmpty();
    // In a run of three messages from one member of a group, the name stands over the first, the
    // avatar and the tail go with the third, and the column stays reserved beside all three to
    // keep them aligned.
    item.showSender = groupChatOther && !joinedAbove;
    item.avatarColumn = groupChatOther;
    item.showAvatar = groupChatOther && !joinedBelow;
    item.senderId = event.sender;
    item.senderName = senderName(event);
    if (item.showAvatar && event.room) {
        if (const std::optional<QUrl> picture =
                event.room->memberOrPlaceholder(event.sender).avatarUrl()) {
            item.senderAvatarUrl = picture->toString();
        }
    }
    item.powerIcon = powerIcon(event);
    // A bare item, a sticker or a case, has no bubble to carry the forwarding line.
    if (!bare) {
        item.forwardedFrom = forwardedFrom(event);
    }
    item.reply = reply(event);
    item.reactions = reactions(event);

    // The tiles are tested in this order: the event types first, then the message types, so an
    // odd event (a call notification carrying a case's message type) keeps its type's tile.
    if (event.type == eventType::rtcNotification) {
        item.tile = MessageTile::Call;
        loadCallSummaryRelations(event);
        // Set by callTileOf() when the tile will change by itself at a known time, which no event
        // would announce; a timer then redraws it.
        std::optional<QDateTime> ringEnd;
        item.callTile = callTileOf(event, timeline, ringEnd);
        if (ringEnd) {
            scheduleRingEnd(*ringEnd);
        }
    } else if (event.type == eventType::pollStart) {
        item.tile = MessageTile::Poll;
    } else if (event.type == eventType::callInvite) {
        item.tile = MessageTile::IconText;
        item.textTile.plain = true;
        item.textTile.icon = QStringLiteral("call");
        item.textTile.text = senderName(event) + qtTrId("messageStartedACall");
    } else if (messageType == msgType::badEncrypted) {
        item.tile = MessageTile::Undecryptable;
        item.textTile.plain = true;
        item.textTile.text = qtTrId("messageUnavailableRetry");
    } else if (messageType == QLatin1String("com.zavivari.login_approval") &&
               event.isFromCompanyBot()) {
        // The type alone is not enough: when isFromCompanyBot() says no, the message passes the
        // remaining tests and ends as a text tile.
        item.tile = MessageTile::LoginApproval;
    } else if (messageType == msgType::companyCase) {
        item.tile = MessageTile::Case;
    } else if (messageType == msgType::image || sticker) {
        item.tile = sticker ? MessageTile::Sticker : MessageTile::Image;
        item.imageTile = imageTile(shown, sticker);
        // The caption is drawn under the event's id, as a message's text is. That lets
        // activateLink() find the caption's links by the same id, here and in the tiles below.
        if (!item.imageTile.caption.isEmpty()) {
            item.imageTile.captionText =
                captionText(event.eventId, item.imageTile.caption, textColor, linkColor);
        }
    } else if (messageType == msgType::audio) {
        item.tile = MessageTile::Audio;
        item.audioTile = audioTileOf(shown);
        if (!item.audioTile.caption.isEmpty()) {
            item.audioTile.captionText =
                captionText(event.eventId, item.audioTile.caption, textColor, linkColor);
        }
    } else if (messageType == msgType::video) {
        item.tile = MessageTile::Video;
        item.videoTile = videoTileOf(shown, maxWidth);
        if (!item.videoTile.caption.isEmpty()) {
            item.videoTile.captionText =
                captionText(event.eventId, item.videoTile.caption, textColor, linkColor);
        }
    } else if (messageType == msgType::file) {
        item.tile = MessageTile::File;
        item.fileTile = fileTileOf(shown);
        if (!item.fileTile.caption.isEmpty()) {
            item.fileTile.captionText =
                captionText(event.eventId, item.fileTile.caption, textColor, linkColor);
        }
    } else if (const std::optional<MessageLocationTile> location =
                   messageType == locationMessageType ? locationTile(shown.content)
                                                      : std::nullopt) {
        item.tile = MessageTile::Location;
        item.locationTile = *location;
    } else {
        // Both forms are passed: the first names the event for its opened spoilers and ticked
        // tasks, the second has the content to draw.
        item.textTile = textTile(event, shown, textColor, linkColor, maxWidth);
    }
    // Tiles that place the badge themselves; the others get it on a line below.
    static const QSet<QString> badgeInside{
        msgType::text,  msgType::notice, msgType::emote,      QStringLiteral("m.none"),
        msgType::image, msgType::video,  msgType::companyCase};
    // The message type counts only for ordinary and encrypted room events. A poll or a sticker
    // event therefore gets its badge on the line below, whatever its content says.
    const bool inside =
        event.type == eventType::rtcNotification ||
        ((event.type == eventType::roomMessage || event.type == eventType::roomEncrypted) &&
         badgeInside.contains(messageType));
    item.badgeBelow = !inside;
    static const QSet<QString> attachments{msgType::image, msgType::video, msgType::audio,
                                           msgType::file};
    item.fileGone = attachments.contains(messageType) && isTelegramFileGone(event);
    // The notice in its place shows no time of its own.
    item.badgeBelow = item.badgeBelow || item.fileGone;
    item.badge = badge(event, own, edited, false);
    item.fullBadge = badge(event, own, edited, true);
    return item;
}

// Makes the short or the full badge; item() asks for both.
MessageBadge MessageDisplay::badge(const Event &event, bool own, bool edited, bool fullTime) const {
    // Any language other than Thai gets English dates.
    const QLocale locale(L10n::instance().isThai() ? QLocale::Thai : QLocale::English);
    const BadgeTexts texts{qtTrId("messageEdited"), qtTrId("messageNotSent")};
    Room *room = event.room;
    const QDateTime now = clockOfRoom(room).now();
    // A message whose edit or reaction did not go out reads as not sent until it does.
    Event shown = event;
    const bool failed = !failedSendsOf(event, *timeline_).isEmpty();
    // Changed on a copy. From the status set here badgeText() adds the failure text and
    // deliveryIcon() picks the error icon, though the message itself may have been sent.
    if (failed) {
        shown.status = EventStatus::error;
    }
    return {badgeText(shown, edited, fullTime, locale, texts),
            deliveryIconName(deliveryIcon(shown, *timeline_, own, isLinkedSystemBot, now)), failed};
}

QList<MessageReaction> MessageDisplay::reactions(const Event &event) const {
    QList<MessageReaction> list;
    for (const ReactionGroup &group : reactionGroups(event, *timeline_)) {
        MessageReaction chip;
        chip.key = group.key;
        // A key that is an mxc address is a picture and is drawn at 20 by 20; any other key is
        // text and is cut to the chip's length.
        const std::optional<MxcUri> emoji = MxcUri::parse(group.key);
        if (emoji) {
            chip.image = RenderedImage{group.key, 20, 20, false}.source();
        } else {
            chip.label = reactionChipLabel(group.key);
        }
        chip.count = group.count;
        chip.reactedByMe = group.reactedByMe;
        for (const RoomMember &member : group.reactors) {
            const std::optional<QUrl> picture = member.avatarUrl();
            chip.reactors.append(
                {member.userId(), displayName(member), picture ? picture->toString() : QString()});
        }
        list.append(chip);
    }
    return list;
}

MessageReply MessageDisplay::reply(const Event &event) const {
    const std::optional<QString> target = repliedToId(event);
    if (!target) {
        return {};
    }
    // Only the loaded events are searched, so a quote of an older message keeps the dots below
    // until that message is in the timeline.
    if (const std::optional<Event> quoted = find(*target)) {
        const Event shown = mediaWithEditedCaption(*quoted, *timeline_);
        return {*target, senderName(shown), quoteLine(shown)};
    }
    // Until the target is found the quote names the replying user.
    return {*target, senderName(event), QStringLiteral("...")};
}

// Draws a message's text. Opened spoilers, opened details and task ticks are kept under
// `original`, so they survive an edit, while the words come from `event`.
MessageTextTile MessageDisplay::textTile(const Event &original, const Event &event,
                                         const QColor &textColor, const QColor &linkColor,
                                         qreal maxWidth) const {
    // Formatted text needs the setting on, the custom HTML format named and a body that is text;
    // if one is lacking, the plain body is turned into markup instead.
    const bool html = renderHtml_ &&
                      event.content.value(QStringLiteral("format")) == messageFormat::customHtml &&
                      event.content.value(QStringLiteral("formatted_body")).isString();
    QString plain = bodyText(event, {.hideReply = true});
    QString markup = html ? event.content.value(QStringLiteral("formatted_body")).toString()
                          : plainBodyMarkup(plain);
    // The mark goes on both forms, because drawn() may show the plain one until the markup is
    // ready.
    if (event.messageType() == msgType::emote) {
        markup.prepend(QStringLiteral("* "));
        plain.prepend(QStringLiteral("* "));
    }
    Room *room = event.room;
    FormattedMessageRenderer renderer;
    renderer.textColor = textColor;
    renderer.linkColor = linkColor;
    // A width of 0 or less means that none is known, and the renderer's own limit stays.
    renderer.maxImageSize = maxWidth > 0 ? maxWidth : renderer.maxImageSize;
    renderer.shownSpoilers = shownSpoilers_.value(original.eventId);
    renderer.openDetails = openDetails_.value(original.eventId);
    renderer.checkboxRelations = checkboxRelations(original, *timeline_);
    renderer.ownUserId = ownUserId();
    renderer.canSendMessages = room && canSendMessages(*room);
    const FormattedMessage message = drawn(original.eventId, markup, renderer, plain);
    // Tested on the plain body even for formatted messages, which are never drawn enlarged
    // but lose their preview all the same.
    const bool listed = enlargedBodies_.contains(rawBody(event));
    MessageTextTile tile;
    tile.text = message.richText;
    tile.collapsible = message.collapsed(maxLines_);
    tile.maxLines = maxLines_;
    tile.fontScale = listed && !html ? 2.5 : 1.0;
    if (room && room->host()) {
        // Empty while the client knows no homeserver.
        const QString host =
            Client::of(*room)->homeserver ? Client::of(*room)->homeserver->host() : QString();
        const std::optional<QUrl> preview =
            LinkPreviewUrlCache::of(*Client::of(*room))
                .linkPreviewUrlFor(event, listed, renderHtml_, host);
        tile.linkPreviewUrl = preview ? preview->toString() : QString();
    }
    return tile;
}

MessageImageTile MessageDisplay::imageTile(const Event &event, bool sticker) const {
    const ImageTileSize size = imageTileSize(event.content, sticker);
    const QJsonObject info = event.content.value(QStringLiteral("info")).toObject();
    const QString url = event.content.value(QStringLiteral("url")).toString();
    QString source;
    // An unencrypted picture names an mxc address in "url", an encrypted one has a "file" object
    // with its keys. A "url" that does not parse is passed over, and with neither the source stays
    // empty.
    if (MxcUri::parse(url)) {
        source = RenderedImage{url, int(size.width), int(size.height), size.useThumbnail}.source();
    } else if (event.content.value(QStringLiteral("file")).isObject() && event.room) {
        // An encrypted picture: downloaded and decrypted by the event's own keys.
        source = eventPictureSource(event.room->id(), event.eventId, size.useThumbnail);
    }
    const QJsonValue blurhash = info.value(QStringLiteral("xyz.pelvark.blurhash"));
    // Filled by position, so the order must follow the fields of MessageImageTile. The drawn
    // caption is not made here: item() adds it, as it has the text colours.
    return {source,
            size.width,
            size.height,
            size.fit == ImageFit::cover,
            blurhash.isString() ? blurhash.toString() : defaultBlurhash,
            fileCaption(event).value_or(QString()),
            event.status == EventStatus::sending,
            {},
            event.status == EventStatus::sending && event.unsignedData &&
                event.unsignedData->value(QStringLiteral("com.zavivari.file_compressing")).toBool(),
            localPreviewSource(event)};
}

// Gives the coloured form when the highlighter has it, else asks for it once and returns nothing.
// Code above the length limit is not asked for and stays uncoloured.
std::optional<HighlightedCode> MessageDisplay::highlightedCode(const QString &language,
                                                               const QString &code) const {
    if (!highlighter_) {
        return std::nullopt;
    }
    if (std::optional<HighlightedCode> kept = highlighter_->cached(language, code)) {
        return kept;
    }
    // Drawn without colours until the highlighter reports; the item is drawn again then.
    const QString key = CodeHighlighter::keyOf(language, code);
    if (code.size() <= maxHighlightedCharacters && !highlightsAsked_.contains(key)) {
        // Noted before the request, so that an answer coming at once is still recognised, and so
        // that redraws in the meantime do not ask again.
        highlightsAsked_.insert(key);
        highlighter_->request(language, code);
    }
    return std::nullopt;
}

// Draws text that never has markup of its own, a caption or a poll's question, with the renderer's
// default settings apart from the colours.
QString MessageDisplay::captionText(const QString &eventId, const QString &caption,
                                    const QColor &textColor, const QColor &linkColor) const {
    FormattedMessageRenderer renderer;
    renderer.textColor = textColor;
    renderer.linkColor = linkColor;
    return drawn(eventId, plainBodyMarkup(caption), renderer, caption).richText;
}

bool MessageDisplay::drawing(const QString &eventId) const {
    // The keys here are render keys, which one event can have several of, so the event ids are
    // searched as values.
    for (const QString &waiting : awaiting_) {
        if (waiting == eventId) {
            return true;
        }
    }
    return false;
}

RenderedPill MessageDisplay::memberOf(const QString &userId) const {
    Room *room = timeline_ ? timeline_->room : nullptr;
    if (!room) {
        // Without a room the user id serves as the name, and there is no picture.
        return RenderedPill{userId, userId, std::nullopt};
    }
    const RoomMember member = room->memberOrPlaceholder(userId);
    const std::optional<QUrl> avatar = member.avatarUrl();
    return RenderedPill{userId, displayName(member),
                        avatar ? std::optional(avatar->toString()) : std::nullopt};
}

// Compares the names, pictures and code colours a drawing was made with against what they are now.
bool MessageDisplay::isCurrent(const RenderedMessage &drawing) const {
    bool current = true;
    for (auto member = drawing.members.constBegin(); member != drawing.members.constEnd();
         ++member) {
        if (memberOf(member.key()) != member.value()) {
            return false;
        }
    }
    // A highlighted form the highlighter has since let go of stays good.
    for (const CodeLookup &lookup : drawing.code) {
        // The loop does not stop at the first hit: highlightedCode() also requests missing
        // colours, so one pass asks for all uncoloured blocks of the message.
        if (!lookup.highlighted && highlightedCode(lookup.language, lookup.code)) {
            current = false;
        }
    }
    return current;
}

// Returns the best drawing available now and, unless that is up to date, asks the cache for a new
// one. What it returns is what rendered_ holds for the event, and activateLink() reads links by
// position from there; a path that skipped storing would make a tap open the wrong target.
FormattedMessage MessageDisplay::drawn(const QString &eventId, const QString &markup,
                                       const FormattedMessageRenderer &renderer,
                                       const QString &plain) const {
    const size_t markupHash = qHash(markup);
    const auto showing = [&](const FormattedMessage &message) {
        rendered_.insert(eventId, {markupHash, message});
        return message;
    };
    if (!cache_) {
        // The application is going.
        return showing(renderer.renderPlain(plain));
    }
    const QString key = renderKey(eventId, markup, renderer);
    const RenderedMessage *kept = cache_->find(key);
    // The first test spares a comparison of all members when the same item is asked for again
    // within one revision; -1 marks a drawing not yet checked.
    if (kept && (currentAt_.value(key, -1) == revision_ || isCurrent(*kept))) {
        currentAt_.insert(key, revision_);
        return showing(kept->message);
    }
    // The lookups of the kept drawing, answered as they are now; a first drawing finds
    // them as it goes and is drawn again if the room knows better.
    RenderJob job{renderer, markup, {}, {}};
    bool membersCurrent = true;
    if (kept) {
        for (auto member = kept->members.constBegin(); member != kept->members.constEnd();
             ++member) {
            const RenderedPill now = memberOf(member.key());
            // Tells a changed name or picture apart from colours that are merely missing. All
            // members are looked up either way, since the new job needs their present values.
            membersCurrent = membersCurrent && now == member.value();
            job.members.insert(member.key(), now);
        }
        for (auto lookup = kept->code.constBegin(); lookup != kept->code.constEnd(); ++lookup) {
            // Colours the kept drawing already has are carried over, even if the highlighter has
            // dropped them since. Blocks still without colours are left out of the job.
            if (std::optional<HighlightedCode> known =
                    lookup->highlighted ? lookup->highlighted
                                        : highlightedCode(lookup->language, lookup->code)) {
                job.code.insert(lookup.key(), *known);
            }
        }
    }
    // Noted before the request, so that the answer finds its event however soon it comes.
    awaiting_.insert(key, eventId);
    cache_->request(key, std::move(job));
    // Until then: code drawn uncoloured for a moment, else what the event showed last of the
    // same content, else its plain text.
    if (kept && membersCurrent) {
        return showing(kept->message);
    }
    // The hash tells new content from the same content under a new key. After a spoiler is opened
    // the last drawing stays until the new one is ready; after an edit it would show the old
    // words, so plain text is used.
    const auto last = rendered_.constFind(eventId);
    if (last != rendered_.constEnd() && last->markupHash == markupHash) {
        return last->message;
    }
    return showing(renderer.renderPlain(plain));
}

AlbumGrid MessageDisplay::album(const QStringList &eventIds, qreal availableWidth) const {
    // An album holds two to ten events; any other number gives an empty grid.
    if (eventIds.size() < 2 || eventIds.size() > 10) {
        return {};
    }
    // At most 256 wide, and 256 when no width is given: 400 becomes 256 and 180 stays.
    const qreal width = std::min<qreal>(availableWidth > 0 ? availableWidth : 256, 256);
    return gridOf(eventIds, albumLayout(int(eventIds.size()), width));
}

// Lays out a case's pictures, at most the first ten. Several share an album's layout at the full
// width offered; a single one gets a height of its own.
AlbumGrid MessageDisplay::caseMedia(const QStringList &eventIds, qreal availableWidth) const {
    const QStringList shown = eventIds.mid(0, 10);
    if (shown.isEmpty() || availableWidth <= 0) {
        return {};
    }
    if (shown.size() > 1) {
        return gridOf(shown, albumLayout(int(shown.size()), availableWidth));
    }
    const std::optional<Event> event = find(shown.first());
    const QJsonObject info =
        event ? event->content.value(QStringLiteral("info")).toObject() : QJsonObject();
    const qint64 w = info.value(QStringLiteral("w")).toInteger();
    const qint64 h = info.value(QStringLiteral("h")).toInteger();
    // Height over width, 0.75 when the size is unknown. At 300 wide a 1600 by 900 picture is
    // 168.75 high, one of unknown size 225, and a 900 by 1600 one would be about 533 and is held
    // to 420.
    const qreal ratio = w >= 1 && h >= 1 ? qreal(h) / qreal(w) : 0.75;
    const qreal height = std::clamp<qreal>(availableWidth * ratio, 120, 420);
    AlbumLayout layout;
    layout.size = QSizeF(availableWidth, height);
    layout.items = {QRectF(0, 0, availableWidth, height)};
    AlbumGrid grid = gridOf(shown, layout);
    // Held within its height limits, the one picture is shown whole, never cut.
    for (AlbumCell &cell : grid.cells) {
        cell.contain = true;
    }
    return grid;
}

// Joins each event with the rectangle at the same position, so the layout must have at least as
// many rectangles as there are ids. An event that is not found keeps its place as an empty cell,
// which leaves the others where they belong.
AlbumGrid MessageDisplay::gridOf(const QStringList &eventIds, const AlbumLayout &layout) const {
    AlbumGrid grid;
    grid.width = layout.size.width();
    grid.height = layout.size.height();
    for (qsizetype i = 0; i < eventIds.size(); ++i) {
        const QRectF rect = layout.items[i];
        AlbumCell cell;
        cell.eventId = eventIds[i];
        cell.x = rect.x();
        cell.y = rect.y();
        cell.width = rect.width();
        cell.height = rect.height();
        if (const std::optional<Event> event = find(eventIds[i])) {
            const Event shown = mediaWithEditedCaption(*event, *timeline_);
            const QString url = shown.content.value(QStringLiteral("url")).toString();
            if (MxcUri::parse(url)) {
                // Rounded up to whole pixels, so that the thumbnail asked for is not smaller than
                // its cell.
                cell.source = RenderedImage{url, int(std::ceil(rect.width())),
                                            int(std::ceil(rect.height())), true}
                                  .source();
            }
            const QJsonValue blurhash = shown.content.value(QStringLiteral("info"))
                                            .toObject()
                                            .value(QStringLiteral("xyz.pelvark.blurhash"));
            cell.blurhash = blurhash.isString() ? blurhash.toString() : defaultBlurhash;
            cell.video = shown.messageType() == msgType::video;
            cell.localSource = localPreviewSource(shown);
            cell.sending = shown.status == EventStatus::sending;
            cell.failed = shown.status == EventStatus::error;
            cell.compressing =
                cell.sending && shown.unsignedData &&
                shown.unsignedData->value(QStringLiteral("com.zavivari.file_compressing")).toBool();
            // The first caption that is not empty, in the order of the ids, speaks for the whole
            // grid.
            if (grid.caption.isEmpty()) {
                grid.caption = fileCaption(shown).value_or(QString());
            }
        }
        grid.cells.append(cell);
    }
    return grid;
}

// Runs an action to its end apart from the caller and reports a failure through actionFailed().
void MessageDisplay::runAction(QCoro::Task<void> task) {
    const QPointer<MessageDisplay> self(this);
    // The task and the pointer are parameters, not captures: parameters live in the coroutine's
    // frame, while the closure object is gone once this statement ends.
    runDetached([](QCoro::Task<void> task, QPointer<MessageDisplay> self) -> QCoro::Task<void> {
        QString failure;
        try {
            co_await std::move(task);
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
            Logger::instance().warning(QStringLiteral("A message action failed"), e);
        }
        // The display may be destroyed while the action runs; the action still finishes, and just
        // the signal is left out. An exception with an empty text is logged but not signalled.
        if (self && !failure.isEmpty()) {
            emit self->actionFailed(failure);
        }
    }(std::move(task), self));
}

// Takes a function instead of a task because a QCoro task starts as soon as it is made; this way a
// runner that is set decides when the action begins.
void MessageDisplay::runDialogAction(std::function<QCoro::Task<void>()> action) {
    if (dialogActionRunner_) {
        dialogActionRunner_(std::move(action));
        return;
    }
    // The function is moved into the frame and stays there until its task ends. The poll actions
    // passed in are coroutines that read their captures, so a runner has to keep the function
    // alive as well.
    runAction([](std::function<QCoro::Task<void>()> action) -> QCoro::Task<void> {
        co_await action();
    }(std::move(action)));
}

// Handles a tap on a link that the renderer wrote as scheme, kind and number. With "spoiler/2"
// after the prefix, the kind is "spoiler" and the index 2. Links of another scheme, or without a
// valid number, are ignored.
void MessageDisplay::activateLink(const QString &eventId, const QString &link) {
    const QString prefix = renderedLinkScheme + QLatin1Char(':');
    if (!link.startsWith(prefix)) {
        return;
    }
    const QString kind = link.mid(prefix.size()).section(QLatin1Char('/'), 0, 0);
    bool ok = false;
    const int index = link.section(QLatin1Char('/'), 1, 1).toInt(&ok);
    if (!ok || index < 0) {
        return;
    }
    // The drawing shown last, because the numbers in its links count that drawing's own lists.
    const FormattedMessage message = rendered_.value(eventId).message;
    if (kind == QLatin1String("link") && index < message.links.size()) {
        const RenderedLink &target = message.links[index];
        // An empty second argument tells the receiver that the text shown was the address itself.
        emit openLinkRequested(target.href,
                               target.shownText != target.href ? target.shownText : QString());
    } else if (kind == QLatin1String("user") && index < message.pills.size()) {
        emit userProfileRequested(message.pills[index].userId);
    } else if (kind == QLatin1String("spoiler") || kind == QLatin1String("details")) {
        QSet<int> &flags =
            kind == QLatin1String("spoiler") ? shownSpoilers_[eventId] : openDetails_[eventId];
        // A toggle: remove() returns false when the number was not there, and then it is added.
        // textTile() hands the flags to the renderer, so a refresh is enough to show the change.
        if (!flags.remove(index)) {
            flags.insert(index);
        }
        refresh();
    } else if (kind == QLatin1String("task")) {
        Room *room = timeline_ ? timeline_->room : nullptr;
        for (const RenderedTask &task : message.tasks) {
            // Tasks are matched by their number, not by their place in the list, and a task that
            // is not enabled ignores the tap.
            if (task.number == index && task.enabled && room) {
                runAction(toggleTask(*room, eventId, task));
            }
        }
    }
}

void MessageDisplay::toggleReaction(const QString &eventId, const QString &key) {
    const std::optional<Event> event = find(eventId);
    if (!event || !event->room) {
        return;
    }
    // A key nobody has used yet keeps this empty group, which makes the action send a new
    // reaction. An existing group replaces it and brings the id of the own reaction to take back.
    ReactionGroup group{key, 0, false, {}, std::nullopt};
    for (const ReactionGroup &existing : reactionGroups(*event, *timeline_)) {
        if (existing.key == key) {
            group = existing;
        }
    }
    // Qualified because the member function of the same name hides the free one.
    runAction(zv::toggleReaction(*event->room, event->eventId, group));
}

void MessageDisplay::resend(const QString &eventId) {
    const std::optional<Event> event = find(eventId);
    if (!event || !event->room) {
        return;
    }
    // Gathered at the time of the tap. The message itself may have been sent, with just an edit or
    // a reaction to it left to send again.
    QList<Event> failed = failedSendsOf(*event, *timeline_);
    if (failed.isEmpty()) {
        return;
    }
    runAction(resendFailed(std::move(failed)));
}

void MessageDisplay::setEnlargedBodies(const QSet<QString> &bodies) {
    // Setting an equal list again causes no redraw. textTile() looks up the raw body in this set
    // for the larger font and the link preview.
    if (bodies != enlargedBodies_) {
        enlargedBodies_ = bodies;
        refresh();
    }
}

void MessageDisplay::cancelSend(const QString &eventId) {
    const std::optional<Event> event = find(eventId);
    if (!event || !event->room) {
        return;
    }
    // Includes failed edits and reactions, so cancelling can also apply to a message that has
    // itself been sent.
    QList<Event> failed = failedSendsOf(*event, *timeline_);
    if (failed.isEmpty()) {
        return;
    }
    runAction(cancelFailed(std::move(failed)));
}

// Asks the server for the events that refer to a call, unless the timeline already tells whether
// it was answered. An echo is left alone, as the server does not know it yet.
void MessageDisplay::loadCallSummaryRelations(const Event &event) const {
    // Once per call and timeline: the summary and declines that refer to it may be older than
    // what the timeline loaded.
    if (!isSent(event.status) || !timeline_ || !timeline_->room || !timeline_->room->host() ||
        callReferencesAsked_.contains(event.eventId) ||
        CallSummary::fromEvent(event, timeline_.get()).answered.has_value()) {
        return;
    }
    // Noted before the fetch starts, so that redraws during it do not ask again; the id stays
    // noted after a failure too.
    callReferencesAsked_.insert(event.eventId);
    // The timeline is held until its answer is in, and rebuilds the tiles that show then.
    runDetached([](std::shared_ptr<Timeline> timeline, QString id) -> QCoro::Task<void> {
        if (!co_await timeline->fetchReferences(id)) {
            Logger::instance().warning(QStringLiteral("Unable to load call summary"));
        }
    }(timeline_, event.eventId));
}

// Returns the poll as the loaded events give it now. The first call for a sent poll also fetches
// the events that refer to it.
PollTileState MessageDisplay::pollTile(const QString &eventId, const QColor &textColor,
                                       const QColor &linkColor) const {
    const std::optional<Event> event = find(eventId);
    if (!event || !timeline_ || event->type != eventType::pollStart) {
        return {};
    }
    if (isSent(event->status) && timeline_->room && timeline_->room->host() &&
        !pollReferencesAsked_.contains(eventId)) {
        // This runs on each redraw of the poll, so without the note each one would start another
        // fetch.
        pollReferencesAsked_.insert(eventId);
        // The timeline is held until its answer is in, also when the chat closes meanwhile.
        runDetached([](std::shared_ptr<Timeline> timeline, QString id) -> QCoro::Task<void> {
            co_await timeline->fetchReferences(id);
        }(timeline_, eventId));
    }
    PollTileState state = pollTileState(*event, *timeline_);
    // The question is drawn like a caption, under the poll's id, so links in it can be followed.
    if (!state.invalid && !state.question.isEmpty()) {
        state.questionText = captionText(eventId, state.question, textColor, linkColor);
    }
    return state;
}

// Works out the whole new choice from the answers chosen so far and the one tapped, then sends it
// as one response. The tile's canVote is tested here again, since the poll may have changed after
// it was drawn.
void MessageDisplay::votePoll(const QString &eventId, const QString &answerId) {
    const std::optional<Event> event = find(eventId);
    if (!event || !timeline_ || !pollTile(eventId).canVote) {
        return;
    }
    QStringList current;
    for (const PollAnswerRow &row : pollTile(eventId).answers) {
        if (row.chosen) {
            current.append(row.answerId);
        }
    }
    qint64 maxSelections = 1;
    try {
        maxSelections = event->pollStartContent().start.maxSelections;
    } catch (const std::exception &) {
        return;
    }
    const QStringList chosen = nextPollSelection(current, answerId, maxSelections);
    // Copied into the function, because `event` is gone by the time a dialog's runner may call it.
    const Event poll = *event;
    runDialogAction([poll, chosen]() -> QCoro::Task<void> { co_await poll.answerPoll(chosen); });
}

void MessageDisplay::endPoll(const QString &eventId) {
    const std::optional<Event> event = find(eventId);
    if (!event) {
        return;
    }
    const Event poll = *event;
    runDialogAction([poll]() -> QCoro::Task<void> { co_await poll.endPoll(); });
}

// Gives the preview when the cache knows it. Otherwise it starts one request and returns an empty
// preview, and the refresh after the answer has the view ask again.
LinkPreview MessageDisplay::linkPreview(const QString &url) {
    Room *room = timeline_ ? timeline_->room : nullptr;
    if (!room || !room->host() || url.isEmpty()) {
        return {};
    }
    UrlPreviewCache &cache = UrlPreviewCache::of(*Client::of(*room));
    // Two levels: an empty outer value means that the address has not been answered yet, an empty
    // inner one that the answer is known and there is no preview.
    const std::optional<std::optional<LinkPreviewData>> known = cache.cached(url);
    if (!known) {
        // Keeps redraws from starting a second request while one runs. The cache is passed by
        // pointer and so has to outlive the request, while the display itself may go.
        if (!previewsAsked_.contains(url)) {
            previewsAsked_.insert(url);
            const QPointer<MessageDisplay> self(this);
            runDetached([](UrlPreviewCache *cache, QString url,
                           QPointer<MessageDisplay> self) -> QCoro::Task<void> {
                co_await cache->get(url);
                if (self) {
                    self->previewsAsked_.remove(url);
                    self->refresh();
                }
            }(&cache, url, self));
        }
        return {};
    }
    if (!*known) {
        return {};
    }
    const LinkPreviewData &data = **known;
    // Wide means at least 600 across and wider than high. A 1200 by 630 image is asked for at 320
    // by 168; a 600 by 600 one is not wide and gets a 64 by 64 thumbnail.
    const bool wide = data.imageWidth && data.imageHeight && *data.imageWidth >= 600 &&
                      *data.imageWidth > *data.imageHeight && *data.imageHeight > 0;
    QString image;
    if (data.imageMxcUri && MxcUri::parse(*data.imageMxcUri)) {
        image = wide ? RenderedImage{*data.imageMxcUri, 320,
                                     int(320 * *data.imageHeight / *data.imageWidth), true}
                           .source()
                     : RenderedImage{*data.imageMxcUri, 64, 64, true}.source();
    }
    // The address's host stands in for a missing site name. The wide layout is used only when
    // there is an image to fill it.
    return {data.siteName.value_or(QUrl(url).host()), data.title.value_or(QString()),
            data.description.value_or(QString()), image, wide && !image.isEmpty()};
}

} // namespace zv
