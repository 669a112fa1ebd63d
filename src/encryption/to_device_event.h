#pragma once

#include "api/matrix_event.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace zv {

// A to-device event, with the content of the m.room.encrypted event it was decrypted
// from when it came encrypted.
struct ToDeviceEvent {
    QString type;
    QJsonObject content;
    QString sender;
    std::optional<QJsonObject> encryptedContent;

    static ToDeviceEvent fromBasicEvent(const BasicEventWithSender &event) {
        return {event.type, event.content, event.sender, std::nullopt};
    }
    BasicEventWithSender toBasicEvent() const { return {type, content, sender}; }
};

} // namespace zv
