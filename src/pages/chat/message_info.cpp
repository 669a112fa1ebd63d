#include "pages/chat/message_info.h"

#include "services/l10n.h"

namespace zv {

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
