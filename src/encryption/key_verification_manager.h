#pragma once

#include "encryption/to_device_event.h"
#include "room/event.h"

#include <qcorotask.h>

namespace zv {

// Interactive key verification (to-device and in-room). No verification method exists yet:
// requests are received and left unanswered.
class KeyVerificationManager {
public:
    QCoro::Task<void> handleToDeviceEvent(ToDeviceEvent) { co_return; }
    QCoro::Task<void> handleEventUpdate(Event) { co_return; }
    void dispose() {}
};

} // namespace zv
