#include "client/in_memory_credential_store.h"
#include "support/coro.h"
#include "support/credential_store_contract.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;

TEST(InMemoryCredentialStoreTest, KeepsTheStoreContract) {
    InMemoryCredentialStore store;
    testing::expectCredentialStoreContract(store, QStringLiteral("contract_entry"));
}

TEST(InMemoryCredentialStoreTest, ReportsNotAvailableApartFromOtherFailures) {
    InMemoryCredentialStore store;
    store.setReadFailure(InMemoryCredentialStore::Failure::notAvailable);
    EXPECT_THROW(await(store.read(QStringLiteral("k"))), CredentialStoreNotAvailableException);
    store.setReadFailure(InMemoryCredentialStore::Failure::error);
    try {
        await(store.read(QStringLiteral("k")));
        ADD_FAILURE() << "no error";
    } catch (const CredentialStoreNotAvailableException &) {
        ADD_FAILURE() << "reported as not available";
    } catch (const CredentialStoreException &) {
    }
}

} // namespace
} // namespace zv
