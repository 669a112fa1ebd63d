#pragma once

#include "api/async.h"
#include "encryption/device_keys.h"
#include "encryption/olm_sas.h"
#include "encryption/sas_emoji.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Encryption;
class KeyVerification;
class Room;

enum class KeyVerificationState {
    askAccept,
    askChoice,
    askSSSS,
    waitingAccept,
    askSas,
    waitingSas,
    done,
    error,
};

// The "m.sas.v1" method: an ephemeral Curve25519 agreement, a commitment to the accepting
// side's key, seven emoji the user compares, then MACs of the keys to verify.
class SasMethod {
public:
    static inline const QStringList keyAgreementProtocols{QStringLiteral("curve25519-hkdf-sha256"),
                                                          QStringLiteral("curve25519")};
    static inline const QStringList hashes{QStringLiteral("sha256")};
    static inline const QStringList messageAuthenticationCodes{
        QStringLiteral("hkdf-hmac-sha256.v2"), QStringLiteral("hkdf-hmac-sha256")};

    explicit SasMethod(KeyVerification &request);

    QString type() const { return QStringLiteral("m.sas.v1"); }
    QStringList knownAuthenticationTypes() const;
    // Checks an incoming start and fixes the choices. False for a wrong method or lists
    // without a common entry, or when the emoji would not be compared; throws for a field
    // of the wrong type.
    bool validateStart(const QJsonObject &content);
    QCoro::Task<void> sendStart();
    QCoro::Task<void> handlePayload(QString type, QJsonObject content);
    // The user saw the same emoji on both devices / different ones.
    QCoro::Task<void> acceptSas();
    QCoro::Task<void> rejectSas();

    QByteArray sasBytes() const;
    QList<SasEmoji> emojis() const;
    QString calculateMac(const QString &input, const QString &info) const;
    QString calculateHash(const QString &a, const QString &b) const;

    QString keyAgreementProtocol;
    QString hash;
    QString messageAuthenticationCode;
    QStringList authenticationTypes;
    QString startCanonicalJson;
    QString commitment;
    QString theirPublicKey;
    std::optional<QJsonObject> macPayload;

private:
    static QStringList intersect(const QStringList &ours, const QJsonValue &theirs);
    QCoro::Task<void> sendAccept();
    QCoro::Task<void> sendKey();
    QCoro::Task<void> sendMac();
    QCoro::Task<void> receiveMac();
    bool readAccept(const QJsonObject &content);
    QString ownPublicKey();

    KeyVerification &request_;
    std::unique_ptr<OlmSas> ownSas_;
};

// One interactive verification between this device and one device of a user, step by step
// over Olm-encrypted to-device messages, or with another user as events of a room.
class KeyVerification : public std::enable_shared_from_this<KeyVerification> {
public:
    static constexpr std::chrono::minutes activityTimeout{10};

    KeyVerification(Encryption &encryption, QString userId,
                    std::optional<QString> deviceId = std::nullopt,
                    std::shared_ptr<Room> room = nullptr);
    ~KeyVerification();

    // To-device: the request's transaction_id; in a room: the event id of the request.
    std::optional<QString> transactionId;
    // Set for a verification in a room.
    std::shared_ptr<Room> room;
    QString userId;
    std::function<void()> onUpdate;
    // "*" while a request goes to all devices of the user and none has answered.
    std::optional<QString> deviceId;
    bool startedVerification = false;
    std::unique_ptr<SasMethod> method;
    QStringList possibleMethods;
    std::optional<QJsonObject> startPayload;
    std::optional<QString> nextAction;
    QList<std::shared_ptr<SignableKey>> verifiedDevices;
    QDateTime lastActivity;
    std::optional<QString> lastStep;
    KeyVerificationState state = KeyVerificationState::waitingAccept;
    bool canceled = false;

    Encryption &encryption() const { return encryption_; }
    QString ownUserId() const;
    QString ownDeviceId() const;

    QCoro::Task<void> start();
    QCoro::Task<void> sendRequest();
    QCoro::Task<void> send(QString type, QJsonObject content);
    void makePayload(QJsonObject &content) const;
    QCoro::Task<void> handlePayload(QString type, QJsonObject content,
                                    std::optional<QString> eventId = std::nullopt);
    // The transaction id a step names: its transaction_id, else the event it refers to.
    static std::optional<QString> transactionIdOf(const QJsonObject &content);
    QCoro::Task<void> cancel(QString code = QStringLiteral("m.unknown"), bool quiet = false);
    QCoro::Task<void> acceptVerification();
    QCoro::Task<void> rejectVerification() { return cancel(QStringLiteral("m.user")); }
    QCoro::Task<void> continueVerification(QString methodType = QStringLiteral("m.sas.v1"));
    QCoro::Task<void> runNextAction();
    QCoro::Task<bool> checkLastStep(QStringList allowed);
    QCoro::Task<bool> verifyActivity();
    QStringList knownVerificationMethods() const;
    // Our methods that theirs (a list of texts, else the step fails) also holds, in our order.
    static QStringList intersectMethods(const QStringList &ours, const QJsonValue &theirs);
    // Keys named by the MACs: only the device under verification and the user's master key
    // count; a wrong MAC or none of them cancels with "m.key_mismatch".
    QCoro::Task<void>
    verifyKeys(QMap<QString, QString> macs,
               std::function<bool(const QString &mac, const SignableKey &key)> check);
    void setState(KeyVerificationState newState);
    bool isDone() const;
    // No step was accepted for activityTimeout.
    bool isIdle() const;
    void otherDeviceAccepted();
    void dispose();
    // When both sides sent a start: whether ours is kept. User ids decide, then device ids.
    static bool ourStartWins(const QString &ownUser, const QString &ownDevice,
                             const QString &theirUser, const QString &theirDevice);
    // Whether a step from that device of that user may belong to this verification.
    bool acceptsStepFrom(const QString &sender, const std::optional<QString> &senderDevice) const;

    // The code of the cancel that ended the verification, sent or received.
    std::optional<QString> cancelCode;

private:
    QCoro::Task<bool> knowsDevice(QString deviceId);
    QCoro::Task<void> handleStep(QString type, QJsonObject content, std::optional<QString> eventId);
    QCoro::Task<void> sendInRoom(QString type, QJsonObject content);
    QCoro::Task<void> broadcastAccepted(QString answeringDevice);

    Encryption &encryption_;
    std::weak_ptr<int> alive_;
    bool handling_ = false;
    // Emitted when the step being handled is done.
    std::shared_ptr<detail::CompletionSignal> handlingDone_;
    // The last step before the one being handled.
    std::optional<QString> previous_;
};

} // namespace zv
