// The call page built over a group call with 50 participants: the tiles of every membership,
// their layout and the page's texts, as at every change of the call. Aim: under 2 ms.

#include "api/matrix_names.h"
#include "api/network_http_client.h"
#include "bench_support.h"
#include "calls/group_call_controller.h"
#include "calls/loopback_call_engine.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "encryption/encryption_factory.h"
#include "pages/call/call_page_controller.h"
#include "room/room.h"
#include "support/fake_homeserver.h"
#include "support/fake_media_server.h"
#include "support/stored_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace zv;

namespace {

constexpr int participants = 50;
constexpr int rounds = 1'000;

QCoro::Task<void> run(QTemporaryDir &dir) {
    testing::FakeHomeserver homeserver;
    testing::FakeMediaServer media(homeserver);
    LoopbackCallEngine engine;
    const QString alice = QStringLiteral("@alice:localhost");
    homeserver.addUser(alice, QStringLiteral("pw"));
    QStringList others;
    for (int i = 1; i < participants; ++i) {
        const QString user = QStringLiteral("@user%1:localhost").arg(i);
        homeserver.addUser(user, QStringLiteral("pw"));
        others.append(user);
    }
    const QString roomId = homeserver.createRoom(alice, others, QStringLiteral("All hands"));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const QString &user : others) {
        const QString device = QStringLiteral("PHONE");
        homeserver.appendEvent(
            roomId, user, eventType::callMember,
            QJsonObject{{"application", "m.call"},
                        {"call_id", ""},
                        {"scope", "m.room"},
                        {"device_id", device},
                        {"expires", 4 * 3600 * 1000},
                        {"created_at", now},
                        {"focus_active", QJsonObject{{"type", "livekit"},
                                                     {"focus_selection", "oldest_membership"}}},
                        {"foci_preferred", QJsonArray{}},
                        {"m.call.intent", "voice"},
                        {"membershipID", QString(user + QLatin1Char(':') + device)},
                        {"com.zavivari.call.session_id", "bench"}},
            QLatin1Char('_') + user + QLatin1Char('_') + device + QStringLiteral("_m.call"));
    }

    const testing::FakeSession session = homeserver.createSession(alice, QStringLiteral("BENCH"));
    auto credentials = std::make_shared<InMemoryCredentialStore>();
    ClientDatabaseEnvironment environment = bench::storeEnvironment(dir);
    environment.credentialStore = credentials;
    auto database = co_await openClientDatabase(QStringLiteral("bench"), environment);
    co_await database->insertClient(testing::storedSession(homeserver, session));
    ClientOptions options;
    options.httpClient = std::make_shared<NetworkHttpClient>();
    options.createEncryption = encryptionFactory(credentials);
    options.importantStateEvents.insert(eventType::callMember);
    auto client = std::make_unique<Client>(QStringLiteral("bench"), std::move(database), options);
    co_await client->init();
    Client *owner = client.get();
    const std::function<bool()> synced = [owner, roomId] {
        const std::shared_ptr<Room> room = owner->getRoomById(roomId);
        return room && getCallMemberships(*room, QDateTime::currentDateTimeUtc()).size() ==
                           participants - 1;
    };
    co_await bench::waitUntil(synced);

    GroupCallSetup setup;
    setup.client = client.get();
    setup.room = client->getRoomById(roomId);
    setup.engine = &engine;
    const QString url = media.serviceUrl();
    setup.authorisation.discover = [url]() -> QCoro::Task<QStringList> {
        co_return QStringList{url};
    };
    setup.authorisation.hostRule.allowLoopback = true;
    auto controller = std::make_unique<GroupCallController>(setup);
    GroupCallController *call = controller.get();
    const std::function<bool()> connected = [call] {
        return call->mediaRoom() && !call->mediaState().connecting &&
               call->mediaRoom()->connectionState() == CallConnectionState::connected;
    };
    co_await bench::waitUntil(connected);

    CallPageController::Environment pageEnvironment;
    pageEnvironment.client = std::shared_ptr<Client>(client.get(), [](Client *) {});
    pageEnvironment.clock = Clock::system();
    auto page = std::make_unique<CallPageController>(std::move(pageEnvironment), roomId, call);
    page->init();
    page->setArea(1280, 800);

    QList<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        // Every notification of the call rebuilds the page; a focus on no tile changes nothing
        // else.
        call->toggleFocus(QStringLiteral("bench"));
        times.append(double(timer.nsecsElapsed()) / 1e6);
        if (i % 50 == 0) {
            QCoreApplication::processEvents();
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("call page build, %d participants (%d tiles): median %.3f ms, 95th %.3f ms, "
                "max %.3f ms (aim: under 2 ms)\n",
                participants, int(page->tiles().size() + page->stripTiles().size()),
                times.at(rounds / 2), times.at(rounds * 95 / 100), times.last());
    page.reset();
    co_await call->close();
    controller.reset();
    co_await client->dispose();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    return bench::runBenchmark(app, run);
}
