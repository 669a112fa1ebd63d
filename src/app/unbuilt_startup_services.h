#pragma once

#include "app/startup_services.h"

namespace zv {

// Stand-ins for the start-up services whose subsystems are not part of the app yet; each
// does the least that keeps the start honest.

// No account loading yet: the app starts with no accounts.
class NoStoredClientsLoader : public StoredClientsLoader {
public:
    QCoro::Task<std::shared_ptr<ClientList>> loadStoredClients(SettingsStore &store) override;
    std::vector<QCoro::Task<void>> startupLoads(Client &client) override;
};

// libolm needs no set-up before use.
class OlmEncryptionLibrary : public EncryptionLibrary {
public:
    QCoro::Task<void> initialise(QString assetFolder) override;
};

// No playback engine yet: audio starts nothing and video reports itself unavailable.
class NoMediaEngine : public MediaEngine {
public:
    void initialise() override {}
    void initVideoPlayback() override;
    QString soundCopiesFolder() const override { return {}; }
};

} // namespace zv
