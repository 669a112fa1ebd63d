#pragma once

#include <memory>

namespace zv {

class CredentialStore;

// What a run of the application may be given in place of the platform's own.
struct ApplicationOptions {
    // The system keychain when empty.
    std::shared_ptr<CredentialStore> credentials;
};

// The process entry: builds the Qt application and runs its event loop.
int runApplication(int argc, char **argv, ApplicationOptions options = {});

} // namespace zv
