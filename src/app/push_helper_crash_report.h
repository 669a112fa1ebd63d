#pragma once

#include <qcorotask.h>

namespace zv {

class DialogHost;
class SettingsStore;

// What the push helper left in the settings store when it crashed: reported once, then gone.
// Run by the chat list page when it starts. Never throws.
QCoro::Task<void> showPushHelperCrashReport(SettingsStore &store, DialogHost &host);

} // namespace zv
