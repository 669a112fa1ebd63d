#pragma once

#include "api/exception.h"
#include "services/settings_store.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <qcorotask.h>

namespace zv {

// The typed settings of the application, each with its key and built-in default. The values
// keep their indices; the missing numbers are unused.
enum class AppSetting {
    textMessageMaxLength = 0,
    messagePreviewMaxLines = 1,
    audioRecordingNumChannels = 2,
    audioRecordingAutoGain = 3,
    audioRecordingEchoCancel = 4,
    audioRecordingNoiseSuppress = 5,
    audioRecordingBitRate = 6,
    audioRecordingSamplingRate = 7,
    pushNotificationsGatewayUrl = 11,
    pushNotificationsPusherFormat = 12,
    renderHtml = 13,
    fontSizeFactor = 14,
    chatWallpaper = 15,
    hideRedactedEvents = 16,
    hideUnknownEvents = 17,
    autoplayImages = 18,
    sendTypingNotifications = 19,
    sendPublicReadReceipts = 20,
    swipeRightToLeftToReply = 21,
    sendOnEnter = 22,
    shareKeysWith = 23,
    noEncryptionWarningShown = 24,
    displayChatDetailsColumn = 25,
    applicationName = 26,
    defaultHomeserver = 27,
    emojiSuggestionLocale = 28,
    enableSoftLogout = 29,
    presetHomeserver = 31,
    website = 32,
    logoUrl = 33,
    privacyPolicy = 34,
    tos = 35,
    sendTimelineEventTimeout = 36,
    webNotificationSound = 37,
    messageSound = 38,
    messageVibrate = 39,
    callRingtone = 40,
    chatFilter = 42,
    showThumbnailsInTimeline = 43,
    doubleTapToReact = 44,
    doubleTapReaction = 45,
    autoSendErrorReports = 47,
    otpServiceUrl = 49,
    telegramBridgeUrl = 50,
    updateFeedUrl = 51,
};

// A setting's description: its value name, key, built-in default (whose type is the
// setting's type: bool, int, double or QString) and whether the default always applies.
struct AppSettingInfo {
    AppSetting setting;
    QString name;
    QString key;
    QVariant defaultValue;
    bool fixed = false;
};

// A setting written with a value it cannot take.
class UnsupportedSettingException : public Exception {
public:
    using Exception::Exception;
};

// The store is not open yet.
class SettingsStoreClosedException : public Exception {
public:
    using Exception::Exception;
};

// Every setting, in declaration order.
const QList<AppSettingInfo> &appSettings();
const AppSettingInfo &appSettingInfo(AppSetting setting);
bool isFixedSetting(AppSetting setting);

// The setting's value, of its own type, never invalid: the built-in default for a fixed
// setting, before the store is open, and when the stored value is absent or of another type.
QVariant getSetting(AppSetting setting, const SettingsStore *store = currentSettingsStore());

template <typename T>
T getSetting(AppSetting setting, const SettingsStore *store = currentSettingsStore()) {
    return getSetting(setting, store).value<T>();
}

// Stores a boolean, double or text of the setting's own type; completes when it is on disk.
// A fixed setting ignores the write. Any other value fails with UnsupportedSettingException
// and writes nothing, so integer settings keep their defaults.
QCoro::Task<void> setSetting(AppSetting setting, QVariant value,
                             SettingsStore *store = currentSettingsStore());

} // namespace zv
