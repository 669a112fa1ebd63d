#include "message_view/message_item_kind.h"

#include "api/matrix_names.h"

#include <QSet>

namespace zv {

MessageItemKind messageItemKind(const Event &event) {
    if (event.isRedacted()) {
        return MessageItemKind::nothing;
    }
    static const QSet<QString> bubbleTypes{
        eventType::roomMessage, eventType::roomEncrypted,   eventType::sticker,
        eventType::callInvite,  eventType::rtcNotification, eventType::pollStart,
    };
    if (bubbleTypes.contains(event.type) &&
        event.messageType() != msgType::keyVerificationRequest) {
        return MessageItemKind::bubble;
    }
    if (event.type.startsWith(QLatin1String("m.call."))) {
        return MessageItemKind::nothing;
    }
    return MessageItemKind::infoRow;
}

} // namespace zv
