#pragma once

#include <QObject>
#include <qcorosignal.h>
#include <qcorotask.h>

namespace zv::testing {

// Holds a coroutine until the test opens it.
class Gate : public QObject {
    Q_OBJECT
public:
    void open() {
        opened = true;
        emit opened_();
    }
    QCoro::Task<void> wait() {
        if (!opened) {
            co_await qCoro(this, &Gate::opened_);
        }
    }
    bool opened = false;
signals:
    void opened_();
};

} // namespace zv::testing
