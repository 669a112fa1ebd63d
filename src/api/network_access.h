#pragma once

#include <functional>

class QNetworkAccessManager;
class QObject;

namespace zv {

using NetworkAccessManagerFactory = std::function<QNetworkAccessManager *(QObject *parent)>;

// Every network access manager of the process is made here, so that the one factory
// installed at start-up decides for all of them which connections may go out.
// Safe to call from any thread.
QNetworkAccessManager *createNetworkAccessManager(QObject *parent = nullptr);

// Replaces the process-wide factory and returns the one it replaced. An empty factory
// brings back plain managers.
NetworkAccessManagerFactory setNetworkAccessManagerFactory(NetworkAccessManagerFactory factory);

} // namespace zv
