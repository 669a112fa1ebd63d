#pragma once

#include "room/event.h"

namespace zv {

// What one timeline item becomes on screen.
enum class MessageItemKind { nothing, infoRow, bubble };

MessageItemKind messageItemKind(const Event &event);

} // namespace zv
