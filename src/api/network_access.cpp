#include "api/network_access.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>

#include <memory>
#include <vector>

namespace zv {

namespace {
// QML creates its managers on its loader threads, so the factory is read under a lock.
QMutex factoryMutex;
NetworkAccessManagerFactory installedFactory;
// Counts factory replacements, so that each thread knows when its manager is stale.
quint64 factoryGeneration = 0;

// One thread's managers: the current one last. The older ones may still carry
// requests and are only destroyed with the thread.
struct ThreadManagers {
    std::vector<std::unique_ptr<QNetworkAccessManager>> managers;
    quint64 generation = 0;

    void clear() {
        // Newest first. A request still under way is aborted before its manager goes,
        // so its awaiting coroutine ends with an error instead of waiting for ever, and
        // the manager's own network thread is stopped while the process is still whole
        // (left running, it would touch Qt's network state as that is torn down).
        while (!managers.empty()) {
            const std::unique_ptr<QNetworkAccessManager> manager = std::move(managers.back());
            managers.pop_back();
            const auto replies = manager->findChildren<QNetworkReply *>();
            for (const QPointer<QNetworkReply> reply : replies) {
                if (reply && !reply->isFinished()) {
                    reply->abort();
                }
            }
        }
    }
    ~ThreadManagers() { clear(); }
};

thread_local ThreadManagers threadManagers;

// The main thread's managers must go while the application object still exists;
// thread-local destructors of the main thread run after it.
void clearMainThreadManagers() {
    threadManagers.clear();
}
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

QNetworkAccessManager *sharedNetworkAccessManager() {
    quint64 generation = 0;
    {
        const QMutexLocker locker(&factoryMutex);
        generation = factoryGeneration;
    }
    ThreadManagers &own = threadManagers;
    if (own.managers.empty() || own.generation != generation) {
        const bool first = own.managers.empty();
        own.managers.emplace_back(createNetworkAccessManager());
        own.generation = generation;
        QCoreApplication *application = QCoreApplication::instance();
        if (first && application && QThread::currentThread() == application->thread()) {
            qAddPostRoutine(clearMainThreadManagers);
        }
    }
    return own.managers.back().get();
}

NetworkAccessManagerFactory setNetworkAccessManagerFactory(NetworkAccessManagerFactory factory) {
    const QMutexLocker locker(&factoryMutex);
    std::swap(installedFactory, factory);
    ++factoryGeneration;
    return factory;
}

} // namespace zv
