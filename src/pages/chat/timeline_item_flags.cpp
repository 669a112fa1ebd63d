#include "pages/chat/timeline_item_flags.h"

#include "api/matrix_names.h"
#include "room/event.h"
#include "room/room.h"
#include "room/room_permissions.h"

namespace zv {

bool isTextOrMediaMessage(const Event &event) {
    if (event.type != eventType::roomMessage || event.isRedacted()) {
        return false;
    }
    static const QStringList types{msgType::text, msgType::image, msgType::video, msgType::file,
                                   msgType::audio};
    return types.contains(event.messageType());
}

TimelineItemFlags TimelineItemFlags::forEvent(const Event &event, Room &room, bool hasLeftRoom,
                                              const QStringList &accountUserIds) {
    const bool sent = isSent(event.status);
    TimelineItemFlags flags;
    flags.canEdit = !hasLeftRoom && sent && accountUserIds.contains(event.sender) &&
                    isTextOrMediaMessage(event);
    flags.canPin = !hasLeftRoom && sent && room.hasPowerFor(eventType::roomPinnedEvents);
    flags.notRedacted = !event.isRedacted();
    flags.canSend = !hasLeftRoom && canSendMessages(room);
    return flags;
}

} // namespace zv
