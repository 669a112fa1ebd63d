#pragma once

#include "message_view/message_item.h"

#include <QJsonObject>

#include <optional>

namespace zv {

// The location card of an "m.location" message whose "geo_uri" gives a point in range;
// none for one that is shown as its text.
std::optional<MessageLocationTile> locationTile(const QJsonObject &content);

} // namespace zv
