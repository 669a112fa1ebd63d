#include "app/keychain_credential_store.h"
#include "support/coro.h"
#include "support/credential_store_contract.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;

// Runs against the machine's real credential store, when it has a working one
// (a Linux machine without a session bus or Secret Service has not).
TEST(KeychainCredentialStoreTest, KeepsTheStoreContractWhereThePlatformHasAStore) {
    KeychainCredentialStore store(QStringLiteral("ZaviVari tests"));
    try {
        await(store.read(QStringLiteral("zavivari_test_probe")));
    } catch (const CredentialStoreException &e) {
        GTEST_SKIP() << "No working credential store on this machine: " << qPrintable(e.message());
    }
    testing::expectCredentialStoreContract(store, QStringLiteral("zavivari_test_contract"));
}

} // namespace
} // namespace zv
