#include "services/app_setting.h"

#include "company/client_factory.h"
#include "company_profile.h"

#include <QUrl>

namespace zv {

namespace {

QString homeserverDomain() {
    const QUrl url(QString::fromUtf8(profile::homeserverUrl));
    return url.port() == -1 ? url.host()
                            : url.host() + QLatin1Char(':') + QString::number(url.port());
}

QString websiteUrl() {
    return QStringLiteral("https://") + QString::fromUtf8(profile::permalinkHost);
}

QList<AppSettingInfo> buildSettings() {
    using S = AppSetting;
    const QString site = websiteUrl();
    const auto entry = [](S setting, const char *name, const char *key, QVariant value,
                          bool fixed = false) {
        return AppSettingInfo{setting, QString::fromLatin1(name), QString::fromLatin1(key),
                              std::move(value), fixed};
    };
    const auto text = [](const char *value) { return QVariant(QString::fromUtf8(value)); };
    return {
        entry(S::textMessageMaxLength, "textMessageMaxLength", "textMessageMaxLength", 16384),
        entry(S::messagePreviewMaxLines, "messagePreviewMaxLines",
              "chat.zavivari.message_preview_max_lines", 50),
        entry(S::audioRecordingNumChannels, "audioRecordingNumChannels",
              "audioRecordingNumChannels", 1),
        entry(S::audioRecordingAutoGain, "audioRecordingAutoGain", "audioRecordingAutoGain", true),
        entry(S::audioRecordingEchoCancel, "audioRecordingEchoCancel", "audioRecordingEchoCancel",
              false),
        entry(S::audioRecordingNoiseSuppress, "audioRecordingNoiseSuppress",
              "audioRecordingNoiseSuppress", true),
        entry(S::audioRecordingBitRate, "audioRecordingBitRate", "audioRecordingBitRate", 64000),
        entry(S::audioRecordingSamplingRate, "audioRecordingSamplingRate",
              "audioRecordingSamplingRate", 44100),
        entry(S::pushNotificationsGatewayUrl, "pushNotificationsGatewayUrl",
              "pushNotificationsGatewayUrl", text(""), true),
        entry(S::pushNotificationsPusherFormat, "pushNotificationsPusherFormat",
              "pushNotificationsPusherFormat", text("event_id_only"), true),
        entry(S::renderHtml, "renderHtml", "chat.zavivari.renderHtml", true, true),
        entry(S::fontSizeFactor, "fontSizeFactor", "chat.zavivari.font_size_factor", 1.0),
        entry(S::chatWallpaper, "chatWallpaper", "chat.zavivari.wallpaper", text("pattern")),
        entry(S::hideRedactedEvents, "hideRedactedEvents", "chat.zavivari.hideRedactedEvents", true,
              true),
        entry(S::hideUnknownEvents, "hideUnknownEvents", "chat.zavivari.hideUnknownEvents", true,
              true),
        entry(S::autoplayImages, "autoplayImages", "chat.zavivari.autoplay_images", true, true),
        entry(S::sendTypingNotifications, "sendTypingNotifications",
              "chat.zavivari.send_typing_notifications", true, true),
        entry(S::sendPublicReadReceipts, "sendPublicReadReceipts",
              "chat.zavivari.send_public_read_receipts", true, true),
        entry(S::swipeRightToLeftToReply, "swipeRightToLeftToReply",
              "chat.zavivari.swipeRightToLeftToReply", true, true),
        entry(S::sendOnEnter, "sendOnEnter", "chat.zavivari.send_on_enter", false),
        entry(S::shareKeysWith, "shareKeysWith", "chat.zavivari.share_keys_with_2",
              shareKeysWithName(builtInShareKeysWith), true),
        entry(S::noEncryptionWarningShown, "noEncryptionWarningShown",
              "chat.zavivari.no_encryption_warning_shown", false),
        entry(S::displayChatDetailsColumn, "displayChatDetailsColumn",
              "chat.zavivari.display_chat_details_column", false),
        entry(S::applicationName, "applicationName", "chat.zavivari.application_name",
              text("ZaviVari"), true),
        entry(S::defaultHomeserver, "defaultHomeserver", "chat.zavivari.default_homeserver",
              homeserverDomain(), true),
        entry(S::emojiSuggestionLocale, "emojiSuggestionLocale", "emoji_suggestion_locale",
              text("")),
        entry(S::enableSoftLogout, "enableSoftLogout", "chat.zavivari.enable_soft_logout", true),
        entry(S::presetHomeserver, "presetHomeserver", "chat.zavivari.preset_homeserver",
              homeserverDomain(), true),
        entry(S::website, "website", "chat.zavivari.website_url", site, true),
        entry(S::logoUrl, "logoUrl", "chat.zavivari.logo_url",
              QString(site + QStringLiteral("/logo.png")), true),
        entry(S::privacyPolicy, "privacyPolicy", "chat.zavivari.privacy_policy_url",
              QString(site + QStringLiteral("/privacy")), true),
        entry(S::tos, "tos", "chat.zavivari.tos_url", QString(site + QStringLiteral("/tos")), true),
        entry(S::sendTimelineEventTimeout, "sendTimelineEventTimeout",
              "chat.zavivari.send_timeline_event_timeout", 15),
        entry(S::webNotificationSound, "webNotificationSound",
              "chat.zavivari.web_notification_sound", true, true),
        entry(S::messageSound, "messageSound", "chat.zavivari.message_sound", true),
        entry(S::messageVibrate, "messageVibrate", "chat.zavivari.message_vibrate", true),
        entry(S::callRingtone, "callRingtone", "chat.zavivari.call_ringtone", true),
        entry(S::chatFilter, "chatFilter", "chat.zavivari.chat_filter", text("allChats")),
        entry(S::showThumbnailsInTimeline, "showThumbnailsInTimeline",
              "chat.zavivari.showThumbnailsInTimeline", true, true),
        entry(S::doubleTapToReact, "doubleTapToReact", "chat.zavivari.double_tap_to_react", true,
              true),
        entry(S::doubleTapReaction, "doubleTapReaction", "chat.zavivari.double_tap_reaction",
              text("👍"), true),
        entry(S::autoSendErrorReports, "autoSendErrorReports",
              "chat.zavivari.auto_send_eror_reports", false, true),
        entry(S::otpServiceUrl, "otpServiceUrl", "chat.zavivari.otp_service_url",
              text(profile::otpServiceUrl), true),
        entry(S::telegramBridgeUrl, "telegramBridgeUrl", "chat.zavivari.telegram_bridge_url",
              text(profile::telegramBridgeUrl), true),
        entry(S::updateFeedUrl, "updateFeedUrl", "chat.zavivari.update_feed_url",
              text(profile::updateFeedUrl), true),
    };
}

} // namespace

const QList<AppSettingInfo> &appSettings() {
    static const QList<AppSettingInfo> settings = buildSettings();
    return settings;
}

const AppSettingInfo &appSettingInfo(AppSetting setting) {
    for (const AppSettingInfo &info : appSettings()) {
        if (info.setting == setting) {
            return info;
        }
    }
    Q_UNREACHABLE();
}

bool isFixedSetting(AppSetting setting) {
    return appSettingInfo(setting).fixed;
}

QVariant getSetting(AppSetting setting, const SettingsStore *store) {
    const AppSettingInfo &info = appSettingInfo(setting);
    if (info.fixed || !store) {
        return info.defaultValue;
    }
    QVariant stored = store->value(info.key);
    if (setting == AppSetting::chatFilter && stored == QVariant(QStringLiteral("unread"))) {
        stored = QStringLiteral("allChats");
    }
    if (stored.typeId() != info.defaultValue.typeId()) {
        return info.defaultValue;
    }
    return stored;
}

QCoro::Task<void> setSetting(AppSetting setting, QVariant value, SettingsStore *store) {
    const AppSettingInfo &info = appSettingInfo(setting);
    if (info.fixed) {
        co_return;
    }
    const int type = value.typeId();
    // A value of another type than the setting's would be stored and then read back as the
    // default, silently dropping the user's earlier choice.
    if ((type != QMetaType::Bool && type != QMetaType::Double && type != QMetaType::QString) ||
        type != info.defaultValue.typeId()) {
        throw UnsupportedSettingException(QStringLiteral("Unsupported setting ") + info.name);
    }
    if (!store) {
        throw SettingsStoreClosedException(QStringLiteral("The settings store is not open yet"));
    }
    switch (type) {
    case QMetaType::Bool:
        co_await store->setBool(info.key, value.toBool());
        break;
    case QMetaType::Double:
        co_await store->setDouble(info.key, value.toDouble());
        break;
    default:
        co_await store->setString(info.key, value.toString());
        break;
    }
}

} // namespace zv
