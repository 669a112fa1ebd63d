#include "app/update_feed.h"

#include "api/format_exception.h"
#include "company_profile.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace zv {

namespace {

constexpr UpdatePlatform allPlatforms[] = {UpdatePlatform::android, UpdatePlatform::windows,
                                           UpdatePlatform::ios, UpdatePlatform::macos};

// A JSON number that is a whole number within the range a build number can take.
std::optional<qint64> integerOf(const QJsonValue &value) {
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::floor(number) != number || std::fabs(number) > 9.0e15) {
        return std::nullopt;
    }
    return qint64(number);
}

[[noreturn]] void fail(const QString &text) {
    throw FormatException(text);
}

bool isLoopbackHost(const QString &host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

int effectivePort(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https")  ? 443
                    : scheme == QLatin1String("http") ? 80
                                                      : -1);
}

UpdateDownload readDownload(const QJsonValue &value, const QString &key, const QUrl &feedUrl) {
    if (!value.isObject() || !value.toObject().value(QStringLiteral("url")).isString()) {
        fail(QStringLiteral("Invalid ") + key + QStringLiteral(" download"));
    }
    const QJsonObject object = value.toObject();
    const QString urlText = object.value(QStringLiteral("url")).toString();
    const QUrl url(urlText, QUrl::StrictMode);
    if (!url.isValid()) {
        fail(QStringLiteral("Invalid URI: ") + url.errorString());
    }
    if (!isTrustedDownloadUrl(url, feedUrl)) {
        fail(QStringLiteral("Invalid ") + key + QStringLiteral(" download URL"));
    }
    UpdateDownload download;
    download.url = url;
    const QString integrity =
        QStringLiteral("Invalid ") + key + QStringLiteral(" download integrity");
    const QJsonValue sha256 = object.value(QStringLiteral("sha256"));
    if (!sha256.isUndefined() && !sha256.isNull()) {
        static const QRegularExpression hex(QStringLiteral("^[a-fA-F0-9]{64}$"));
        if (!sha256.isString() || !hex.match(sha256.toString()).hasMatch()) {
            fail(integrity);
        }
        download.sha256 = sha256.toString();
    }
    const QJsonValue size = object.value(QStringLiteral("size"));
    if (!size.isUndefined() && !size.isNull()) {
        const std::optional<qint64> bytes = integerOf(size);
        if (!bytes || *bytes <= 0) {
            fail(integrity);
        }
        download.size = bytes;
    }
    return download;
}

} // namespace

QString updatePlatformKey(UpdatePlatform platform) {
    switch (platform) {
    case UpdatePlatform::android:
        return QStringLiteral("android");
    case UpdatePlatform::windows:
        return QStringLiteral("windows");
    case UpdatePlatform::ios:
        return QStringLiteral("ios");
    case UpdatePlatform::macos:
        return QStringLiteral("macos");
    }
    return {};
}

std::optional<UpdatePlatform> currentUpdatePlatform() {
#if defined(Q_OS_MACOS)
    return UpdatePlatform::macos;
#elif defined(Q_OS_WIN) || defined(Q_OS_LINUX)
    // The company ships one desktop package in the "windows" entry; a Linux desktop
    // downloads and checks it, then hands it to the system's opener.
    return UpdatePlatform::windows;
#else
    return std::nullopt;
#endif
}

QString UpdateFeed::notesFor(const QString &languageCode) const {
    const QString own = notes.value(languageCode);
    if (!own.trimmed().isEmpty()) {
        return own;
    }
    return notes.value(QStringLiteral("en"));
}

bool UpdateFeed::hasDownloadFor(UpdatePlatform platform) const {
    return downloads.contains(platform);
}

UpdateFeed parseUpdateFeed(const QByteArray &text, const QUrl &feedUrl) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        fail(QStringLiteral("Update feed must be an object"));
    }
    const QJsonObject object = document.object();
    const QString metadata = QStringLiteral("Invalid update feed metadata");
    UpdateFeed feed;
    feed.feedUrl = feedUrl;
    const QJsonValue version = object.value(QStringLiteral("version"));
    if (!version.isString() || version.toString().trimmed().isEmpty()) {
        fail(metadata);
    }
    feed.version = version.toString();
    const std::optional<qint64> build = integerOf(object.value(QStringLiteral("build")));
    if (!build || *build < 0) {
        fail(metadata);
    }
    feed.build = *build;
    const std::optional<qint64> minBuild = integerOf(object.value(QStringLiteral("min_build")));
    if (!minBuild || *minBuild < 0 || *minBuild > *build) {
        fail(metadata);
    }
    feed.minBuild = *minBuild;
    const QJsonValue notes = object.value(QStringLiteral("notes"));
    if (!notes.isObject()) {
        fail(metadata);
    }
    const QJsonObject notesObject = notes.toObject();
    for (auto it = notesObject.begin(); it != notesObject.end(); ++it) {
        if (!it.value().isString()) {
            fail(metadata);
        }
        feed.notes.insert(it.key(), it.value().toString());
    }
    for (const UpdatePlatform platform : allPlatforms) {
        const QString key = updatePlatformKey(platform);
        if (!object.contains(key)) {
            continue;
        }
        UpdateDownload download = readDownload(object.value(key), key, feedUrl);
        // A download without a digest could never pass verification: the app offers
        // nothing rather than an update that is sure to fail.
        if (download.sha256) {
            feed.downloads.insert(platform, std::move(download));
        }
    }
    return feed;
}

bool isTrustedDownloadUrl(const QUrl &url, const QUrl &feedUrl) {
    if (!url.isValid() || !url.userInfo().isEmpty() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    const QString feedScheme = feedUrl.scheme().toLower();
    const bool secure = scheme == QLatin1String("https");
    // A development build's local feed server speaks plain HTTP; its downloads then keep
    // to that same scheme, host and port.
    const bool loopbackDevelopment =
        profile::allowLoopback && feedScheme == QLatin1String("http") &&
        scheme == QLatin1String("http") && isLoopbackHost(feedUrl.host());
    if (!secure && !loopbackDevelopment) {
        return false;
    }
    return url.host().compare(feedUrl.host(), Qt::CaseInsensitive) == 0 &&
           effectivePort(url) == effectivePort(feedUrl);
}

bool isNewerVersion(const QString &a, const QString &b) {
    const auto partsOf = [](const QString &text) -> std::optional<QList<qint64>> {
        QList<qint64> parts;
        static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
        for (const QString &part : text.trimmed().split(QLatin1Char('.'))) {
            bool ok = false;
            const qint64 number = part.toLongLong(&ok);
            if (!digits.match(part).hasMatch() || !ok) {
                return std::nullopt;
            }
            parts.append(number);
        }
        return parts;
    };
    const std::optional<QList<qint64>> left = partsOf(a);
    const std::optional<QList<qint64>> right = partsOf(b);
    if (!left || !right) {
        return false;
    }
    const qsizetype count = std::max(left->size(), right->size());
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 l = i < left->size() ? left->at(i) : 0;
        const qint64 r = i < right->size() ? right->at(i) : 0;
        if (l != r) {
            return l > r;
        }
    }
    return false;
}

bool isCheckDue(std::optional<qint64> lastCheckMs, qint64 nowMs) {
    if (!lastCheckMs) {
        return true;
    }
    const qint64 elapsed = nowMs - *lastCheckMs;
    return elapsed >= updateCheckIntervalMs;
}

UpdateDecision decideUpdate(qint64 installedBuild, const UpdateFeed &feed,
                            std::optional<UpdatePlatform> platform, qint64 nowMs,
                            const UpdateSnooze &snooze, bool ignoreSnooze) {
    if (!platform || !feed.hasDownloadFor(*platform)) {
        return UpdateDecision::none;
    }
    if (installedBuild < feed.minBuild) {
        return UpdateDecision::required;
    }
    if (installedBuild >= feed.build) {
        return UpdateDecision::none;
    }
    if (!ignoreSnooze && snooze.build == feed.build && snooze.untilMs && nowMs < *snooze.untilMs) {
        return UpdateDecision::none;
    }
    return UpdateDecision::optional;
}

std::optional<UpdateDownload> downloadFor(const UpdateFeed &feed, UpdatePlatform platform) {
    const auto found = feed.downloads.constFind(platform);
    if (found == feed.downloads.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

} // namespace zv
