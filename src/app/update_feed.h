#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>

namespace zv {

// The platforms an update feed can serve, by their feed keys.
enum class UpdatePlatform { android, windows, ios, macos };

QString updatePlatformKey(UpdatePlatform platform);
// The platform whose feed entry this build installs from; none where the app cannot update
// itself.
std::optional<UpdatePlatform> currentUpdatePlatform();

struct UpdateDownload {
    QUrl url;
    std::optional<QString> sha256;
    std::optional<qint64> size;

    bool operator==(const UpdateDownload &) const = default;
};

// The company's update feed: the newest version, the oldest build still allowed, release
// notes and a download per platform.
struct UpdateFeed {
    QString version;
    qint64 build = 0;
    qint64 minBuild = 0;
    QMap<QString, QString> notes;
    QMap<UpdatePlatform, UpdateDownload> downloads;
    // The address the feed was read from; downloads must stay on its host.
    QUrl feedUrl;

    // The notes of the language when not blank, else the English ones, else empty.
    QString notesFor(const QString &languageCode) const;
    bool hasDownloadFor(UpdatePlatform platform) const;
};

enum class UpdateDecision { none, optional, required };

struct UpdateCheckResult {
    UpdateFeed feed;
    UpdateDecision decision = UpdateDecision::none;
    QString installedVersion;
    qint64 installedBuild = 0;
};

// The stored values of the update check, in the settings store.
namespace update_keys {
inline const QString cachedFeed = QStringLiteral("chat.zavivari.update.cached_feed");
inline const QString lastCheck = QStringLiteral("chat.zavivari.update.last_check");
inline const QString snoozedBuild = QStringLiteral("chat.zavivari.update.snoozed_build");
inline const QString snoozedUntil = QStringLiteral("chat.zavivari.update.snoozed_until");
} // namespace update_keys

// Reads and checks a feed document; a FormatException names what is wrong.
UpdateFeed parseUpdateFeed(const QByteArray &text, const QUrl &feedUrl);

// A download address may only be on the feed's own server: https (a development build's
// plain-http loopback feed keeps its own scheme), the same host and port, no user
// information.
bool isTrustedDownloadUrl(const QUrl &url, const QUrl &feedUrl);

// Dotted decimal versions, compared part by part ("1.10" is newer than "1.9"); any part
// that is not a number makes the answer false.
bool isNewerVersion(const QString &a, const QString &b);

inline constexpr qint64 updateCheckIntervalMs = 6LL * 60 * 60 * 1000;
inline constexpr qint64 updateSnoozeMs = 24LL * 60 * 60 * 1000;

bool isCheckDue(std::optional<qint64> lastCheckMs, qint64 nowMs);

struct UpdateSnooze {
    std::optional<qint64> build;
    std::optional<qint64> untilMs;
};

UpdateDecision decideUpdate(qint64 installedBuild, const UpdateFeed &feed,
                            std::optional<UpdatePlatform> platform, qint64 nowMs,
                            const UpdateSnooze &snooze, bool ignoreSnooze);

// The platform's download; a bare address gives one without digest or size.
std::optional<UpdateDownload> downloadFor(const UpdateFeed &feed, UpdatePlatform platform);

} // namespace zv
