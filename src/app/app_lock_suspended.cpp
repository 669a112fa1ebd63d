#include "app/app_lock_suspended.h"

namespace zv {

AppLockSuspended &AppLockSuspended::instance() {
    static AppLockSuspended flag;
    return flag;
}

void AppLockSuspended::setValue(bool value) {
    if (value_ == value) {
        return;
    }
    value_ = value;
    emit changed();
}

} // namespace zv
