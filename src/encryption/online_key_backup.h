#pragma once

#include <QString>
#include <qcorotask.h>

namespace zv {

// The online key backup of the account's room keys. Not set up yet: nothing is uploaded and
// no key is restored from it.
class OnlineKeyBackup {
public:
    bool isBackupUsable() const { return false; }
    QCoro::Task<void> uploadPendingRoomKeys() { co_return; }
};

} // namespace zv
