#include "company/service_messages/service_message_center.h"
#include "support/event_json.h"
#include "support/signed_in_client_fixture.h"
#include "support/sync_fixture_builder.h"

#include <QHash>
#include <QJsonArray>
#include <QVariant>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::processEventsUntil;

const QString bot = QStringLiteral("@zavivari:localhost");
const QString serviceRoom = QStringLiteral("!service:localhost");

// The installation's preferences, kept in memory.
class MemoryPreferences : public ServiceMessagePreferences {
public:
    std::optional<QStringList> getStringList(const QString &key) const override {
        return values.contains(key) ? std::optional(values.value(key).toStringList())
                                    : std::nullopt;
    }
    std::optional<qint64> getInteger(const QString &key) const override {
        return values.contains(key) ? std::optional(values.value(key).toLongLong()) : std::nullopt;
    }
    std::optional<bool> getBool(const QString &key) const override {
        return values.contains(key) ? std::optional(values.value(key).toBool()) : std::nullopt;
    }
    QCoro::Task<void> setStringList(QString key, QStringList value) override {
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<void> setInteger(QString key, qint64 value) override {
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<void> setBool(QString key, bool value) override {
        values.insert(key, value);
        co_return;
    }

    QHash<QString, QVariant> values;
};

class ServiceMessageCenterTest : public testing::SignedInClientFixture {
protected:
    void SetUp() override {
        SignedInClientFixture::SetUp();
        testing::SyncFixtureBuilder sync(session.userId);
        sync.joined(serviceRoom).create(bot).member(bot).member(session.userId);
        sync.applyTo(*client);
        center = std::make_unique<ServiceMessageCenter>(preferences, clock);
        center->setDisplayAllowed(true);
    }

    void TearDown() override {
        center.reset();
        SignedInClientFixture::TearDown();
    }

    qint64 nowMs() const { return clock->now().toMSecsSinceEpoch(); }

    QJsonObject botEvent(const QJsonObject &content, qint64 agoMs = 1000) {
        return testing::roomEventJson("m.room.message",
                                      QStringLiteral("$bot%1").arg(++eventCounter), bot,
                                      nowMs() - agoMs, content);
    }
    QJsonObject loginCode(const QString &code, qint64 agoMs = 1000) {
        return botEvent({{"msgtype", "m.text"},
                         {"com.zavivari.login_code",
                          QJsonObject{{"code", code}, {"expires_at", nowMs() + 300'000}}}},
                        agoMs);
    }
    QJsonObject notice(const QString &device, qint64 atAgoMs) {
        return botEvent({{"msgtype", "m.text"},
                         {"com.zavivari.security_notice", QJsonObject{{"device_name", device},
                                                                      {"ip", "203.0.113.7"},
                                                                      {"at", nowMs() - atAgoMs}}}},
                        atAgoMs);
    }
    QJsonObject approval(const QString &status) {
        return botEvent(
            {{"msgtype", "com.zavivari.login_approval"},
             {"com.zavivari.login_approval", QJsonObject{{"request_id", "req-1"},
                                                         {"display_name", "Alice"},
                                                         {"device_name", "Laptop"},
                                                         {"created_at", nowMs() - 1000},
                                                         {"expires_at", nowMs() + 120'000},
                                                         {"status", status}}}});
    }

    // Events as they would come from sync, read by the centre once it has scanned.
    void receive(const QJsonArray &events) {
        applyTimeline(serviceRoom, events);
        QCoreApplication::processEvents();
        await(center->rescanClient(*client));
    }

    Event eventIn(const QJsonObject &json) {
        return Event::fromJson(json, client->getRoomById(serviceRoom).get());
    }

    QString keyOf(const QJsonObject &event) {
        return serviceMessageKey(*client, serviceRoom, event.value("event_id").toString());
    }

    QStringList shown() {
        await(center->flushSaves());
        return preferences.getStringList(serviceMessagesShownKey(*client)).value_or(QStringList());
    }

    int eventCounter = 0;
    MemoryPreferences preferences;
    std::unique_ptr<ServiceMessageCenter> center;
};

TEST_F(ServiceMessageCenterTest, OnlyWellFormedBotMessagesAreServiceMessages) {
    const QJsonObject validNotice{{"device_name", "Phone"}, {"ip", "203.0.113.7"}, {"at", nowMs()}};
    const auto withCode = [&](const QJsonValue &code, const QJsonValue &expiresAt) {
        return QJsonObject{
            {"msgtype", "m.text"},
            {"com.zavivari.login_code", QJsonObject{{"code", code}, {"expires_at", expiresAt}}},
            {"com.zavivari.security_notice", validNotice}};
    };
    const auto approvalWithStatus = [&](const QString &status) {
        QJsonObject content = approval(status).value("content").toObject();
        return content;
    };
    struct Case {
        const char *name;
        QJsonObject content;
        std::optional<ServiceMessageKind> kind;
    };
    const qint64 later = nowMs() + 60'000;
    const Case cases[] = {
        {"six digits", withCode("123456", later), ServiceMessageKind::loginCode},
        {"five digits", withCode("12345", later), ServiceMessageKind::securityNotice},
        {"seven digits", withCode("1234567", later), ServiceMessageKind::securityNotice},
        {"a letter", withCode("12a456", later), ServiceMessageKind::securityNotice},
        {"a floating expiry", withCode("123456", double(later) + 0.5),
         ServiceMessageKind::securityNotice},
        {"a zero expiry", withCode("123456", 0), ServiceMessageKind::securityNotice},
        {"a notice without ip",
         {{"msgtype", "m.text"},
          {"com.zavivari.security_notice",
           QJsonObject{{"device_name", "Phone"}, {"ip", ""}, {"at", nowMs()}}}},
         std::nullopt},
        {"a pending approval", approvalWithStatus("pending"), ServiceMessageKind::loginApproval},
        {"a cancelled approval", approvalWithStatus("cancelled"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto message = parseServiceMessage(eventIn(botEvent(c.content)), nullptr);
        ASSERT_EQ(message.has_value(), c.kind.has_value());
        if (message) {
            EXPECT_EQ(message->kind, *c.kind);
        }
    }
    // Not from the company bot.
    QJsonObject fromSomeone = loginCode("123456");
    fromSomeone.insert("sender", session.userId);
    EXPECT_FALSE(parseServiceMessage(eventIn(fromSomeone), nullptr));
}

TEST_F(ServiceMessageCenterTest, TheFirstStartShowsOnlyPendingApprovals) {
    const QJsonObject code = loginCode("123456");
    const QJsonObject oldNotice = notice("Phone", 60'000);
    const QJsonObject request = approval("pending");
    applyTimeline(serviceRoom, QJsonArray{code, oldNotice, request});
    center->attachClient(*client);
    QCoreApplication::processEvents();
    await(center->rescanClient(*client));

    ASSERT_TRUE(center->current());
    EXPECT_EQ(center->current()->kind, ServiceMessageKind::loginApproval);
    EXPECT_EQ(center->queuedCount(), 0);
    const QStringList marked = shown();
    EXPECT_TRUE(marked.contains(code.value("event_id").toString()));
    EXPECT_TRUE(marked.contains(oldNotice.value("event_id").toString()));
    EXPECT_EQ(preferences.getBool(serviceMessagesHistoryKey(*client)), true);
}

TEST_F(ServiceMessageCenterTest, DisposeDropsEveryClientWithItsMessagesAndItsListeners) {
    const QJsonObject request = approval("pending");
    applyTimeline(serviceRoom, QJsonArray{request});
    center->attachClient(*client);
    QCoreApplication::processEvents();
    await(center->rescanClient(*client));
    ASSERT_TRUE(center->current());
    int changes = 0;
    QObject::connect(center.get(), &ServiceMessageCenter::changed, [&] { ++changes; });

    center->dispose();
    EXPECT_TRUE(center->isDisposed());
    EXPECT_FALSE(center->isAttached(*client));
    EXPECT_FALSE(center->current());
    EXPECT_FALSE(center->hasPendingMessage());
    EXPECT_EQ(center->queuedCount(), 0);
    EXPECT_EQ(center->noticeGroupSize(keyOf(request)), 0);

    // Later events and a second dispose change nothing and wake nobody.
    center->onTimelineEvent(*client, eventIn(approval("pending")));
    const auto later = parseServiceMessage(eventIn(approval("pending")), nullptr);
    ASSERT_TRUE(later);
    center->addMessage(*later);
    center->dispose();
    QCoreApplication::processEvents();
    EXPECT_FALSE(center->hasPendingMessage());
    EXPECT_EQ(changes, 0);
}

TEST_F(ServiceMessageCenterTest, NewerMessagesSupersedeOlderOnesAndOwnSignInsAreQuiet) {
    preferences.values.insert(serviceMessagesHistoryKey(*client), true);
    center->noteSignedIn(*client, clock->now().addSecs(-120));
    center->attachClient(*client);
    QCoreApplication::processEvents();
    await(center->rescanClient(*client));

    // Two codes: only the newer is ever current, the older is marked shown.
    const QJsonObject older = loginCode("111111", 5000);
    const QJsonObject newer = loginCode("222222", 2000);
    receive(QJsonArray{older, newer});
    ASSERT_TRUE(center->current());
    EXPECT_EQ(center->current()->code, QStringLiteral("222222"));
    EXPECT_EQ(center->queuedCount(), 0);
    EXPECT_TRUE(shown().contains(older.value("event_id").toString()));

    // A sign-in notice within 30 s of this installation's own sign-in is about that sign-in.
    struct Case {
        const char *name;
        qint64 atAfterSignInMs;
        bool queued;
    };
    const Case cases[] = {{"30 s after", 30'000, false}, {"30.001 s after", 30'001, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject event = notice(QStringLiteral("Tablet"), 120'000 - c.atAfterSignInMs);
        receive(QJsonArray{event});
        const bool inQueue =
            center->queuedCount() > 0 ||
            (center->current() && center->current()->kind == ServiceMessageKind::securityNotice);
        EXPECT_EQ(inQueue, c.queued);
    }

    // A sign-in after the code was sent withdraws the code; the newest notice takes the
    // earlier one into its group.
    const QJsonObject latest = notice(QStringLiteral("Office PC"), 500);
    receive(QJsonArray{latest});
    ASSERT_TRUE(center->current());
    EXPECT_EQ(serviceMessageKey(*center->current()), keyOf(latest));
    EXPECT_EQ(center->noticeGroupSize(keyOf(latest)), 1);
    EXPECT_EQ(center->queuedCount(), 0);
    EXPECT_TRUE(shown().contains(newer.value("event_id").toString()));
}

// The service chat is read through its notices: its read marker follows them, privately.
TEST_F(ServiceMessageCenterTest, TheServiceChatIsMarkedReadOnceItsNoticesWereSeen) {
    preferences.values.insert(serviceMessagesHistoryKey(*client), true);
    applyJoined(
        serviceRoom,
        QJsonObject{{"account_data",
                     QJsonObject{{"events", QJsonArray{QJsonObject{
                                                {"type", "m.marked_unread"},
                                                {"content", QJsonObject{{"unread", true}}}}}}}}});
    center->attachClient(*client);
    QCoreApplication::processEvents();
    await(center->rescanClient(*client));
    const auto readMarkers = [&] {
        return homeserver.server().requests(QStringLiteral("/_matrix/client/v3/rooms/") +
                                            serviceRoom + QStringLiteral("/read_markers"));
    };
    const int before = int(readMarkers().size());

    // While the login code waits to be shown, the chat stays unread.
    const QJsonObject code = loginCode("123456");
    receive(QJsonArray{code});
    ASSERT_TRUE(center->current());
    await(center->rescanClient(*client));
    EXPECT_EQ(readMarkers().size(), before);
    EXPECT_TRUE(client->getRoomById(serviceRoom)->isMarkedUnread());

    // Once it was closed: read at the newest event, not public, and no longer marked unread.
    center->closeCurrentNotice(keyOf(code));
    const QString codeId = code.value("event_id").toString();
    ASSERT_TRUE(processEventsUntil([&] { return readMarkers().size() > before; }));
    const QJsonObject body = readMarkers().last().json();
    EXPECT_EQ(body.value("m.fully_read").toString(), codeId);
    EXPECT_EQ(body.value("m.read.private").toString(), codeId);
    EXPECT_FALSE(body.contains("m.read"));
    const auto unreadWrites = [&] {
        QList<QJsonObject> bodies;
        for (const testing::RecordedRequest &request : homeserver.server().requests()) {
            if (request.method == "PUT" && request.decodedPath.endsWith("/m.marked_unread")) {
                bodies.append(request.json());
            }
        }
        return bodies;
    };
    ASSERT_TRUE(processEventsUntil([&] { return !unreadWrites().isEmpty(); }));
    EXPECT_EQ(unreadWrites().last(), QJsonObject({{"unread", false}}));
    EXPECT_FALSE(client->getRoomById(serviceRoom)->isMarkedUnread());

    // A failed request is tried again at the next refresh.
    const int afterFirst = int(readMarkers().size());
    homeserver.server().enqueue(
        "POST", QStringLiteral("/_matrix/client/v3/rooms/") + serviceRoom + "/read_markers",
        testing::ScriptedResponse::json(QJsonObject{{"errcode", "M_UNKNOWN"}}, 500));
    const QJsonObject later = notice(QStringLiteral("Tablet"), 500);
    receive(QJsonArray{later});
    ASSERT_TRUE(center->current());
    center->closeCurrentNotice(keyOf(later));
    ASSERT_TRUE(processEventsUntil([&] { return readMarkers().size() > afterFirst; }));
    // Each refresh after the failure came back asks again; none before it does.
    ASSERT_TRUE(processEventsUntil([&] {
        center->refresh();
        return readMarkers().size() > afterFirst + 1;
    }));
    EXPECT_EQ(readMarkers().size(), afterFirst + 2);
    EXPECT_EQ(readMarkers().last().json().value("m.fully_read").toString(),
              later.value("event_id").toString());
}

TEST_F(ServiceMessageCenterTest, ACodePreemptsTheNoticeWhoseGroupHoldsTheOlderOnes) {
    preferences.values.insert(serviceMessagesHistoryKey(*client), true);
    center->noteSignedIn(*client, clock->now().addSecs(-3600));
    center->attachClient(*client);
    QCoreApplication::processEvents();
    await(center->rescanClient(*client));

    // Three sign-ins: the newest is the notice, the two before it are in its group.
    const QJsonObject first = notice(QStringLiteral("Phone"), 30'000);
    const QJsonObject second = notice(QStringLiteral("Tablet"), 20'000);
    const QJsonObject third = notice(QStringLiteral("Office PC"), 10'000);
    receive(QJsonArray{first, second, third});
    ASSERT_TRUE(center->current());
    EXPECT_EQ(serviceMessageKey(*center->current()), keyOf(third));
    EXPECT_EQ(center->noticeGroupSize(keyOf(third)), 2);
    EXPECT_EQ(center->queuedCount(), 0);

    // A login code takes the slot; the notice waits in the queue for it.
    const QJsonObject code = loginCode("123456", 500);
    receive(QJsonArray{code});
    ASSERT_TRUE(center->current());
    EXPECT_EQ(center->current()->kind, ServiceMessageKind::loginCode);
    EXPECT_EQ(center->queuedCount(), 1);
    center->closeCurrentNotice(keyOf(code));
    ASSERT_TRUE(center->current());
    EXPECT_EQ(serviceMessageKey(*center->current()), keyOf(third));
    EXPECT_EQ(center->noticeGroupSize(keyOf(third)), 2);
}

TEST_F(ServiceMessageCenterTest, AnApprovalEditedToDecidedIsWithdrawnAndMarkedShown) {
    preferences.values.insert(serviceMessagesHistoryKey(*client), true);
    center->attachClient(*client);
    QCoreApplication::processEvents();
    await(center->rescanClient(*client));
    const QJsonObject request = approval("pending");
    receive(QJsonArray{request});
    ASSERT_TRUE(center->current());
    ASSERT_EQ(center->current()->kind, ServiceMessageKind::loginApproval);

    QJsonObject decided = request.value("content").toObject();
    QJsonObject approvalObject = decided.value("com.zavivari.login_approval").toObject();
    approvalObject.insert("status", "approved");
    approvalObject.insert("decided_by", "@carol:localhost");
    decided.insert("com.zavivari.login_approval", approvalObject);
    const QJsonObject edit = botEvent(
        {{"msgtype", "com.zavivari.login_approval"},
         {"com.zavivari.login_approval", approvalObject},
         {"m.new_content", decided},
         {"m.relates_to", QJsonObject{{"rel_type", "m.replace"},
                                      {"event_id", request.value("event_id").toString()}}}},
        500);
    receive(QJsonArray{edit});
    EXPECT_FALSE(center->current());
    EXPECT_EQ(center->queuedCount(), 0);
    EXPECT_TRUE(shown().contains(request.value("event_id").toString()));
}

TEST_F(ServiceMessageCenterTest, ACodeThatExpiresWhileHiddenIsNeverShown) {
    preferences.values.insert(serviceMessagesHistoryKey(*client), true);
    center->setDisplayAllowed(false);
    center->attachClient(*client);
    QCoreApplication::processEvents();
    await(center->rescanClient(*client));
    const QJsonObject code = loginCode("654321");
    receive(QJsonArray{code});
    EXPECT_FALSE(center->current());
    EXPECT_EQ(center->queuedCount(), 1);

    clock->advance(std::chrono::minutes(6));
    center->setDisplayAllowed(true);
    EXPECT_FALSE(center->current());
    EXPECT_EQ(center->queuedCount(), 0);
    EXPECT_TRUE(shown().contains(code.value("event_id").toString()));
}

TEST_F(ServiceMessageCenterTest, AnApprovalWhoseDialogIsOpenLetsTheChatBeRead) {
    preferences.values.insert(serviceMessagesHistoryKey(*client), true);
    center->attachClient(*client);
    QCoreApplication::processEvents();
    await(center->rescanClient(*client));
    const auto readMarkers = [&] {
        return homeserver.server().requests(QStringLiteral("/_matrix/client/v3/rooms/") +
                                            serviceRoom + QStringLiteral("/read_markers"));
    };
    const QJsonObject request = approval("pending");
    receive(QJsonArray{request});
    ASSERT_TRUE(center->current());
    const int before = int(readMarkers().size());
    await(center->rescanClient(*client));
    EXPECT_EQ(readMarkers().size(), before) << "not read before its dialog showed";

    // On screen, still current: the chat is read up to the request.
    center->onNoticeShown(keyOf(request));
    ASSERT_TRUE(processEventsUntil([&] { return readMarkers().size() > before; }));
    EXPECT_TRUE(center->current());
    EXPECT_EQ(readMarkers().last().json().value("m.fully_read").toString(),
              request.value("event_id").toString());
}

TEST_F(ServiceMessageCenterTest, TheCompanyOwnerGetsNoNotices) {
    preferences.values.insert(serviceMessagesHistoryKey(*client), true);
    center->attachClient(*client);
    QCoreApplication::processEvents();
    await(center->rescanClient(*client));
    receive(QJsonArray{approval("pending")});
    ASSERT_TRUE(center->current());

    // The announcements room the own user created makes the user the owner, who reads the
    // service rooms as chats.
    testing::SyncFixtureBuilder sync(session.userId);
    sync.joined(QStringLiteral("news"))
        .create(session.userId)
        .member(session.userId)
        .canonicalAlias(QStringLiteral("#announcements:localhost"));
    sync.applyTo(*client);
    ASSERT_TRUE(client->isCompanyOwner());
    center->refresh();
    EXPECT_FALSE(center->current());
    EXPECT_EQ(center->queuedCount(), 0);
    receive(QJsonArray{loginCode("123456")});
    EXPECT_FALSE(center->current());
    EXPECT_EQ(center->queuedCount(), 0);
}

} // namespace
} // namespace zv
