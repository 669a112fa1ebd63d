// The homeserver's media limits.

#include "client/client.h"

namespace zv {

QCoro::Task<MediaConfig> Client::getMediaConfig() {
    if (mediaConfig_) {
        MediaConfig known = *mediaConfig_;
        co_return known;
    }
    MediaConfig config = co_await mediaConfigRequest_.run([this] { return fetchMediaConfig(); });
    mediaConfig_ = config;
    co_return config;
}

QCoro::Task<MediaConfig> Client::fetchMediaConfig() {
    const bool authenticated = co_await supportsAuthenticatedMedia();
    const auto fetch = [this, authenticated] {
        return authenticated ? getAuthenticatedMediaConfig() : getLegacyMediaConfig();
    };
    co_return co_await cachedRequest<MediaConfig>(
        QStringLiteral("media_config"), fetch,
        [](const MediaConfig &config) { return config.toJson(); }, &MediaConfig::fromJson);
}

QCoro::Task<qint64> Client::maxUploadSize() {
    std::optional<qint64> limit;
    try {
        limit = (co_await getMediaConfig()).uploadSize;
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to get the media configuration"),
                                   e.what());
    }
    co_return limit.value_or(defaultMaxUploadSize);
}

} // namespace zv
