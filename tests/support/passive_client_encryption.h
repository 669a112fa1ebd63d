#pragma once

#include "client/client_encryption.h"

namespace zv::testing {

// An encryption manager that does nothing: a ready account, no keys to handle. Tests
// derive from it and override only the step they watch.
class PassiveClientEncryption : public ClientEncryption {
public:
    explicit PassiveClientEncryption(bool accountReady = true)
        : accountReady_(accountReady) {}

    bool olmAccountReady() const override { return accountReady_; }
    int maxNumberOfOneTimeKeys() const override { return 50; }
    std::optional<QString> pickledAccount() const override { return std::nullopt; }
    QCoro::Task<void> init(std::optional<QString>) override { co_return; }
    QCoro::Task<QList<BasicEventWithSender>>
    handleToDeviceEvents(QList<BasicEventWithSender> events, StoreTransaction *) override {
        co_return events;
    }
    QCoro::Task<void> handleDeviceListsUpdate(DeviceListsUpdate, StoreTransaction *) override {
        co_return;
    }
    QCoro::Task<void> handleDeviceOneTimeKeysCount(std::optional<QMap<QString, int>>,
                                                   std::optional<QStringList>) override {
        co_return;
    }
    QCoro::Task<void> updateUserDeviceKeys() override { co_return; }
    QCoro::Task<void> cleanupFinishedVerifications() override { co_return; }
    void dispose() override {}

private:
    bool accountReady_;
};

} // namespace zv::testing
