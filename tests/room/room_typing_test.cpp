#include "api/matrix_exception.h"
#include "client/client_encryption.h"
#include "room/room.h"
#include "support/event_json.h"
#include "support/passive_client_encryption.h"
#include "support/signed_in_client_fixture.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

const QString alice = QStringLiteral("@alice:localhost");
const QString plainRoom = QStringLiteral("!plain:localhost");
const QString secretRoom = QStringLiteral("!secret:localhost");

// An encryption manager that only records which rooms had their session prepared.
class RecordingEncryption : public testing::PassiveClientEncryption {
public:
    explicit RecordingEncryption(QStringList *prepared)
        : prepared_(prepared) {}

    QCoro::Task<void> prepareOutboundGroupSession(QString roomId) override {
        prepared_->append(roomId);
        co_return;
    }

private:
    QStringList *prepared_;
};

class RoomTypingTest : public testing::SignedInClientFixture {
protected:
    ClientOptions clientOptions() override {
        ClientOptions options = SignedInClientFixture::clientOptions();
        QStringList *prepared = &preparedRooms;
        options.createEncryption = [prepared](Client &) {
            return std::make_unique<RecordingEncryption>(prepared);
        };
        return options;
    }

    void SetUp() override {
        SignedInClientFixture::SetUp();
        applyTimeline(plainRoom, {});
        const QJsonObject encryption = testing::roomEventJson(
            QStringLiteral("m.room.encryption"), QStringLiteral("$enc"), alice, 1,
            QJsonObject{{QStringLiteral("algorithm"), QStringLiteral("m.megolm.v1.aes-sha2")}},
            QString());
        applyJoined(secretRoom,
                    QJsonObject{{QStringLiteral("state"), testing::eventList({encryption})}});
        homeserver.routeAuthed(
            "PUT", QStringLiteral("/_matrix/client/v3/rooms/{room}/typing/{user}"),
            [this](const testing::RecordedRequest &request, const testing::FakeSession &) {
                bodies.append(request.json());
                paths.append(request.path);
                if (refuse) {
                    return testing::ScriptedResponse::matrixError(403, "M_FORBIDDEN", "no");
                }
                return testing::ScriptedResponse::json(QJsonObject());
            });
    }

    void setTyping(const QString &roomId, bool typing, std::optional<qint64> timeout) {
        await(client->getRoomById(roomId)->setTyping(typing, timeout));
        QCoreApplication::processEvents();
    }

    QList<QJsonObject> bodies;
    QStringList paths;
    QStringList preparedRooms;
    bool refuse = false;
};

TEST_F(RoomTypingTest, TypingIsSentAndPreparesTheSessionOfEncryptedRooms) {
    struct Case {
        const char *name;
        QString roomId;
        bool typing;
        std::optional<qint64> timeout;
        QJsonObject body;
        QStringList prepared;
        QString path;
    };
    const QList<Case> cases = {
        {"plain room",
         plainRoom,
         true,
         30000,
         {{"timeout", 30000}, {"typing", true}},
         {},
         "/_matrix/client/v3/rooms/!plain%3Alocalhost/typing/%40alice%3Alocalhost"},
        {"stopped in an encrypted room",
         secretRoom,
         false,
         std::nullopt,
         {{"typing", false}},
         {},
         "/_matrix/client/v3/rooms/!secret%3Alocalhost/typing/%40alice%3Alocalhost"},
        {"started in an encrypted room",
         secretRoom,
         true,
         std::nullopt,
         {{"typing", true}},
         {secretRoom},
         "/_matrix/client/v3/rooms/!secret%3Alocalhost/typing/%40alice%3Alocalhost"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bodies.clear();
        paths.clear();
        preparedRooms.clear();
        setTyping(c.roomId, c.typing, c.timeout);
        ASSERT_EQ(bodies.size(), 1);
        EXPECT_EQ(bodies[0], c.body);
        EXPECT_EQ(paths[0], c.path);
        EXPECT_EQ(preparedRooms, c.prepared);
    }
}

TEST_F(RoomTypingTest, ARefusedNoticeFailsAndPreparesNothing) {
    refuse = true;
    EXPECT_THROW(setTyping(secretRoom, true, std::nullopt), MatrixException);
    EXPECT_TRUE(preparedRooms.isEmpty());
}

TEST_F(RoomTypingTest, ATypingEventExpiresThirtySecondsAfterTheLastOne) {
    const auto room = client->getRoomById(plainRoom);
    const BasicEvent typing(QStringLiteral("m.typing"),
                            QJsonObject{{QStringLiteral("user_ids"), QJsonArray{alice}}});
    struct Step {
        int advanceSeconds;
        bool renew;
        bool stillTyping;
    };
    const QList<Step> steps = {
        {0, true, true},
        {20, true, true},
        {29, false, true},
        {1, false, false},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.advanceSeconds);
        clock->advance(std::chrono::seconds(step.advanceSeconds));
        if (step.renew) {
            await(room->applyEphemeralEvents({typing}));
        }
        EXPECT_EQ(room->ephemerals().contains(QStringLiteral("m.typing")), step.stillTyping);
    }

    await(room->applyEphemeralEvents({typing}));
    clock->advance(std::chrono::seconds(30));
    EXPECT_FALSE(room->ephemerals().contains(QStringLiteral("m.typing")));
}

} // namespace
} // namespace zv
