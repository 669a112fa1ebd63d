#pragma once

#include "encryption/secret_storage.h"

namespace zv {

// Cross-signing of the user's own devices and other users' keys; it signs nothing yet, but
// claims the secret types it will check.
class CrossSigning {
public:
    explicit CrossSigning(SecretStorage &ssss) {
        const auto notCheckedYet = [](const QString &) { return false; };
        ssss.registerValidator(QStringLiteral("m.cross_signing.self_signing"), notCheckedYet);
        ssss.registerValidator(QStringLiteral("m.cross_signing.user_signing"), notCheckedYet);
    }
};

} // namespace zv
