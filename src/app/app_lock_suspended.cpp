/*
 * Combines two independent holds into one value and emits changed() only when the combined value
 * flips, so releasing one hold while the other is still set notifies nobody.
 */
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
    const bool before = this->value();
    value_ = value;
    if (this->value() != before) {
        emit changed();
    }
}

void AppLockSuspended::setPickerOpen(bool open) {
    if (pickerOpen_ == open) {
        return;
    }
    const bool before = value();
    pickerOpen_ = open;
    if (value() != before) {
        emit changed();
    }
}

} // namespace zv
