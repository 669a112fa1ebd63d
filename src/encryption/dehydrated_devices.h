#pragma once

#include <qcorotask.h>

namespace zv {

// Dehydrated devices: a device kept on the server that receives keys while no other device
// is signed in. None is made or rehydrated yet.
class DehydratedDevices {
public:
    QCoro::Task<void> rehydrate() { co_return; }
};

} // namespace zv
