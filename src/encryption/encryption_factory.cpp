#include "encryption/encryption_factory.h"

#include "encryption/encryption.h"

namespace zv {

std::function<std::unique_ptr<ClientEncryption>(Client &)>
encryptionFactory(std::shared_ptr<CredentialStore> credentials) {
    return [credentials](Client &client) -> std::unique_ptr<ClientEncryption> {
        return std::make_unique<Encryption>(client, credentials);
    };
}

} // namespace zv
