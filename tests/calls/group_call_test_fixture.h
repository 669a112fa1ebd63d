#pragma once

#include "api/matrix_names.h"
#include "calls/call_event_contents.h"
#include "calls/call_view_state.h"
#include "calls/group_call_controller.h"
#include "calls/loopback_call_engine.h"
#include "client/open_client_database.h"
#include "encryption/encryption.h"
#include "encryption/encryption_factory.h"
#include "room/call_summary.h"
#include "services/settings_store.h"
#include "support/fake_clock.h"
#include "support/fake_company_server.h"
#include "support/fake_media_server.h"
#include "support/language_scope.h"
#include "support/signed_in_client_fixture.h"
#include "support/stored_session.h"

#include <gtest/gtest.h>

namespace zv::testing {

using namespace std::chrono_literals;
inline const QString aliceId = QStringLiteral("@alice:localhost");
inline const QString bobId = QStringLiteral("@bob:localhost");

// What the sounds of a call asked for, in order.
class RecordingSoundOutput : public CallSoundOutput {
public:
    void play(const QString &name, bool loop) override {
        played.append(name + (loop ? QStringLiteral(" loop") : QString()));
    }
    void stop() override { played.append(QStringLiteral("stop")); }
    void playEnd(const QString &name) override { ends.append(name); }

    QStringList played;
    QStringList ends;
};

// Alice (DEV) and Bob (BOB) in a direct chat, each signed in with encryption, with one
// media server and one loopback media engine between them.
class GroupCallControllerTest : public SignedInClientFixture {
protected:
    ClientOptions clientOptions() override {
        ClientOptions options = SignedInClientFixture::clientOptions();
        options.createEncryption = encryptionFactory(environment.credentialStore);
        // As the app's clients: call memberships are kept in every room.
        options.importantStateEvents.insert(eventType::callMember);
        return options;
    }

    void SetUp() override {
        SignedInClientFixture::SetUp();
        homeserver.addUser(bobId, QStringLiteral("pw"));
        bobClient = signInAnother(QStringLiteral("bob"), bobId, QStringLiteral("BOB"));
        ASSERT_TRUE(processEventsUntil([&] {
            return homeserver.deviceKeys(aliceId, "DEV").has_value() &&
                   homeserver.deviceKeys(bobId, "BOB").has_value();
        }));
        roomId = homeserver.createDirectChat(aliceId, bobId);
        ASSERT_TRUE(processEventsUntil([&] {
            return client->getRoomById(roomId) && bobClient->getRoomById(roomId) &&
                   client->getRoomById(roomId)->directChatPartnerId() == bobId &&
                   bobClient->getRoomById(roomId)->directChatPartnerId() == aliceId;
        }));
        aliceSettings = await(SettingsStore::open(dir.filePath(QStringLiteral("a.json"))));
        bobSettings = await(SettingsStore::open(dir.filePath(QStringLiteral("b.json"))));
        aliceHistory = std::make_unique<CallHistoryStore>(*aliceSettings, aliceId);
        bobHistory = std::make_unique<CallHistoryStore>(*bobSettings, bobId);
    }

    // Closes the call and waits for its group summary, which goes once nobody is left.
    void closeAndSettle(GroupCallController &controller) {
        await(controller.close());
        if (GroupCallSummaryWatcher *watcher = controller.summaryWatcher()) {
            EXPECT_TRUE(processEventsUntil([&] { return watcher->finished(); }, 30000));
        }
    }

    void TearDown() override {
        for (GroupCallController *controller : {alice.get(), bob.get()}) {
            if (controller) {
                closeAndSettle(*controller);
            }
        }
        alice.reset();
        bob.reset();
        if (bobClient) {
            await(bobClient->dispose());
        }
        SignedInClientFixture::TearDown();
    }

    GroupCallSetup setupFor(Client *of, CallHistoryStore &history,
                            std::shared_ptr<CallSoundOutput> sounds, QString inRoom = {}) {
        GroupCallSetup setup;
        setup.client = of;
        setup.room = of->getRoomById(inRoom.isEmpty() ? roomId : inRoom);
        setup.history = &history;
        setup.engine = &engine;
        setup.clock = clock;
        setup.sounds = std::move(sounds);
        const QString url = media.serviceUrl();
        setup.authorisation.discover = [url]() -> QCoro::Task<QStringList> {
            co_return QStringList{url};
        };
        setup.authorisation.hostRule.allowLoopback = true;
        return setup;
    }

    // A group Alice and Bob are in, as Alice's client has it.
    QString makeGroup() {
        const QString id = homeserver.createRoom(aliceId, {bobId}, QStringLiteral("Team"));
        EXPECT_TRUE(processEventsUntil([&] { return client->getRoomById(id) != nullptr; }));
        return id;
    }

    // Alice's call, started and waited for until it is connected.
    std::unique_ptr<GroupCallController> connectedAliceCall(const QString &inRoom = {}) {
        GroupCallSetup setup = setupFor(client.get(), *aliceHistory, aliceSounds, inRoom);
        setup.onClosed = [this] { ++aliceClosed; };
        auto controller = std::make_unique<GroupCallController>(setup);
        EXPECT_TRUE(processEventsUntil(
            [&] {
                return controller->mediaRoom() && !controller->mediaState().connecting &&
                       controller->mediaRoom()->connectionState() == CallConnectionState::connected;
            },
            30000));
        return controller;
    }

    QList<QJsonObject> eventsOf(const QString &type, QString inRoom = {}) const {
        QList<QJsonObject> found;
        for (const QJsonObject &event : homeserver.roomEvents(inRoom.isEmpty() ? roomId : inRoom)) {
            if (event.value("type").toString() == type) {
                found.append(event);
            }
        }
        return found;
    }

    // Drops Alice's media connection and waits until her call has started rejoining. The
    // rejoin can be over before a look, so its state is caught as it changes.
    bool dropAliceAndSeeTheRejoin(GroupCallController &call) {
        bool rejoined = false;
        const QMetaObject::Connection watch =
            QObject::connect(&call.ringState(), &CallRingState::changed,
                             [&] { rejoined = rejoined || call.ringState().rejoining(); });
        engine.dropConnection(aliceId + ":DEV");
        const bool seen = processEventsUntil([&] { return rejoined; });
        QObject::disconnect(watch);
        return seen;
    }

    LoopbackMediaRoom *loopbackOf(GroupCallController &controller) {
        return static_cast<LoopbackMediaRoom *>(controller.mediaRoom());
    }

    std::shared_ptr<Client> bobClient;
    QString roomId;
    FakeMediaServer media{homeserver};
    LoopbackCallEngine engine;
    std::unique_ptr<SettingsStore> aliceSettings;
    std::unique_ptr<SettingsStore> bobSettings;
    std::unique_ptr<CallHistoryStore> aliceHistory;
    std::unique_ptr<CallHistoryStore> bobHistory;
    std::shared_ptr<RecordingSoundOutput> aliceSounds = std::make_shared<RecordingSoundOutput>();
    std::shared_ptr<RecordingSoundOutput> bobSounds = std::make_shared<RecordingSoundOutput>();
    std::unique_ptr<GroupCallController> alice;
    std::unique_ptr<GroupCallController> bob;
    int aliceClosed = 0;
};

} // namespace zv::testing
