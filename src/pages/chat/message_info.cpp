#include "pages/chat/message_info.h"

#include "app/event_date_texts.h"
#include "services/l10n.h"

namespace zv {

QString messageInfoTime(const QDateTime &sent, const QDateTime &now) {
    if (sent.toLocalTime().date() == now.toLocalTime().date()) {
        return formatEventTime(sent);
    }
    return formatEventDate(sent, now) + QStringLiteral(", ") + formatEventTime(sent);
}

QString sendStatusLabel(EventStatus status) {
    switch (status) {
    case EventStatus::error:
        return qtTrId("messageInfoNotSent");
    case EventStatus::sending:
        return qtTrId("messageInfoSending");
    case EventStatus::sent:
    case EventStatus::synced:
        break;
    }
    return qtTrId("messageInfoSent");
}

} // namespace zv
