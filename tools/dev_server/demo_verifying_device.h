#pragma once

#include "api/network_http_client.h"
#include "client/client.h"
#include "client/in_memory_credential_store.h"
#include "client/open_client_database.h"
#include "encryption/bootstrap.h"
#include "encryption/encryption_factory.h"
#include "encryption/key_verification.h"
#include "support/fake_homeserver.h"

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>
#include <optional>

namespace zv::dev {

// Alice's tablet: a signed-in device of her own with its own keys, which answers a
// verification request of another of her devices by itself: it accepts, prints the
// seven emoji it shows and confirms them once the other side shows them too. With the
// account's recovery key it unlocks the identity first, so it is cross-signed (a request to
// all own devices reaches only those) and holds the secrets it shares once verified.
class DemoVerifyingDevice {
public:
    static inline const QString deviceId = QStringLiteral("ALICETAB");
    static inline const QString deviceName = QStringLiteral("Alice's tablet");

    DemoVerifyingDevice(testing::FakeHomeserver &homeserver, const QString &userId,
                        QTextStream &out, std::shared_ptr<Clock> clock = Clock::system())
        : out_(out)
        , clock_(std::move(clock)) {
        const testing::FakeSession session = homeserver.createSession(userId, deviceId);
        homeserver.nameDevice(userId, deviceId, deviceName);
        record_.homeserverUrl = homeserver.baseUrl().toString();
        record_.token = session.accessToken;
        record_.userId = session.userId;
        record_.deviceId = session.deviceId;
    }

    QCoro::Task<void> start(std::optional<QString> recoveryKey = std::nullopt) {
        auto credentials = std::make_shared<InMemoryCredentialStore>();
        ClientDatabaseEnvironment environment;
        environment.credentialStore = credentials;
        environment.clock = clock_;
        environment.supportDirectory = folder_.path();
        environment.cacheDirectory = folder_.path();
        std::unique_ptr<ClientDatabase> database =
            co_await openClientDatabase(QStringLiteral("tablet"), environment);
        co_await database->insertClient(record_);
        ClientOptions options;
        options.httpClient = std::make_shared<NetworkHttpClient>();
        options.clock = clock_;
        options.verificationMethods = {KeyVerificationMethod::emoji};
        options.createEncryption = encryptionFactory(credentials);
        client_ = std::make_unique<Client>(QStringLiteral("tablet"), std::move(database), options);
        subscription_ = client_->onKeyVerificationRequest.listen(
            &context_,
            [this](const std::shared_ptr<KeyVerification> &request) { answer(request); });
        co_await client_->init();
        if (recoveryKey) {
            const CryptoIdentitySetup keep;
            co_await initCryptoIdentity(*client_, *recoveryKey, keep);
        }
        out_ << "Verify with another device: " << deviceName << " (" << deviceId << ") of "
             << record_.userId << " answers and confirms the emoji by itself.\n";
        out_.flush();
    }

    // Signs the device's client off the server's connection and its store.
    QCoro::Task<void> stop() {
        if (client_) {
            subscription_.cancel();
            co_await client_->dispose();
            client_.reset();
        }
    }

private:
    void answer(const std::shared_ptr<KeyVerification> &request) {
        const std::weak_ptr<KeyVerification> weak = request;
        auto step = std::make_shared<std::optional<KeyVerificationState>>();
        request->onUpdate = [this, weak, step] {
            const std::shared_ptr<KeyVerification> request = weak.lock();
            // Each state is answered once: an update repeats while the step is under way.
            if (!request || *step == request->state) {
                return;
            }
            *step = request->state;
            switch (request->state) {
            case KeyVerificationState::askAccept:
                runDetached(request->acceptVerification());
                break;
            // Ready: the asking device starts the emoji comparison.
            case KeyVerificationState::askSas:
                if (request->method) {
                    QStringList shown;
                    for (const SasEmoji &emoji : request->method->emojis()) {
                        shown.append(emoji.emoji + QLatin1Char(' ') + emoji.name);
                    }
                    out_ << deviceName << " shows: " << shown.join(QStringLiteral(", "))
                         << "; confirming.\n";
                    out_.flush();
                    runDetached(request->method->acceptSas());
                }
                break;
            case KeyVerificationState::done:
                out_ << deviceName << ": verification done.\n";
                out_.flush();
                break;
            case KeyVerificationState::error:
                out_ << deviceName << ": verification ended without success.\n";
                out_.flush();
                break;
            default:
                break;
            }
        };
        request->onUpdate();
    }

    QTextStream &out_;
    std::shared_ptr<Clock> clock_;
    QTemporaryDir folder_;
    StoredClientRecord record_;
    QObject context_;
    std::unique_ptr<Client> client_;
    Subscription subscription_;
};

} // namespace zv::dev
