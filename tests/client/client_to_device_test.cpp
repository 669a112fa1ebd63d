/*
 * Checks what happens to a to-device message when the homeserver refuses connections, answers with
 * an error or drops the connection. The fixture points the client's homeserver address either at
 * the fake server or at a dead address, so a failed send leaves an entry in the database queue. A
 * test then brings the server back and sends again or flushes. The results are read from the
 * requests the fake server recorded, the entries left in the queue and the warnings in the shared
 * logger, which is cleared around each test.
 */
#include "api/json_text.h"
#include "api/logger.h"
#include "api/network_http_client.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "support/client_test_fixture.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/fake_homeserver.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zv {
namespace {

using testing::await;
using testing::RecordedRequest;
using testing::ScriptedResponse;

using Messages = QMap<QString, QMap<QString, QJsonObject>>;

// Nests user, device and content the way sendToDevice takes them, always for the one device "DEV".
Messages messageTo(const QString &user, const QString &body) {
    return {{user, {{QStringLiteral("DEV"), QJsonObject{{QStringLiteral("body"), body}}}}}};
}

// Builds the request body expected on the wire. For messageTo("@bob:localhost", "first") it gives
// {"messages": {"@bob:localhost": {"DEV": {"body": "first"}}}}.
QJsonObject bodyOf(const Messages &messages) {
    QJsonObject users;
    for (auto user = messages.cbegin(); user != messages.cend(); ++user) {
        QJsonObject devices;
        for (auto device = user->cbegin(); device != user->cend(); ++device) {
            devices.insert(device.key(), device.value());
        }
        users.insert(user.key(), devices);
    }
    return QJsonObject{{QStringLiteral("messages"), users}};
}

// A signed-in client (session set directly, no sync) whose homeserver can be switched
// between the fake homeserver and an address that refuses connections.
class ClientToDeviceTest : public testing::ClientTestFixture {
protected:
    void SetUp() override {
        ClientTestFixture::SetUp();
        client->bearerToken = QStringLiteral("token");
        {
            // The server lives only for this block. Its address is read while it runs, and once it
            // is destroyed nothing listens there, so later connections are refused.
            testing::FakeHttpServer gone;
            refusing = gone.baseUrl();
        }
        // Default answer for every send. Tests that need a failure add a reply or a route for one
        // exact path, and the other paths still end here.
        homeserver.server().route(
            "PUT", QStringLiteral("/_matrix/client/v3/sendToDevice/*"),
            [](const RecordedRequest &) { return ScriptedResponse::json(QJsonObject{}); });
        // Setup may log too, so the entries are dropped to let warningsWith count only what the
        // test causes.
        Logger::instance().entries.clear();
    }

    void TearDown() override {
        ClientTestFixture::TearDown();
        // The logger is a singleton shared by the whole process, so entries left here would show
        // up in the next test.
        Logger::instance().entries.clear();
    }

    void serverDown() { client->homeserver = refusing; }
    void serverUp() { client->homeserver = homeserver.baseUrl(); }

    // Sends while the server refuses connections; the message is queued.
    void sendWhileDown(const QString &type, const QString &txnId, const Messages &messages) {
        // The client stays on the refusing address after this returns, so a test must call
        // serverUp() before it expects a delivery.
        serverDown();
        // The send both queues the message and reports the failure, so the exception is expected
        // even though nothing is lost.
        EXPECT_THROW(await(client->sendToDevice(type, txnId, messages)), std::exception);
    }

    QList<RecordedRequest> toDeviceRequests() {
        return homeserver.server().requests(QStringLiteral("/_matrix/client/v3/sendToDevice/"));
    }

    QStringList sentPaths() {
        QStringList paths;
        for (const RecordedRequest &r : toDeviceRequests()) {
            // Cuts the fixed prefix and leaves type and transaction id:
            // "/_matrix/client/v3/sendToDevice/m.a/t1" becomes "m.a/t1".
            paths.append(
                r.decodedPath.mid(QStringLiteral("/_matrix/client/v3/sendToDevice/").size()));
        }
        return paths;
    }

    // Reads the box directly instead of through getToDeviceEventQueue, so that a test can check
    // the keys and the raw stored fields.
    QList<std::pair<QString, QJsonObject>> storedQueue() {
        QList<std::pair<QString, QJsonObject>> entries;
        for (const auto &entry : await(client->database().toDeviceQueueBox().getAllValues())) {
            entries.append(entry);
        }
        return entries;
    }

    // Compares only the start of the message, because some of the warnings end in an error text or
    // a size that the tests do not fix.
    int warningsWith(const QString &text) {
        int count = 0;
        for (const LogEvent &e : Logger::instance().entries) {
            if (e.level == LogLevel::warning && e.message.startsWith(text)) {
                ++count;
            }
        }
        return count;
    }

    QUrl refusing;
};

TEST_F(ClientToDeviceTest, FailedMessageIsQueuedAndGoesOutFirstWithItsTransactionId) {
    const Messages first = messageTo(QStringLiteral("@bob:localhost"), QStringLiteral("first"));
    sendWhileDown(QStringLiteral("m.room_key_request"), QStringLiteral("txn1"), first);

    EXPECT_EQ(warningsWith(QStringLiteral(
                  "[Client] Problem while sending to_device event, retrying later...")),
              1);
    const auto queued = storedQueue();
    ASSERT_EQ(queued.size(), 1);
    // The entry is keyed by the time of the failure in milliseconds. The fake clock has not moved
    // since, so the key can be computed here.
    EXPECT_EQ(queued[0].first, QString::number(clock->nowMs()));
    EXPECT_EQ(queued[0].second.value(QLatin1String("type")), QStringLiteral("m.room_key_request"));
    EXPECT_EQ(queued[0].second.value(QLatin1String("txn_id")), QStringLiteral("txn1"));
    // The content is stored as JSON text and holds only the map of users, without the outer
    // "messages" object, so that object is taken off the expected body.
    EXPECT_EQ(decodeJsonObject(queued[0].second.value(QLatin1String("content")).toString()),
              bodyOf(first).value(QLatin1String("messages")).toObject());

    serverUp();
    const Messages second = messageTo(QStringLiteral("@carol:localhost"), QStringLiteral("second"));
    // This one call produces two requests: the queued txn1 goes out before txn2, and its entry is
    // then removed from the queue.
    await(client->sendToDevice(QStringLiteral("m.dummy"), QStringLiteral("txn2"), second));

    const auto requests = toDeviceRequests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(sentPaths(), QStringList({QStringLiteral("m.room_key_request/txn1"),
                                        QStringLiteral("m.dummy/txn2")}));
    EXPECT_EQ(requests[0].method, "PUT");
    EXPECT_EQ(requests[0].json(), bodyOf(first));
    EXPECT_EQ(requests[1].json(), bodyOf(second));
    EXPECT_TRUE(storedQueue().isEmpty());
}

TEST_F(ClientToDeviceTest, TwoMessagesQueuedInOneMillisecondBothArriveInOrder) {
    // The clock does not move between the two failures.
    sendWhileDown(QStringLiteral("m.a"), QStringLiteral("t1"),
                  messageTo(QStringLiteral("@bob:localhost"), QStringLiteral("one")));
    sendWhileDown(QStringLiteral("m.b"), QStringLiteral("t2"),
                  messageTo(QStringLiteral("@bob:localhost"), QStringLiteral("two")));
    const auto queued = storedQueue();
    ASSERT_EQ(queued.size(), 2);
    // Both failures happen at the same clock time. If the keys were equal, the second entry would
    // replace the first in the box.
    EXPECT_NE(queued[0].first, queued[1].first);

    serverUp();
    await(client->flushToDeviceQueue());
    EXPECT_EQ(sentPaths(), QStringList({QStringLiteral("m.a/t1"), QStringLiteral("m.b/t2")}));
    EXPECT_TRUE(storedQueue().isEmpty());
}

TEST_F(ClientToDeviceTest, EntryRefusedWithAMatrixErrorIsDroppedAndTheFlushGoesOn) {
    sendWhileDown(QStringLiteral("m.a"), QStringLiteral("t1"),
                  messageTo(QStringLiteral("@bob:localhost"), QStringLiteral("secret-one")));
    // Gives the second entry a later time than the first, so here the order does not depend on how
    // equal times are told apart.
    clock->advance(std::chrono::milliseconds(5));
    sendWhileDown(QStringLiteral("m.b"), QStringLiteral("t2"),
                  messageTo(QStringLiteral("@bob:localhost"), QStringLiteral("two")));
    // Only m.a/t1 gets the 400 answer. The two other sends fall through to the default route and
    // succeed.
    homeserver.server().enqueue(
        "PUT", QStringLiteral("/_matrix/client/v3/sendToDevice/m.a/t1"),
        ScriptedResponse::matrixError(400, QStringLiteral("M_UNKNOWN"), QStringLiteral("no")));
    // Drops the warnings of the two failed sends, so the counts below cover the flush alone.
    Logger::instance().entries.clear();

    serverUp();
    // The refused entry must not make this call fail: m.a is tried and dropped, m.b is delivered,
    // and then the new message follows.
    await(client->sendToDevice(QStringLiteral("m.c"), QStringLiteral("t3"),
                               messageTo(QStringLiteral("@bob:localhost"), QStringLiteral("new"))));
    EXPECT_EQ(sentPaths(), QStringList({QStringLiteral("m.a/t1"), QStringLiteral("m.b/t2"),
                                        QStringLiteral("m.c/t3")}));
    EXPECT_EQ(warningsWith(QStringLiteral("[To-Device] failed to to_device message from the "
                                          "queue to the server. Ignoring error: ")),
              1);
    // Type, recipients and size, never the payload: to-device messages carry keys.
    EXPECT_EQ(warningsWith(QStringLiteral("[To-Device] Dropped the queued m.a event for 1 "
                                          "device (")),
              1);
    for (const LogEvent &e : Logger::instance().entries) {
        EXPECT_FALSE(e.text().contains(QStringLiteral("secret-one"))) << e.text().toStdString();
    }
    EXPECT_TRUE(storedQueue().isEmpty());
}

TEST_F(ClientToDeviceTest, TransportFailureMidFlushKeepsThatEntryAndTheRestInOrder) {
    // The clock stands still here as well, so the three entries share one millisecond and their
    // order must survive that.
    for (const char *txn : {"t1", "t2", "t3"}) {
        sendWhileDown(QStringLiteral("m.a"), QString::fromLatin1(txn),
                      messageTo(QStringLiteral("@bob:localhost"), QString::fromLatin1(txn)));
    }
    // Dropping the connection is a transport failure, not an answer from the server. So t1 is
    // delivered and leaves the queue, while t2 has to stay for a later try.
    homeserver.server().route("PUT", QStringLiteral("/_matrix/client/v3/sendToDevice/m.a/t2"),
                              [](const RecordedRequest &) { return ScriptedResponse::drop(); });
    serverUp();
    // Unlike an error answer from the server, a transport failure ends the flush and reaches the
    // caller.
    EXPECT_THROW(await(client->flushToDeviceQueue()), std::exception);
    const auto queued = storedQueue();
    ASSERT_EQ(queued.size(), 2);
    QStringList left;
    // Read through the queue's own accessor this time, because the order in which entries would be
    // sent again is what counts.
    for (const auto &entry : await(client->database().getToDeviceEventQueue())) {
        left.append(entry.txnId);
    }
    EXPECT_EQ(left, QStringList({QStringLiteral("t2"), QStringLiteral("t3")}));
}

TEST_F(ClientToDeviceTest, MessageToUsersAddressesAllTheirDevicesInOneRequest) {
    serverUp();
    const QJsonObject content{{QStringLiteral("signal"), 1}};
    await(client->sendToDeviceOfUsers(
        {QStringLiteral("@bob:localhost"), QStringLiteral("@carol:localhost")},
        QStringLiteral("com.zavivari.signal"), content));
    const auto requests = toDeviceRequests();
    ASSERT_EQ(requests.size(), 1);
    // In the Matrix protocol "*" in place of a device id addresses all devices of a user, so no
    // device list is needed and both users fit in one request.
    const QJsonObject all{{QStringLiteral("*"), content}};
    EXPECT_EQ(requests[0].json(),
              (QJsonObject{{QStringLiteral("messages"),
                            QJsonObject{{QStringLiteral("@bob:localhost"), all},
                                        {QStringLiteral("@carol:localhost"), all}}}}));
}

} // namespace
} // namespace zv
