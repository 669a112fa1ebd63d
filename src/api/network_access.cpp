#include "api/network_access.h"

#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>

namespace zv {

namespace {
// QML creates its managers on its loader threads, so the factory is read under a lock.
QMutex factoryMutex;
NetworkAccessManagerFactory installedFactory;
} // namespace

QNetworkAccessManager *createNetworkAccessManager(QObject *parent) {
    NetworkAccessManagerFactory factory;
    {
        const QMutexLocker locker(&factoryMutex);
        factory = installedFactory;
    }
    if (!factory) {
        return new QNetworkAccessManager(parent);
    }
    return factory(parent);
}

NetworkAccessManagerFactory setNetworkAccessManagerFactory(NetworkAccessManagerFactory factory) {
    const QMutexLocker locker(&factoryMutex);
    std::swap(installedFactory, factory);
    return factory;
}

} // namespace zv
