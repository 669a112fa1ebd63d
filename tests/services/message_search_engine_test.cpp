#include "client/hidden_events.h"
#include "services/message_search_engine.h"
#include "support/passive_client_encryption.h"
#include "support/signed_in_client_fixture.h"

#include <QJsonDocument>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

namespace zv::testing {
namespace {

const QString bob = QStringLiteral("@bob:localhost");
const QString roomA = QStringLiteral("!a:localhost");
const QString roomB = QStringLiteral("!b:localhost");
const QString roomC = QStringLiteral("!c:localhost");

QString messagesPath(const QString &roomId) {
    return QStringLiteral("/_matrix/client/v3/rooms/%1/messages").arg(roomId);
}

QJsonObject createJson(const QString &eventId, qint64 ts) {
    return roomEventJson(QStringLiteral("m.room.create"), eventId, bob, ts,
                         QJsonObject{{QStringLiteral("creator"), bob}}, QString());
}

QJsonObject editJson(const QString &eventId, qint64 ts, const QString &edited,
                     const QString &body) {
    QJsonObject content = textContent(QStringLiteral("* ") + body);
    content.insert(QStringLiteral("m.new_content"), textContent(body));
    content.insert(QStringLiteral("m.relates_to"),
                   QJsonObject{{QStringLiteral("rel_type"), QStringLiteral("m.replace")},
                               {QStringLiteral("event_id"), edited}});
    return roomEventJson(QStringLiteral("m.room.message"), eventId, bob, ts, content);
}

class MessageSearchEngineTest : public SignedInClientFixture {
protected:
    // A joined room whose stored history is the events, with the token before them.
    void storeRoom(const QString &roomId, const QJsonArray &events,
                   const std::optional<QString> &prevBatch = std::nullopt) {
        QJsonObject timeline = eventList(events);
        if (prevBatch) {
            timeline.insert(QStringLiteral("prev_batch"), *prevBatch);
            timeline.insert(QStringLiteral("limited"), true);
        }
        applyJoined(roomId, QJsonObject{{QStringLiteral("timeline"), timeline}});
    }

    std::shared_ptr<MessageSearchSource> source(const QString &roomId,
                                                std::optional<QString> sender = std::nullopt) {
        // The fixture owns the client.
        const std::shared_ptr<Client> shared(client.get(), [](Client *) {});
        return std::make_shared<RoomMessageSearchSource>(shared, client->getRoomById(roomId),
                                                         std::move(sender));
    }

    // The history requests the server saw, in arrival order.
    QList<RecordedRequest> historyRequests() const {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : homeserver.server().requests()) {
            if (request.decodedPath.endsWith(QStringLiteral("/messages"))) {
                found.append(request);
            }
        }
        return found;
    }

    QStringList resultIds(const MessageSearchEngine &engine) const {
        QStringList ids;
        for (const MessageSearchResult &result : engine.sortedResults()) {
            ids.append(result.event.eventId);
        }
        return ids;
    }
};

TEST(SearchSnippet, CutsAWindowOfFortyCharactersAroundTheMatch) {
    const QString longText =
        QString(60, QLatin1Char('a')) + QStringLiteral(" Needle ") + QString(60, QLatin1Char('b'));
    // Thai letters with their marks are one character each; a flag is one character.
    const QString thai = QStringLiteral("สวัสดีครับ นัดประชุมพรุ่งนี้ตอนเก้าโมงเช้าที่ห้องใหญ่ชั้นสามของอาคาร");
    const QString flags = QString(30, QLatin1Char('x')) + QStringLiteral("🇹🇭 lunch 🇹🇭") +
                          QString(30, QLatin1Char('y'));
    struct Case {
        QString text;
        QString query;
        std::optional<SearchSnippet> expected;
    };
    const QList<Case> cases{
        {QStringLiteral("Lunch at noon?"), QStringLiteral("lunch"),
         SearchSnippet{QString(), QStringLiteral("Lunch"), QStringLiteral(" at noon?")}},
        {QStringLiteral("  many\n\n  spaces\there  "), QStringLiteral("SPACES"),
         SearchSnippet{QStringLiteral("many "), QStringLiteral("spaces"), QStringLiteral(" here")}},
        {longText, QStringLiteral("needle"),
         SearchSnippet{QStringLiteral("…") + QString(16, QLatin1Char('a')) + QLatin1Char(' '),
                       QStringLiteral("Needle"),
                       QLatin1Char(' ') + QString(16, QLatin1Char('b')) + QStringLiteral("…")}},
        {QStringLiteral("a+b (c) [d]"), QStringLiteral("(c)"),
         SearchSnippet{QStringLiteral("a+b "), QStringLiteral("(c)"), QStringLiteral(" [d]")}},
        {QStringLiteral("nothing here"), QStringLiteral("lunch"), std::nullopt},
        {QStringLiteral("text"), QStringLiteral("   "), std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(searchSnippetFor(c.text, c.query), c.expected) << c.text.toStdString();
    }

    // Counted in characters: the window holds 40 of them, whatever their code units.
    const auto graphemes = [](const QString &text) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        int count = 0;
        while (finder.toNextBoundary() >= 0) {
            ++count;
        }
        return count;
    };
    const std::optional<SearchSnippet> inThai = searchSnippetFor(thai, QStringLiteral("เก้าโมง"));
    ASSERT_TRUE(inThai);
    EXPECT_EQ(inThai->match, QStringLiteral("เก้าโมง"));
    EXPECT_TRUE(inThai->before.startsWith(QStringLiteral("…")));
    EXPECT_EQ(graphemes(inThai->before + inThai->match + inThai->after) -
                  (inThai->before.startsWith(QStringLiteral("…")) ? 1 : 0) -
                  (inThai->after.endsWith(QStringLiteral("…")) ? 1 : 0),
              40);
    const std::optional<SearchSnippet> nearFlags = searchSnippetFor(flags, QStringLiteral("lunch"));
    ASSERT_TRUE(nearFlags);
    EXPECT_EQ(nearFlags->before,
              QStringLiteral("…") + QString(15, QLatin1Char('x')) + QStringLiteral("🇹🇭 "));
    // 17 characters before the match, 5 of it, 18 after.
    EXPECT_EQ(nearFlags->after,
              QStringLiteral(" 🇹🇭") + QString(16, QLatin1Char('y')) + QStringLiteral("…"));
    // A match that starts inside a character takes the whole character.
    const std::optional<SearchSnippet> mark =
        searchSnippetFor(QStringLiteral("ก่อน"), QStringLiteral("่"));
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->match, QStringLiteral("ก่"));
}

TEST_F(MessageSearchEngineTest, FindsStoredMessagesNewestFirstWithEditsAndWithoutHiddenOnes) {
    storeRoom(roomA,
              {createJson(QStringLiteral("$createA"), 1000),
               messageJson(QStringLiteral("$a1"), bob, 2000, QStringLiteral("lunch plans")),
               messageJson(QStringLiteral("$a2"), bob, 3000, QStringLiteral("dinner plans")),
               editJson(QStringLiteral("$a3"), 4000, QStringLiteral("$a2"),
                        QStringLiteral("lunch after all")),
               messageJson(QStringLiteral("$a4"), bob, 5000, QStringLiteral("hidden lunch"))});
    storeRoom(
        roomB,
        {createJson(QStringLiteral("$createB"), 1000),
         messageJson(QStringLiteral("$b1"), bob, 2500, QStringLiteral("LUNCH!")),
         roomEventJson(
             QStringLiteral("m.reaction"), QStringLiteral("$b2"), bob, 2600,
             QJsonObject{{QStringLiteral("m.relates_to"),
                          QJsonObject{{QStringLiteral("rel_type"), QStringLiteral("m.annotation")},
                                      {QStringLiteral("event_id"), QStringLiteral("$b1")},
                                      {QStringLiteral("key"), QStringLiteral("lunch")}}}}),
         roomEventJson(QStringLiteral("m.room.topic"), QStringLiteral("$b3"), bob, 2700,
                       QJsonObject{{QStringLiteral("topic"), QStringLiteral("lunch")}},
                       QString())});
    storeRoom(roomC, {createJson(QStringLiteral("$createC"), 1000),
                      messageJson(QStringLiteral("$c1"), bob, 2500, QStringLiteral("no match"))});
    HiddenEvents::of(*client).apply(
        HiddenEvents::IdMap{{roomA, QStringList{QStringLiteral("$a4")}}});

    MessageSearchEngine engine;
    await(engine.search(QStringLiteral("  lunch "), {source(roomA), source(roomB), source(roomC)}));
    EXPECT_FALSE(engine.isBusy());
    EXPECT_EQ(engine.query(), QStringLiteral("lunch"));
    EXPECT_EQ(resultIds(engine),
              (QStringList{QStringLiteral("$a2"), QStringLiteral("$b1"), QStringLiteral("$a1")}))
        << "the edit is found through its message, reactions, state and hidden ones never";
    const QList<MessageSearchResult> results = engine.sortedResults();
    EXPECT_EQ(results[0].snippet,
              (SearchSnippet{QString(), QStringLiteral("lunch"), QStringLiteral(" after all")}));
    EXPECT_EQ(results[1].roomId, roomB);
    EXPECT_FALSE(engine.hasMore()) << "every room's store reached its beginning";
    EXPECT_TRUE(historyRequests().isEmpty())
        << "a store that reaches m.room.create asks the server nothing";

    await(engine.search(QStringLiteral("dinner"), {source(roomA)}));
    EXPECT_TRUE(engine.sortedResults().isEmpty()) << "an edited message is not found by old text";
    await(engine.search(QStringLiteral("l"), {source(roomA)}));
    EXPECT_TRUE(engine.sortedResults().isEmpty()) << "a one-letter query starts no search";
    EXPECT_FALSE(engine.isBusy());
}

TEST_F(MessageSearchEngineTest, PagesFortyAtATimeAndOrdersEqualTimesByEventId) {
    QJsonArray events{createJson(QStringLiteral("$create"), 1)};
    for (int i = 0; i < 90; ++i) {
        // Pairs share a time.
        events.append(messageJson(QStringLiteral("$m%1").arg(i, 3, 10, QLatin1Char('0')), bob,
                                  1000 + i / 2, QStringLiteral("report %1").arg(i)));
    }
    storeRoom(roomA, events);
    MessageSearchEngine engine;
    await(engine.search(QStringLiteral("report"), {source(roomA)}));
    const QStringList first = resultIds(engine);
    ASSERT_EQ(first.size(), 40);
    EXPECT_EQ(first.mid(0, 2), (QStringList{QStringLiteral("$m088"), QStringLiteral("$m089")}));
    EXPECT_TRUE(engine.hasMore());
    await(engine.searchMore());
    EXPECT_EQ(resultIds(engine).size(), 80);
    EXPECT_EQ(resultIds(engine).mid(0, 40), first);
    await(engine.searchMore());
    EXPECT_EQ(resultIds(engine).size(), 90);
    EXPECT_FALSE(engine.hasMore());
}

TEST_F(MessageSearchEngineTest, ReadsServerHistoryAfterTheStoreAndA500EndsOnlyThatRoom) {
    storeRoom(roomA, {messageJson(QStringLiteral("$a9"), bob, 9000, QStringLiteral("lunch a9"))},
              QStringLiteral("tA"));
    storeRoom(roomB, {messageJson(QStringLiteral("$b9"), bob, 8000, QStringLiteral("lunch b9"))},
              QStringLiteral("tB"));
    const QJsonObject page{
        {QStringLiteral("chunk"),
         QJsonArray{messageJson(QStringLiteral("$a5"), bob, 5000, QStringLiteral("old lunch")),
                    messageJson(QStringLiteral("$a4"), bob, 4000, QStringLiteral("older"))}},
        {QStringLiteral("start"), QStringLiteral("tA")},
        {QStringLiteral("end"), QStringLiteral("tA2")}};
    homeserver.server().enqueue("GET", messagesPath(roomA), ScriptedResponse::json(page));
    homeserver.server().enqueue(
        "GET", messagesPath(roomB),
        ScriptedResponse::matrixError(500, QStringLiteral("M_UNKNOWN"), QStringLiteral("boom")));

    MessageSearchEngine engine;
    await(engine.search(QStringLiteral("lunch"), {source(roomA), source(roomB)}));
    EXPECT_EQ(resultIds(engine),
              (QStringList{QStringLiteral("$a9"), QStringLiteral("$b9"), QStringLiteral("$a5")}));
    const QList<RecordedRequest> asked = historyRequests();
    ASSERT_EQ(asked.size(), 2);
    for (const RecordedRequest &request : asked) {
        EXPECT_EQ(request.queryValue(QStringLiteral("dir")), QStringLiteral("b"));
        EXPECT_EQ(request.queryValue(QStringLiteral("limit")), QStringLiteral("50"));
        EXPECT_EQ(QJsonDocument::fromJson(request.queryValue(QStringLiteral("filter")).toUtf8())
                      .object()
                      .value(QStringLiteral("types"))
                      .toArray(),
                  (QJsonArray{QStringLiteral("m.room.message"), QStringLiteral("m.room.encrypted"),
                              QStringLiteral("m.sticker")}));
    }
    EXPECT_TRUE(engine.hasMore()) << "room A goes on from its next token";

    homeserver.server().clearRequests();
    homeserver.server().enqueue(
        "GET", messagesPath(roomA),
        ScriptedResponse::json(QJsonObject{
            {QStringLiteral("chunk"),
             QJsonArray{messageJson(QStringLiteral("$a1"), bob, 1000, QStringLiteral("lunch a1"))}},
            {QStringLiteral("start"), QStringLiteral("tA2")}}));
    await(engine.searchMore());
    const QList<RecordedRequest> more = historyRequests();
    ASSERT_EQ(more.size(), 1) << "the failed room is not asked again";
    EXPECT_EQ(more[0].decodedPath, messagesPath(roomA));
    EXPECT_EQ(more[0].queryValue(QStringLiteral("from")), QStringLiteral("tA2"));
    EXPECT_EQ(resultIds(engine).last(), QStringLiteral("$a1"));
    EXPECT_FALSE(engine.hasMore()) << "a page without an end finishes the room";
}

TEST_F(MessageSearchEngineTest, ResetDuringAHeldServerRequestLeavesNoResults) {
    storeRoom(roomA, {messageJson(QStringLiteral("$a9"), bob, 9000, QStringLiteral("plain"))},
              QStringLiteral("tA"));
    std::optional<Responder> held;
    homeserver.server().routeDeferred(
        "GET", messagesPath(roomA),
        [&held](const RecordedRequest &, Responder responder) { held = std::move(responder); });
    MessageSearchEngine engine;
    auto running = engine.search(QStringLiteral("lunch"), {source(roomA)});
    ASSERT_TRUE(processEventsUntil([&] { return held.has_value(); }));
    EXPECT_TRUE(engine.isBusy());
    engine.reset();
    EXPECT_FALSE(engine.isBusy());
    held->respond(ScriptedResponse::json(QJsonObject{
        {QStringLiteral("chunk"),
         QJsonArray{messageJson(QStringLiteral("$late"), bob, 100, QStringLiteral("lunch"))}},
        {QStringLiteral("start"), QStringLiteral("tA")},
        {QStringLiteral("end"), QStringLiteral("tA2")}}));
    await(std::move(running));
    EXPECT_FALSE(engine.isBusy());
    EXPECT_TRUE(engine.sortedResults().isEmpty());
    EXPECT_EQ(engine.resultCount(), 0);
    EXPECT_EQ(engine.query(), QString());
}

TEST_F(MessageSearchEngineTest, ASenderAloneFindsAllTheirMessages) {
    storeRoom(roomA, {createJson(QStringLiteral("$create"), 1),
                      messageJson(QStringLiteral("$a1"), bob, 1000, QStringLiteral("one")),
                      messageJson(QStringLiteral("$a2"), ownUserId(), 2000, QStringLiteral("two")),
                      messageJson(QStringLiteral("$a3"), bob, 3000, QStringLiteral("three"))});
    MessageSearchEngine engine(MessageSearchTuning::inChat());
    await(engine.search(QString(), {source(roomA, bob)}));
    EXPECT_EQ(resultIds(engine), (QStringList{QStringLiteral("$a3"), QStringLiteral("$a1")}));
    await(engine.search(QStringLiteral("two"), {source(roomA, bob)}));
    EXPECT_TRUE(resultIds(engine).isEmpty());
}

TEST_F(MessageSearchEngineTest, FindsOlderMessagesInTheServersHistoryOnceTheStoreIsUsedUp) {
    homeserver.setServesHistory(true);
    homeserver.addUser(bob, QStringLiteral("pw"), QStringLiteral("Bob"));
    // The room comes in one answer, holding only its newest events.
    homeserver.setSyncAnswersHeld(true);
    const QString room = homeserver.createRoom(ownUserId(), {bob}, QStringLiteral("Log"));
    QStringList oldest;
    for (int i = 0; i < 120; ++i) {
        const QString id = homeserver.sendTextMessage(
            room, bob, i % 30 == 0 ? QStringLiteral("deploy %1").arg(i) : QStringLiteral("ok"),
            1'000'000 + i);
        if (i % 30 == 0) {
            oldest.prepend(id);
        }
    }
    homeserver.setSyncAnswersHeld(false);
    ASSERT_TRUE(eventually([&] {
        const std::shared_ptr<Room> synced = client->getRoomById(room);
        return synced && synced->lastEvent() && synced->prevBatch();
    })) << "the first sync holds only the newest events";

    MessageSearchEngine engine;
    await(engine.search(QStringLiteral("deploy"), {source(room)}));
    while (engine.hasMore() && engine.resultCount() < 4) {
        await(engine.searchMore());
    }
    EXPECT_EQ(resultIds(engine), oldest) << "newest first, the older ones from the server";
    EXPECT_FALSE(historyRequests().isEmpty());
    for (const RecordedRequest &request : historyRequests()) {
        EXPECT_EQ(request.queryValue(QStringLiteral("dir")), QStringLiteral("b"));
    }
}

// Opens the events of the sessions it holds keys for ("known", and "late" once asked for)
// and records the key requests.
class KeyedEncryption : public PassiveClientEncryption {
public:
    explicit KeyedEncryption(QStringList *requested)
        : requested_(requested) {}

    QCoro::Task<Event> decryptRoomEvent(Event event) override {
        const QString session = event.content.value(QStringLiteral("session_id")).toString();
        if (session == QLatin1String("known") ||
            (session == QLatin1String("late") && requested_->contains(session))) {
            event.type = QStringLiteral("m.room.message");
            event.content =
                textContent(event.content.value(QStringLiteral("ciphertext")).toString());
        }
        co_return event;
    }
    QCoro::Task<void> requestSessionKey(QString, QString sessionId, QString) override {
        requested_->append(sessionId);
        co_return;
    }

private:
    QStringList *requested_;
};

class EncryptedMessageSearchTest : public MessageSearchEngineTest {
protected:
    ClientOptions clientOptions() override {
        ClientOptions options = MessageSearchEngineTest::clientOptions();
        QStringList *requested = &requestedSessions;
        options.createEncryption = [requested](Client &) {
            return std::make_unique<KeyedEncryption>(requested);
        };
        return options;
    }

    static QJsonObject encryptedJson(const QString &eventId, qint64 ts, const QString &session,
                                     const QString &text) {
        return roomEventJson(
            QStringLiteral("m.room.encrypted"), eventId, bob, ts,
            QJsonObject{{QStringLiteral("algorithm"), QStringLiteral("m.megolm.v1.aes-sha2")},
                        {QStringLiteral("sender_key"), QStringLiteral("curve")},
                        {QStringLiteral("session_id"), session},
                        {QStringLiteral("ciphertext"), text}});
    }

    QStringList requestedSessions;
};

TEST_F(EncryptedMessageSearchTest, DecryptsWhatItHasKeysForAndAsksForEachMissingSessionOnce) {
    storeRoom(roomA,
              {encryptedJson(QStringLiteral("$s1"), 9000, QStringLiteral("known"),
                             QStringLiteral("stored lunch")),
               encryptedJson(QStringLiteral("$s2"), 8000, QStringLiteral("gone"),
                             QStringLiteral("locked lunch"))},
              QStringLiteral("tA"));
    homeserver.server().enqueue(
        "GET", messagesPath(roomA),
        ScriptedResponse::json(QJsonObject{
            {QStringLiteral("chunk"),
             QJsonArray{encryptedJson(QStringLiteral("$g1"), 7000, QStringLiteral("gone"),
                                      QStringLiteral("lunch one")),
                        encryptedJson(QStringLiteral("$g2"), 6000, QStringLiteral("gone"),
                                      QStringLiteral("lunch two")),
                        encryptedJson(QStringLiteral("$l1"), 5000, QStringLiteral("late"),
                                      QStringLiteral("late lunch")),
                        encryptedJson(QStringLiteral("$l2"), 4000, QStringLiteral("late"),
                                      QStringLiteral("later lunch"))}},
            {QStringLiteral("start"), QStringLiteral("tA")}}));

    MessageSearchEngine engine;
    await(engine.search(QStringLiteral("lunch"), {source(roomA)}));
    EXPECT_EQ(resultIds(engine),
              (QStringList{QStringLiteral("$s1"), QStringLiteral("$l1"), QStringLiteral("$l2")}))
        << "events without a key are no hits";
    EXPECT_EQ(requestedSessions, (QStringList{QStringLiteral("gone"), QStringLiteral("late")}))
        << "stored pages ask for nothing; a server page asks once per missing session";
}

} // namespace
} // namespace zv::testing
