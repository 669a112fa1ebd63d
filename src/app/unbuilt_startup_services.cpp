#include "app/unbuilt_startup_services.h"

namespace zv {

QCoro::Task<void> OlmEncryptionLibrary::initialise(QString) {
    co_return;
}

} // namespace zv
