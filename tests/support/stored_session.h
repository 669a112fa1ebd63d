#pragma once

#include "client/stored_client_record.h"
#include "support/fake_homeserver.h"

namespace zv::testing {

// What a sign-in to the fake homeserver leaves in the store: its address, the session's
// token, user and device. A test sets any further entry on the result.
inline StoredClientRecord storedSession(const FakeHomeserver &homeserver,
                                        const FakeSession &session) {
    return StoredClientRecord{.homeserverUrl = homeserver.baseUrl().toString(),
                              .token = session.accessToken,
                              .userId = session.userId,
                              .deviceId = session.deviceId};
}

} // namespace zv::testing
