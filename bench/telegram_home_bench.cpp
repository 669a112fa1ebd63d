// The Telegram section of the settings home page on an account with 1,000 rooms, most of them
// Telegram chats in the spaces of 3 linked Telegram accounts: the time of its rows (each
// account's folder and unread count) after a sync update, and of one pass of the timed-mute
// watcher over the rooms, 100 of them muted for a while. Aim: under 2 ms each.

#include "api/network_http_client.h"
#include "bench_support.h"
#include "client/client.h"
#include "client/open_client_database.h"
#include "client/timed_mute_watcher.h"
#include "company/telegram/telegram_bridge_status.h"
#include "pages/settings/settings_home_controller.h"
#include "room/room.h"
#include "room/timed_mute.h"
#include "services/l10n.h"
#include "support/coro.h"
#include "support/fake_homeserver.h"
#include "support/fake_telegram_bridge.h"
#include "support/stored_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace zv;

namespace {

// Not constant because main() may replace it before run() starts; nothing changes it afterwards.
int roomCount = 1'000;
constexpr int loginCount = 3;
constexpr int mutedCount = 100;
// Shared clock of the generated events: event() moves it on by one second per call, so an event
// built later is also newer, across rooms and updates alike.
qint64 timestamp = 1'700'000'000'000;

// Used both for the space rooms in account() and for the logins of the fake bridge in run(). The
// two must agree, or a login would point to a space the client doesn't have.
QString spaceId(int login) {
    return QStringLiteral("!space%1:localhost").arg(login);
}

// Without a state key the result is a message event. An empty string is still a key and makes a
// state event, as m.room.create needs.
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

QJsonObject bridgeState(const QString &id) {
    return event(QStringLiteral("m.bridge"), QStringLiteral("@telegrambot:localhost"),
                 QJsonObject{{QStringLiteral("protocol"),
                              QJsonObject{{QStringLiteral("id"), QStringLiteral("telegram")}}}},
                 id, QStringLiteral("telegram"));
}

// Three bridge spaces holding nine in ten rooms between them, the rest company groups; every
// room with a message and some unread, every tenth muted until an hour from now.
SyncUpdate account(int count, qint64 nowMs) {
    QJsonObject join;
    // Integer arithmetic: of 1,000 rooms, 0 to 899 become Telegram chats and 900 to 999 stay plain
    // rooms.
    const int chats = count * 9 / 10;
    QList<QJsonArray> children(loginCount);
    for (int i = 0; i < count; ++i) {
        const QString roomId = QStringLiteral("!room%1:localhost").arg(i);
        const bool telegram = i < chats;
        QJsonArray state{event(QStringLiteral("m.room.member"), QStringLiteral("@alice:localhost"),
                               QJsonObject{{QStringLiteral("membership"), QStringLiteral("join")}},
                               QStringLiteral("$m%1").arg(i), QStringLiteral("@alice:localhost"))};
        if (telegram) {
            state.append(bridgeState(QStringLiteral("$b%1").arg(i)));
            // Chats are dealt out in turn, so 900 of them give each space 300; room 4 goes to
            // space 1.
            children[i % loginCount].append(roomId);
        }
        // The unread count follows i % 3, the same remainder that picks the space while loginCount
        // is 3. Chats of space 0 therefore start with 0 unread, those of space 1 with 1 and those
        // of space 2 with 2.
        QJsonObject room{
            {QStringLiteral("state"), QJsonObject{{QStringLiteral("events"), state}}},
            {QStringLiteral("timeline"),
             QJsonObject{{QStringLiteral("events"),
                          QJsonArray{event(
                              QStringLiteral("m.room.message"), QStringLiteral("@bob:localhost"),
                              QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.text")},
                                          {QStringLiteral("body"), QStringLiteral("hello")}},
                              QStringLiteral("$e%1").arg(i))}}}},
            {QStringLiteral("unread_notifications"),
             QJsonObject{{QStringLiteral("notification_count"), i % 3}}},
        };
        // With 1,000 rooms the step is 10, which picks rooms 0, 10, up to 990. A count below
        // mutedCount would make the step 0 and the remainder a division by zero; main() keeps the
        // count at 100 or more.
        if (i % (count / mutedCount) == 0) {
            // The end of the mute is in milliseconds, 3,600,000 after nowMs, so it is still ahead
            // while the passes are timed. A double holds a number of this size exactly.
            room.insert(
                QStringLiteral("account_data"),
                QJsonObject{{QStringLiteral("events"),
                             QJsonArray{QJsonObject{{QStringLiteral("type"), muteUntilType},
                                                    {QStringLiteral("content"),
                                                     QJsonObject{{QStringLiteral("until"),
                                                                  double(nowMs + 3'600'000)}}}}}}});
        }
        join.insert(roomId, room);
    }
    // The spaces come after the rooms because their child lists are complete only then.
    for (int login = 0; login < loginCount; ++login) {
        // The type m.space in the create event is what makes a room a space.
        QJsonArray state{
            event(QStringLiteral("m.room.create"), QStringLiteral("@telegrambot:localhost"),
                  QJsonObject{{QStringLiteral("type"), QStringLiteral("m.space")}},
                  QStringLiteral("$c%1").arg(login), QString()),
            event(QStringLiteral("m.room.member"), QStringLiteral("@alice:localhost"),
                  QJsonObject{{QStringLiteral("membership"), QStringLiteral("join")}},
                  QStringLiteral("$sm%1").arg(login), QStringLiteral("@alice:localhost")),
            bridgeState(QStringLiteral("$sb%1").arg(login))};
        for (const QJsonValue &child : std::as_const(children[login])) {
            // A child link names its room in the state key, so each chat needs an event of its
            // own. The Matrix specification ignores a child without a "via" list.
            state.append(
                event(QStringLiteral("m.space.child"), QStringLiteral("@telegrambot:localhost"),
                      QJsonObject{{QStringLiteral("via"), QJsonArray{QStringLiteral("localhost")}}},
                      QStringLiteral("$child-") + child.toString(), child.toString()));
        }
        join.insert(spaceId(login), QJsonObject{{QStringLiteral("state"),
                                                 QJsonObject{{QStringLiteral("events"), state}}}});
    }
    return SyncUpdate::fromJson(
        QJsonObject{{QStringLiteral("next_batch"), QStringLiteral("s1")},
                    {QStringLiteral("rooms"), QJsonObject{{QStringLiteral("join"), join}}}});
}

// An incremental update that touches a single room and sets its unread count to 1, whatever
// account() gave it before.
SyncUpdate oneMessage(int room) {
    const QJsonObject joined{
        {QStringLiteral("timeline"),
         QJsonObject{
             {QStringLiteral("events"),
              QJsonArray{event(QStringLiteral("m.room.message"), QStringLiteral("@bob:localhost"),
                               QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.text")},
                                           {QStringLiteral("body"), QStringLiteral("news")}},
                               QStringLiteral("$new%1").arg(room))}}}},
        {QStringLiteral("unread_notifications"),
         QJsonObject{{QStringLiteral("notification_count"), 1}}}};
    return SyncUpdate::fromJson(QJsonObject{
        {QStringLiteral("next_batch"), QStringLiteral("s2")},
        {QStringLiteral("rooms"),
         QJsonObject{{QStringLiteral("join"),
                      QJsonObject{{QStringLiteral("!room%1:localhost").arg(room), joined}}}}}});
}

// Hands the update to the client inside one store transaction. The lambda holds the update by
// reference; this works because the transaction is awaited here, and a temporary passed by the
// caller lives until the caller's own co_await has finished.
QCoro::Task<void> apply(Client &client, const SyncUpdate &update) {
    Client *owner = &client;
    auto store = [owner, &update](StoreTransaction &t) -> QCoro::Task<void> {
        co_await owner->handleSync(update, std::nullopt, &t);
    };
    co_await client.database().transaction(std::move(store));
}

// Takes a copy because it sorts. The input is in microseconds and the result in milliseconds; an
// even count yields the upper of the two middle values, so 30 samples give the 16th smallest.
double median(QList<qint64> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0.0 : double(values[values.size() / 2]) / 1000.0;
}

double worst(const QList<qint64> &values) {
    return values.isEmpty() ? 0.0
                            : double(*std::max_element(values.begin(), values.end())) / 1000.0;
}

QCoro::Task<void> run(QTemporaryDir &dir) {
    L10n::instance().setLanguage(Language::english);
    const ClientDatabaseEnvironment environment = bench::storeEnvironment(dir);
    testing::FakeHomeserver homeserver;
    const QString user = QStringLiteral("@alice:localhost");
    homeserver.addUser(user, QStringLiteral("pw"));
    const testing::FakeSession session = homeserver.createSession(user, QStringLiteral("DEV"));
    testing::FakeTelegramBridge bridge;
    for (int login = 0; login < loginCount; ++login) {
        testing::FakeTelegramBridge::Login linked = testing::FakeTelegramBridge::Login::make(
            QStringLiteral("tg%1").arg(login), QStringLiteral("CONNECTED"), spaceId(login));
        linked.username = QStringLiteral("account%1").arg(login);
        bridge.addLogin(user, linked);
    }

    auto database = co_await openClientDatabase(QStringLiteral("bench"), environment);
    StoredClientRecord record = storedSession(homeserver, session);
    // The same token that account() returns as next_batch.
    record.prevBatch = QStringLiteral("s1");
    co_await database->insertClient(std::move(record));
    // The app keeps the bridge's state of every room at hand, as here.
    ClientOptions options;
    options.httpClient = std::make_shared<NetworkHttpClient>();
    options.importantStateEvents.insert(QStringLiteral("m.bridge"));
    options.importantStateEvents.insert(QStringLiteral("uk.quell-run.bridge"));
    auto client =
        std::make_unique<Client>(QStringLiteral("bench"), std::move(database), std::move(options));
    ClientInitParameters parameters;
    parameters.waitForFirstSync = false;
    co_await client->init(parameters);
    // Syncing is stopped before the rooms are loaded, so that the measured client gets its data
    // from apply() and no sync of its own runs between the timings.
    client->setBackgroundSync(false);
    co_await client->abortSync();
    co_await apply(*client, account(roomCount, QDateTime::currentMSecsSinceEpoch()));
    // The spaces are rooms too: 1,000 rooms and 3 spaces make 1,003. Stopping here prevents a good
    // time measured on a partly loaded account.
    if (client->rooms.size() != roomCount + loginCount) {
        throw Exception(QStringLiteral("The benchmark account was not loaded"));
    }
    // The deleter does nothing because the unique_ptr remains the owner; a normal one would delete
    // the client twice. Copies of this pointer don't keep the client alive, so their users must be
    // gone before it is.
    std::shared_ptr<Client> shared(client.get(), [](Client *) {});

    SettingsHomeEnvironment home;
    const QString bridgeUrl = bridge.baseUrl().toString();
    home.telegramBridgeUrl = [bridgeUrl] { return bridgeUrl; };
    home.makeBridgeApi = [](Client &account, const QString &url) {
        // Adds the loopback address to the built-in hosts, for the fake bridge that runs inside
        // this process.
        const CompanyHostRule rule{
            CompanyHostRule::builtIn().hosts, true, {QStringLiteral("127.0.0.1")}};
        return std::make_unique<TelegramBridgeApi>(
            account.bearerToken.value_or(QString()), url, account.userID().value_or(QString()),
            std::make_shared<NetworkHttpClient>(), account.sharedClock(), rule);
    };
    auto page = std::make_unique<SettingsHomeController>(std::move(home));
    page->setActiveClient(shared);
    // The section fills in while the event loop runs, so wait for all three accounts here. Loading
    // stays out of the timings this way.
    if (!testing::processEventsUntil([&] {
            return page->telegramShown() && page->telegramAccounts().size() == loginCount;
        })) {
        throw Exception(QStringLiteral("The Telegram section did not load"));
    }

    QElapsedTimer timer;
    QList<qint64> sectionUs;
    int unread = 0;
    for (int i = 0; i < 30; ++i) {
        // Spreads the updates over the rooms: with 1,000 rooms the 30 rounds touch 0, 7, 14, up to
        // 203, all different and all Telegram chats.
        co_await apply(*client, oneMessage(i * 7 % roomCount));
        // Started only after the update has been applied, so a sample covers building the rows and
        // not the sync.
        timer.start();
        const QVariantList rows = page->telegramAccounts();
        sectionUs.append(timer.nsecsElapsed() / 1000);
        // Reset in each round, so the total of the last round is what gets checked and printed.
        unread = 0;
        for (const QVariant &row : rows) {
            unread += row.toMap().value(QStringLiteral("unread")).toInt();
        }
    }

    // Needs the system clock because account() counted the end of the mutes from the real current
    // time.
    TimedMuteWatcher &watcher = TimedMuteWatcher::create(*client, Clock::system());
    QList<qint64> passUs;
    for (int i = 0; i < 30; ++i) {
        timer.restart();
        co_await watcher.refresh();
        passUs.append(timer.nsecsElapsed() / 1000);
    }
    // No next wake-up means the watcher found no running mute, and the passes above would have
    // timed an empty search.
    if (!watcher.nextWake()) {
        throw Exception(QStringLiteral("The muted rooms were not seen"));
    }

    if (unread == 0) {
        throw Exception(QStringLiteral("No unread Telegram chat was counted"));
    }
    std::printf("settings home Telegram section, %d rooms, %d linked accounts: folders and "
                "unread counts after a sync update median %.3f ms, max %.3f ms (%d unread); "
                "one timed-mute pass over %d muted rooms median %.3f ms, max %.3f ms "
                "(aim: under 2 ms each)\n",
                roomCount, loginCount, median(sectionUs), worst(sectionUs), unread, mutedCount,
                median(passUs), worst(passUs));
    // The watcher and the page both work on the client, so they go first and the client is
    // disposed of last.
    watcher.dispose();
    page.reset();
    co_await client->dispose();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Another room count: bench_telegram_home 5000
    if (argc > 1) {
        // Text that is not a number converts to 0 and becomes 100, the lowest count account() can
        // divide by mutedCount. An argument of 5000 gives a step of 50 and again 100 muted rooms.
        roomCount = std::max(mutedCount, QString::fromLocal8Bit(argv[1]).toInt());
    }
    return bench::runBenchmark(app, run);
}
