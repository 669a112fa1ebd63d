#include "api/initial_state_event.h"

namespace zv {

QJsonObject InitialStateEvent::toJson() const {
    return QJsonObject{{QStringLiteral("content"), content}, {QStringLiteral("type"), type}};
}

} // namespace zv
