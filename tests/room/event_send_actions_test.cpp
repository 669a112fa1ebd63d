/*
 * Checks what can be done with an own event after sending: trying again, cancelling a failed send,
 * and redacting a message along with its edits. The client talks to a test homeserver that records
 * requests and can be given a scripted reply for a path, so the tests judge both the stored events
 * and the exact PUTs made. A failed event lives in the store under its transaction id, and
 * resending uses that same id. Redaction takes one request or several, depending on a feature the
 * server announces.
 */
#include "api/exception.h"
#include "room/event_texts.h"
#include "room/room.h"
#include "signed_in_room_fixture.h"
#include "support/language_scope.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace zv {
namespace {

using namespace testing;

const QString clientPrefix = QStringLiteral("/_matrix/client/v3");

// Gives the message of the exception that run throws, or an empty string when it returns normally.
QString errorText(const std::function<void()> &run) {
    try {
        run();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

class EventSendActionsTest : public SignedInRoomFixture {
protected:
    void SetUp() override {
        SignedInRoomFixture::SetUp();
        initAndSync();
    }

    // The transaction id ends the path. Matrix servers use it to recognise a repeated request,
    // which is why a resend must go to this same path.
    QString sendPath(const QString &type, const QString &txid) const {
        return clientPrefix + "/rooms/" + roomId + "/send/" + type + "/" + txid;
    }

    // An own event whose one PUT the server refused, as the store holds it.
    Event failedEvent(const QString &type, const QJsonObject &content, const QString &txid) {
        // The refusal is queued before sending and covers a single PUT, so a later resend to the
        // same path gets the server's normal answer.
        homeserver.server().enqueue("PUT", sendPath(type, txid),
                                    ScriptedResponse::matrixError(500, "M_UNKNOWN", "down"));
        SendEventOptions options;
        options.type = type;
        options.txid = txid;
        // A refused send gives an empty result instead of throwing. There is no event id from the
        // server yet, so the store is asked by transaction id.
        EXPECT_FALSE(await(room->sendEvent(content, options)));
        const std::optional<Event> stored = await(room->getEventById(txid));
        EXPECT_TRUE(stored);
        EXPECT_EQ(stored ? stored->status : EventStatus::synced, EventStatus::error);
        // ASSERT macros need a function returning void, so a missing event is reported above and
        // an empty one is returned here.
        return stored.value_or(Event());
    }

    // Keeps the order in which the requests arrived, which the redaction tests rely on.
    QList<RecordedRequest> putsTo(const QString &prefix) const {
        QList<RecordedRequest> puts;
        for (const RecordedRequest &request : homeserver.server().requests(prefix)) {
            if (request.method == "PUT") {
                puts.append(request);
            }
        }
        return puts;
    }

    QString ownEvent(const QString &body) {
        return homeserver.sendTextMessage(roomId, alice, body);
    }

    QString edit(const QString &of, const QString &body) {
        // An edit is an event of its own that points at the original with m.replace. The new text
        // is in m.new_content, and the body with "* " is the fallback for clients that do not know
        // edits.
        return homeserver.appendEvent(
            roomId, alice, QStringLiteral("m.room.message"),
            QJsonObject{
                {"msgtype", "m.text"},
                {"body", QString("* " + body)},
                {"m.new_content", QJsonObject{{"msgtype", "m.text"}, {"body", body}}},
                {"m.relates_to", QJsonObject{{"rel_type", "m.replace"}, {"event_id", of}}}});
    }

    // The transaction id after the last slash is not known to the tests, so they match by prefix.
    // The slash keeps an id from matching a longer one that begins the same way.
    QString redactPathOf(const QString &eventId) const {
        return clientPrefix + "/rooms/" + roomId + "/redact/" + eventId + "/";
    }
};

TEST_F(EventSendActionsTest, AFailedEventGoesAgainUnderItsOwnTypeAndTransactionId) {
    struct Case {
        const char *name;
        QString type;
        QJsonObject content;
    };
    // The image already has a url, so its upload was finished and only the event itself failed. It
    // can go again like any text.
    const Case cases[] = {
        {"text", QStringLiteral("m.room.message"), {{"msgtype", "m.text"}, {"body", "hello"}}},
        {"reaction",
         QStringLiteral("m.reaction"),
         {{"m.relates_to",
           QJsonObject{{"rel_type", "m.annotation"}, {"event_id", "$x"}, {"key", "👍"}}}}},
        {"poll vote",
         QStringLiteral("org.matrix.msc3381.poll.response"),
         {{"m.relates_to", QJsonObject{{"rel_type", "m.reference"}, {"event_id", "$poll"}}},
          {"org.matrix.msc3381.poll.response", QJsonObject{{"answers", QJsonArray{"1"}}}}}},
        {"file failed at the final PUT",
         QStringLiteral("m.room.message"),
         {{"msgtype", "m.image"}, {"body", "a.png"}, {"url", "mxc://localhost/a"}}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own id, so that its two PUTs and its stored event are not mixed with
        // those of another case.
        const QString txid = QStringLiteral("resend-%1").arg(++n);
        const Event failed = failedEvent(c.type, c.content, txid);
        const std::optional<QString> eventId = await(failed.resend());
        EXPECT_TRUE(eventId);
        const QList<RecordedRequest> puts = putsTo(sendPath(c.type, txid));
        ASSERT_EQ(puts.size(), 2) << "the refused one and the new one, both under the old id";
        // The second body equals the original content, so nothing the client keeps for itself
        // about the failure is sent along.
        EXPECT_EQ(QJsonDocument::fromJson(puts.last().body).object(), c.content);
        // After success the event is found under the id the server gave it.
        const std::optional<Event> stored = await(room->getEventById(eventId.value_or("")));
        ASSERT_TRUE(stored);
        EXPECT_TRUE(isSent(stored->status));
    }
}

TEST_F(EventSendActionsTest, AnEventOnItsWayOrSentIsNotSentAgain) {
    for (const EventStatus status :
         {EventStatus::sending, EventStatus::sent, EventStatus::synced}) {
        SCOPED_TRACE(toText(status).toStdString());
        const Event event(QJsonObject{{"msgtype", "m.text"}, {"body", "hi"}},
                          QStringLiteral("m.room.message"), QStringLiteral("txn-on-its-way"), alice,
                          QDateTime::currentDateTimeUtc(), room.get(), status);
        // Compares the count of all room requests before and after, so an attempt under another
        // path would show up too.
        const int before = homeserver.server().requestCount(clientPrefix + "/rooms/");
        EXPECT_FALSE(await(event.resend()));
        EXPECT_EQ(homeserver.server().requestCount(clientPrefix + "/rooms/"), before);
    }
}

TEST_F(EventSendActionsTest, AFileThatNeverReachedTheServerIsCancelledWithAnError) {
    // Without a url in the content there is nothing on the server to point to, unlike the image
    // case above. Resending then throws and also removes the event from the store, and the single
    // PUT counted below is the refused one.
    const Event failed = failedEvent(QStringLiteral("m.room.message"),
                                     QJsonObject{{"msgtype", "m.file"}, {"body", "notes.txt"}},
                                     QStringLiteral("file-1"));
    EXPECT_EQ(errorText([&] { await(failed.resend()); }),
              "Can not try to send again. File is no longer cached.");
    EXPECT_FALSE(await(room->getEventById(QStringLiteral("file-1"))));
    EXPECT_EQ(putsTo(sendPath(QStringLiteral("m.room.message"), QStringLiteral("file-1"))).size(),
              1);
}

TEST_F(EventSendActionsTest, CancellingTheNewestFailedEventShowsACancelledSendInTheList) {
    // The order matters: the event that fails last becomes the room's last event, which the list
    // shows as its preview.
    const Event older =
        failedEvent(QStringLiteral("m.room.message"),
                    QJsonObject{{"msgtype", "m.text"}, {"body", "first"}}, QStringLiteral("old-1"));
    const Event newest = failedEvent(QStringLiteral("m.room.message"),
                                     QJsonObject{{"msgtype", "m.text"}, {"body", "second"}},
                                     QStringLiteral("new-1"));
    ASSERT_TRUE(room->lastEvent());
    ASSERT_EQ(room->lastEvent()->eventId, QStringLiteral("new-1"));

    await(older.cancelSend());
    EXPECT_FALSE(await(room->getEventById(QStringLiteral("old-1"))));
    ASSERT_TRUE(room->lastEvent());
    EXPECT_EQ(room->lastEvent()->eventId, QStringLiteral("new-1"));
    EXPECT_FALSE(room->lastEvent()->isRedacted()) << "an older one leaves the preview alone";

    await(newest.cancelSend());
    EXPECT_FALSE(await(room->getEventById(QStringLiteral("new-1"))));
    ASSERT_TRUE(room->lastEvent());
    const Event preview = *room->lastEvent();
    EXPECT_TRUE(preview.isRedacted());
    EXPECT_EQ(inLanguage(Language::english,
                         [&] { return toDisplayText(preview, AppEventLocalizations()); }),
              "Sending canceled");
    EXPECT_EQ(
        inLanguage(Language::thai, [&] { return toDisplayText(preview, AppEventLocalizations()); }),
        "ยกเลิกการส่งแล้ว");
}

TEST_F(EventSendActionsTest, ASentEventCannotBeCancelled) {
    // Built by hand with the status sent. Cancelling only removes a local event, so for one the
    // server already has it throws instead.
    const Event sent(QJsonObject{{"msgtype", "m.text"}, {"body", "out"}},
                     QStringLiteral("m.room.message"), QStringLiteral("$out"), alice,
                     QDateTime::currentDateTimeUtc(), room.get(), EventStatus::sent);
    EXPECT_EQ(errorText([&] { await(sent.cancelSend()); }),
              "Can only delete events which are not sent yet!");
}

TEST_F(EventSendActionsTest, ARedactionWithEditsIsOneRequestWhereTheServerOffersIt) {
    // With this feature announced, the server itself redacts related events of the types named in
    // the request.
    homeserver.setUnstableFeatures(QJsonObject{{"org.matrix.msc3912", true}});
    const QString message = ownEvent(QStringLiteral("typo"));
    const QString fix = edit(message, QStringLiteral("fixed"));
    RedactEventOptions options;
    options.withRelations = true;
    options.reason = QStringLiteral("oops");
    EXPECT_TRUE(await(room->redactEvent(message, options)));

    // The prefix covers every redaction in the room, so a count of one proves that the edit got no
    // request of its own.
    const QList<RecordedRequest> puts = putsTo(clientPrefix + "/rooms/" + roomId + "/redact/");
    ASSERT_EQ(puts.size(), 1);
    EXPECT_TRUE(puts.first().decodedPath.startsWith(redactPathOf(message)));
    EXPECT_EQ(QJsonDocument::fromJson(puts.first().body).object(),
              (QJsonObject{{"reason", "oops"}, {"with_rel_types", QJsonArray{"m.replace"}}}));
    // Relations are looked up under the v1 path, so zero requests there means the client did not
    // search for the edits first.
    EXPECT_EQ(homeserver.server().requestCount(QStringLiteral("/_matrix/client/v1/rooms/")), 0);
    // The server took the edit along.
    bool editRedacted = false;
    for (const QJsonObject &event : homeserver.roomEvents(roomId)) {
        editRedacted |= event.value("redacts").toString() == fix;
    }
    EXPECT_TRUE(editRedacted);
}

TEST_F(EventSendActionsTest, WithoutTheFeatureEachEditGoesFirstThenTheEvent) {
    const QString message = ownEvent(QStringLiteral("typo"));
    const QString first = edit(message, QStringLiteral("fix 1"));
    const QString second = edit(message, QStringLiteral("fix 2"));
    RedactEventOptions options;
    options.withRelations = true;
    EXPECT_TRUE(await(room->redactEvent(message, options)));

    const QList<RecordedRequest> puts = putsTo(clientPrefix + "/rooms/" + roomId + "/redact/");
    ASSERT_EQ(puts.size(), 3);
    // The edits go from newest to oldest and the message comes last, so it is still in place while
    // its edits are being removed.
    EXPECT_TRUE(puts[0].decodedPath.startsWith(redactPathOf(second)));
    EXPECT_TRUE(puts[1].decodedPath.startsWith(redactPathOf(first)));
    EXPECT_TRUE(puts[2].decodedPath.startsWith(redactPathOf(message)));
    for (const RecordedRequest &put : puts) {
        EXPECT_FALSE(QJsonDocument::fromJson(put.body).object().contains("with_rel_types"));
    }
}

TEST_F(EventSendActionsTest, ARateLimitedEditIsRedactedAgainOnceAfterTheWait) {
    const QString message = ownEvent(QStringLiteral("typo"));
    const QString fix = edit(message, QStringLiteral("fixed"));
    // Only the edit's first redaction is answered with 429. Its retry and the message's redaction
    // get normal answers.
    homeserver.server().enqueue("PUT", clientPrefix + "/rooms/{roomId}/redact/" + fix + "/{txnId}",
                                ScriptedResponse::json(QJsonObject{{"errcode", "M_LIMIT_EXCEEDED"},
                                                                   {"error", "Too many requests"},
                                                                   {"retry_after_ms", 3000}},
                                                       429));
    RedactEventOptions options;
    options.withRelations = true;
    bool done = false;
    // Awaiting here would hang, since the redaction sleeps on the test clock that only this test
    // moves on. The values are parameters and not captures because the lambda object is gone after
    // this statement, while parameters live on in the coroutine's frame.
    runDetached([](std::shared_ptr<Room> room, QString id, RedactEventOptions options,
                   bool *done) -> QCoro::Task<void> {
        co_await room->redactEvent(id, options);
        *done = true;
    }(room, message, options, &done));
    // One sleeper on the clock shows that the 429 has been handled and the wait has begun.
    // Advancing the clock sooner would be too early to wake it.
    ASSERT_TRUE(processEventsUntil([&] { return clock->sleepers() == 1; }));
    EXPECT_EQ(putsTo(redactPathOf(fix)).size(), 1);
    // The message has to wait for its edit: a rate limit holds up the whole sequence instead of
    // skipping a step.
    EXPECT_EQ(putsTo(redactPathOf(message)).size(), 0);
    clock->advance(std::chrono::milliseconds(3000));
    ASSERT_TRUE(processEventsUntil([&] { return done; }));
    // The refused try and one retry for the edit, then a single redaction for the message.
    EXPECT_EQ(putsTo(redactPathOf(fix)).size(), 2);
    EXPECT_EQ(putsTo(redactPathOf(message)).size(), 1);
}

} // namespace
} // namespace zv
