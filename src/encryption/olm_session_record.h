#pragma once

#include "encryption/olm_session.h"

#include <QDateTime>
#include <QString>

#include <memory>

namespace zv {

// One Olm session with one peer device. Records of one session share its handle, so the
// ratchet moves for all of them.
struct OlmSessionRecord {
    // The peer device's curve25519 identity key.
    QString identityKey;
    QString sessionId;
    // None when a stored session could not be restored.
    std::shared_ptr<OlmSessionHandle> session;
    QDateTime lastReceived;
};

} // namespace zv
