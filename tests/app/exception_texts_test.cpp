#include "api/matrix_exception.h"
#include "app/soft_logout.h"
#include "client/client_types.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "encryption/device_keys.h"
#include "encryption/olm_manager.h"
#include "support/coro.h"

#include <QJsonObject>

#include <functional>
#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;

// The text of the failure the action ends with; empty when it ends normally.
QString failureText(const std::function<void()> &action) {
    try {
        action();
    } catch (const std::exception &e) {
        return exceptionText(e);
    }
    return {};
}

// The texts the application logs and shows for the client's failures, each raised where the
// application meets it.
TEST(ExceptionTextsTest, EachFailureReadsAsTheApplicationShowsIt) {
    auto locked = std::make_shared<InMemoryCredentialStore>();
    locked->setReadFailure(InMemoryCredentialStore::Failure::error);
    const QString storeError = failureText([&] { await(locked->read(databasePasswordKey)); });
    ASSERT_FALSE(storeError.isEmpty());

    struct Case {
        const char *name;
        std::function<void()> raise;
        QString expected;
    };
    const Case cases[] = {
        {"init called twice",
         [] {
             throw ClientInitPreconditionError(
                 QStringLiteral("[init()] has been called multiple times!"));
         },
         QStringLiteral("Client Init Precondition Error: [init()] has been called multiple "
                        "times!")},
        {"database key unreadable",
         [&] {
             ClientDatabaseEnvironment environment;
             environment.credentialStore = locked;
             await(getDatabasePassword(environment));
         },
         QStringLiteral("Database key unavailable: ") + storeError},
        {"session refresh deferred",
         [] {
             std::function<QCoro::Task<void>()> refresh = []() -> QCoro::Task<void> {
                 throw MatrixException(
                     QJsonObject{{"errcode", "M_LIMIT_EXCEEDED"}, {"error", "Too many requests"}});
                 co_return;
             };
             await(refreshSessionAfterSoftLogout(std::move(refresh)));
         },
         QStringLiteral("Unable to refresh the session for now: M_LIMIT_EXCEEDED: Too many "
                        "requests")},
        {"device without an olm session",
         [] {
             auto device = std::make_shared<DeviceKeys>();
             device->key.userId = QStringLiteral("@bob:localhost");
             device->deviceId = QStringLiteral("BOBDEV");
             throw NoOlmSessionError(device);
         },
         QStringLiteral("No olm session found for @bob:localhost:BOBDEV")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureText(c.raise), c.expected);
    }
}

} // namespace
} // namespace zv
