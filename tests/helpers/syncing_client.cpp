// A client that opens its store and syncs from a homeserver until it is killed; the store
// kill test starts it again and again and kills it at random moments.
//
// Arguments: support directory, credential file, homeserver URL, user id, device id,
// access token. Every line on standard output that starts with the marker reports a
// step: "opened" when the store is open, "waiting" when a sync request goes out,
// "processing" when its answer is being stored, "committed <token>" when the answer's
// transaction has committed, "error" when a round failed, "failed <error>" when the client
// could not start.

#include "api/logger.h"
#include "api/network_http_client.h"
#include "client/client.h"
#include "client/open_client_database.h"
#include "client/recording_plain_notifier.h"
#include "support/file_credential_store.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <memory>

namespace {

const QByteArray marker = QByteArrayLiteral("zv-child: ");

// Other threads' loggers write to standard output too; one call per line keeps lines whole.
void report(const QString &line) {
    const QByteArray text = marker + line.toUtf8() + '\n';
    std::fputs(text.constData(), stdout);
    std::fflush(stdout);
}

struct Run {
    std::unique_ptr<zv::Client> client;
    zv::Subscription statuses;
};

QCoro::Task<void> start(QStringList arguments, Run &run) {
    zv::ClientDatabaseEnvironment environment;
    environment.credentialStore =
        std::make_shared<zv::testing::FileCredentialStore>(arguments.value(2));
    environment.notifier = std::make_shared<zv::RecordingPlainNotifier>();
    environment.supportDirectory = arguments.value(1);
    environment.cacheDirectory = arguments.value(1);
    try {
        auto database = co_await zv::openClientDatabase(QStringLiteral("alice"), environment);
        report(QStringLiteral("opened"));
        if (!co_await database->getClient()) {
            // Named first: GCC 12 destroys a braced temporary of a co_await expression twice.
            zv::StoredClientRecord record{.homeserverUrl = arguments.value(3),
                                          .token = arguments.value(6),
                                          .userId = arguments.value(4),
                                          .deviceId = arguments.value(5)};
            co_await database->insertClient(std::move(record));
        }
        zv::ClientOptions options;
        options.httpClient = std::make_shared<zv::NetworkHttpClient>();
        run.client =
            std::make_unique<zv::Client>(QStringLiteral("alice"), std::move(database), options);
        zv::Client *client = run.client.get();
        run.statuses = client->onSyncStatus.listen(
            client,
            [client, stage = zv::SyncStatus::finished](const zv::SyncStatusUpdate &update) mutable {
                if (update.status == stage) {
                    return;
                }
                stage = update.status;
                switch (update.status) {
                case zv::SyncStatus::waitingForResponse:
                    report(QStringLiteral("waiting"));
                    break;
                case zv::SyncStatus::processing:
                    report(QStringLiteral("processing"));
                    break;
                case zv::SyncStatus::cleaningUp:
                    // The token moves only once its answer's transaction has committed.
                    report(QStringLiteral("committed ") + client->prevBatch().value_or(QString()));
                    break;
                case zv::SyncStatus::error:
                    report(QStringLiteral("error"));
                    break;
                case zv::SyncStatus::finished:
                    break;
                }
            });
        co_await client->init();
    } catch (const std::exception &e) {
        report(QStringLiteral("failed ") + zv::exceptionText(e));
        QCoreApplication::exit(1);
    }
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    zv::Logger::instance().console = [](const QString &line) {
        std::fputs(qPrintable(line + QLatin1Char('\n')), stderr);
    };
    Run run;
    zv::runDetached(start(app.arguments(), run));
    return app.exec();
}
