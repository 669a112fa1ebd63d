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

// The manager every HTTP client of the calling thread shares, made by the factory
// installed now. It lives until its thread ends (the main thread's until the
// application object goes). When the factory is replaced, the next call makes a new
// one; the old one stays until then too, so that requests it still carries end well.
QNetworkAccessManager *sharedNetworkAccessManager();

// Replaces the process-wide factory and returns the one it replaced. An empty factory
// brings back plain managers.
NetworkAccessManagerFactory setNetworkAccessManagerFactory(NetworkAccessManagerFactory factory);

} // namespace zv
