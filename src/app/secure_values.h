#pragma once

#include "client/credential_store.h"

#include <QString>
#include <qcorotask.h>

#include <optional>

namespace zv {

// The credential-store key that an older version used for the key, if any.
std::optional<QString> olderSecureKey(const QString &key);

// The value under the key; a value still under the older key is moved to the new one.
QCoro::Task<std::optional<QString>> readSecureValue(CredentialStore &store, QString key);
// Writes or, with none, deletes the key, and deletes the older key.
QCoro::Task<void> writeSecureValue(CredentialStore &store, QString key,
                                   std::optional<QString> value);

} // namespace zv
