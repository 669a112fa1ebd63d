#pragma once

#include "app/startup_services.h"
#include "encryption/room_key_requests.h"

#include <qcorotask.h>

namespace zv {

class Encryption;

// A room-key request the encryption left to the application is answered at once when it
// comes from another account of this application: a device of the same user, not yet
// verified or trusted, whose identity key is that of one of the signed-in clients here.
bool isOtherSignedInDeviceOfThisApp(const RoomKeyRequest &request, const QString &ownUserId,
                                    const ClientList &clients);
// Forwards the key when the request is such; otherwise leaves it unanswered.
QCoro::Task<void> answerRoomKeyRequest(Encryption &encryption, RoomKeyRequest request,
                                       ClientList clients);

} // namespace zv
