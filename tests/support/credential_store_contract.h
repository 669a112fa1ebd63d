#pragma once

#include "client/credential_store.h"
#include "support/coro.h"

#include <gtest/gtest.h>
#include <optional>

namespace zv::testing {

// The behaviour every working credential store shares: a missing entry
// reads as none, a write replaces, removing twice is fine.
inline void expectCredentialStoreContract(CredentialStore &store, const QString &key) {
    await(store.remove(key));
    EXPECT_EQ(await(store.read(key)), std::nullopt);
    await(store.write(key, QStringLiteral("first value")));
    EXPECT_EQ(await(store.read(key)), std::optional<QString>(QStringLiteral("first value")));
    await(store.write(key, QStringLiteral("second value")));
    EXPECT_EQ(await(store.read(key)), std::optional<QString>(QStringLiteral("second value")));
    await(store.remove(key));
    EXPECT_EQ(await(store.read(key)), std::nullopt);
    EXPECT_NO_THROW(await(store.remove(key)));
}

} // namespace zv::testing
