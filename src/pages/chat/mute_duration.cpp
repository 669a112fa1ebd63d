#include "pages/chat/mute_duration.h"

namespace zv {

std::optional<std::chrono::milliseconds> muteDurationLength(MuteDuration::Value duration) {
    using namespace std::chrono_literals;
    switch (duration) {
    case MuteDuration::hour:
        return std::chrono::milliseconds(1h);
    case MuteDuration::eightHours:
        return std::chrono::milliseconds(8h);
    case MuteDuration::day:
        return std::chrono::milliseconds(24h);
    case MuteDuration::week:
        return std::chrono::milliseconds(7 * 24h);
    case MuteDuration::forever_:
        break;
    }
    return std::nullopt;
}

} // namespace zv
