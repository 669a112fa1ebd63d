#pragma once

#include <qcorotask.h>

namespace zv {

class Room;

// A room's notification level, held on the server as push rules whose rule id is
// the room id.
enum class PushRuleState { notify, mentionsOnly, dontNotify };

// Sets the room's level to notify; a rule that is already gone on the server
// ("M_NOT_FOUND") counts as done.
QCoro::Task<void> resetRoomPushRuleStateToNotify(Room &room);

} // namespace zv
