#include "calls/matrix_rtc_support.h"

#include "api/async.h"
#include "api/logger.h"
#include "calls/livekit_credentials.h"
#include "client/client.h"
#include "company/http/company_host_rule.h"

#include <QPointer>

namespace zv {

MatrixRtcSupport::MatrixRtcSupport(Client &client)
    : QObject(&client)
    , client_(client) {}

MatrixRtcSupport &MatrixRtcSupport::of(Client &client) {
    auto *support = client.findChild<MatrixRtcSupport *>(QString(), Qt::FindDirectChildrenOnly);
    if (!support) {
        support = new MatrixRtcSupport(client);
    }
    return *support;
}

QCoro::Task<bool> MatrixRtcSupport::check() {
    const QPointer<MatrixRtcSupport> self(this);
    QStringList urls;
    try {
        urls = co_await discoverLiveKitServiceUrls(client_);
    } catch (const std::exception &e) {
        Logger::instance().debug(QStringLiteral("Unable to check MatrixRTC call support"), e);
        co_return self && self->available_;
    }
    if (!self) {
        co_return false;
    }
    const bool available = !usableLiveKitServiceUrls(urls, CompanyHostRule::builtIn()).isEmpty();
    if (available != available_) {
        available_ = available;
        emit changed();
    }
    co_return available;
}

Subscription MatrixRtcSupport::follow(QObject *context, std::function<void()> onChange) {
    const QMetaObject::Connection connection =
        connect(this, &MatrixRtcSupport::changed, context, std::move(onChange));
    runDetached(
        [](MatrixRtcSupport *support) -> QCoro::Task<void> { co_await support->check(); }(this));
    return Subscription([connection] { QObject::disconnect(connection); });
}

} // namespace zv
