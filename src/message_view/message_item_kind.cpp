#include "message_view/message_item_kind.h"

#include <QSet>

namespace zv {

MessageItemKind messageItemKind(const Event &event) {
    if (event.isRedacted()) {
        return MessageItemKind::nothing;
    }
    static const QSet<QString> bubbleTypes{
        QStringLiteral("m.room.message"),
        QStringLiteral("m.room.encrypted"),
        QStringLiteral("m.sticker"),
        QStringLiteral("m.call.invite"),
        QStringLiteral("org.matrix.msc4075.rtc.notification"),
        QStringLiteral("org.matrix.msc3381.poll.start"),
    };
    if (bubbleTypes.contains(event.type) &&
        event.messageType() != QLatin1String("m.key.verification.request")) {
        return MessageItemKind::bubble;
    }
    if (event.type.startsWith(QLatin1String("m.call."))) {
        return MessageItemKind::nothing;
    }
    return MessageItemKind::infoRow;
}

} // namespace zv
