#pragma once

#include "encryption/key_verification.h"
#include "encryption/to_device_event.h"
#include "room/event.h"

#include <QMap>
#include <qcorotask.h>

#include <functional>
#include <memory>

namespace zv {

class Encryption;

// The open interactive verifications of one encryption manager by transaction id: makes a
// verification for an incoming request or start and routes every later step to it.
class KeyVerificationManager {
public:
    explicit KeyVerificationManager(Encryption &encryption);

    QCoro::Task<void> handleToDeviceEvent(ToDeviceEvent event);
    // A verification step sent as a room event: a request or start of another user addressed
    // to us opens a verification in that room; an own device's answer ends ours.
    QCoro::Task<void> handleEventUpdate(Event event);
    void addRequest(const std::shared_ptr<KeyVerification> &request);
    // Drops finished and idle verifications; run after every sync.
    QCoro::Task<void> cleanup();
    void dispose();

    const QMap<QString, std::shared_ptr<KeyVerification>> &requests() const { return requests_; }
    // Called with each new incoming verification that waits for the user.
    std::function<void(std::shared_ptr<KeyVerification>)> onIncomingRequest;

private:
    // Keeps a verification the other side has just opened when it waits for the user's
    // answer, and tells of it; one that came to nothing is dropped.
    void takeIncoming(const std::shared_ptr<KeyVerification> &request);

    Encryption &encryption_;
    QMap<QString, std::shared_ptr<KeyVerification>> requests_;
};

} // namespace zv
