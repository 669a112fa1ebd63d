/*
 * Runs one shared contract check against the in-memory and the file-backed credential store, so
 * that both behave alike for the tests that use them. It also checks what is particular to each:
 * entries shared through a file, and the two kinds of read failure.
 */
#include "client/in_memory_credential_store.h"
#include "support/coro.h"
#include "support/credential_store_contract.h"
#include "support/file_credential_store.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;

TEST(InMemoryCredentialStoreTest, KeepsTheStoreContract) {
    InMemoryCredentialStore store;
    testing::expectCredentialStoreContract(store, QStringLiteral("contract_entry"));
}

TEST(FileCredentialStoreTest, KeepsTheStoreContractAndSharesEntriesThroughItsFile) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("credentials.json"));
    testing::FileCredentialStore store(path);
    testing::expectCredentialStoreContract(store, QStringLiteral("contract_entry"));
    await(store.write(QStringLiteral("k"), QStringLiteral("v")));
    // A second store on the same path has only the file to read from, so finding the entry proves
    // that write reached the disk.
    testing::FileCredentialStore other(path);
    EXPECT_EQ(await(other.read(QStringLiteral("k"))), std::optional<QString>(QStringLiteral("v")));
}

TEST(InMemoryCredentialStoreTest, ReportsNotAvailableApartFromOtherFailures) {
    InMemoryCredentialStore store;
    store.setReadFailure(InMemoryCredentialStore::Failure::notAvailable);
    EXPECT_THROW(await(store.read(QStringLiteral("k"))), CredentialStoreNotAvailableException);
    // The other kind of failure must arrive as a plain CredentialStoreException. The first handler
    // below catches the not-available type and turns it into a test failure.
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
