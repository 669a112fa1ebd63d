/*
 * Runs interactive device verification between two Matrix users or two devices of one user, over
 * encrypted to-device messages or as events in a room. Incoming steps enter
 * KeyVerification::handlePayload, which takes them one at a time through handleStep; the key
 * agreement steps go on to a SasMethod, which calls back into its request to send, cancel and
 * change state. lastStep holds the last step received, not sent, and decides which step may
 * follow. The user's answers come in through acceptVerification, continueVerification, acceptSas,
 * rejectSas and runNextAction. alive_ is tested after waits because the Encryption object may be
 * gone by then.
 */
#include "encryption/key_verification.h"

#include "api/async.h"
#include "api/canonical_json.h"
#include "api/logger.h"
#include "client/client.h"
#include "encryption/encryption.h"
#include "room/room.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace zv {

namespace {

const QString requestType = QStringLiteral("m.key.verification.request");
const QString readyType = QStringLiteral("m.key.verification.ready");
const QString startType = QStringLiteral("m.key.verification.start");
const QString cancelType = QStringLiteral("m.key.verification.cancel");
const QString doneType = QStringLiteral("m.key.verification.done");
const QString acceptType = QStringLiteral("m.key.verification.accept");
const QString keyType = QStringLiteral("m.key.verification.key");
const QString macType = QStringLiteral("m.key.verification.mac");
// Unlike the names above this is no event type but a method name, carried in the "methods" list of
// a request or ready and in the "method" field of a start.
const QString sasType = QStringLiteral("m.sas.v1");

Logger &log() {
    return Logger::instance();
}

// Serves the log lines only. Text that gets hashed comes from canonicalJson, because both sides
// must produce the same bytes.
QString jsonText(const QJsonObject &content) {
    return QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact));
}

// A list of texts, or a failure of the step.
QStringList textList(const QJsonValue &value) {
    // A missing field counts as "not a list" too. Inside an incoming step the exception ends in a
    // catch that cancels the verification with m.invalid_message.
    if (!value.isArray()) {
        throw Exception(QStringLiteral("Expected a list of texts"));
    }
    QStringList texts;
    for (const QJsonValue &entry : value.toArray()) {
        // One wrong entry rejects the whole list: ["a", 1] throws instead of giving ["a"].
        if (!entry.isString()) {
            throw Exception(QStringLiteral("Expected a list of texts"));
        }
        texts.append(entry.toString());
    }
    return texts;
}

// Matrix writes base64 without padding: a SHA-256 digest of 32 bytes becomes 43 characters, not 44
// with a "=". The commitment is compared as text, so a padded form would not match an equal hash.
QString unpaddedBase64(const QByteArray &bytes) {
    return QString::fromLatin1(bytes.toBase64(QByteArray::OmitTrailingEquals));
}

} // namespace

// ---------------------------------------------------------------------------------------
// SasMethod

SasMethod::SasMethod(KeyVerification &request)
    : request_(request) {}

// Turns the client's options into the names used in "short_authentication_string". The same list
// is offered in our start and used to filter what the other side names.
QStringList SasMethod::knownAuthenticationTypes() const {
    const auto &methods = request_.encryption().client().options().verificationMethods;
    QStringList types;
    if (methods.contains(KeyVerificationMethod::emoji)) {
        types.append(QStringLiteral("emoji"));
    }
    if (methods.contains(KeyVerificationMethod::numbers)) {
        types.append(QStringLiteral("decimal"));
    }
    return types;
}

// A missing or null field gives an empty list, which the callers refuse as an unknown method. A
// field of another type still throws in textList and so ends as m.invalid_message.
QStringList SasMethod::intersect(const QStringList &ours, const QJsonValue &theirs) {
    if (theirs.isUndefined() || theirs.isNull()) {
        return {};
    }
    return KeyVerification::intersectMethods(ours, theirs);
}

// Run by the side that received the start. It picks one algorithm of each kind from the offer, and
// the members are written only once the whole offer has passed, so a refused start changes
// nothing. A start that came without a request is checked twice: before the user is asked, and
// again when acceptVerification replays it.
bool SasMethod::validateStart(const QJsonObject &content) {
    if (content.value(QStringLiteral("method")).toString() != type()) {
        return false;
    }
    const QStringList protocols =
        intersect(keyAgreementProtocols, content.value(QStringLiteral("key_agreement_protocols")));
    const QStringList hashList = intersect(hashes, content.value(QStringLiteral("hashes")));
    const QStringList macs = intersect(
        messageAuthenticationCodes, content.value(QStringLiteral("message_authentication_codes")));
    const QStringList types = intersect(
        knownAuthenticationTypes(), content.value(QStringLiteral("short_authentication_string")));
    // Only the emoji are ever shown: a start without them would have nothing compared.
    if (protocols.isEmpty() || hashList.isEmpty() || macs.isEmpty() ||
        !types.contains(QStringLiteral("emoji"))) {
        return false;
    }
    // The intersection keeps the order of our own list, so the first entry is the one we prefer
    // among those both sides know.
    keyAgreementProtocol = protocols.first();
    hash = hashList.first();
    messageAuthenticationCode = macs.first();
    authenticationTypes = types;
    // The commitment covers this text, and the starter keeps its own copy from sendStart. Both
    // must be equal byte for byte, which the canonical form ensures whatever order the fields
    // arrived in.
    startCanonicalJson = QString::fromUtf8(canonicalJson(content));
    return true;
}

// Run by the side that sent the start. The accept must name one value of each kind out of the
// lists we offered, otherwise the method is refused and the members stay as they were.
bool SasMethod::readAccept(const QJsonObject &content) {
    const QString protocol = content.value(QStringLiteral("key_agreement_protocol")).toString();
    const QString hashName = content.value(QStringLiteral("hash")).toString();
    const QString mac = content.value(QStringLiteral("message_authentication_code")).toString();
    const QStringList types = intersect(
        knownAuthenticationTypes(), content.value(QStringLiteral("short_authentication_string")));
    if (!keyAgreementProtocols.contains(protocol) || !hashes.contains(hashName) ||
        !messageAuthenticationCodes.contains(mac) || !types.contains(QStringLiteral("emoji"))) {
        return false;
    }
    keyAgreementProtocol = protocol;
    hash = hashName;
    messageAuthenticationCode = mac;
    authenticationTypes = types;
    commitment = content.value(QStringLiteral("commitment")).toString();
    // The starter's key pair is made only here, once the other side's commitment is in hand.
    // sendKey needs it directly afterwards.
    ownSas_ = std::make_unique<OlmSas>();
    return true;
}

// Throws until sendAccept or readAccept has made the key pair, so no empty key can be sent.
QString SasMethod::ownPublicKey() {
    if (!ownSas_) {
        throw Exception(QStringLiteral("SAS object is disposed"));
    }
    return ownSas_->publicKey();
}

QCoro::Task<void> SasMethod::sendStart() {
    QJsonObject content{
        {QStringLiteral("method"), type()},
        {QStringLiteral("key_agreement_protocols"),
         QJsonArray::fromStringList(keyAgreementProtocols)},
        {QStringLiteral("hashes"), QJsonArray::fromStringList(hashes)},
        {QStringLiteral("message_authentication_codes"),
         QJsonArray::fromStringList(messageAuthenticationCodes)},
        {QStringLiteral("short_authentication_string"),
         QJsonArray::fromStringList(knownAuthenticationTypes())},
    };
    // send() adds these fields again, but the text kept below must already hold from_device and
    // the transaction id. Without them it would differ from what the other side receives, and its
    // commitment would not match.
    request_.makePayload(content);
    startCanonicalJson = QString::fromUtf8(canonicalJson(content));
    co_await request_.send(startType, content);
}

QCoro::Task<void> SasMethod::sendAccept() {
    // The accept carries only a hash of our public key and the start text. That ties us to this
    // key before we see the starter's, and the starter checks it when the key itself arrives.
    // validateStart must have run first, since it sets the hash name and the start text.
    ownSas_ = std::make_unique<OlmSas>();
    commitment = calculateHash(ownSas_->publicKey(), startCanonicalJson);
    QJsonObject content{
        {QStringLiteral("method"), type()},
        {QStringLiteral("key_agreement_protocol"), keyAgreementProtocol},
        {QStringLiteral("hash"), hash},
        {QStringLiteral("message_authentication_code"), messageAuthenticationCode},
        {QStringLiteral("short_authentication_string"),
         QJsonArray::fromStringList(authenticationTypes)},
        {QStringLiteral("commitment"), commitment},
    };
    co_await request_.send(acceptType, content);
}

QCoro::Task<void> SasMethod::sendKey() {
    QJsonObject content{{QStringLiteral("key"), ownPublicKey()}};
    co_await request_.send(keyType, content);
}

// The starter passes through accept, key and mac here; the other side through start, key and mac.
// Each branch first lets checkLastStep confirm the order, and a false result means the request has
// already been cancelled, so the branch just returns.
QCoro::Task<void> SasMethod::handlePayload(QString stepType, QJsonObject content) {
    const std::shared_ptr<KeyVerification> self = request_.shared_from_this();
    bool failed = false;
    try {
        if (stepType == startType) {
            // A start is allowed after a start because acceptVerification hands over the stored
            // one when lastStep already names it.
            const QStringList allowed{readyType, requestType, startType};
            const bool stepAllowed = co_await request_.checkLastStep(allowed);
            if (!stepAllowed) {
                co_return;
            }
            if (!validateStart(content)) {
                co_await request_.cancel(QStringLiteral("m.unknown_method"));
                co_return;
            }
            co_await sendAccept();
        } else if (stepType == acceptType) {
            // Our own start is not recorded in lastStep, so for the starter the last step is still
            // the ready or request received before it.
            const QStringList allowed{readyType, requestType};
            const bool stepAllowed = co_await request_.checkLastStep(allowed);
            if (!stepAllowed) {
                co_return;
            }
            if (!readAccept(content)) {
                co_await request_.cancel(QStringLiteral("m.unknown_method"));
                co_return;
            }
            co_await sendKey();
        } else if (stepType == keyType) {
            // The starter received an accept before this key, the other side a start. The same
            // value tells the two roles apart below.
            const QStringList allowed{acceptType, startType};
            const bool stepAllowed = co_await request_.checkLastStep(allowed);
            if (!stepAllowed) {
                co_return;
            }
            if (!ownSas_) {
                throw Exception(QStringLiteral("SAS object is disposed"));
            }
            theirPublicKey = content.value(QStringLiteral("key")).toString();
            ownSas_->setTheirKey(theirPublicKey);
            // A start as last step means we sent the accept. Our key is already fixed by the
            // commitment, so it can be sent now that the starter's key is here.
            if (request_.lastStep == startType) {
                // As the starter we sent our key after the accept. Their key, hashed with the
                // start text, must now give the commitment from that accept; otherwise it may have
                // been chosen after ours was seen.
                co_await sendKey();
            } else if (calculateHash(theirPublicKey, startCanonicalJson) != commitment) {
                co_await request_.cancel(QStringLiteral("m.mismatched_commitment"));
                co_return;
            }
            request_.setState(KeyVerificationState::askSas);
        } else if (stepType == macType) {
            const QStringList allowed{keyType};
            const bool stepAllowed = co_await request_.checkLastStep(allowed);
            if (!stepAllowed) {
                co_return;
            }
            // The other user may confirm before ours does. The MAC is then only kept, and
            // acceptSas checks it later; it is checked at once only when our user has already
            // confirmed.
            macPayload = content;
            if (request_.state == KeyVerificationState::waitingSas) {
                co_await receiveMac();
            }
        }
    } catch (const std::exception &error) {
        log().error(QStringLiteral("[Key Verification SAS] An error occured"),
                    QString::fromUtf8(error.what()));
        // C++ does not allow co_await inside a catch handler, so the flag carries the failure to
        // the cancel below. The exception stops here, and KeyVerification::handlePayload sees a
        // step that returned normally.
        failed = true;
    }
    if (failed && request_.deviceId) {
        co_await request_.cancel(QStringLiteral("m.invalid_message"));
    }
}

// Called when the user has confirmed that the emoji match. It sends our MAC, then checks theirs if
// it has already come.
QCoro::Task<void> SasMethod::acceptSas() {
    const std::shared_ptr<KeyVerification> self = request_.shared_from_this();
    bool failed = false;
    try {
        co_await sendMac();
        // There is no wait between setting this state and looking at macPayload. A MAC that came
        // during the send is found below, and a later one meets waitingSas in handlePayload and is
        // checked there.
        request_.setState(KeyVerificationState::waitingSas);
        if (macPayload) {
            co_await receiveMac();
        }
    } catch (const std::exception &error) {
        log().error(QStringLiteral("[Key Verification SAS] An error occured"),
                    QString::fromUtf8(error.what()));
        failed = true;
    }
    if (failed) {
        co_await request_.cancel(QStringLiteral("m.invalid_message"));
    }
}

QCoro::Task<void> SasMethod::rejectSas() {
    co_await request_.cancel(QStringLiteral("m.mismatched_sas"));
}

// Derives the bytes behind the emoji. Both sides must build the same info text, so the side with
// startedVerification set comes first in both. If alice on device A started with bob on device B,
// each builds "...SAS|alice|A|keyA|bob|B|keyB|txn": alice puts her own values first, bob puts his
// second.
QByteArray SasMethod::sasBytes() const {
    const QString ownUser = request_.ownUserId();
    const QString ownDevice = request_.ownDeviceId();
    const QString ownKey = ownSas_ ? ownSas_->publicKey() : QString();
    const QString theirDevice = request_.deviceId.value_or(QString());
    const QString txn = request_.transactionId.value_or(QString());
    const bool weStarted = request_.startedVerification;
    const QString firstUser = weStarted ? ownUser : request_.userId;
    const QString firstDevice = weStarted ? ownDevice : theirDevice;
    const QString firstKey = weStarted ? ownKey : theirPublicKey;
    const QString secondUser = weStarted ? request_.userId : ownUser;
    const QString secondDevice = weStarted ? theirDevice : ownDevice;
    const QString secondKey = weStarted ? theirPublicKey : ownKey;
    QString info;
    // This protocol puts separators and both public keys into the text, the older one below
    // neither. Mixing the forms would show the two users different emoji.
    if (keyAgreementProtocol == QLatin1String("curve25519-hkdf-sha256")) {
        info = QStringLiteral("MATRIX_KEY_VERIFICATION_SAS|") + firstUser + u'|' + firstDevice +
               u'|' + firstKey + u'|' + secondUser + u'|' + secondDevice + u'|' + secondKey + u'|' +
               txn;
    } else if (keyAgreementProtocol == QLatin1String("curve25519")) {
        info = QStringLiteral("MATRIX_KEY_VERIFICATION_SAS") + firstUser + firstDevice +
               secondUser + secondDevice + txn;
    } else {
        throw Exception(QStringLiteral("Unknown key agreement protocol"));
    }
    // established() needs the other side's key, which the key step sets. Asking for the emoji
    // before that step throws.
    if (!ownSas_ || !ownSas_->established()) {
        throw Exception(QStringLiteral("SAS object is disposed"));
    }
    // The Matrix scheme shows seven emoji of 6 bits each, 42 bits in all, so 6 bytes (48 bits) are
    // enough.
    return ownSas_->generateBytes(info, 6);
}

QList<SasEmoji> SasMethod::emojis() const {
    return sasEmojis(sasBytes());
}

// The two known codes go to different OlmSas calls, so both sides have to use the one agreed in
// the accept. The info text ties a MAC to its direction, transaction and key id.
QString SasMethod::calculateMac(const QString &input, const QString &info) const {
    if (!ownSas_) {
        throw Exception(QStringLiteral("SAS object is disposed"));
    }
    if (messageAuthenticationCode == QLatin1String("hkdf-hmac-sha256.v2")) {
        return ownSas_->calculateMac(input, info);
    }
    if (messageAuthenticationCode == QLatin1String("hkdf-hmac-sha256")) {
        return ownSas_->calculateMacOldBase64(input, info);
    }
    throw Exception(QStringLiteral("Unknown message authentification code"));
}

// Joins the texts without a separator, public key first and start text second, both when making a
// commitment and when checking one.
QString SasMethod::calculateHash(const QString &a, const QString &b) const {
    if (hash != QLatin1String("sha256")) {
        throw Exception(QStringLiteral("Unknown hash method"));
    }
    return unpaddedBase64(QCryptographicHash::hash((a + b).toUtf8(), QCryptographicHash::Sha256));
}

QCoro::Task<void> SasMethod::sendMac() {
    Encryption &encryption = request_.encryption();
    // The sender comes first and the receiver second, and receiveMac swaps the two to get the same
    // text. From alice on A to bob on B, the MAC for A's key uses
    // "MATRIX_KEY_VERIFICATION_MACaliceAbobB", then the transaction id, then "ed25519:A".
    const QString baseInfo = QStringLiteral("MATRIX_KEY_VERIFICATION_MAC") + request_.ownUserId() +
                             request_.ownDeviceId() + request_.userId +
                             request_.deviceId.value_or(QString()) +
                             request_.transactionId.value_or(QString());
    QJsonObject mac;
    const QString deviceKeyId = QStringLiteral("ed25519:") + request_.ownDeviceId();
    mac.insert(deviceKeyId, calculateMac(encryption.fingerprintKey().value_or(QString()),
                                         baseInfo + deviceKeyId));
    const std::shared_ptr<CrossSigningKey> master =
        encryption.crossSigning().ownKeyWithUsage(QStringLiteral("master"));
    // Our master key is vouched for only when we hold it as verified ourselves. Otherwise the
    // other side would come to trust a key that nobody here has checked.
    if (master && master->publicKey && master->isVerified()) {
        const QString masterKeyId = QStringLiteral("ed25519:") + *master->publicKey;
        mac.insert(masterKeyId, calculateMac(*master->publicKey, baseInfo + masterKeyId));
    }
    QStringList keyIds = mac.keys();
    // The joined list gets a MAC of its own, so that an id added or dropped on the way is noticed.
    // Both sides sort it, because the text must not depend on the order of the JSON fields.
    keyIds.sort();
    QJsonObject content{
        {QStringLiteral("mac"), mac},
        {QStringLiteral("keys"),
         calculateMac(keyIds.join(u','), baseInfo + QStringLiteral("KEY_IDS"))},
    };
    co_await request_.send(macType, content);
}

// Runs once our user has confirmed and the other side's MAC is here, in whichever order that
// happened. It checks the list of key ids first and then leaves the single keys to verifyKeys.
QCoro::Task<void> SasMethod::receiveMac() {
    const QJsonObject payload = macPayload.value_or(QJsonObject());
    const QString baseInfo = QStringLiteral("MATRIX_KEY_VERIFICATION_MAC") + request_.userId +
                             request_.deviceId.value_or(QString()) + request_.ownUserId() +
                             request_.ownDeviceId() + request_.transactionId.value_or(QString());
    const QJsonObject mac = payload.value(QStringLiteral("mac")).toObject();
    QStringList keyIds = mac.keys();
    keyIds.sort();
    const bool known = request_.encryption().userDeviceKeys().contains(request_.userId);
    // With no device list for the user there is nothing to compare the MACs with, so that counts
    // as a mismatch as well.
    if (!known || payload.value(QStringLiteral("keys")).toString() !=
                      calculateMac(keyIds.join(u','), baseInfo + QStringLiteral("KEY_IDS"))) {
        co_await request_.cancel(QStringLiteral("m.key_mismatch"));
        co_return;
    }
    QMap<QString, QString> macs;
    for (auto it = mac.begin(); it != mac.end(); ++it) {
        // Entries that are not text are left out here, though their ids were part of the list
        // checked above. If none are left, verifyKeys finds no key and cancels.
        if (it.value().isString()) {
            macs.insert(it.key(), it.value().toString());
        }
    }
    // Computes the MAC over the key we hold for that id, so a match shows that the other side has
    // the same key. It refers to baseInfo by reference, which holds because this coroutine waits
    // for verifyKeys to finish.
    auto check = [this, &baseInfo](const QString &value, const SignableKey &key) {
        const QString keyId = QStringLiteral("ed25519:") + key.identifier().value_or(QString());
        return value == calculateMac(key.ed25519Key().value_or(QString()), baseInfo + keyId);
    };
    co_await request_.verifyKeys(macs, check);
}

// ---------------------------------------------------------------------------------------
// KeyVerification

KeyVerification::KeyVerification(Encryption &encryption, QString userId,
                                 std::optional<QString> deviceId, std::shared_ptr<Room> room)
    : room(std::move(room))
    , userId(std::move(userId))
    , deviceId(std::move(deviceId))
    , lastActivity(encryption.currentTime())
    , encryption_(encryption)
    , alive_(encryption.lifetime()) {}

KeyVerification::~KeyVerification() = default;

QString KeyVerification::ownUserId() const {
    return encryption_.ownUserId();
}

QString KeyVerification::ownDeviceId() const {
    return encryption_.client().deviceID().value_or(QString());
}

// Emoji and numbers are both forms of the one SAS method, so either option gives the same single
// entry. Which of them is used is settled later through "short_authentication_string".
QStringList KeyVerification::knownVerificationMethods() const {
    const auto &methods = encryption_.client().options().verificationMethods;
    if (methods.contains(KeyVerificationMethod::emoji) ||
        methods.contains(KeyVerificationMethod::numbers)) {
        return {sasType};
    }
    return {};
}

// canceled is tested besides the state because cancel() sets it before it waits for its message to
// be sent, and the error state only afterwards. Steps that arrive in between are dropped already.
bool KeyVerification::isDone() const {
    return canceled || state == KeyVerificationState::done || state == KeyVerificationState::error;
}

// Decides which start counts when both sides sent one. The two sides must reach opposite answers:
// for users "@a:x" and "@b:x" the first gets true and the second false. Device ids decide only
// when a user verifies a device of their own.
bool KeyVerification::ourStartWins(const QString &ownUser, const QString &ownDevice,
                                   const QString &theirUser, const QString &theirDevice) {
    return ownUser != theirUser ? ownUser < theirUser : ownDevice < theirDevice;
}

// The limit is in minutes, hence the factor 60. A request whose last activity lies exactly that
// long ago is already idle.
bool KeyVerification::isIdle() const {
    return lastActivity.addSecs(activityTimeout.count() * 60) <= encryption_.currentTime();
}

// The error state is final: a step that finishes after a cancel cannot bring the request back to
// life. The listener is called even when the state stays the same.
void KeyVerification::setState(KeyVerificationState newState) {
    if (state != KeyVerificationState::error) {
        state = newState;
    }
    if (onUpdate) {
        onUpdate();
    }
}

// Ends the request on this device without telling anyone, as the answer was given elsewhere. With
// canceled set, later steps are dropped and a later cancel() sends nothing.
void KeyVerification::otherDeviceAccepted() {
    canceled = true;
    setState(KeyVerificationState::error);
}

void KeyVerification::dispose() {
    log().info(QStringLiteral("[Key Verification] disposing object..."));
}

bool KeyVerification::acceptsStepFrom(const QString &sender,
                                      const std::optional<QString> &senderDevice) const {
    if (sender != userId) {
        return false;
    }
    // Until one device has answered, deviceId is empty or "*" and any device of that user may take
    // the step. The ready step then replaces "*" with the device that answered.
    if (!deviceId || *deviceId == QLatin1String("*")) {
        return true;
    }
    // A plain to-device step names no device unless it carries from_device; the server
    // vouches for its user only.
    return !senderDevice || *senderDevice == *deviceId;
}

// Adds the sender's device and the transaction. In a room the transaction is the event id of the
// request, given as a reference; between devices it is a plain field. The first request in a room
// has no id yet and gets from_device only. Calling this twice does no harm, since insert replaces
// a field.
void KeyVerification::makePayload(QJsonObject &content) const {
    content.insert(QStringLiteral("from_device"), ownDeviceId());
    if (!transactionId) {
        return;
    }
    if (room) {
        content.insert(QStringLiteral("m.relates_to"),
                       QJsonObject{{QStringLiteral("rel_type"), QStringLiteral("m.reference")},
                                   {QStringLiteral("event_id"), *transactionId}});
    } else {
        content.insert(QStringLiteral("transaction_id"), *transactionId);
    }
}

// Reads back both forms that makePayload writes, the plain field first. A relation without a text
// event_id gives none.
std::optional<QString> KeyVerification::transactionIdOf(const QJsonObject &content) {
    const QJsonValue id = content.value(QStringLiteral("transaction_id"));
    if (id.isString()) {
        return id.toString();
    }
    const QJsonValue relation = content.value(QStringLiteral("m.relates_to"));
    if (relation.isObject()) {
        const QJsonValue related = relation.toObject().value(QStringLiteral("event_id"));
        if (related.isString()) {
            return related.toString();
        }
    }
    return std::nullopt;
}

QCoro::Task<void> KeyVerification::start() {
    const std::shared_ptr<KeyVerification> self = shared_from_this();
    // In a room the request's event id becomes the transaction id once it is sent.
    if (!room) {
        // A to-device request has to carry its id, so it is made before anything is sent.
        transactionId = encryption_.client().generateUniqueTransactionId();
    }
    const bool cached = co_await encryption_.crossSigning().isCached();
    if (alive_.expired()) {
        co_return;
    }
    // Signing at the end needs the cross-signing secrets. When they are not cached, the user is
    // asked to unlock them first, and runNextAction then sends the request. A device that is
    // itself still unsigned goes straight on.
    if (encryption_.crossSigning().enabled() && !cached && !encryption_.isOwnDeviceUnsigned()) {
        nextAction = QStringLiteral("request");
        setState(KeyVerificationState::askSSSS);
        co_return;
    }
    co_await sendRequest();
}

QCoro::Task<void> KeyVerification::sendRequest() {
    const std::shared_ptr<KeyVerification> self = shared_from_this();
    QJsonObject content{
        {QStringLiteral("methods"), QJsonArray::fromStringList(knownVerificationMethods())}};
    // A room event carries the server's time instead.
    if (!room) {
        content.insert(QStringLiteral("timestamp"), encryption_.currentTime().toMSecsSinceEpoch());
    }
    co_await send(requestType, content);
    if (alive_.expired()) {
        co_return;
    }
    startedVerification = true;
    setState(KeyVerificationState::waitingAccept);
    lastActivity = encryption_.currentTime();
}

// Sends one step to the room, to one device, or to several devices while deviceId is "*". An
// unknown device or an empty target list is no exception: the coroutine returns normally with
// nothing sent.
QCoro::Task<void> KeyVerification::send(QString type, QJsonObject content) {
    const std::shared_ptr<KeyVerification> self = shared_from_this();
    makePayload(content);
    log().info(QStringLiteral("[Key Verification] Sending type ") + type + QStringLiteral(": ") +
               jsonText(content));
    if (room) {
        co_await sendInRoom(type, content);
        co_return;
    }
    log().info(QStringLiteral("[Key Verification] Sending to ") + userId +
               QStringLiteral(" device ") + deviceId.value_or(QString()) + QStringLiteral("..."));
    const DeviceKeysList list = encryption_.userDeviceKeys().value(userId);
    QList<std::shared_ptr<DeviceKeys>> targets;
    if (deviceId == QStringLiteral("*")) {
        // Only a request and its cancel make sense for many devices at once. Later steps belong to
        // an exchange with a single device.
        if (type != requestType && type != cancelType) {
            log().error(QStringLiteral(
                            "[Key Verification] Tried to broadcast and un-broadcastable type: ") +
                        type);
            co_return;
        }
        for (const std::shared_ptr<DeviceKeys> &device : list.deviceKeys) {
            // A broadcast goes only to devices with a valid signature chain, so other devices in
            // the user's list do not get the request.
            if (device->hasValidSignatureChain(true, true)) {
                targets.append(device);
            }
        }
    } else {
        const std::shared_ptr<DeviceKeys> device =
            list.deviceKeys.value(deviceId.value_or(QString()));
        if (!device) {
            log().error(QStringLiteral("[Key Verification] Unknown device"));
            co_return;
        }
        targets.append(device);
    }
    if (targets.isEmpty()) {
        co_return;
    }
    co_await encryption_.sendToDeviceEncrypted(targets, type, content);
}

QCoro::Task<void> KeyVerification::sendInRoom(QString type, QJsonObject content) {
    const std::shared_ptr<KeyVerification> self = shared_from_this();
    // This copy keeps the room object alive while the send is waiting.
    const std::shared_ptr<Room> target = room;
    log().info(QStringLiteral("[Key Verification] Sending to ") + userId +
               QStringLiteral(" in room ") + target->id() + QStringLiteral("..."));
    SendEventOptions options;
    if (type == requestType) {
        // Clients that do not know verification show the fallback text.
        content.insert(QStringLiteral("msgtype"), requestType);
        content.insert(QStringLiteral("to"), userId);
        content.insert(QStringLiteral("body"),
                       QStringLiteral("Attempting verification request. "
                                      "(m.key.verification.request) Apparently your client "
                                      "doesn't support this"));
    } else {
        options.type = type;
    }
    const std::optional<QString> eventId = co_await target->sendEvent(content, options);
    if (alive_.expired()) {
        co_return;
    }
    // The first event sent in a room is the request, and its event id becomes the transaction id.
    // Only now can the manager match incoming steps to this object, so it is registered here.
    // Later events leave the id as it is.
    if (!transactionId && eventId) {
        transactionId = eventId;
        encryption_.keyVerificationManager().addRequest(self);
    }
}

// Looks in the local list, then refreshes it from the server once and looks again, since a device
// that has just logged in may not be listed yet. The later steps are encrypted to the device, so
// its keys must be found.
QCoro::Task<bool> KeyVerification::knowsDevice(QString device) {
    if (encryption_.userDeviceKeys().value(userId).deviceKeys.contains(device)) {
        co_return true;
    }
    const QStringList users{userId};
    co_await encryption_.updateUserDeviceKeys(users);
    if (alive_.expired()) {
        co_return false;
    }
    co_return encryption_.userDeviceKeys().value(userId).deviceKeys.contains(device);
}

QCoro::Task<void> KeyVerification::handlePayload(QString type, QJsonObject content,
                                                 std::optional<QString> eventId) {
    const std::shared_ptr<KeyVerification> self = shared_from_this();
    if (isDone()) {
        co_return;
    }
    // One step at a time: a second one waits until the first is handled.
    while (handling_) {
        // The copy keeps the signal alive, as the running step gives up handlingDone_ when it
        // ends. Several steps may wait on the same signal; the first to resume takes handling_
        // again, and the others go round the loop and wait for the new one.
        const std::shared_ptr<detail::CompletionSignal> held = handlingDone_;
        co_await qCoro(held.get(), &detail::CompletionSignal::completed);
        // The step we waited for may have ended the verification, for example with a cancel.
        if (alive_.expired() || isDone()) {
            co_return;
        }
    }
    handling_ = true;
    handlingDone_ = std::make_shared<detail::CompletionSignal>();
    log().info(QStringLiteral("[Key Verification] Received type ") + type + QStringLiteral(": ") +
               jsonText(content));
    const std::optional<QString> previousStep = lastStep;
    previous_ = previousStep;
    bool failed = false;
    try {
        co_await handleStep(type, content, eventId);
    } catch (const std::exception &error) {
        log().error(QStringLiteral("[Key Verification] An error occured"),
                    QString::fromUtf8(error.what()));
        failed = true;
    }
    if (failed && !alive_.expired()) {
        co_await cancel(QStringLiteral("m.invalid_message"));
    }
    // A step that moved lastStep itself, as ready does, keeps its value; for others the type just
    // handled is recorded. When both sides sent a start, handleStep sets lastStep and previous_
    // both to request, so the two are equal here and the start is recorded after all.
    if (lastStep == previous_) {
        lastStep = type;
    }
    // The state is cleared before the signal is sent, because a waiting step may resume inside
    // emit and then installs its own handling_ and handlingDone_.
    handling_ = false;
    const std::shared_ptr<detail::CompletionSignal> held = std::move(handlingDone_);
    emit held->completed();
}

QCoro::Task<void> KeyVerification::handleStep(QString type, QJsonObject content,
                                              std::optional<QString> eventId) {
    // The first id seen stays. In a room it is the id of the request event, between devices the
    // field of the content.
    const auto takeTransactionId = [&] {
        if (!transactionId) {
            transactionId =
                eventId ? *eventId : content.value(QStringLiteral("transaction_id")).toString();
        }
    };
    if (type == requestType) {
        if (!deviceId) {
            deviceId = content.value(QStringLiteral("from_device")).toString();
        }
        takeTransactionId();
        const QJsonValue timestamp = content.value(QStringLiteral("timestamp"));
        const double ms = timestamp.toDouble();
        if (!timestamp.isDouble() || ms != static_cast<double>(static_cast<qint64>(ms))) {
            throw Exception(QStringLiteral("Invalid timestamp"));
        }
        const QDateTime sent = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms), Qt::UTC);
        const QDateTime now = encryption_.currentTime();
        // Accepts requests from 10 minutes back to 5 minutes ahead. At 12:00 one from 11:49 or
        // 12:06 is cancelled with a message to the sender. One from 11:39 is more than 20 minutes
        // old and is dropped quietly, as nobody is likely to be waiting for an answer.
        if (now.addSecs(-10 * 60) > sent || now.addSecs(5 * 60) < sent) {
            const bool quiet = now.addSecs(-20 * 60) > sent;
            co_await cancel(QStringLiteral("m.timeout"), quiet);
            co_return;
        }
        const bool deviceKnown = co_await knowsDevice(*deviceId);
        if (!deviceKnown) {
            co_await cancel(QStringLiteral("im.dolbexchat.unknown_device"));
            co_return;
        }
        possibleMethods =
            intersectMethods(knownVerificationMethods(), content.value(QStringLiteral("methods")));
        if (possibleMethods.isEmpty()) {
            co_await cancel(QStringLiteral("m.unknown_method"));
            co_return;
        }
        setState(KeyVerificationState::askAccept);
    } else if (type == readyType) {
        // The first device to answer a broadcast becomes the partner. The device and transaction
        // are fixed before broadcastAccepted tells the user's other devices, which needs both.
        if (deviceId == QStringLiteral("*")) {
            deviceId = content.value(QStringLiteral("from_device")).toString();
            takeTransactionId();
            co_await broadcastAccepted(*deviceId);
        } else if (!deviceId) {
            deviceId = content.value(QStringLiteral("from_device")).toString();
        }
        const bool deviceKnown = co_await knowsDevice(deviceId.value_or(QString()));
        if (!deviceKnown) {
            co_await cancel(QStringLiteral("im.dolbexchat.unknown_device"));
            co_return;
        }
        possibleMethods =
            intersectMethods(knownVerificationMethods(), content.value(QStringLiteral("methods")));
        if (possibleMethods.isEmpty()) {
            co_await cancel(QStringLiteral("m.unknown_method"));
            co_return;
        }
        // Both sides may start now.
        lastStep = readyType;
        if (knownVerificationMethods().contains(sasType)) {
            method = std::make_unique<SasMethod>(*this);
            co_await method->sendStart();
            setState(KeyVerificationState::waitingAccept);
        }
    } else if (type == startType) {
        if (!deviceId) {
            deviceId = content.value(QStringLiteral("from_device")).toString();
        }
        takeTransactionId();
        if (method) {
            // Both sides sent a start.
            if (content.value(QStringLiteral("method")).toString() != method->type()) {
                co_await cancel(QStringLiteral("m.unexpected_message"));
                co_return;
            }
            // User ids first, then device ids: "<user>|<device>" texts misorder ids that are
            // prefixes of each other.
            if (ourStartWins(ownUserId(), ownDeviceId(), userId, deviceId.value_or(QString()))) {
                co_return;
            }
            // The other side's start wins, so we become the accepting side. lastStep goes back to
            // request to pass the check below, previous_ follows so that handlePayload still
            // records this start, and the new method object drops what our own start had set up.
            startedVerification = false;
            lastStep = requestType;
            previous_ = requestType;
            method = std::make_unique<SasMethod>(*this);
        }
        const QStringList allowed{requestType, readyType};
        bool stepAllowed = true;
        // Without a last step this start opens the verification. checkLastStep would cancel that
        // case as "none", so it is not asked.
        if (lastStep) {
            stepAllowed = co_await checkLastStep(allowed);
        }
        if (!stepAllowed) {
            co_return;
        }
        const QString methodType = content.value(QStringLiteral("method")).toString();
        // After a request the method must also be one that both sides listed, not just one we
        // know.
        if (!knownVerificationMethods().contains(methodType) ||
            (lastStep == requestType && !possibleMethods.contains(methodType))) {
            co_await cancel(QStringLiteral("m.unknown_method"));
            co_return;
        }
        const bool deviceKnown = co_await knowsDevice(deviceId.value_or(QString()));
        if (!deviceKnown) {
            co_await cancel(QStringLiteral("im.dolbexchat.unknown_device"));
            co_return;
        }
        if (!method) {
            method = std::make_unique<SasMethod>(*this);
        }
        if (!lastStep) {
            // A room verification always begins with a request.
            if (room) {
                co_await cancel(QStringLiteral("m.unknown_method"), true);
                co_return;
            }
            // Checked before the user is asked, so that nobody is asked to accept a start we could
            // not answer. The content is kept and goes to the method only when acceptVerification
            // is called.
            if (!method->validateStart(content)) {
                co_await cancel(QStringLiteral("m.unknown_method"));
                co_return;
            }
            startPayload = content;
            setState(KeyVerificationState::askAccept);
        } else {
            log().info(QStringLiteral("handling start in method....."));
            co_await method->handlePayload(type, content);
        }
    } else if (type == doneType) {
        // Recorded as the last step only.
    } else if (type == cancelType) {
        const QJsonValue code = content.value(QStringLiteral("code"));
        const QJsonValue reason = content.value(QStringLiteral("reason"));
        // Both fields may be missing, but a value of another type throws, and handlePayload then
        // cancels with m.invalid_message. A missing code leaves an empty text in cancelCode. A
        // valid cancel gets no reply.
        if ((!code.isUndefined() && !code.isString()) ||
            (!reason.isUndefined() && !reason.isString())) {
            throw Exception(QStringLiteral("Invalid cancel"));
        }
        canceled = true;
        cancelCode = code.toString();
        setState(KeyVerificationState::error);
    } else {
        // An accept, key or mac makes sense only after a start has created the method.
        if (!method) {
            co_await cancel(QStringLiteral("m.invalid_message"));
            co_return;
        }
        co_await method->handlePayload(type, content);
    }
}

// Keeps the order of our list: ours [a, b] and theirs [b, c, a] give [a, b]. A missing list throws
// here, unlike in SasMethod::intersect.
QStringList KeyVerification::intersectMethods(const QStringList &ours, const QJsonValue &theirs) {
    const QStringList their = textList(theirs);
    QStringList common;
    for (const QString &entry : ours) {
        if (their.contains(entry)) {
            common.append(entry);
        }
    }
    return common;
}

QCoro::Task<void> KeyVerification::broadcastAccepted(QString answeringDevice) {
    QList<std::shared_ptr<DeviceKeys>> others;
    for (const std::shared_ptr<DeviceKeys> &device :
         encryption_.userDeviceKeys().value(userId).deviceKeys) {
        // The own device is left out as well, which matters when a user verifies one of their own
        // devices and both are in the same list.
        if (device->deviceId != answeringDevice && device->deviceId != ownDeviceId()) {
            others.append(device);
        }
    }
    if (others.isEmpty()) {
        co_return;
    }
    QJsonObject content{
        {QStringLiteral("reason"), QStringLiteral("Another device accepted the request")},
        {QStringLiteral("code"), QStringLiteral("m.accepted")}};
    makePayload(content);
    // Goes round send(), because deviceId already names the device that answered and send() would
    // address that one alone.
    co_await encryption_.sendToDeviceEncrypted(others, cancelType, content);
}

QCoro::Task<void> KeyVerification::cancel(QString code, bool quiet) {
    const std::shared_ptr<KeyVerification> self = shared_from_this();
    if (alive_.expired()) {
        co_return;
    }
    // Setting canceled before the send means that a second cancel arriving meanwhile sends no
    // further message. The first code given is the one that stays.
    const bool wasCanceled = canceled;
    canceled = true;
    if (!cancelCode) {
        cancelCode = code;
    }
    if (!quiet && !wasCanceled && (deviceId || room)) {
        QJsonObject content{{QStringLiteral("reason"), code}, {QStringLiteral("code"), code}};
        // A failed send is only logged, so that the request still reaches the error state below.
        try {
            co_await send(cancelType, content);
        } catch (const std::exception &error) {
            log().warning(QStringLiteral("[Key Verification] Could not send the cancel"),
                          QString::fromUtf8(error.what()));
        }
        if (alive_.expired()) {
            co_return;
        }
    }
    setState(KeyVerificationState::error);
}

// Each step that passes restarts the idle time. A step that comes too late cancels the request
// with m.timeout instead.
QCoro::Task<bool> KeyVerification::verifyActivity() {
    if (!isIdle()) {
        lastActivity = encryption_.currentTime();
        co_return true;
    }
    co_await cancel(QStringLiteral("m.timeout"));
    co_return false;
}

// A false result means the request has already been cancelled, for idleness or for a step out of
// order, so callers return without cancelling again. Having received no step yet also counts as
// out of order.
QCoro::Task<bool> KeyVerification::checkLastStep(QStringList allowed) {
    const bool active = co_await verifyActivity();
    if (!active) {
        co_return false;
    }
    if (lastStep && allowed.contains(*lastStep)) {
        co_return true;
    }
    log().error(QStringLiteral("[KeyVerificaton] lastStep mismatch cancelling, expected from ") +
                allowed.join(QStringLiteral(", ")) + QStringLiteral(" was ") +
                lastStep.value_or(QStringLiteral("none")));
    co_await cancel(QStringLiteral("m.unexpected_message"));
    co_return false;
}

QCoro::Task<void> KeyVerification::acceptVerification() {
    const std::shared_ptr<KeyVerification> self = shared_from_this();
    const QStringList allowed{requestType, startType};
    const bool stepAllowed = co_await checkLastStep(allowed);
    if (!stepAllowed) {
        co_return;
    }
    setState(KeyVerificationState::waitingAccept);
    // After a request the answer is a ready, and the user then picks a method. When the other side
    // opened with a start, there is nothing to pick: the stored start goes straight to the method,
    // which sends the accept.
    if (lastStep == requestType) {
        QJsonObject content{
            {QStringLiteral("methods"), QJsonArray::fromStringList(knownVerificationMethods())}};
        co_await send(readyType, content);
        if (alive_.expired()) {
            co_return;
        }
        setState(KeyVerificationState::askChoice);
    } else if (lastStep == startType && method && startPayload) {
        const QJsonObject payload = *startPayload;
        co_await method->handlePayload(startType, payload);
    }
}

// Takes up the method the user picked. It must be one both sides listed in the request; anything
// else cancels the verification.
QCoro::Task<void> KeyVerification::continueVerification(QString methodType) {
    const std::shared_ptr<KeyVerification> self = shared_from_this();
    if (methodType == sasType && possibleMethods.contains(sasType)) {
        method = std::make_unique<SasMethod>(*this);
        co_await method->sendStart();
        if (alive_.expired()) {
            co_return;
        }
        setState(KeyVerificationState::waitingAccept);
        co_return;
    }
    log().error(
        QStringLiteral("[KeyVerification] tried to continue verification with a unknown method"));
    co_await cancel(QStringLiteral("m.unknown_method"));
}

// Goes on after the user has dealt with the askSSSS state. start() leaves "request" here and
// verifyKeys leaves "done". The second signs the keys kept in verifiedDevices, without waiting for
// the result before the state becomes done.
QCoro::Task<void> KeyVerification::runNextAction() {
    const std::shared_ptr<KeyVerification> self = shared_from_this();
    if (nextAction == QStringLiteral("request")) {
        co_await sendRequest();
    } else if (nextAction == QStringLiteral("done")) {
        runDetached(encryption_.crossSigning().sign(verifiedDevices));
        setState(KeyVerificationState::done);
    }
}

// Works in two passes: first every MAC is checked, and only when none has failed are the keys
// marked as verified and saved. A single wrong MAC thus cancels without leaving some keys
// verified.
QCoro::Task<void>
KeyVerification::verifyKeys(QMap<QString, QString> macs,
                            std::function<bool(const QString &, const SignableKey &)> check) {
    const std::shared_ptr<KeyVerification> self = shared_from_this();
    verifiedDevices.clear();
    const auto list = encryption_.userDeviceKeys().constFind(userId);
    if (list == encryption_.userDeviceKeys().constEnd()) {
        co_await cancel(QStringLiteral("m.key_mismatch"));
        co_return;
    }
    // Only the device under verification and the user's master key count: another device
    // of the user named in the MACs was never compared by the user.
    for (auto it = macs.constBegin(); it != macs.constEnd(); ++it) {
        // Cuts off the 8 characters of "ed25519:", so "ed25519:ABCDEF" gives "ABCDEF". The rest is
        // a device id or the public key of a cross-signing key.
        const QString id = it.key().mid(8);
        std::shared_ptr<SignableKey> key;
        if (deviceId && id == *deviceId) {
            key = list->deviceKeys.value(id);
        } else {
            const std::shared_ptr<CrossSigningKey> crossSigning = list->crossSigningKeys.value(id);
            if (crossSigning && crossSigning->usage.contains(QStringLiteral("master"))) {
                key = crossSigning;
            }
        }
        // An id that does not count is skipped, not treated as a mismatch. If that leaves nothing
        // at all, the check after the loop cancels.
        if (!key) {
            continue;
        }
        if (!check(it.value(), *key)) {
            co_await cancel(QStringLiteral("m.key_mismatch"));
            co_return;
        }
        verifiedDevices.append(key);
    }
    if (verifiedDevices.isEmpty()) {
        co_await cancel(QStringLiteral("m.key_mismatch"));
        co_return;
    }
    // Read before the keys are marked, so that it tells how things stood before this verification.
    const bool wasUnsigned = encryption_.isOwnDeviceUnsigned();
    bool verifiedMaster = false;
    // A copy, because the loop waits while saving and the member could be changed by another call
    // meanwhile.
    const QList<std::shared_ptr<SignableKey>> keys = verifiedDevices;
    for (const std::shared_ptr<SignableKey> &key : keys) {
        key->verified = true;
        if (const auto *crossSigning = dynamic_cast<const CrossSigningKey *>(key.get())) {
            verifiedMaster =
                verifiedMaster || crossSigning->usage.contains(QStringLiteral("master"));
        }
        co_await key->saveDeviceKeysList();
        if (alive_.expired()) {
            co_return;
        }
    }
    // With our own master key verified, the other device is ours too and can be asked for the
    // secrets. If only the master key was matched, no targets are named. The request runs on its
    // own, so a slow answer does not delay the done step.
    if (verifiedMaster && userId == ownUserId()) {
        QList<std::shared_ptr<DeviceKeys>> devices;
        for (const std::shared_ptr<SignableKey> &key : keys) {
            if (auto device = std::dynamic_pointer_cast<DeviceKeys>(key)) {
                devices.append(device);
            }
        }
        std::optional<QList<std::shared_ptr<DeviceKeys>>> targets;
        if (!devices.isEmpty()) {
            targets = devices;
        }
        runDetached(encryption_.ssss().maybeRequestAll(targets));
    }
    QJsonObject empty;
    co_await send(doneType, empty);
    if (alive_.expired()) {
        co_return;
    }
    CrossSigning &crossSigning = encryption_.crossSigning();
    if (crossSigning.enabled() && crossSigning.signable(keys)) {
        const bool cached = co_await crossSigning.isCached();
        if (alive_.expired()) {
            co_return;
        }
        if (cached) {
            try {
                co_await crossSigning.sign(keys);
            } catch (const std::exception &error) {
                // The keys are already marked and saved at this point, so a failed signature is
                // only logged and the verification still ends as done.
                log().error(QStringLiteral("[Key Verification] Could not sign the keys"),
                            QString::fromUtf8(error.what()));
            }
            if (alive_.expired()) {
                co_return;
            }
        } else if (!wasUnsigned) {
            // The secrets needed for signing are not cached, so the user is asked to unlock them
            // and runNextAction finishes the work. If our own device was unsigned before, this is
            // left out and the state goes straight to done.
            nextAction = QStringLiteral("done");
            setState(KeyVerificationState::askSSSS);
            co_return;
        }
    }
    setState(KeyVerificationState::done);
}

} // namespace zv
