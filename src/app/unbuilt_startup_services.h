#pragma once

#include "app/startup_services.h"

namespace zv {

// libolm needs no set-up before use.
class OlmEncryptionLibrary : public EncryptionLibrary {
public:
    QCoro::Task<void> initialise(QString assetFolder) override;
};

} // namespace zv
