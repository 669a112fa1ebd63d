#pragma once

#include <QQmlNetworkAccessManagerFactory>

namespace zv {

// Gives QML's loaders (images, XMLHttpRequest, remote components) their managers through
// createNetworkAccessManager(), so they obey the same company-only guard as the app.
class CompanyQmlNetworkFactory : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager *create(QObject *parent) override;
};

} // namespace zv
