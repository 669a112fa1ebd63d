#include "api/initial_state_event.h"

#include "api/same_object.h"

namespace zv {

QJsonObject InitialStateEvent::toJson() const {
    return QJsonObject{{QStringLiteral("content"), content}, {QStringLiteral("type"), type}};
}

bool InitialStateEvent::operator==(const InitialStateEvent &other) const {
    return sameObject(content, other.content) && type == other.type;
}

} // namespace zv
