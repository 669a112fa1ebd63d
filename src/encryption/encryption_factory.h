#pragma once

#include "client/client_encryption.h"
#include "client/credential_store.h"

#include <functional>
#include <memory>

namespace zv {

class Client;

// Makes the encryption manager of each client; the account's pickle key is kept in the
// credential store.
std::function<std::unique_ptr<ClientEncryption>(Client &)>
encryptionFactory(std::shared_ptr<CredentialStore> credentials);

} // namespace zv
