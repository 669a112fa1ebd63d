#include "app/application.h"

#include "api/logger.h"
#include "app/company_qml_network_factory.h"
#include "company/http/company_http_overrides.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QUrl>

namespace zv {

int runApplication(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    installCompanyHttpOverrides();
    QGuiApplication::setApplicationName(QStringLiteral("ZaviVari"));
    QGuiApplication::setOrganizationName(QStringLiteral("ZaviVari"));
    Logger::instance().initAppLogging();

    // Declared before the engine, which does not own it and uses it until destroyed.
    CompanyQmlNetworkFactory networkFactory;
    QQmlApplicationEngine engine;
    engine.setNetworkAccessManagerFactory(&networkFactory);
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app,
        [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/Main.qml")));
    return app.exec();
}

} // namespace zv
