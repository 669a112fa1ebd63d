#pragma once

#include "api/cached_stream_controller.h"
#include "calls/call_encryption_keys.h"

#include <QObject>

#include <functional>

namespace zv {

class Client;
class Encryption;
struct ToDeviceEvent;

// Who sent a to-device event: the Olm device whose identity key ("sender_key" of the envelope)
// belongs to the sender, none for a plaintext event or an unknown key.
CallKeyOrigin callKeyOriginOf(const Encryption &encryption, const ToDeviceEvent &event);

// The client's "io.element.call.encryption_keys" events, read and with their origin; an
// unreadable content is dropped with "Unable to apply call key". No subscription without
// end-to-end encryption.
Subscription listenToCallKeys(Client &client, QObject *context,
                              std::function<void(const ReceivedCallKey &)> onKey);

} // namespace zv
