#pragma once

#include "room/room.h"
#include "support/client_test_fixture.h"

#include <QJsonArray>

namespace zv::testing {

inline const QString alice = QStringLiteral("@alice:localhost");
inline const QString bob = QStringLiteral("@bob:localhost");
inline const QString carol = QStringLiteral("@carol:localhost");

// Alice signed in and synced against the fake homeserver, in a room she shares with Bob.
class SignedInRoomFixture : public ClientTestFixture {
protected:
    void SetUp() override {
        ClientTestFixture::SetUp();
        homeserver.addUser(FakeUser{alice, QStringLiteral("pw"), QStringLiteral("Alice"), {}});
        homeserver.addUser(FakeUser{bob, QStringLiteral("pw"), QStringLiteral("Bob"),
                                    QStringLiteral("mxc://localhost/bob")});
        homeserver.addUser(FakeUser{carol, QStringLiteral("pw"), QStringLiteral("Carol"), {}});
        session = homeserver.createSession(alice, QStringLiteral("DEV"));
        roomId = homeserver.createRoom(alice, {bob}, QStringLiteral("Plans"));
    }

    // Before: whatever the test wants the server to hold at the first sync.
    void initAndSync() {
        ClientInitParameters parameters;
        parameters.token = session.accessToken;
        parameters.homeserver = homeserver.baseUrl();
        parameters.userId = session.userId;
        parameters.deviceId = session.deviceId;
        await(client->init(parameters));
        ASSERT_TRUE(processEventsUntil([&] { return homeserver.heldSyncCount() == 1; }));
        room = client->getRoomById(roomId);
        ASSERT_TRUE(room);
    }

    int requestsTo(const QString &pathAfterClient) const {
        return homeserver.server().requestCount(QStringLiteral("/_matrix/client/v3") +
                                                pathAfterClient);
    }

    FakeSession session;
    QString roomId;
    std::shared_ptr<Room> room;
};

} // namespace zv::testing
