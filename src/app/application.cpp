#include "app/application.h"

#include "api/logger.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QUrl>

namespace zv {

int runApplication(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("ZaviVari"));
    QGuiApplication::setOrganizationName(QStringLiteral("ZaviVari"));
    Logger::instance().initAppLogging();

    QQmlApplicationEngine engine;
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app,
        [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/ZaviVari/qml/Main.qml")));
    return app.exec();
}

} // namespace zv
