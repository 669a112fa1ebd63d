#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <functional>
#include <memory>
#include <utility>

namespace zv::bench {

// A thread of its own for the fake servers, so that what a benchmark measures on the main
// thread is the app's work and not the server building its answers. Servers are made, set up,
// read and destroyed through run(), which waits for the call on the server thread.
class ServerThread {
public:
    ServerThread() {
        thread_.setObjectName(QStringLiteral("fake servers"));
        thread_.start();
        context_->moveToThread(&thread_);
    }
    ServerThread(const ServerThread &) = delete;
    ServerThread &operator=(const ServerThread &) = delete;
    // The servers are gone by now (destroy()); the context goes once the thread has ended.
    ~ServerThread() {
        thread_.quit();
        thread_.wait();
    }

    // Runs the call on the server thread and waits for it to finish there.
    template <typename Call>
    void run(Call &&call) {
        std::function<void()> job = std::forward<Call>(call);
        QMetaObject::invokeMethod(context_.get(), job, Qt::BlockingQueuedConnection);
    }

    // Makes a server of the type on the thread; it is destroyed there by destroy().
    template <typename Server>
    std::unique_ptr<Server> make() {
        std::unique_ptr<Server> server;
        run([&server] { server = std::make_unique<Server>(); });
        return server;
    }
    template <typename Server>
    void destroy(std::unique_ptr<Server> &server) {
        run([&server] { server.reset(); });
    }

private:
    QThread thread_;
    std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
};

} // namespace zv::bench
