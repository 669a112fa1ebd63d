#pragma once

#include "app/startup_services.h"
#include "support/gate.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace zv::testing {

// A runner that writes down every call; "prepareExit" waits for the gate when one is set,
// and every call fails with `failure` when one is set.
class RecordingRunner : public RunnerChannel {
public:
    struct Call {
        QString method;
        QVariant argument;
    };
    QList<Call> calls;
    Gate *prepareExitGate = nullptr;
    std::function<QVariant()> answer;
    // Calls that have returned.
    int answered = 0;

    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments) override {
        calls.append({method, arguments});
        if (method == QLatin1String("prepareExit") && prepareExitGate) {
            co_await prepareExitGate->wait();
        }
        ++answered;
        co_return answer ? answer() : QVariant();
    }

    QList<Call> callsOf(const QString &method) const {
        QList<Call> found;
        for (const Call &call : calls) {
            if (call.method == method) {
                found.append(call);
            }
        }
        return found;
    }
};

} // namespace zv::testing
