#pragma once

#include <QList>
#include <QObject>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <type_traits>

namespace zv::testing {

// Every emission of the sender's signal from now on, each with its arguments as variants,
// in order. The list outlives the sender.
template <typename Sender, typename... Args>
std::shared_ptr<QList<QVariantList>> recordSignal(Sender *sender, void (Sender::*signal)(Args...)) {
    auto calls = std::make_shared<QList<QVariantList>>();
    QObject::connect(sender, signal, sender, [calls](Args... args) {
        calls->append(QVariantList{QVariant::fromValue(std::decay_t<Args>(args))...});
    });
    return calls;
}

} // namespace zv::testing
