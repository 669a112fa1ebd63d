#include "company/http/company_network_access_manager.h"

#include "company/http/company_server_only_exception.h"

#include <QMetaObject>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace zv {

namespace {

// Stands in for the connection that was never opened.
class RefusedNetworkReply : public QNetworkReply {
public:
    RefusedNetworkReply(QNetworkAccessManager::Operation op, const QNetworkRequest &request,
                        QObject *parent)
        : QNetworkReply(parent) {
        setRequest(request);
        setUrl(request.url());
        setOperation(op);
        open(QIODevice::ReadOnly);
        setError(QNetworkReply::ConnectionRefusedError,
                 QString::fromUtf8(CompanyServerOnlyException::companyServersOnlyText));
        setFinished(true);
        // Callers connect to the signals only after the reply is handed back.
        QMetaObject::invokeMethod(
            this,
            [this] {
                emit errorOccurred(error());
                emit finished();
            },
            Qt::QueuedConnection);
    }

    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
};

bool sameOrigin(const QUrl &a, const QUrl &b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host(QUrl::FullyEncoded).compare(b.host(QUrl::FullyEncoded), Qt::CaseInsensitive) ==
               0 &&
           a.port() == b.port();
}

bool redirectAllowedByPolicy(QNetworkRequest::RedirectPolicy policy, const QUrl &from,
                             const QUrl &to) {
    switch (policy) {
    case QNetworkRequest::SameOriginRedirectPolicy:
        return sameOrigin(from, to);
    case QNetworkRequest::NoLessSafeRedirectPolicy:
        return !(from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
                 to.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0);
    default:
        return true;
    }
}

} // namespace

CompanyNetworkAccessManager::CompanyNetworkAccessManager(QObject *parent)
    : CompanyNetworkAccessManager(CompanyHostRule::builtIn(), parent) {}

CompanyNetworkAccessManager::CompanyNetworkAccessManager(CompanyHostRule rule, QObject *parent)
    : QNetworkAccessManager(parent)
    , rule_(std::move(rule)) {
    setProxy(QNetworkProxy::NoProxy);
}

QNetworkReply *CompanyNetworkAccessManager::createRequest(Operation op,
                                                          const QNetworkRequest &request,
                                                          QIODevice *outgoingData) {
    // A data address carries its own bytes and reaches no server (QML hands pictures the app
    // made itself this way).
    if (request.url().scheme() == QLatin1String("data") && op == GetOperation) {
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    }
    if (!rule_.allows(request.url())) {
        return new RefusedNetworkReply(op, request, this);
    }
    // Whoever set a proxy or a proxy factory on this manager since, company servers are
    // still reached directly.
    if (proxy().type() != QNetworkProxy::NoProxy || proxyFactory() != nullptr) {
        setProxy(QNetworkProxy::NoProxy);
    }

    const QVariant asked = request.attribute(QNetworkRequest::RedirectPolicyAttribute);
    const auto policy = asked.isValid()
                            ? static_cast<QNetworkRequest::RedirectPolicy>(asked.toInt())
                            : redirectPolicy();
    if (policy == QNetworkRequest::ManualRedirectPolicy) {
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    }

    // Qt follows redirects inside the reply, past createRequest, so each target is
    // vetted here before Qt may connect to it.
    QNetworkRequest vetted(request);
    vetted.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                        QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply *reply = QNetworkAccessManager::createRequest(op, vetted, outgoingData);
    const CompanyHostRule rule = rule_;
    connect(reply, &QNetworkReply::redirected, reply, [reply, rule, policy](const QUrl &target) {
        const QUrl next = reply->url().resolved(target);
        if (!rule.allows(next) || !redirectAllowedByPolicy(policy, reply->url(), next)) {
            reply->abort();
            return;
        }
        // A caller that asked to verify redirects itself still gets to decide.
        if (policy != QNetworkRequest::UserVerifiedRedirectPolicy) {
            emit reply->redirectAllowed();
        }
    });
    return reply;
}

} // namespace zv
