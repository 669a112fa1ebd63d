// The developers room's timeline of 200 case cards with "Developer" badges on an account with
// 1,000 rooms: the time of one CompanyRoles::ofClient (which looks for the announcements room
// among them), of one badge lookup after the first, and of one card rebuild (its source set
// and every line it shows read). Aim: a badge lookup under 10 µs after the first.

#include "api/matrix_names.h"
#include "api/network_http_client.h"
#include "app/case_card.h"
#include "bench_support.h"
#include "client/client.h"
#include "client/open_client_database.h"
#include "company/cases/case_records.h"
#include "company/company_roles.h"
#include "message_view/developer_roles.h"
#include "room/room.h"
#include "services/l10n.h"
#include "support/coro.h"
#include "support/fake_homeserver.h"
#include "support/stored_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>

#include <cstdio>

using namespace zv;

namespace {

int roomCount = 1'000;
constexpr int caseCount = 200;
constexpr int developerCount = 20;

QString developerId(int i) {
    return QStringLiteral("@dev%1:localhost").arg(i);
}

QCoro::Task<void> run(QTemporaryDir &dir) {
    const ClientDatabaseEnvironment environment = bench::storeEnvironment(dir);
    L10n::instance().setLanguage(Language::english);
    testing::FakeHomeserver homeserver;
    const QString user = QStringLiteral("@alice:localhost");
    homeserver.addUser(user, QStringLiteral("pw"), QStringLiteral("Alice"));
    QJsonArray developers;
    for (int i = 0; i < developerCount; ++i) {
        homeserver.addUser(developerId(i), QStringLiteral("pw"), QStringLiteral("Dev %1").arg(i));
        developers.append(developerId(i));
    }
    // The announcements room is the oldest, so the account lists it last: the longest search.
    const QString news = homeserver.createRoom(user, {}, QStringLiteral("News"));
    homeserver.appendEvent(news, user, eventType::roomCanonicalAlias,
                           {{"alias", "#announcements:localhost"}}, QString());
    homeserver.appendEvent(news, user, eventType::companyRoles, {{"developer", developers}},
                           QString());
    QStringList members;
    for (const QJsonValue &id : std::as_const(developers)) {
        members.append(id.toString());
    }
    const QString developersRoom =
        homeserver.createRoom(user, members, QStringLiteral("Developers"));
    homeserver.appendEvent(developersRoom, user, eventType::roomCanonicalAlias,
                           {{"alias", "#developers:localhost"}}, QString());
    QStringList caseIds;
    for (int i = 0; i < caseCount; ++i) {
        caseIds.append(homeserver.appendEvent(
            developersRoom, developerId(i % developerCount), eventType::roomMessage,
            caseMessageContent(QStringLiteral("Printer %1 is on fire").arg(i),
                               i % 5 == 0 ? CasePriority::critical : CasePriority::normal)));
    }
    for (int i = 0; i < roomCount - 2; ++i) {
        const QString roomId = homeserver.createRoom(user, {developerId(i % developerCount)},
                                                     QStringLiteral("Project group %1").arg(i));
        homeserver.sendTextMessage(roomId, developerId(i % developerCount),
                                   QStringLiteral("Message in room %1").arg(i));
    }

    const testing::FakeSession session = homeserver.createSession(user, QStringLiteral("DEV"));
    auto database = co_await openClientDatabase(QStringLiteral("bench"), environment);
    co_await database->insertClient(testing::storedSession(homeserver, session));
    ClientOptions options;
    options.httpClient = std::make_shared<NetworkHttpClient>();
    options.importantStateEvents.insert(eventType::companyRoles);
    auto client = std::make_unique<Client>(QStringLiteral("bench"), std::move(database), options);
    client->homeserver = homeserver.baseUrl();
    co_await client->init();
    const bool synced = testing::processEventsUntil(
        [&] {
            return client->rooms.size() == roomCount &&
                   CompanyRoles::ofClient(*client).developers.size() == developerCount;
        },
        60000);
    if (!synced) {
        throw Exception(QStringLiteral("The benchmark account was not loaded"));
    }
    std::shared_ptr<Room> room = client->getRoomById(developersRoom);
    QList<Event> cases;
    for (const QString &id : std::as_const(caseIds)) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (const std::optional<Event> event = co_await room->getEventById(id)) {
                cases.append(*event);
                break;
            }
        }
    }
    if (cases.size() != caseCount) {
        throw Exception(QStringLiteral("The case messages were not stored"));
    }

    int announcementsAt = 0;
    while (announcementsAt < int(client->rooms.size()) &&
           client->rooms[announcementsAt]->id() != news) {
        ++announcementsAt;
    }
    constexpr int rolesRepeats = 2'000;
    QElapsedTimer timer;
    timer.start();
    int found = 0;
    for (int i = 0; i < rolesRepeats; ++i) {
        found += CompanyRoles::ofClient(*client).isDeveloper(developerId(i % developerCount));
    }
    const double rolesUs = double(timer.nsecsElapsed()) / 1e3 / rolesRepeats;

    DeveloperRoles badges;
    badges.setHost(client.get());
    timer.restart();
    found += badges.isDeveloper(developerId(0));
    const double firstBadgeUs = double(timer.nsecsElapsed()) / 1e3;
    constexpr int badgeRepeats = 200'000;
    timer.restart();
    for (int i = 0; i < badgeRepeats; ++i) {
        found += badges.isDeveloper(cases[i % caseCount].sender);
    }
    const double badgeUs = double(timer.nsecsElapsed()) / 1e3 / badgeRepeats;

    // One rebuild of the whole timeline's cards, as after a sync touching the room.
    std::vector<std::unique_ptr<CaseCard>> cards;
    for (int i = 0; i < caseCount; ++i) {
        cards.push_back(std::make_unique<CaseCard>());
    }
    constexpr int rebuildRounds = 20;
    qsizetype shown = 0;
    timer.restart();
    for (int round = 0; round < rebuildRounds; ++round) {
        for (int i = 0; i < caseCount; ++i) {
            CaseCard &card = *cards[size_t(i)];
            card.setSource(cases[i], nullptr);
            shown += card.title().size() + card.priorityLabel().size() + card.text().size() +
                     card.fileTiles().size() + card.mediaEventIds().size() +
                     card.reportedBy().size() + card.age().size() + card.status().size() +
                     int(card.canClaim()) + int(card.canClose()) +
                     int(badges.isDeveloper(cases[i].sender));
        }
    }
    const double cardUs = double(timer.nsecsElapsed()) / 1e3 / (rebuildRounds * caseCount);

    std::printf("case badges with %d rooms, %d case cards: CompanyRoles::ofClient %.2f µs; "
                "announcements room at %d; badge lookup first %.2f µs, then %.3f µs (aim: under 10 "
                "µs); card rebuild "
                "%.1f µs (%d found, %lld shown)\n",
                roomCount, caseCount, rolesUs, announcementsAt, firstBadgeUs, badgeUs, cardUs,
                found, static_cast<long long>(shown));
    cards.clear();
    co_await client->dispose();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Another room count: bench_case_badges 5000
    if (argc > 1) {
        roomCount = std::max(3, QString::fromLocal8Bit(argv[1]).toInt());
    }
    return bench::runBenchmark(app, run);
}
