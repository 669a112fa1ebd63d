#include "app/company_qml_network_factory.h"

#include "api/network_access.h"

namespace zv {

QNetworkAccessManager *CompanyQmlNetworkFactory::create(QObject *parent) {
    return createNetworkAccessManager(parent);
}

} // namespace zv
