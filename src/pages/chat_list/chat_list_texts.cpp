#include "pages/chat_list/chat_list_texts.h"

#include "api/matrix_names.h"
#include "client/client.h"
#include "client/hidden_events.h"
#include "pages/chat/chat_drafts.h"
#include "pages/chat_list/last_shown_event_cache.h"
#include "room/event_texts.h"
#include "room/room.h"
#include "room/room_kinds.h"
#include "room/timed_mute.h"
#include "room/timeline_display.h"
#include "services/app_setting.h"
#include "services/l10n.h"
#include "services/settings_store.h"

#include <QJsonArray>
#include <QLocale>
#include <QRegularExpression>

namespace zv {

namespace {

QLocale localeOfLanguage() {
    return L10n::instance().isThai() ? QLocale(QLocale::Thai, QLocale::Thailand)
                                     : QLocale(QLocale::English, QLocale::UnitedStates);
}

QString monthDay(const QDate &date, bool withYear) {
    const QLocale locale = localeOfLanguage();
    if (L10n::instance().isThai()) {
        return locale.toString(date,
                               withYear ? QStringLiteral("d MMM yyyy") : QStringLiteral("d MMM"));
    }
    return locale.toString(date,
                           withYear ? QStringLiteral("MMM d, yyyy") : QStringLiteral("MMM d"));
}

QString oneLine(QString text) {
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
    return text.replace(breaks, QStringLiteral(" "));
}

} // namespace

QString typingIndicatorText(Room &room) {
    const QJsonValue ids =
        room.ephemerals().value(eventType::typing).content.value(QStringLiteral("user_ids"));
    if (!ids.isArray()) {
        return {};
    }
    const QString ownId = room.host() && room.host()->userID() ? *room.host()->userID() : QString();
    QList<RoomMember> typing;
    for (const QJsonValue &id : ids.toArray()) {
        if (!id.isString()) {
            continue;
        }
        RoomMember member = room.memberOrPlaceholder(id.toString());
        const QString userId =
            member.userId().isEmpty() ? QStringLiteral("@unknown:unknown") : member.userId();
        if (userId != ownId) {
            typing.append(member);
        }
    }
    if (typing.isEmpty()) {
        return {};
    }
    const AppEventLocalizations localizations;
    const QString first = displayName(typing.first(), localizations);
    if (typing.size() == 1) {
        if (room.directChatPartnerId() == typing.first().userId()) {
            return qtTrId("chatListPartnerTyping");
        }
        return qtTrId("chatListOneTyping").arg(first);
    }
    if (typing.size() == 2) {
        return qtTrId("chatListTwoTyping").arg(first, displayName(typing.at(1), localizations));
    }
    return qtTrId("chatListManyTyping").arg(first, QString::number(typing.size() - 1));
}

std::optional<QDateTime> roomMuteUntil(const Room &room) {
    const std::optional<qint64> until = muteUntil(room);
    if (!until) {
        return std::nullopt;
    }
    return QDateTime::fromMSecsSinceEpoch(*until, Qt::UTC);
}

std::optional<QString> muteStatusLabel(Room &room, const QDateTime &now) {
    const std::optional<QDateTime> until = roomMuteUntil(room);
    if (!until || room.pushRuleState() == PushRuleState::notify || *until <= now) {
        return std::nullopt;
    }
    const QDateTime localUntil = until->toLocalTime();
    const QDate today = now.toLocalTime().date();
    const QString time = localUntil.toString(QStringLiteral("HH:mm"));
    if (localUntil.date() == today) {
        return qtTrId("chatListMutedUntil").arg(time);
    }
    if (localUntil.date() == today.addDays(1)) {
        return qtTrId("chatListMutedUntilTomorrow").arg(time);
    }
    const QString date = monthDay(localUntil.date(), localUntil.date().year() != today.year());
    return qtTrId("chatListMutedUntil").arg(date + QLatin1Char(' ') + time);
}

std::optional<QString> readDraftPreview(const SettingsStore *store, const QString &userId,
                                        const QString &roomId) {
    if (!store) {
        return std::nullopt;
    }
    QString text = readDraft(*store, userId, roomId).text;
    if (text.isEmpty()) {
        return std::nullopt;
    }
    static const QRegularExpression breakingSpace(QStringLiteral("\\s*[\\r\\n]\\s*"));
    return text.replace(breakingSpace, QStringLiteral(" "));
}

std::optional<Event> lastDisplayableEvent(Room &room) {
    const std::optional<Event> &last = room.lastEvent();
    if (!last) {
        return std::nullopt;
    }
    // The messages the user deleted for himself leave the preview as they leave the chat.
    auto *client = qobject_cast<Client *>(room.host());
    HiddenEvents *hidden = client ? &HiddenEvents::of(*client) : nullptr;
    if (!isProfileChangeOnly(*last) && !isDeveloperAlert(*last) && !isHiddenByHistoryClear(*last) &&
        !(hidden && hidden->isHidden(room.id(), last->eventId))) {
        return last;
    }
    TimelineDisplaySettings settings;
    settings.hideRedactedEvents = getSetting<bool>(AppSetting::hideRedactedEvents);
    settings.hideUnknownEvents = getSetting<bool>(AppSetting::hideUnknownEvents);
    QStringList hiddenIds;
    if (hidden) {
        settings.isHidden = hidden->hiddenTest();
        hiddenIds = hidden->ids().value(room.id());
    }
    return LastShownEventCache::of(room)->lastShownEvent(room, settings, hiddenIds);
}

ChatPreview chatPreview(Room &room) {
    return chatPreview(room, lastDisplayableEvent(room));
}

ChatPreview chatPreview(Room &room, const std::optional<Event> &last) {
    ChatPreview preview;
    // A colleague's invitation is joined by itself; one whose join failed still reads as an
    // invitation, since its row offers to accept or decline it.
    const bool invite = room.membership() == Membership::invite;
    if (!last && !invite) {
        preview.empty = true;
        preview.text = qtTrId("chatListNoMessagesYet");
        return preview;
    }
    const AppEventLocalizations localizations;
    const bool direct = room.directChatPartnerId().has_value();
    if (invite) {
        const QString ownId =
            room.host() && room.host()->userID() ? *room.host()->userID() : QString();
        const RoomEvent *own = room.stateEvent(eventType::roomMember, ownId);
        const QJsonValue reason =
            own ? own->content().value(QStringLiteral("reason")) : QJsonValue();
        preview.text = reason.isString() ? reason.toString()
                                         : (direct ? qtTrId("chatListNewChatRequest")
                                                   : qtTrId("chatListGroupInvite"));
        return preview;
    }
    const Event &event = *last;
    preview.redacted = event.isRedacted();
    preview.thread = event.relationType() == relType::thread;
    const bool saved = room.tags().contains(roomTag::savedMessages);
    if (!direct && !saved &&
        (event.type == eventType::roomMessage || event.type == eventType::roomEncrypted ||
         event.type == eventType::sticker)) {
        if (room.stateEvent(eventType::roomMember, event.sender)) {
            preview.senderName = displayName(room.memberOrPlaceholder(event.sender), localizations);
        } else {
            // Named from the user id until the member arrives; the room's update then
            // redraws the row.
            preview.missingSender = event.sender;
            preview.senderName =
                displayName(RoomMember::fromProfile(event.sender, &room), localizations);
        }
    }
    static const QSet<QString> formattedTypes{
        eventType::roomMessage, eventType::sticker,       eventType::roomMember,
        eventType::roomCreate,  eventType::roomName,      eventType::roomTopic,
        eventType::roomAvatar,  eventType::roomRedaction, eventType::reaction};
    const QString msgtype = event.messageType();
    if (const std::optional<QString> cleared = historyClearedText(event, localizations)) {
        preview.text = *cleared;
    } else if (event.type == eventType::roomEncrypted ||
               (event.type == eventType::roomMessage && msgtype == msgType::badEncrypted)) {
        preview.text = qtTrId("chatListMessageUnavailable");
    } else if (event.type == eventType::roomMessage &&
               msgtype.startsWith(QLatin1String("m.key.verification"))) {
        preview.text = qtTrId("chatListChatUpdated");
    } else if (formattedTypes.contains(event.type)) {
        preview.text = oneLine(toDisplayText(
            event, localizations,
            {.hideReply = true, .hideEdit = true, .removeMarkdown = true, .plaintextBody = true}));
    } else {
        preview.text = qtTrId("chatListChatUpdated");
    }
    return preview;
}

} // namespace zv
