// The chat list of an account with 1,000 rooms: the rows built from a client loaded from
// its store, one rebuild after a sync update, and the memory the rows take.
// "bench_chat_list 1000 privacy": messages from "contacts only", 500 contacts and the
// announcements room; the rebuild with the privacy rule against one without it, and the
// account data writes of the rebuilds. Aim: the rule adds under 2 ms and writes nothing.

#include "api/network_http_client.h"
#include "bench_support.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "company/privacy/privacy_rules.h"
#include "pages/chat_list/chat_list_controller.h"
#include "room/room.h"
#include "services/settings_store.h"
#include "support/coro.h"
#include "support/fake_homeserver.h"
#include "support/stored_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <qcorotask.h>

#include <algorithm>
#include <cstdio>

using namespace zv;
using bench::makeClient;
using bench::peakMegabytes;

namespace {

// Measures how long ChatListController takes to build and rebuild its rows over a client whose
// rooms come from a database on disk. main() sets the two switches below before run() starts.
// run() has a first client store the sync made by account(), disposes of it and opens a second one
// on the same directory. It times the creation of the page, then 30 rebuilds, each after a sync of
// one message. With the privacy switch a second page, which has the rule, works on the same
// client, and the two are compared.
int roomCount = 1'000;
bool withPrivacy = false;
constexpr int contactCount = 500;
// The clock of event(), in milliseconds. It moves on by one second before each use, so the first
// event has 1'700'000'001'000; code that just reads it gets the time of the event built last.
qint64 timestamp = 1'700'000'000'000;

// The current resident memory, from /proc.
double residentMegabytes() {
    // Files under /proc report a size of 0, so the text is taken whole with readAll() and not line
    // by line until atEnd(). Without the file or the VmRSS line the result is 0 and no error.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            // The line gives kilobytes after some blanks: "VmRSS:   20480 kB" loses its first six
            // characters and the blanks, splits into "20480" and "kB", and gives 20 MB.
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return 0;
}

// A message leaves stateKey out and a state event passes one. An empty QString counts as passed,
// because the test asks whether the optional holds a value, not whether the text is empty. Each
// call moves the shared clock, so the order of the calls is the order of the events in time.
QJsonObject event(const QString &type, const QString &sender, const QJsonObject &content,
                  const QString &id, std::optional<QString> stateKey = std::nullopt) {
    QJsonObject json{{QStringLiteral("type"), type},
                     {QStringLiteral("sender"), sender},
                     {QStringLiteral("content"), content},
                     {QStringLiteral("event_id"), id},
                     {QStringLiteral("origin_server_ts"), timestamp += 1000}};
    if (stateKey) {
        json.insert(QStringLiteral("state_key"), *stateKey);
    }
    return json;
}

// The user is both the sender and the state key, as when somebody joins a room themselves.
QJsonObject member(const QString &userId, const QString &name, const QString &id) {
    return event(QStringLiteral("m.room.member"), userId,
                 QJsonObject{{QStringLiteral("membership"), QStringLiteral("join")},
                             {QStringLiteral("displayname"), name}},
                 id, userId);
}

// Groups, direct chats, favourites, archived and tagged rooms, each with members, a few
// messages, receipts and unread counts.
SyncUpdate account(int count) {
    QJsonObject join;
    // Maps a partner's user id to the ids of the direct rooms with them, which is the content
    // m.direct needs.
    QJsonObject direct;
    for (int i = 0; i < count; ++i) {
        const QString roomId = QStringLiteral("!room%1:localhost").arg(i);
        // The partners repeat after 200 rooms and every fourth room is direct. With 1,000 rooms
        // that gives 250 direct chats with 50 people, five each: @user4 has rooms 4, 204, 404, 604
        // and 804.
        const QString other = QStringLiteral("@user%1:localhost").arg(i % 200);
        const bool isDirect = i % 4 == 0;
        QJsonArray state{
            member(QStringLiteral("@alice:localhost"), QStringLiteral("Alice"),
                   QStringLiteral("$m%1a").arg(i)),
            member(other, QStringLiteral("User %1").arg(i % 200), QStringLiteral("$m%1b").arg(i))};
        // A group gets a name event with an empty state key. A direct chat gets no name, just its
        // members and its entry in the m.direct map.
        if (!isDirect) {
            state.append(event(
                QStringLiteral("m.room.name"), other,
                QJsonObject{{QStringLiteral("name"), QStringLiteral("Project group %1").arg(i)}},
                QStringLiteral("$n%1").arg(i), QString()));
        } else {
            // value() returns a copy, so the list has to be written back after the append. For a
            // partner met for the first time it starts as an empty array.
            QJsonArray rooms = direct.value(other).toArray();
            rooms.append(roomId);
            direct.insert(other, rooms);
        }
        QJsonArray timeline;
        for (int m = 0; m < 3; ++m) {
            // Alice, the account's own user, wrote the last message of every third room; the other
            // messages come from the partner.
            const QString sender =
                m == 2 && i % 3 == 0 ? QStringLiteral("@alice:localhost") : other;
            timeline.append(event(
                QStringLiteral("m.room.message"), sender,
                QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.text")},
                            {QStringLiteral("body"),
                             QStringLiteral("Message %1 in room %2 with some text").arg(m).arg(i)}},
                QStringLiteral("$e%1-%2").arg(i).arg(m)));
        }
        QJsonObject tags;
        // The three tests are independent, so a room can carry two tags: room 101 is a favourite
        // and archived, room 563 is archived and has u.Work. With 1,000 rooms there are 20
        // favourites, 31 archived rooms and 50 with u.Work.
        if (i % 50 == 1) {
            tags.insert(QStringLiteral("m.favourite"),
                        QJsonObject{{QStringLiteral("order"), (i % 10) / 10.0}});
        }
        if (i % 33 == 2) {
            tags.insert(QStringLiteral("com.zavivari.archived"), QJsonObject());
        }
        if (i % 20 == 3) {
            tags.insert(QStringLiteral("u.Work"), QJsonObject());
        }
        const QString lastId = QStringLiteral("$e%1-2").arg(i);
        // Unread counts run from 0 to 6 and every eleventh room has a highlight: room 25 has 4
        // unread and no highlight, room 22 has 1 unread and one highlight. The receipt has the
        // partner reading the third message; its time is that message's own, because the timeline
        // was the last thing to move the clock.
        QJsonObject room{
            {QStringLiteral("state"), QJsonObject{{QStringLiteral("events"), state}}},
            {QStringLiteral("timeline"), QJsonObject{{QStringLiteral("events"), timeline}}},
            {QStringLiteral("unread_notifications"),
             QJsonObject{{QStringLiteral("notification_count"), i % 7},
                         {QStringLiteral("highlight_count"), i % 11 == 0 ? 1 : 0}}},
            {QStringLiteral("ephemeral"),
             QJsonObject{
                 {QStringLiteral("events"),
                  QJsonArray{QJsonObject{
                      {QStringLiteral("type"), QStringLiteral("m.receipt")},
                      {QStringLiteral("content"),
                       QJsonObject{
                           {lastId,
                            QJsonObject{{QStringLiteral("m.read"),
                                         QJsonObject{{other, QJsonObject{{QStringLiteral("ts"),
                                                                          timestamp}}}}}}}}}}}}}},
        };
        if (!tags.isEmpty()) {
            room.insert(QStringLiteral("account_data"),
                        QJsonObject{{QStringLiteral("events"),
                                     QJsonArray{QJsonObject{
                                         {QStringLiteral("type"), QStringLiteral("m.tag")},
                                         {QStringLiteral("content"),
                                          QJsonObject{{QStringLiteral("tags"), tags}}}}}}});
        }
        join.insert(roomId, room);
    }
    QJsonArray accountData{QJsonObject{{QStringLiteral("type"), QStringLiteral("m.direct")},
                                       {QStringLiteral("content"), direct}}};
    if (withPrivacy) {
        // Half the direct chats' partners (every fourth user is one) are contacts.
        QJsonObject contacts;
        // Numbers below 200 that divide by eight keep their value, the others move up by 200: 8
        // gives @user8, 9 gives @user209. With 1,000 rooms, 25 contacts are therefore partners in
        // the account's rooms and 475 are in none of them, and no id comes up twice.
        for (int i = 0; i < contactCount; ++i) {
            contacts.insert(
                QStringLiteral("@user%1:localhost").arg(i < 200 && i % 8 == 0 ? i : 200 + i),
                QJsonObject{{QStringLiteral("first_name"), QStringLiteral("User")},
                            {QStringLiteral("last_name"), QString::number(i)},
                            {QStringLiteral("phone"), QString()},
                            {QStringLiteral("note"), QString()}});
        }
        accountData.append(
            QJsonObject{{QStringLiteral("type"), QStringLiteral("com.zavivari.contacts")},
                        {QStringLiteral("content"), contacts}});
        accountData.append(QJsonObject{
            {QStringLiteral("type"), QStringLiteral("com.zavivari.privacy")},
            {QStringLiteral("content"), QJsonObject{{QStringLiteral("messages"), "contacts"},
                                                    {QStringLiteral("calls"), "contacts"}}}});
        // The last room becomes the announcements room through its alias. The JSON objects are
        // handed out as copies, so the change is written back from the inside out: events into
        // state, state into room, room into join. Leaving out one step would lose the alias.
        const QString news = QStringLiteral("!room%1:localhost").arg(count - 1);
        QJsonObject room = join.value(news).toObject();
        QJsonObject state = room.value(QStringLiteral("state")).toObject();
        QJsonArray events = state.value(QStringLiteral("events")).toArray();
        events.append(event(
            QStringLiteral("m.room.canonical_alias"), QStringLiteral("@alice:localhost"),
            QJsonObject{{QStringLiteral("alias"), QStringLiteral("#announcements:localhost")}},
            QStringLiteral("$alias"), QString()));
        state.insert(QStringLiteral("events"), events);
        room.insert(QStringLiteral("state"), state);
        join.insert(news, room);
    }
    return SyncUpdate::fromJson(QJsonObject{
        {QStringLiteral("next_batch"), QStringLiteral("s1")},
        {QStringLiteral("rooms"), QJsonObject{{QStringLiteral("join"), join}}},
        {QStringLiteral("account_data"), QJsonObject{{QStringLiteral("events"), accountData}}}});
}

SyncUpdate oneMessage(int room) {
    // The smallest update that touches a room: a timeline of one message, without state, receipts
    // or counts. Its time comes from the shared clock, so it is later than the events built before
    // it.
    const QJsonObject joined{
        {QStringLiteral("timeline"),
         QJsonObject{
             {QStringLiteral("events"),
              QJsonArray{event(QStringLiteral("m.room.message"), QStringLiteral("@user1:localhost"),
                               QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.text")},
                                           {QStringLiteral("body"), QStringLiteral("news")}},
                               QStringLiteral("$new%1").arg(room))}}}}};
    return SyncUpdate::fromJson(QJsonObject{
        {QStringLiteral("next_batch"), QStringLiteral("s2")},
        {QStringLiteral("rooms"),
         QJsonObject{{QStringLiteral("join"),
                      QJsonObject{{QStringLiteral("!room%1:localhost").arg(room), joined}}}}}});
}

QCoro::Task<void> apply(Client &client, const SyncUpdate &update) {
    // The update is held by reference while the coroutine is suspended. This works because the
    // callers await apply() in the expression that creates the update, so the temporary lives
    // until the transaction has ended. A task stored and awaited later would refer to a destroyed
    // update.
    Client *owner = &client;
    auto store = [owner, &update](StoreTransaction &t) -> QCoro::Task<void> {
        co_await owner->handleSync(update, std::nullopt, &t);
    };
    co_await client.database().transaction(std::move(store));
}

double median(QList<qint64> values) {
    // Sorts its own copy, so the caller's list keeps its order. Of 30 values it takes index 15,
    // the upper of the two middle ones, and turns microseconds into milliseconds; an empty list
    // gives 0.
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0.0 : double(values[values.size() / 2]) / 1000.0;
}

QCoro::Task<void> run(QTemporaryDir &dir) {
    // Both openings of the database use this environment, so the second one gets the same
    // directory and the same credential store as the first.
    ClientDatabaseEnvironment environment;
    environment.credentialStore = std::make_shared<InMemoryCredentialStore>();
    environment.notifier = std::make_shared<RecordingPlainNotifier>();
    environment.supportDirectory = dir.path();
    environment.cacheDirectory = dir.path();
    // A signed-in account whose rooms are in its store, opened again as at a start.
    testing::FakeHomeserver homeserver;
    const QString user = QStringLiteral("@alice:localhost");
    homeserver.addUser(user, QStringLiteral("pw"));
    const testing::FakeSession session = homeserver.createSession(user, QStringLiteral("DEV"));
    {
        auto database = co_await openClientDatabase(QStringLiteral("bench"), environment);
        StoredClientRecord record = storedSession(homeserver, session);
        // The token that account() carries as next_batch, so the record and the stored sync name
        // the same position.
        record.prevBatch = QStringLiteral("s1");
        co_await database->insertClient(std::move(record));
        auto client = makeClient(std::move(database));
        co_await apply(*client, account(roomCount));
        // Ends the first client before the same database is opened again below.
        co_await client->dispose();
    }
    auto settings = co_await SettingsStore::open(dir.filePath(QStringLiteral("settings.json")));
    auto client = makeClient(co_await openClientDatabase(QStringLiteral("bench"), environment));
    ClientInitParameters parameters;
    // The rooms come from the store, so init() need not wait for a sync. Background sync is then
    // turned off before the running one is aborted, so that the updates during the timing come
    // from apply() and not from the server.
    parameters.waitForFirstSync = false;
    co_await client->init(parameters);
    client->setBackgroundSync(false);
    co_await client->abortSync();
    // Stops here when rooms are missing, since times taken over a smaller account would look good
    // and mean nothing.
    if (client->rooms.size() != roomCount || !client->prevBatch()) {
        throw Exception(QStringLiteral("The benchmark account was not loaded"));
    }
    // The page wants a shared pointer, but this one owns nothing: its deleter is empty and client
    // stays the owner. The pages must therefore be gone before client is.
    std::shared_ptr<Client> shared(client.get(), [](Client *) {});

    // Read before the clock starts, and again after the build time is taken, so that reading /proc
    // is not part of the measured time.
    const double before = residentMegabytes();
    QElapsedTimer timer;
    timer.start();
    ChatListEnvironment pageEnvironment;
    pageEnvironment.store = settings.get();
    auto page = std::make_unique<ChatListController>(std::move(pageEnvironment));
    page->setClient(shared);
    const qint64 buildUs = timer.nsecsElapsed() / 1000;
    const double after = residentMegabytes();
    const qsizetype rows = page->model().rows().size();

    QList<qint64> rebuildUs;
    for (int i = 0; i < 30; ++i) {
        // Storing the update stays outside the timed span; the clock restarts after it and covers
        // the call of rebuild() alone. With 1,000 rooms the steps of seven touch rooms 0, 7, 14 up
        // to 203, so groups and direct chats both get their turn.
        co_await apply(*client, oneMessage(i * 7 % roomCount));
        timer.restart();
        page->rebuild();
        rebuildUs.append(timer.nsecsElapsed() / 1000);
    }
    if (withPrivacy) {
        ChatListEnvironment privateEnvironment;
        privateEnvironment.store = settings.get();
        // The callback is the one setting in which this page differs from the plain one, so the
        // difference of their medians is taken as the cost of the rule.
        privateEnvironment.isHiddenByPrivacy = [](const Room &room) {
            return isHiddenByPrivacyOf(room);
        };
        auto privatePage = std::make_unique<ChatListController>(std::move(privateEnvironment));
        privatePage->setClient(shared);
        // The first rebuild may note chats the user wrote in; the rebuilds after it count.
        privatePage->rebuild();
        // The condition never holds, so this runs the event loop for the full 500 ms. Requests set
        // off by the first rebuild reach the server in that time and fall before the count taken
        // next.
        testing::processEventsUntil([] { return false; }, 500);
        // Used further down as an index into the server's list of requests, so nothing may clear
        // that list in between.
        const int writesBefore = homeserver.server().requestCount();
        QList<qint64> privateUs;
        QList<qint64> plainUs;
        // Both pages rebuild after the same update, over the same client state, which makes each
        // pair of times comparable.
        for (int i = 0; i < 30; ++i) {
            co_await apply(*client, oneMessage((i * 11 + 3) % roomCount));
            timer.restart();
            privatePage->rebuild();
            privateUs.append(timer.nsecsElapsed() / 1000);
            timer.restart();
            page->rebuild();
            plainUs.append(timer.nsecsElapsed() / 1000);
        }
        // Waits once more, so that requests sent with a delay after the last rebuild are in the
        // list before it is read.
        testing::processEventsUntil([] { return false; }, 500);
        int writes = 0;
        const QList<testing::RecordedRequest> requests = homeserver.server().requests();
        for (qsizetype i = writesBefore; i < requests.size(); ++i) {
            // Every method other than GET counts as a write, and each one is printed to show which
            // rebuild work caused it.
            if (requests[i].method != "GET") {
                ++writes;
                std::printf("written: %s %s\n", requests[i].method.constData(),
                            qPrintable(requests[i].decodedPath));
            }
        }
        std::printf("chat list of %d rooms, messages from contacts only, %d contacts: rebuild "
                    "with the privacy rule median %.2f ms (%lld rows), without %.2f ms (%lld "
                    "rows): the rule adds %.2f ms; %d writes to the server during the "
                    "rebuilds (aim: under 2 ms, nothing written)\n",
                    roomCount, contactCount, median(privateUs),
                    static_cast<long long>(privatePage->model().rows().size()), median(plainUs),
                    static_cast<long long>(page->model().rows().size()),
                    median(privateUs) - median(plainUs), writes);
        privatePage.reset();
    }
    // The row count is the one from just after the build, before the updates. Taking the maximum
    // needs a list that is not empty, which the 30 rebuilds ensure.
    std::printf("chat list of %d rooms (%lld rows): built from the loaded client in %.2f ms; one "
                "rebuild after a sync update: median %.2f ms, max %.2f ms (%lld runs); rows and "
                "page took %.1f MB resident; peak memory %.1f MB\n",
                roomCount, static_cast<long long>(rows), double(buildUs) / 1000.0,
                median(rebuildUs),
                double(*std::max_element(rebuildUs.begin(), rebuildUs.end())) / 1000.0,
                static_cast<long long>(rebuildUs.size()), after - before, peakMegabytes());
    // The page goes before the client is disposed, because its pointer does not keep the client
    // alive; the private page was released above for the same reason.
    page.reset();
    co_await client->dispose();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Another room count: bench_chat_list 5000
    if (argc > 1) {
        // toInt() gives 0 for text that is not a number, so such an argument ends up as 2 rooms,
        // the smallest count allowed.
        roomCount = std::max(2, QString::fromLocal8Bit(argv[1]).toInt());
    }
    // The word is looked for in second place, so the room count has to be given with it.
    withPrivacy = argc > 2 && QString::fromLocal8Bit(argv[2]) == QStringLiteral("privacy");
    return bench::runBenchmark(app, run);
}
