#pragma once

#include "client/credential_store.h"

#include <QString>

namespace zv {

// The operating system's credential store (Windows Credential Manager, the
// macOS keychain, the Secret Service on Linux) through QtKeychain.
class KeychainCredentialStore : public CredentialStore {
public:
    // Entries are kept under this service name.
    explicit KeychainCredentialStore(QString service);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    QString service_;
};

} // namespace zv
