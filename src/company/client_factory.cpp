#include "company/client_factory.h"

#include "api/logger.h"
#include "api/matrix_names.h"
#include "api/network_http_client.h"
#include "company/case_service.h"
#include "company/http/retrying_matrix_http_client.h"
#include "encryption/attachment_cipher.h"
#include "encryption/encryption_factory.h"
#include "encryption/online_key_backup.h"
#include "encryption/secret_storage_keys.h"

#include <exception>

namespace zv {

namespace {

const QList<std::pair<ShareKeysWith, const char *>> shareKeysWithNames = {
    {ShareKeysWith::all, "all"},
    {ShareKeysWith::crossVerifiedIfEnabled, "crossVerifiedIfEnabled"},
    {ShareKeysWith::crossVerified, "crossVerified"},
    {ShareKeysWith::directlyVerifiedOnly, "directlyVerifiedOnly"},
};

const QStringList appImportantStateEvents = {
    eventType::bridge,
    QStringLiteral("uk.quell-run.bridge"),
    eventType::companyRoles,
    QStringLiteral("com.zavivari.managed_room"),
    msgType::companyCase,
    eventType::companyHistoryCleared,
    eventType::companyServiceRoom,
    eventType::roomEmotes,
    eventType::callMember,
    QStringLiteral("com.zavivari.company_key"),
};

const QStringList appRoomPreviewLastEvents = {
    eventType::companyHistoryCleared,
    eventType::rtcNotification,
    eventType::companyCallSummary,
};

} // namespace

QString shareKeysWithName(ShareKeysWith value) {
    for (const auto &[candidate, name] : shareKeysWithNames) {
        if (candidate == value) {
            return QString::fromLatin1(name);
        }
    }
    return {};
}

ClientOptions makeClientOptions(const ClientFactoryEnvironment &environment) {
    const KeyValueSettings &settings = *environment.settings;
    ClientOptions options;
    auto platform = environment.platformHttpClient ? environment.platformHttpClient()
                                                   : std::make_shared<NetworkHttpClient>();
    options.httpClient = std::make_shared<RetryingMatrixHttpClient>(
        std::move(platform), environment.clock, environment.hostRule);
    options.defaultRequestTimeout = clientRequestTimeout;
    options.logLevel = LogLevel::info;
    options.sendTimeout =
        std::chrono::seconds(settings.getInt(settings_keys::sendTimelineEventTimeout)
                                 .value_or(defaultSendTimelineEventTimeoutSeconds));
    options.supportedLoginTypes = {loginType::password};
    options.verificationMethods = {KeyVerificationMethod::emoji, KeyVerificationMethod::numbers};
    for (const QString &type : appImportantStateEvents) {
        options.importantStateEvents.insert(type);
    }
    for (const QString &type : appRoomPreviewLastEvents) {
        options.roomPreviewLastEvents.insert(type);
    }
    options.shareKeysWith = builtInShareKeysWith;
    if (settings.getBool(settings_keys::enableSoftLogout).value_or(true)) {
        options.onSoftLogout = environment.refreshSessionAfterSoftLogout;
    }
    NativeComputations computations = environment.computations;
    if (!computations.decryptFile) {
        computations.decryptFile = decryptFileBlob;
    }
    if (!computations.generateUploadKeys) {
        computations.generateUploadKeys = generateBackupUploadKeys;
    }
    if (!computations.checkSecretStorageKey) {
        computations.checkSecretStorageKey = checkSecretStorageKey;
    }
    if (!computations.encryptFile) {
        computations.encryptFile = encryptFileBlob;
    }
    options.nativeImplementations = std::make_shared<NativeImplementationsInWorker>(
        std::move(computations), environment.workerStartHook);
    options.dehydratedDevicesEnabled = true;
    options.createEncryption = environment.createEncryption
                                   ? environment.createEncryption
                                   : encryptionFactory(environment.database.credentialStore);
    options.clock = environment.clock;
    return options;
}

QCoro::Task<std::unique_ptr<Client>> createMatrixClient(QString name,
                                                        ClientFactoryEnvironment environment) {
    ClientOptions options = makeClientOptions(environment);
    std::unique_ptr<ClientDatabase> database =
        co_await openClientDatabase(name, environment.database);
    auto client =
        std::make_unique<Client>(std::move(name), std::move(database), std::move(options));
    // Every account has its case alerts from the start, before its first sync.
    CaseService::attachTo(*client);
    co_return client;
}

QStringList storedClientNames(const KeyValueSettings &settings) {
    return settings.getStringList(settings_keys::storedClients).value_or(QStringList());
}

void addStoredClientName(const QString &name, KeyValueSettings &settings) {
    QStringList names = storedClientNames(settings);
    if (names.contains(name)) {
        return;
    }
    names.append(name);
    settings.setValue(settings_keys::storedClients, names);
}

void removeStoredClientName(const QString &name, KeyValueSettings &settings) {
    QStringList names = storedClientNames(settings);
    names.removeAll(name);
    settings.setValue(settings_keys::storedClients, names);
}

QCoro::Task<std::vector<std::unique_ptr<Client>>>
createStoredClients(ClientFactoryEnvironment environment) {
    const QStringList names = storedClientNames(*environment.settings);
    co_return co_await createStoredClients(std::move(environment), names);
}

QCoro::Task<std::vector<std::unique_ptr<Client>>>
createStoredClients(ClientFactoryEnvironment environment, QStringList names) {
    // All started before the first is awaited: each waits on its own database thread.
    std::vector<QCoro::Task<std::unique_ptr<Client>>> creations;
    for (const QString &name : std::as_const(names)) {
        creations.push_back(createMatrixClient(name, environment));
    }
    std::vector<std::unique_ptr<Client>> clients;
    std::exception_ptr firstFailure;
    for (qsizetype i = 0; i < names.size(); ++i) {
        try {
            clients.push_back(co_await std::move(creations[size_t(i)]));
        } catch (...) {
            Logger::instance().error(QStringLiteral("Unable to create client ") + names[i],
                                     std::current_exception());
            if (!firstFailure) {
                firstFailure = std::current_exception();
            }
        }
    }
    if (clients.empty() && firstFailure) {
        std::rethrow_exception(firstFailure);
    }
    co_return clients;
}

} // namespace zv
