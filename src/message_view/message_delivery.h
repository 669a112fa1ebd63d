#pragma once

#include "room/event.h"
#include "room/room_receipts.h"

#include <QDate>
#include <QLocale>
#include <QMap>
#include <QString>

#include <functional>

namespace zv {

class Room;
class Timeline;

// The icon of a message's time badge.
enum class DeliveryIcon { none, clock, oneTick, twoTicks, error };
// The Material icon of the delivery state, "" for none.
QString deliveryIconName(DeliveryIcon icon);

// Whether the user id is the bot of a linked system (those receipts say nothing about
// the partner having read a message).
using LinkedSystemBotTest = std::function<bool(const QString &userId)>;

// The newest receipt of each user other than the sender, for the event's thread (or the main
// timeline) and the unthreaded ones, the own position included.
QMap<QString, ReceiptData> latestReceiptsByUser(const Event &event, const Room &room);

// A message, sticker, reaction or encrypted event: its sender has read what came before.
bool countsAsReadBySender(const Event &event);

// Whether an own sent message counts as read by the others in the room.
bool isReadByOthers(const Event &event, const Timeline &timeline,
                    const LinkedSystemBotTest &isLinkedSystemBot = {},
                    const QDateTime &now = QDateTime::currentDateTimeUtc());

DeliveryIcon deliveryIcon(const Event &event, const Timeline &timeline, bool own,
                          const LinkedSystemBotTest &isLinkedSystemBot = {},
                          const QDateTime &now = QDateTime::currentDateTimeUtc());

struct BadgeTexts {
    QString edited;
    QString failed;
};

// The date in the language's medium pattern: "Jan 2, 2027", "2 ม.ค. 2027".
QString mediumDate(const QDate &date, const QLocale &locale);

// "(edited)", the time ("HH:mm", or the date and "HH:mm:ss" with fullTime) and the failure
// text, as far as they apply, joined by a space.
QString badgeText(const Event &event, bool edited, bool fullTime, const QLocale &locale,
                  const BadgeTexts &texts);

} // namespace zv
