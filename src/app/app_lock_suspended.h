#pragma once

#include <QObject>

namespace zv {

// The process-wide flag that holds the app lock back: while it is set, the lock neither
// locks nor arms its idle timer. The accounts controller sets it during a call; a file
// picker holds it while it is open, apart from the call's setting.
class AppLockSuspended : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool value READ value NOTIFY changed)

public:
    static AppLockSuspended &instance();

    bool value() const { return value_ || pickerOpen_; }
    void setValue(bool value);
    void setPickerOpen(bool open);

signals:
    void changed();

private:
    bool value_ = false;
    bool pickerOpen_ = false;
};

inline AppLockSuspended &appLockSuspended() {
    return AppLockSuspended::instance();
}

} // namespace zv
