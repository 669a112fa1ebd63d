#include "message_view/message_item_kind.h"

#include "api/matrix_names.h"

#include <QSet>

namespace zv {

MessageItemKind::Value messageItemKind(const Event &event) {
    if (event.isRedacted()) {
        return MessageItemKind::Nothing;
    }
    static const QSet<QString> bubbleTypes{
        eventType::roomMessage, eventType::roomEncrypted,   eventType::sticker,
        eventType::callInvite,  eventType::rtcNotification, eventType::pollStart,
    };
    if (bubbleTypes.contains(event.type) &&
        event.messageType() != msgType::keyVerificationRequest) {
        return MessageItemKind::Bubble;
    }
    if (event.type.startsWith(QLatin1String("m.call."))) {
        return MessageItemKind::Nothing;
    }
    return MessageItemKind::InfoRow;
}

} // namespace zv
