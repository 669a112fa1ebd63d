#include "company/http/company_http_overrides.h"

#include "api/network_access.h"
#include "company/http/company_network_access_manager.h"

namespace zv {

QNetworkAccessManager *CompanyHttpOverrides::createCompanyIoClient(QObject *parent) {
    return new CompanyNetworkAccessManager(CompanyHostRule::builtIn(), parent);
}

void CompanyHttpOverrides::install() {
    setNetworkAccessManagerFactory(&CompanyHttpOverrides::createCompanyIoClient);
}

void CompanyHttpOverrides::install(const CompanyHostRule &narrower) {
    setNetworkAccessManagerFactory([narrower](QObject *parent) -> QNetworkAccessManager * {
        return new CompanyNetworkAccessManager(narrower, parent);
    });
}

void installCompanyHttpOverrides() {
    CompanyHttpOverrides::install();
}

} // namespace zv
