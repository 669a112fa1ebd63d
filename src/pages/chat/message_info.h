#pragma once

#include "room/event.h"

#include <QString>

namespace zv {

// "Could not be sent", "Sending" or "Sent".
QString sendStatusLabel(EventStatus status);

} // namespace zv
