#include "app/unbuilt_startup_services.h"

#include "api/exception.h"

namespace zv {

QCoro::Task<std::shared_ptr<ClientList>> NoStoredClientsLoader::loadStoredClients(SettingsStore &) {
    co_return std::make_shared<ClientList>();
}

std::vector<QCoro::Task<void>> NoStoredClientsLoader::startupLoads(Client &) {
    return {};
}

QCoro::Task<void> OlmEncryptionLibrary::initialise(QString) {
    co_return;
}

void NoMediaEngine::initVideoPlayback() {
    throw Exception(QStringLiteral("No video playback engine"));
}

} // namespace zv
