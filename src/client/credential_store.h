#pragma once

#include "api/exception.h"

#include <QString>
#include <qcorotask.h>

#include <optional>

namespace zv {

// Any failure of the credential store.
class CredentialStoreException : public Exception {
public:
    using Exception::Exception;
};

// The platform has no credential store implementation at all.
class CredentialStoreNotAvailableException : public CredentialStoreException {
public:
    using CredentialStoreException::CredentialStoreException;
};

// The operating system's store of secrets: one text entry per key.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // None when there is no entry under the key.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    // Removing a missing entry is no failure.
    virtual QCoro::Task<void> remove(QString key) = 0;
};

} // namespace zv
