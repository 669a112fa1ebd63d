#pragma once

#include "pages/calls/calls_page_controller.h"
#include "room/room.h"
#include "room/signed_in_room_fixture.h"
#include "services/settings_store.h"
#include "support/open_dialog_host.h"

#include <QTemporaryDir>

#include <chrono>

namespace zv::testing {

// Alice's call log in a real settings store, with a direct chat with Bob and the group
// "Plans"; the calls page environment records the calls and places the page asks for.
class CallsPageFixture : public SignedInRoomFixture {
protected:
    void SetUp() override {
        SignedInRoomFixture::SetUp();
        directId = homeserver.createDirectChat(alice, bob);
        initAndSync();
        ASSERT_TRUE(client->getRoomById(directId));
        ASSERT_TRUE(dir.isValid());
        settings = await(SettingsStore::open(dir.filePath(QStringLiteral("settings.json"))));
        history = std::make_unique<CallHistoryStore>(*settings, alice);
        shared = std::shared_ptr<Client>(client.get(), [](Client *) {});
    }

    void TearDown() override {
        history.reset();
        settings.reset();
        SignedInRoomFixture::TearDown();
    }

    void add(const QString &in, CallDirection direction, qint64 secondsAgo,
             std::chrono::seconds duration = std::chrono::seconds(0), bool video = false) {
        await(history->add(
            CallHistoryEntry{in, direction, video, clock->now().addSecs(-secondsAgo), duration}));
    }

    CallsPageEnvironment environment() {
        CallsPageEnvironment made;
        made.client = shared;
        made.history = history.get();
        made.clock = clock;
        made.dialogs = &dialogs;
        made.startCall = [this](const QString &callRoomId, bool video) {
            calls.append({callRoomId, video});
        };
        made.go = [this](const QString &location) { locations.append(location); };
        return made;
    }

    QTemporaryDir dir;
    QString directId;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<CallHistoryStore> history;
    std::shared_ptr<Client> shared;
    OpenDialogHost dialogs;
    QList<std::pair<QString, bool>> calls;
    QStringList locations;
};

} // namespace zv::testing
