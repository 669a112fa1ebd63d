/*
 * Accepts cross-signing keys and signatures, and merges both into crossSigningKeys_ and
 * deviceKeyStates_. The cross-signing keys of a user lie in one object under "master",
 * "self_signing" and "user_signing". The signature route looks for its target among the devices
 * first and then among those keys, so a key has to be stored before signatures for it are
 * accepted.
 */
#include "fake_homeserver.h"
#include "fake_homeserver_detail.h"

#include <QJsonDocument>

namespace zv::testing {

using namespace fake_homeserver_detail;

namespace {

// Merges two levels deep, by user and then by signing key id, so new signatures do not drop
// earlier ones: {A: {k1}} stored and {A: {k2}} added give {A: {k1, k2}}. A repeated id takes the
// new value. The key is a copy, so the caller has to store the result.
QJsonObject mergedSignatures(QJsonObject key, const QJsonObject &added) {
    QJsonObject signatures = key.value(QStringLiteral("signatures")).toObject();
    for (auto user = added.constBegin(); user != added.constEnd(); ++user) {
        QJsonObject bySigner = signatures.value(user.key()).toObject();
        const QJsonObject fresh = user->toObject();
        for (auto it = fresh.constBegin(); it != fresh.constEnd(); ++it) {
            bySigner.insert(it.key(), it.value());
        }
        signatures.insert(user.key(), bySigner);
    }
    key.insert(QStringLiteral("signatures"), signatures);
    return key;
}

} // namespace

// "keys/signatures/upload": each signed copy's signatures join the stored device or
// cross-signing key it names, and keys queries serve them from then on. A key the server
// does not know is refused in "failures".
void FakeHomeserver::installCrossSigningRoutes() {
    // "keys/device_signing/upload": the given keys replace the user's published ones.
    routeAuthed("POST", clientPrefix + QStringLiteral("/keys/device_signing/upload"),
                [this](const RecordedRequest &request, const FakeSession &session) {
                    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
                    // Has to be read before the insert below, which makes contains() true for this
                    // user.
                    const bool first = !crossSigningKeys_.contains(session.userId);
                    // Interactive authentication is skipped in one case: the user has no entry yet
                    // and the flag is set. A refusal returns before anything is stored.
                    if (!(first && firstCrossSigningUploadWithoutUia_)) {
                        if (const std::optional<ScriptedResponse> refusal =
                                checkUia(body.value(QStringLiteral("auth")).toObject(), session)) {
                            return *refusal;
                        }
                    }
                    // Starting from the stored keys means that a body with just "self_signing_key"
                    // replaces that key and keeps the stored master key.
                    QJsonObject keys = crossSigningKeys_.value(session.userId);
                    // Request fields end in "_key" while the stored names do not, and the
                    // signature route looks keys up by the stored names. A field that is missing
                    // or not an object is passed over.
                    for (const auto &[field, kind] : {std::pair{"master_key", "master"},
                                                      {"self_signing_key", "self_signing"},
                                                      {"user_signing_key", "user_signing"}}) {
                        const QJsonValue key = body.value(QLatin1String(field));
                        if (key.isObject()) {
                            keys.insert(QLatin1String(kind), key);
                        }
                    }
                    // Stored even if the body held no key, so the user's next upload no longer
                    // counts as the first.
                    crossSigningKeys_.insert(session.userId, keys);
                    return ScriptedResponse::json(QJsonObject());
                });
    routeAuthed(
        "POST", clientPrefix + QStringLiteral("/keys/signatures/upload"),
        [this](const RecordedRequest &request, const FakeSession &) {
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            QJsonObject failures;
            for (auto user = body.constBegin(); user != body.constEnd(); ++user) {
                const QJsonObject keys = user->toObject();
                for (auto it = keys.constBegin(); it != keys.constEnd(); ++it) {
                    const QJsonObject added =
                        it->toObject().value(QStringLiteral("signatures")).toObject();
                    // Device states are keyed "user|device". find() is used because operator[]
                    // would create an entry for each unknown id.
                    const auto device = deviceKeyStates_.find(user.key() + u'|' + it.key());
                    // A state can exist without device keys, for example with one-time keys alone.
                    // There is nothing to sign then, and the search goes on among the
                    // cross-signing keys.
                    if (device != deviceKeyStates_.end() && device->deviceKeys) {
                        device->deviceKeys = mergedSignatures(*device->deviceKeys, added);
                        continue;
                    }
                    QJsonObject crossSigning = crossSigningKeys_.value(user.key());
                    bool found = false;
                    for (const QString &kind :
                         {QStringLiteral("master"), QStringLiteral("self_signing"),
                          QStringLiteral("user_signing")}) {
                        // The upload names a cross-signing key by its bare public key, while the
                        // stored key lists it with the algorithm in front: "abc" matches
                        // "ed25519:abc". The loop does not stop at a match, so a public key used
                        // in two roles gets the signatures in both.
                        const QJsonObject key = crossSigning.value(kind).toObject();
                        if (key.value(QStringLiteral("keys"))
                                .toObject()
                                .contains(QStringLiteral("ed25519:") + it.key())) {
                            crossSigning.insert(kind, mergedSignatures(key, added));
                            found = true;
                        }
                    }
                    if (found) {
                        crossSigningKeys_.insert(user.key(), crossSigning);
                        continue;
                    }
                    // Failures nest by user and then key id, so the inner object is read and put
                    // back to keep earlier entries. One unknown key does not stop the others from
                    // being merged.
                    QJsonObject ofUser = failures.value(user.key()).toObject();
                    ofUser.insert(
                        it.key(),
                        QJsonObject{{QStringLiteral("errcode"), QStringLiteral("M_NOT_FOUND")},
                                    {QStringLiteral("error"), QStringLiteral("Unknown key")}});
                    failures.insert(user.key(), ofUser);
                }
            }
            return ScriptedResponse::json(QJsonObject{{QStringLiteral("failures"), failures}});
        });
}

} // namespace zv::testing
