// The colleague list of the new-chat page for an account with 1,000 direct chats and 1,000
// contacts (half of them also partners): one cold lookup that fetches the contacts' profiles,
// then warm lookups with an empty and with a typed query (the typed one also searches the
// user directory of the fake homeserver over loopback).

#include "bench_support.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "company/contacts/contact_book.h"
#include "company/contacts/contact_profiles.h"
#include "support/fake_homeserver.h"
#include "support/stored_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>
#include <qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace zv;
using bench::makeClient;
using bench::peakMegabytes;

namespace {

// Runs the colleague lookup against a client whose rooms come from a database on disk. A first
// client stores a made-up sync answer and is closed; a second opens the same database and is the
// one measured. The ids from partnerId and contactId tie the rooms, the contact book and the
// server's users together, so all three have to be built from these helpers. The counts are read
// while that data is built, so main sets them before it starts the benchmark.
int roomCount = 1'000;
int contactCount = 1'000;
// Advanced by one second for each event built, so events carry strictly increasing times in the
// order they are created.
qint64 timestamp = 1'700'000'000'000;
const QString alice = QStringLiteral("@alice:localhost");

QString partnerId(int i) {
    return QStringLiteral("@user%1:localhost").arg(i);
}

// Half of the contacts are partners of a direct chat, the others only in the book.
QString contactId(int i) {
    // Even numbers map to partners and odd ones to ids found in no room: 0 is @user0, 1 is
    // @contact0, 998 is @user499 and 999 is @contact499. An even contact has a direct chat only
    // while i / 2 is below roomCount, so the two counts together decide the mix.
    return i % 2 == 0 ? partnerId(i / 2) : QStringLiteral("@contact%1:localhost").arg(i / 2);
}

// An absent state key leaves the field out, as for a message, while an empty one still writes it
// and so makes a state event. The alias event in account() relies on this by passing QString().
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

// The user is both sender and state key, which makes this the user's own join.
QJsonObject member(const QString &userId, const QString &name, const QString &id) {
    return event(QStringLiteral("m.room.member"), userId,
                 QJsonObject{{QStringLiteral("membership"), QStringLiteral("join")},
                             {QStringLiteral("displayname"), name}},
                 id, userId);
}

// The direct chats, each with its partner and a message, and the announcements room.
SyncUpdate account() {
    QJsonObject join;
    QJsonObject direct;
    for (int i = 0; i < roomCount; ++i) {
        const QString roomId = QStringLiteral("!dm%1:localhost").arg(i);
        const QString partner = partnerId(i);
        const QJsonArray state{
            member(alice, QStringLiteral("Alice"), QStringLiteral("$a%1").arg(i)),
            member(partner, QStringLiteral("Colleague %1").arg(i), QStringLiteral("$p%1").arg(i))};
        const QJsonArray timeline{
            event(QStringLiteral("m.room.message"), partner,
                  QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("m.text")},
                              {QStringLiteral("body"), QStringLiteral("Hello from %1").arg(i)}},
                  QStringLiteral("$m%1").arg(i))};
        join.insert(roomId,
                    QJsonObject{{QStringLiteral("state"), QJsonObject{{"events", state}}},
                                {QStringLiteral("timeline"), QJsonObject{{"events", timeline}}}});
        // The m.direct content maps each partner to a list of room ids; without this entry the
        // room would be an ordinary two-person room.
        direct.insert(partner, QJsonArray{roomId});
    }
    const QJsonArray news{
        member(alice, QStringLiteral("Alice"), QStringLiteral("$na")),
        event(QStringLiteral("m.room.canonical_alias"), alice,
              QJsonObject{{QStringLiteral("alias"), QStringLiteral("#announcements:localhost")}},
              QStringLiteral("$nb"), QString())};
    join.insert(QStringLiteral("!news:localhost"),
                QJsonObject{{QStringLiteral("state"), QJsonObject{{"events", news}}}});
    // The batch token has to equal the prevBatch that run() puts in the stored client record, so
    // that record and rooms describe the same sync position.
    return SyncUpdate::fromJson(QJsonObject{
        {QStringLiteral("next_batch"), QStringLiteral("s1")},
        {QStringLiteral("rooms"), QJsonObject{{QStringLiteral("join"), join}}},
        {QStringLiteral("account_data"),
         QJsonObject{{QStringLiteral("events"),
                      QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("m.direct")},
                                             {QStringLiteral("content"), direct}}}}}}});
}

// Serves one book, built up front, to whichever client asks, so building it never counts towards a
// lookup's time.
class BenchContactBooks final : public ContactBookReader {
public:
    BenchContactBooks() {
        QJsonObject content;
        for (int i = 0; i < contactCount; ++i) {
            content.insert(
                contactId(i),
                QJsonObject{{QStringLiteral("first_name"),
                             i % 4 == 0 ? QStringLiteral("Friend %1").arg(i) : QString()},
                            {QStringLiteral("last_name"), QString()},
                            {QStringLiteral("phone"), QString()},
                            {QStringLiteral("note"), QString()}});
        }
        book_ = ContactBook(content);
    }
    ContactBook contactBook(const Client &) const override { return book_; }

private:
    ContactBook book_;
};

// Stores the update inside one database transaction. The lambda holds the update by reference,
// which works because the caller awaits this task in the same expression that creates the update,
// so it lives until the transaction is done.
QCoro::Task<void> apply(Client &client, const SyncUpdate &update) {
    Client *owner = &client;
    auto store = [owner, &update](StoreTransaction &t) -> QCoro::Task<void> {
        co_await owner->handleSync(update, std::nullopt, &t);
    };
    co_await client.database().transaction(std::move(store));
}

struct Figures {
    double medianMs = 0;
    double maxMs = 0;
    qsizetype found = 0;
};

// Needs at least one run, since the median and the maximum are read from the list without a check
// for an empty one. The query is taken by value so that the coroutine owns it across its
// suspensions.
QCoro::Task<Figures> measure(Client &client, const ContactBookReader &contacts, QString query,
                             int runs) {
    QList<qint64> us;
    Figures figures;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QList<Profile> people = co_await loadContactProfiles(client, contacts, query);
        us.append(timer.nsecsElapsed() / 1000);
        // Overwritten on each run, so the count reported is that of the last lookup.
        figures.found = people.size();
    }
    std::sort(us.begin(), us.end());
    // Takes the upper of the two middle values for an even count: with 20 runs it is index 10, the
    // eleventh fastest. With a single run, median and maximum are the same figure.
    figures.medianMs = double(us[us.size() / 2]) / 1000.0;
    figures.maxMs = double(us.last()) / 1000.0;
    co_return figures;
}

QCoro::Task<void> run(QTemporaryDir &dir) {
    ClientDatabaseEnvironment environment;
    // Both openings of the database below use this environment, so the second finds the same
    // credential store and directory as the first.
    environment.credentialStore = std::make_shared<InMemoryCredentialStore>();
    environment.notifier = std::make_shared<RecordingPlainNotifier>();
    environment.supportDirectory = dir.path();
    environment.cacheDirectory = dir.path();
    testing::FakeHomeserver homeserver;
    homeserver.addUser(alice, QStringLiteral("pw"));
    for (int i = 0; i < contactCount; ++i) {
        // The name is cut from the id: @user0:localhost gives "Colleague user0:lo", and
        // @contact12:localhost gives "Colleague contact1". It therefore differs from the partner's
        // name in the room, which is "Colleague 0" for @user0.
        homeserver.addUser(contactId(i), QStringLiteral("pw"),
                           QStringLiteral("Colleague %1").arg(contactId(i).mid(1, 8)));
    }
    const testing::FakeSession session = homeserver.createSession(alice, QStringLiteral("DEV"));
    {
        // The first client exists only to fill the database. It is disposed of before the block
        // ends, so the same database is not opened a second time while still in use.
        auto database = co_await openClientDatabase(QStringLiteral("bench"), environment);
        StoredClientRecord record = storedSession(homeserver, session);
        record.prevBatch = QStringLiteral("s1");
        co_await database->insertClient(std::move(record));
        auto client = makeClient(std::move(database));
        co_await apply(*client, account());
        co_await client->dispose();
    }
    auto client = makeClient(co_await openClientDatabase(QStringLiteral("bench"), environment));
    ClientInitParameters parameters;
    parameters.waitForFirstSync = false;
    co_await client->init(parameters);
    // Background sync is turned off before the current sync is aborted, so that sync work does not
    // run alongside the timed lookups.
    client->setBackgroundSync(false);
    co_await client->abortSync();
    // The extra room is the announcements room. Stopping here keeps a half-loaded account from
    // giving figures that look too fast.
    if (client->rooms.size() != roomCount + 1) {
        throw Exception(QStringLiteral("The benchmark account was not loaded"));
    }
    const BenchContactBooks contacts;

    const double cpuBefore = bench::cpuMilliseconds();
    // This has to be the first lookup and a single run: it fetches the profiles that the later
    // ones find already there. The CPU time around it includes the fake homeserver, which runs in
    // the same process.
    const Figures cold = co_await measure(*client, contacts, QString(), 1);
    const double coldCpu = bench::cpuMilliseconds() - cpuBefore;
    const Figures empty = co_await measure(*client, contacts, QString(), 20);
    const Figures typed = co_await measure(*client, contacts, QStringLiteral("colleague 1"), 20);
    std::printf("loadContactProfiles, %d direct chats and %d contacts (%d only in the book):\n"
                "  cold, fetching the contacts' profiles: %.2f ms (%.0f ms CPU with the "
                "server), %lld people\n"
                "  empty query: median %.2f ms, max %.2f ms, %lld people (20 runs)\n"
                "  typed query \"colleague 1\" with the directory search: median %.2f ms, "
                "max %.2f ms, %lld people (20 runs)\n"
                "  peak memory %.1f MB\n",
                roomCount, contactCount, contactCount / 2, cold.medianMs, coldCpu,
                static_cast<long long>(cold.found), empty.medianMs, empty.maxMs,
                static_cast<long long>(empty.found), typed.medianMs, typed.maxMs,
                static_cast<long long>(typed.found), peakMegabytes());
    // Awaited while the homeserver and the directory still exist, as both outlive this call.
    co_await client->dispose();
}

} // namespace

// Optional arguments: the number of direct chats, then of contacts (1,000 each by default).
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc > 1) {
        // Text that is not a number reads as 0 and is raised to 1, so a mistyped argument gives
        // one chat and not the default.
        roomCount = std::max(1, std::atoi(argv[1]));
    }
    if (argc > 2) {
        contactCount = std::max(1, std::atoi(argv[2]));
    }
    return bench::runBenchmark(app, run);
}
