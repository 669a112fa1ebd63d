#include "company/http/company_host_rule.h"

#include "company/http/company_server_only_exception.h"
#include "company_profile.h"

#include <QHostAddress>

namespace zv {

namespace {

bool isLoopbackHost(const QString &host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

} // namespace

CompanyHostRule CompanyHostRule::builtIn() {
    static const CompanyHostRule rule = [] {
        CompanyHostRule built;
        const QStringList names =
            QString::fromUtf8(profile::companyHosts).split(u';', Qt::SkipEmptyParts);
        for (const QString &name : names) {
            if (const QString host = name.trimmed().toLower(); !host.isEmpty()) {
                built.hosts.append(host);
            }
        }
        built.allowLoopback = profile::allowLoopback;
        return built;
    }();
    return rule;
}

bool CompanyHostRule::allows(const QUrl &url) const {
    if (!url.isValid() || !url.userInfo().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    // The encoded form, so that a host written in look-alike letters never matches.
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    if (allowLoopback && (scheme == QLatin1String("https") || scheme == QLatin1String("http")) &&
        isLoopbackHost(host) &&
        (loopbackHosts.isEmpty() || loopbackHosts.contains(host, Qt::CaseInsensitive))) {
        return true;
    }
    return scheme == QLatin1String("https") && (url.port() == -1 || url.port() == 443) &&
           hosts.contains(host, Qt::CaseInsensitive);
}

bool isCompanyUrl(const QUrl &url) {
    return CompanyHostRule::builtIn().allows(url);
}

bool isCompanyUrl(const QUrl &url, const CompanyHostRule &rule) {
    return rule.allows(url);
}

void ensureCompanyUrl(const QUrl &url) {
    ensureCompanyUrl(url, CompanyHostRule::builtIn());
}

void ensureCompanyUrl(const QUrl &url, const CompanyHostRule &rule) {
    if (!rule.allows(url)) {
        throw CompanyServerOnlyException::refused(url);
    }
}

} // namespace zv
