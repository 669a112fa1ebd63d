#include "api/matrix_names.h"
#include "pages/location/scripted_geolocation.h"
#include "pages/location/send_location_controller.h"
#include "room/signed_in_room_fixture.h"
#include "services/l10n.h"
#include "support/language_scope.h"

#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;
using Permission = GeolocationService::Permission;
using Accuracy = GeolocationService::Accuracy;

const DevicePosition bangkok{{13.7563309, 100.0}, 12.5};

class SendLocationControllerTest : public SignedInRoomFixture {
protected:
    void SetUp() override {
        SignedInRoomFixture::SetUp();
        initAndSync();
    }

    std::unique_ptr<SendLocationController> make(std::optional<Event> replyTo = std::nullopt) {
        auto controller = std::make_unique<SendLocationController>(
            room, std::move(replyTo), geolocation, MapSessionRef{},
            [this](const QString &eventId) { cancelledReplies.append(eventId); });
        QObject::connect(controller.get(), &SendLocationController::finished, &context,
                         [this] { ++finished; });
        QObject::connect(controller.get(), &SendLocationController::errorReported, &context,
                         [this](const QString &message) { errors.append(message); });
        return controller;
    }

    QList<QJsonObject> sentLocations() const {
        QList<QJsonObject> sent;
        for (const RecordedRequest &request : homeserver.server().requests(
                 "/_matrix/client/v3/rooms/" + roomId + "/send/m.room.message/")) {
            if (request.method == "PUT") {
                sent.append(request.json());
            }
        }
        return sent;
    }

    std::shared_ptr<ScriptedGeolocation> geolocation = std::make_shared<ScriptedGeolocation>();
    QObject context;
    int finished = 0;
    QStringList errors;
    QStringList cancelledReplies;
};

TEST_F(SendLocationControllerTest, TheStateTextsFollowTheSourceInTheirOrder) {
    const LanguageScope language(Language::english);
    struct Case {
        const char *name;
        bool enabled;
        Permission permission;
        Permission afterRequest;
        QList<ScriptedGeolocation::Answer> answers;
        QString text;
        QList<Accuracy> asked;
        int permissionRequests;
    };
    const QList<Case> cases = {
        {"services off",
         false,
         Permission::granted,
         Permission::granted,
         {bangkok},
         "Turn on location to send",
         {},
         0},
        {"denied after the request",
         true,
         Permission::denied,
         Permission::denied,
         {bangkok},
         "Allow location in Settings",
         {},
         1},
        {"denied for ever after the request",
         true,
         Permission::denied,
         Permission::deniedForever,
         {bangkok},
         "Allow location in Settings",
         {},
         1},
        {"denied for ever at first",
         true,
         Permission::deniedForever,
         Permission::granted,
         {bangkok},
         "Allow location in Settings",
         {},
         0},
        {"granted after the request",
         true,
         Permission::denied,
         Permission::granted,
         {bangkok},
         "",
         {Accuracy::best},
         1},
        {"best in time",
         true,
         Permission::granted,
         Permission::granted,
         {bangkok},
         "",
         {Accuracy::best},
         0},
        {"best timed out, medium in time",
         true,
         Permission::granted,
         Permission::granted,
         {ScriptedGeolocation::TimedOut{}, bangkok},
         "",
         {Accuracy::best, Accuracy::medium},
         0},
        {"both timed out",
         true,
         Permission::granted,
         Permission::granted,
         {ScriptedGeolocation::TimedOut{}, ScriptedGeolocation::TimedOut{}, bangkok},
         "Location unavailable. Try again",
         {Accuracy::best, Accuracy::medium},
         0},
        {"failure",
         true,
         Permission::granted,
         Permission::granted,
         {ScriptedGeolocation::Failed{}, bangkok},
         "Location unavailable. Try again",
         {Accuracy::best},
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        geolocation = std::make_shared<ScriptedGeolocation>();
        geolocation->enabled = c.enabled;
        geolocation->permission = c.permission;
        geolocation->afterRequest = c.afterRequest;
        geolocation->answers = c.answers;
        const auto controller = make();
        EXPECT_EQ(controller->statusText(), QStringLiteral("Finding location…"));
        EXPECT_TRUE(controller->looking());
        controller->acquirePosition();
        ASSERT_TRUE(processEventsUntil([&] { return !controller->looking(); }));
        EXPECT_EQ(controller->statusText(), c.text);
        EXPECT_EQ(geolocation->asked, c.asked);
        EXPECT_EQ(geolocation->permissionRequests, c.permissionRequests);
        for (const std::chrono::milliseconds limit : geolocation->limits) {
            EXPECT_EQ(limit, std::chrono::milliseconds(30000));
        }
        EXPECT_EQ(controller->canSend(), c.text.isEmpty());
    }
    const LanguageScope thai(Language::thai);
    geolocation = std::make_shared<ScriptedGeolocation>();
    geolocation->enabled = false;
    const auto controller = make();
    controller->acquirePosition();
    ASSERT_TRUE(processEventsUntil([&] { return controller->servicesOff(); }));
    EXPECT_EQ(controller->statusText(), QStringLiteral("เปิดตำแหน่งก่อนส่ง"));
}

TEST_F(SendLocationControllerTest, TheDevicePositionGoesOutWithItsAccuracyAndAMovedPointWithout) {
    const LanguageScope language(Language::english);
    geolocation->answers = {bangkok};
    auto controller = make();
    controller->acquirePosition();
    ASSERT_TRUE(processEventsUntil([&] { return controller->canSend(); }));
    EXPECT_EQ(controller->coordinatesText(), QStringLiteral("13.75633, 100.00000"));
    controller->send();
    EXPECT_TRUE(controller->sending());
    EXPECT_FALSE(controller->canSend());
    ASSERT_TRUE(processEventsUntil([&] { return finished == 1; }));
    ASSERT_EQ(sentLocations().size(), 1);
    EXPECT_EQ(sentLocations().last(), (QJsonObject{{"msgtype", "m.location"},
                                                   {"body", "Location"},
                                                   {"geo_uri", "geo:13.7563309,100.0;u=12.5"}}));

    geolocation->answers = {bangkok};
    controller = make();
    controller->acquirePosition();
    ASSERT_TRUE(processEventsUntil([&] { return controller->canSend(); }));
    controller->movePicked(13.75, 100.5018);
    EXPECT_EQ(controller->coordinatesText(), QStringLiteral("13.75000, 100.50180"));
    controller->send();
    ASSERT_TRUE(processEventsUntil([&] { return finished == 2; }));
    ASSERT_EQ(sentLocations().size(), 2);
    EXPECT_EQ(sentLocations().last(), (QJsonObject{{"msgtype", "m.location"},
                                                   {"body", "Location"},
                                                   {"geo_uri", "geo:13.75,100.5018"}}));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(SendLocationControllerTest, AReplyTargetIsRepliedToAndThenCleared) {
    const QString target =
        homeserver.sendTextMessage(roomId, bob, QStringLiteral("Where are you?"));
    ASSERT_TRUE(processEventsUntil(
        [&] { return room->lastEvent() && room->lastEvent()->eventId == target; }));
    geolocation->answers = {bangkok};
    const auto controller = make(*room->lastEvent());
    controller->acquirePosition();
    ASSERT_TRUE(processEventsUntil([&] { return controller->canSend(); }));
    controller->send();
    ASSERT_TRUE(processEventsUntil([&] { return finished == 1; }));
    ASSERT_EQ(sentLocations().size(), 1);
    EXPECT_EQ(sentLocations()
                  .last()
                  .value("m.relates_to")
                  .toObject()
                  .value("m.in_reply_to")
                  .toObject()
                  .value("event_id")
                  .toString(),
              target);
    EXPECT_EQ(cancelledReplies, QStringList{target});
}

TEST_F(SendLocationControllerTest, ClosingWhileLookingLeavesNothingBehind) {
    geolocation->hold = true;
    geolocation->answers = {bangkok};
    auto controller = make();
    QSignalSpy changes(controller.get(), &SendLocationController::changed);
    controller->acquirePosition();
    ASSERT_TRUE(processEventsUntil([&] { return geolocation->asked.size() == 1; }));
    controller->close();
    geolocation->gate.open();
    ASSERT_TRUE(processEventsUntil([&] { return geolocation->answers.isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(controller->hasPosition());
    EXPECT_TRUE(controller->looking());
    controller->send();
    EXPECT_TRUE(sentLocations().isEmpty());
    // The controller may go before the source answers.
    geolocation = std::make_shared<ScriptedGeolocation>();
    geolocation->hold = true;
    geolocation->answers = {bangkok};
    controller = make();
    controller->acquirePosition();
    ASSERT_TRUE(processEventsUntil([&] { return geolocation->asked.size() == 1; }));
    controller.reset();
    geolocation->gate.open();
    ASSERT_TRUE(processEventsUntil([&] { return geolocation->answers.isEmpty(); }));
}

TEST_F(SendLocationControllerTest, AFailedSendKeepsTheDialogUsable) {
    geolocation->answers = {bangkok};
    const auto controller = make();
    controller->acquirePosition();
    ASSERT_TRUE(processEventsUntil([&] { return controller->canSend(); }));
    homeserver.server().setOutage(ScriptedResponse::matrixError(403, "M_FORBIDDEN", "No"));
    controller->send();
    ASSERT_TRUE(processEventsUntil([&] { return !errors.isEmpty(); }, 60000));
    homeserver.server().setOutage(std::nullopt);
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(controller->sending());
    EXPECT_TRUE(controller->canSend());
}

} // namespace
} // namespace zv
