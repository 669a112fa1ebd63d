/*
 * Works out the text of a message's time badge and the icon beside it. deliveryIcon() goes by the
 * send status first, and asks isReadByOthers() just for an own message that has reached the
 * server. That takes each user's newest receipt from latestReceiptsByUser() and, failing those,
 * looks for a newer event from someone else. The timeline holds events newest first, so a smaller
 * index means a newer event. No state is kept between calls.
 */
#include "message_view/message_delivery.h"

#include "api/matrix_names.h"
#include "client/client.h"
#include "room/room.h"
#include "room/timeline.h"

#include <QLocale>

namespace zv {

namespace {

// Seven days, 604,800,000 ms: how recent a linked system bot's receipt must be to stop a newer
// message from counting as proof of reading.
constexpr qint64 linkedSystemReceiptWindowMs = 7LL * 24 * 60 * 60 * 1000;

// Merges one set of receipts into `latest`, keeping the later one per user; at equal times the one
// already there stays. The own position is stored apart from the others' and is left out when the
// own id is unknown, since it would land under an empty key.
void collect(QMap<QString, ReceiptData> &latest, const ReceiptsOfThread &receipts,
             const QString &ownUserId) {
    auto keep = [&](const QString &userId, const ReceiptData &receipt) {
        auto found = latest.find(userId);
        if (found == latest.end() || found->ts < receipt.ts) {
            latest.insert(userId, receipt);
        }
    };
    for (auto it = receipts.others.begin(); it != receipts.others.end(); ++it) {
        keep(it.key(), it.value());
    }
    if (receipts.latest && !ownUserId.isEmpty()) {
        keep(ownUserId, *receipts.latest);
    }
}

} // namespace

QMap<QString, ReceiptData> latestReceiptsByUser(const Event &event, const Room &room) {
    QMap<QString, ReceiptData> latest;
    const QString ownUserId =
        room.host() && room.host()->userID() ? *room.host()->userID() : QString();
    if (event.relationType() == relType::thread) {
        const QString root = event.relatesToEventId().value_or(QString());
        // A thread without receipts of its own adds nothing, and the unthreaded ones below still
        // count.
        if (room.receiptState().thread.contains(root)) {
            collect(latest, room.receiptState().thread.value(root), ownUserId);
        }
    } else if (room.receiptState().mainThread) {
        collect(latest, *room.receiptState().mainThread, ownUserId);
    }
    collect(latest, room.receiptState().global, ownUserId);
    // Removed after all sources are merged: a sender's own position does not show that anyone else
    // has read the message.
    latest.remove(event.sender);
    return latest;
}

bool countsAsReadBySender(const Event &event) {
    if (event.type == eventType::roomMessage) {
        // Notices are the message type Matrix sets aside for automated senders, so one does not
        // show that a person read the chat.
        return event.messageType() != msgType::notice;
    }
    return event.type == eventType::sticker || event.type == eventType::reaction ||
           event.type == eventType::roomEncrypted;
}

bool isReadByOthers(const Event &event, const Timeline &timeline,
                    const LinkedSystemBotTest &isLinkedSystemBot, const QDateTime &now) {
    const QList<Event> &events = timeline.chunk.events;
    qsizetype index = -1;
    for (qsizetype i = 0; i < events.size(); ++i) {
        if (events[i].eventId == event.eventId) {
            index = i;
            break;
        }
    }
    // An event outside the loaded part of the timeline cannot be placed among the others and
    // counts as unread.
    if (index < 0 || !timeline.room) {
        return false;
    }
    const QMap<QString, ReceiptData> receipts = latestReceiptsByUser(event, *timeline.room);
    for (const ReceiptData &receipt : receipts) {
        // A receipt covers the event it names and all older ones. With events E3, E2, E1 and the
        // question asked for E2, index 1, a receipt on E3 or E2 is a yes and one on E1 is not.
        for (qsizetype i = 0; i <= index; ++i) {
            if (events[i].eventId == receipt.eventId) {
                return true;
            }
        }
    }
    if (isLinkedSystemBot) {
        for (auto it = receipts.begin(); it != receipts.end(); ++it) {
            // A bot's receipt from six days ago ends the search here with a no; one from eight
            // days ago lets the newer events below decide.
            if (isLinkedSystemBot(it.key()) &&
                it->ts > now.toMSecsSinceEpoch() - linkedSystemReceiptWindowMs) {
                return false;
            }
        }
    }
    // Whoever wrote after the event is taken to have seen it, except its own sender, the linked
    // bots and events such as notices that do not count.
    for (qsizetype i = 0; i < index; ++i) {
        const Event &newer = events[i];
        if (newer.sender != event.sender &&
            !(isLinkedSystemBot && isLinkedSystemBot(newer.sender)) &&
            countsAsReadBySender(newer)) {
            return true;
        }
    }
    return false;
}

DeliveryIcon deliveryIcon(const Event &event, const Timeline &timeline, bool own,
                          const LinkedSystemBotTest &isLinkedSystemBot, const QDateTime &now) {
    // Failure and sending are shown whoever sent the event; ticks go to own messages alone. There
    // is no default case, so a compiler can warn when a status is added.
    switch (event.status) {
    case EventStatus::error:
        return DeliveryIcon::error;
    case EventStatus::sending:
        return DeliveryIcon::clock;
    case EventStatus::sent:
    case EventStatus::synced:
        if (!own) {
            return DeliveryIcon::none;
        }
        return isReadByOthers(event, timeline, isLinkedSystemBot, now) ? DeliveryIcon::twoTicks
                                                                       : DeliveryIcon::oneTick;
    }
    return DeliveryIcon::none;
}

QString mediumDate(const QDate &date, const QLocale &locale) {
    // The "yMMMd" skeleton of each language: Qt's own medium format differs per platform.
    const QString pattern = locale.language() == QLocale::Thai ? QStringLiteral("d MMM yyyy")
                                                               : QStringLiteral("MMM d, yyyy");
    return locale.toString(date, pattern);
}

QString badgeText(const Event &event, bool edited, bool fullTime, const QLocale &locale,
                  const BadgeTexts &texts) {
    QStringList parts;
    if (edited) {
        parts.append(texts.edited);
    }
    // Times are shown in the computer's own time zone. An edited, failed message reads like
    // "(edited) 14:05 Not sent" with such texts passed in.
    const QDateTime time = event.originServerTs.toLocalTime();
    if (fullTime) {
        parts.append(mediumDate(time.date(), locale) + QStringLiteral(", ") +
                     time.toString(QStringLiteral("HH:mm:ss")));
    } else {
        parts.append(time.toString(QStringLiteral("HH:mm")));
    }
    if (event.status == EventStatus::error) {
        parts.append(texts.failed);
    }
    return parts.join(QLatin1Char(' '));
}

QString deliveryIconName(DeliveryIcon icon) {
    switch (icon) {
    case DeliveryIcon::none:
        break;
    case DeliveryIcon::clock:
        return QStringLiteral("schedule");
    case DeliveryIcon::oneTick:
        return QStringLiteral("done");
    case DeliveryIcon::twoTicks:
        return QStringLiteral("done_all");
    case DeliveryIcon::error:
        return QStringLiteral("error_outline");
    }
    return {};
}

} // namespace zv
