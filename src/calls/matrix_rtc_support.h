#pragma once

#include "api/cached_stream_controller.h"

#include <QObject>
#include <qcorotask.h>

#include <functional>

namespace zv {

class Client;

// Whether a client's homeserver offers calls: a LiveKit service that the company host rule
// admits, as the last check found it. One per client, living as long as it; false until a
// check has found a service. Every view that offers a call button asks this, and only this.
class MatrixRtcSupport : public QObject {
    // findChild tells it apart from the client's other children by its own meta-object.
    Q_OBJECT

public:
    static MatrixRtcSupport &of(Client &client);

    bool available() const { return available_; }

    // Looks for the services again (the client's well-known, cached for days); `changed`
    // when the answer differs. A failure is logged and leaves the flag as it was.
    QCoro::Task<bool> check();

    // Calls onChange (on context's thread, while context lives) whenever the flag changes,
    // and starts a check, as a view does when it first shows or gets another client.
    [[nodiscard]] Subscription follow(QObject *context, std::function<void()> onChange);

signals:
    void changed();

private:
    explicit MatrixRtcSupport(Client &client);

    Client &client_;
    bool available_ = false;
};

} // namespace zv
