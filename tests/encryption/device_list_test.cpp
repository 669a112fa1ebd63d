/*
 * Checks how device and cross-signing keys served by the homeserver are merged into the client's
 * lists and stored in its database. Keys are put on the fake server, a query is run, and then the
 * list in memory, the stored rows and the logged warnings are compared. Refused keys do not make a
 * query fail; they are left out, mostly with a warning. Later tests make the store fail or wait in
 * the middle of an update, to show that memory and database stay consistent.
 */
#include "api/json_text.h"
#include "encryption_fixture.h"
#include "libolm_peer.h"
#include "support/gate.h"
#include "support/test_json.h"

#include <QSemaphore>

#include <atomic>

namespace zv {
namespace {

using testing::await;

class DeviceListTest : public testing::EncryptionFixture {
protected:
    // Gives null when Bob has no such device in the list, which is what the cases for refused
    // devices expect.
    std::shared_ptr<DeviceKeys> bobDevice(const QString &deviceId) {
        return encryption().userDeviceKeys().value(bobId).deviceKeys.value(deviceId);
    }
    void query() { await(encryption().updateUserDeviceKeys(QStringList{bobId})); }
    // Reports Bob as having left, which drops his list. What was recorded about devices seen
    // before survives this, and the case of a device id added again depends on it.
    void forgetBob() {
        DeviceListsUpdate update;
        update.changed = {};
        update.left = {bobId};
        await(encryption().handleDeviceListsUpdate(update, nullptr));
    }
};

TEST_F(DeviceListTest, TheMergeKeepsOnlyDevicesThatAreWhatTheyClaim) {
    startClient();
    testing::LibolmPeer first(bobId, QStringLiteral("BOB1"));
    // The same user and device id as the first peer but with keys of its own, as if the device had
    // been swapped.
    testing::LibolmPeer second(bobId, QStringLiteral("BOB1"));
    testing::LibolmPeer carol(QStringLiteral("@carol:localhost"), QStringLiteral("CAROL"));
    testing::LibolmPeer other(bobId, QStringLiteral("BOB3"));

    struct Case {
        const char *name;
        std::function<void()> before;
        QJsonObject served;
        const char *deviceId;
        // The ed25519 key the list holds afterwards for the device; empty: none.
        QString expectedKey;
        const char *warning;
    };
    QJsonObject badSignature = first.deviceKeys(QString(), QStringLiteral("BADSIG"));
    // The algorithms are changed after signing, so the signature no longer fits the content.
    badSignature.insert(QStringLiteral("algorithms"),
                        QJsonArray{QStringLiteral("m.olm.v1.curve25519-aes-sha2")});
    // The cases build on each other and their order matters. The first records BOB1 with the first
    // peer's keys; the second finds it still listed and keeps the old record; the third forgets
    // Bob, so only the record of seen ids is left to refuse the new keys. The last relies on the
    // first peer's ed25519 key having been seen with BOB1.
    const QList<Case> cases = {
        {"a valid device is taken", [] {}, first.deviceKeys(), "BOB1", first.ed25519, nullptr},
        {"changed keys on a known device keep the old record", [] {}, second.deviceKeys(), "BOB1",
         first.ed25519, nullptr},
        {"a device id seen before with other keys is dropped", [this] { forgetBob(); },
         second.deviceKeys(), "BOB1", QString(),
         "Already seen Device ID has been added again. This might be an attack!"},
        {"a bad self-signature drops the device", [] {}, badSignature, "BADSIG", QString(),
         "Invalid device @bob:localhost:BADSIG"},
        {"a record of another user under this user is dropped", [] {},
         carol.deviceKeys(QString(), QStringLiteral("CAROL")), "CAROL", QString(),
         "Invalid device @bob:localhost:CAROL"},
        {"a record whose device id differs from its map key is dropped", [] {}, other.deviceKeys(),
         "BOB9", QString(), "Invalid device @bob:localhost:BOB9"},
        {"a key already used by another device is dropped", [] {},
         first.deviceKeys(QString(), QStringLiteral("BOB2")), "BOB2", QString(),
         "Already seen ED25519 has been added again. This might be an attack!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        // Warnings of earlier cases would otherwise satisfy the check below.
        Logger::instance().entries.clear();
        homeserver.setDeviceKeys(bobId, QString::fromLatin1(c.deviceId), c.served);
        query();
        const auto device = bobDevice(QString::fromLatin1(c.deviceId));
        if (c.expectedKey.isEmpty()) {
            EXPECT_FALSE(device);
        } else {
            ASSERT_TRUE(device);
            EXPECT_EQ(device->ed25519Key(), c.expectedKey);
        }
        if (c.warning) {
            EXPECT_TRUE(
                testing::loggedMessages(LogLevel::warning).contains(QString::fromLatin1(c.warning)))
                << testing::loggedMessages(LogLevel::warning).join(u'\n').toStdString();
        }
        // Later cases start from a list without the refused devices.
        homeserver.setDeviceKeys(bobId, QString::fromLatin1(c.deviceId), {});
    }
}

TEST_F(DeviceListTest, CrossSigningKeysOfAnotherUserOrKindAreDropped) {
    startClient();
    // Only the peer's ed25519 key is used, as a ready-made public key for the records built below.
    testing::LibolmPeer signer(bobId, QStringLiteral("MASTER"));
    const auto masterKey = [&](const QString &userId, const QString &usage) {
        return QJsonObject{
            {QStringLiteral("user_id"), userId},
            {QStringLiteral("usage"), QJsonArray{usage}},
            {QStringLiteral("keys"),
             QJsonObject{{QStringLiteral("ed25519:") + signer.ed25519, signer.ed25519}}}};
    };
    struct Case {
        const char *name;
        QJsonObject served;
        int expectedKeys;
    };
    // The two wrong records come first, while Bob has no key in the list, so a count of zero means
    // the key was refused. The last has the same shape with the right user and usage, and shows
    // that those two fields decide.
    const QList<Case> cases = {
        {"a key under another user's name",
         masterKey(QStringLiteral("@carol:localhost"), QStringLiteral("master")), 0},
        {"a key with another kind's usage", masterKey(bobId, QStringLiteral("self_signing")), 0},
        {"the user's own master key", masterKey(bobId, QStringLiteral("master")), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        homeserver.setCrossSigningKeys(bobId, c.served, {}, {});
        DeviceListsUpdate update;
        // Reports Bob as changed, so that the query which follows asks for his keys again in each
        // case.
        update.changed = {bobId};
        await(encryption().handleDeviceListsUpdate(update, nullptr));
        query();
        EXPECT_EQ(encryption().userDeviceKeys().value(bobId).crossSigningKeys.size(),
                  c.expectedKeys);
    }
}

TEST_F(DeviceListTest, TrustOnFirstUseIsStoredWithTheUsersList) {
    startClient();
    testing::LibolmPeer signer(bobId, QStringLiteral("MASTER"));
    homeserver.setCrossSigningKeys(
        bobId,
        QJsonObject{{QStringLiteral("user_id"), bobId},
                    {QStringLiteral("usage"), QJsonArray{QStringLiteral("master")}},
                    {QStringLiteral("keys"),
                     QJsonObject{{QStringLiteral("ed25519:") + signer.ed25519, signer.ed25519}}}},
        {}, {});
    query();
    const auto key =
        encryption().userDeviceKeys().value(bobId).crossSigningKeys.value(signer.ed25519);
    ASSERT_TRUE(key);
    // Reads the stored list anew at each call, so it shows what was written and not what the key
    // object holds. A missing field comes back as undefined.
    const auto storedTofu = [&]() -> QJsonValue {
        const auto stored = await(client->database().deviceKeysListBox().get(bobId));
        return stored->value(QStringLiteral("cross_signing_keys"))
            .toObject()
            .value(signer.ed25519)
            .toObject()
            .value(QStringLiteral("tofu"));
    };
    // With false as second argument the time is set on the object only; nothing may reach the
    // database.
    await(key->setTofu(clock->now().addDays(-1), false));
    EXPECT_EQ(key->tofu, clock->now().addDays(-1));
    EXPECT_TRUE(storedTofu().isUndefined());

    // Without arguments the current time is taken and the user's list is stored, with the time in
    // milliseconds since the epoch. The comparisons with now() need a clock that stands still
    // between the calls.
    await(key->setTofu());
    EXPECT_EQ(key->tofu, clock->now());
    EXPECT_EQ(storedTofu().toInteger(), clock->now().toMSecsSinceEpoch());

    // Built directly from a record, so its user has no list in the client. The key is stored as
    // part of that list, so there is nothing to write it into and setTofu() throws.
    auto stranger = CrossSigningKey::fromMatrixCrossSigningKey(
        CrossSigningKeyRecord::fromJson(
            QJsonObject{{QStringLiteral("user_id"), QStringLiteral("@nobody:localhost")},
                        {QStringLiteral("keys"),
                         QJsonObject{{QStringLiteral("ed25519:X"), QStringLiteral("X")}}}}),
        &encryption());
    try {
        await(stranger->setTofu());
        ADD_FAILURE() << "a key of an unknown user was stored";
    } catch (const std::exception &e) {
        EXPECT_EQ(exceptionText(e),
                  QStringLiteral("Unable to update device keys list of @nobody:localhost in "
                                 "database because client.userDeviceKeys[\"@nobody:localhost\"] "
                                 "is null!"));
    }
}

TEST_F(DeviceListTest, TheListsOfOneQueryAreStoredAllOrNothing) {
    startClient();
    const QString carolId = QStringLiteral("@carol:localhost");
    testing::LibolmPeer bob(bobId, QStringLiteral("BOB1"));
    testing::LibolmPeer carol(carolId, QStringLiteral("CAROL"));
    homeserver.setDeviceKeys(bobId, bob.deviceId, bob.deviceKeys());
    homeserver.setDeviceKeys(carolId, carol.deviceId, carol.deviceKeys());
    SqliteDatabase &sqlite = client->database().database();
    // Reads the keys of one table of the store. The name is joined into the statement, as a table
    // name cannot be bound as a parameter.
    const auto storedKeys = [&](const QString &box) {
        QStringList keys;
        for (const SqlRow &row : await(sqlite.query(QStringLiteral("SELECT k FROM ") + box))) {
            keys.append(row.value(0).toString());
        }
        return keys;
    };
    // The three tables are written by one update, so all of them are compared with their state
    // before it.
    const QStringList listsBefore = storedKeys(QStringLiteral("box_device_keys_list"));
    const QStringList seenBefore = storedKeys(QStringLiteral("box_seen_device_keys"));
    const QStringList seenIdsBefore = storedKeys(QStringLiteral("box_seen_device_ids"));
    // The store refuses Bob's list, whichever write of the batch comes first.
    await(sqlite.execute(QStringLiteral(
        "CREATE TRIGGER refuse_bob BEFORE INSERT ON box_device_keys_list "
        "WHEN NEW.k = '@bob:localhost' BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    Logger::instance().entries.clear();
    // The failed write does not come out as an exception; it is logged and the call returns
    // normally, so the test looks for the log entry.
    await(encryption().updateUserDeviceKeys(QStringList{bobId, carolId}));

    EXPECT_TRUE(testing::loggedMessages(LogLevel::error)
                    .contains(QStringLiteral("[Vodozemac] Unable to update user device keys")));
    // Carol's own rows would have been accepted by the trigger, so finding none of them shows that
    // her writes were undone together with Bob's.
    EXPECT_EQ(storedKeys(QStringLiteral("box_device_keys_list")), listsBefore);
    EXPECT_EQ(storedKeys(QStringLiteral("box_seen_device_keys")), seenBefore);
    EXPECT_EQ(storedKeys(QStringLiteral("box_seen_device_ids")), seenIdsBefore);

    await(sqlite.execute(QStringLiteral("DROP TRIGGER refuse_bob")));
    // The same update goes through once the trigger is gone, so the failure has not left the
    // client believing that the lists were already stored.
    await(encryption().updateUserDeviceKeys(QStringList{bobId, carolId}));
    const QStringList lists = storedKeys(QStringLiteral("box_device_keys_list"));
    EXPECT_TRUE(lists.contains(bobId));
    EXPECT_TRUE(lists.contains(carolId));
}

// Stops an update for Bob and Carol at one of two points, lets Bob leave meanwhile, and then lets
// the update finish. Bob must not come back through the results the update already holds, and
// Carol's part must still be completed and stored.
TEST_F(DeviceListTest, AUserWhoLeavesWhileTheirDevicesAreMergedLeavesConsistentLists) {
    startClient();
    const QString carolId = QStringLiteral("@carol:localhost");
    testing::LibolmPeer bob(bobId, QStringLiteral("BOB1"));
    testing::LibolmPeer carol(carolId, QStringLiteral("CAROL"));
    homeserver.setDeviceKeys(bobId, bob.deviceId, bob.deviceKeys());
    homeserver.setDeviceKeys(carolId, carol.deviceId, carol.deviceKeys());
    SqliteDatabase &sqlite = client->database().database();

    // Holds the store's thread on a read of the seen device ids, once armed.
    struct StoreHold {
        // The flags are atomic because the observer runs on the store's thread while the test sets
        // and polls them from its own.
        std::atomic<bool> armed = false;
        std::atomic<bool> holding = false;
        QSemaphore release;
    };
    // Shared with the observer, which stays installed on the connection and may be called after
    // this function has returned.
    auto storeHold = std::make_shared<StoreHold>();
    await(sqlite.run([storeHold](SqliteConnection &connection) {
        connection.setStatementObserver([storeHold](const QString &sql, int) {
            // The statement is compared first, so other statements leave the flag armed. The
            // exchange then clears it, so only the first matching read is held and later ones
            // pass.
            if (sql.startsWith(QLatin1String("SELECT v FROM box_seen_device_ids")) &&
                storeHold->armed.exchange(false)) {
                storeHold->holding = true;
                // Blocks the whole store thread until the test releases the semaphore, so no other
                // statement can run meanwhile.
                storeHold->release.acquire();
            }
        });
    }));
    // Another transaction of the store, running until its gate opens.
    testing::Gate gate;
    // Filled only by the second case, and awaited there once the gate is open.
    std::optional<QCoro::Task<void>> otherTransaction;

    struct Case {
        const char *name;
        // Makes the update wait at its point, and says when it waits there.
        std::function<void()> hold;
        std::function<bool()> waiting;
        std::function<void()> release;
    };
    const QList<Case> cases = {
        {"while its new devices are checked against the seen ones",
         [&] { storeHold->armed = true; }, [&] { return storeHold->holding.load(); },
         [&] { storeHold->release.release(); }},
        {"while its lists wait for the store",
         [&] {
             // Started but not awaited. It keeps the store's transaction open, so the update's own
             // writes have to queue behind it.
             otherTransaction = client->database().transaction(
                 [&gate](StoreTransaction &) -> QCoro::Task<void> { co_await gate.wait(); });
         },
         [&] {
             // The merge puts Bob's device into memory before the lists are stored, so seeing it
             // there means that the update has reached the write. The first case left Bob out of
             // the list, so this cannot be true beforehand.
             return encryption().userDeviceKeys().value(bobId).deviceKeys.contains(bob.deviceId);
         },
         [&] {
             gate.open();
             await(std::move(*otherTransaction));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.hold();
        // The task begins to run as soon as it is made and is kept without being awaited, so the
        // test can act while it is suspended.
        QCoro::Task<void> update = encryption().updateUserDeviceKeys(QStringList{bobId, carolId});
        ASSERT_TRUE(testing::processEventsUntil(c.waiting));
        // Bob shares no encrypted room any more.
        forgetBob();
        // Bob was forgotten while the store was still held, so that step must not wait for the
        // store. The release has to come before the await below, or the update would never finish.
        c.release();
        await(std::move(update));

        EXPECT_FALSE(encryption().userDeviceKeys().contains(bobId));
        ASSERT_TRUE(client->trackedUsersCache);
        // The cached set of tracked users must agree with the lists, or Bob's devices would be
        // followed again.
        EXPECT_FALSE(client->trackedUsersCache->contains(bobId));
        const DeviceKeysList carolsList = encryption().userDeviceKeys().value(carolId);
        // Carol's result counts as complete although the user queried with her disappeared
        // halfway.
        EXPECT_FALSE(carolsList.outdated);
        EXPECT_TRUE(carolsList.deviceKeys.contains(carol.deviceId));
        // Every stored list is filed under the user it is of; Carol's holds her device.
        bool carolStored = false;
        for (const SqlRow &row :
             await(sqlite.query(QStringLiteral("SELECT k, v FROM box_device_keys_list")))) {
            const QString userId = row.value(0).toString();
            const QJsonObject list = decodeJsonObject(row.value(1).toString());
            // A list written for a user already removed from memory could end up under an empty or
            // a wrong id, so each row's key is compared with the user id inside its JSON.
            EXPECT_FALSE(userId.isEmpty());
            EXPECT_EQ(list.value(QStringLiteral("user_id")).toString(), userId);
            if (userId == carolId) {
                carolStored =
                    list.value(QStringLiteral("device_keys")).toObject().contains(carol.deviceId);
            }
        }
        EXPECT_TRUE(carolStored);
    }
}

TEST_F(DeviceListTest, TheOwnDeviceIsSignedOnlyUpToAVerifiedOwnMasterKey) {
    startClient();
    // At first the device carries only its own signature, which does not make it a signed one.
    EXPECT_TRUE(client->isOwnDeviceUnsigned());
    // Alice's master key signs her self-signing key, which signs this device.
    testing::LibolmPeer master(aliceId, QStringLiteral("MASTER"));
    testing::LibolmPeer selfSigning(aliceId, QStringLiteral("SELF"));
    const auto crossSigningKey = [&](const testing::LibolmPeer &key, const QString &usage) {
        return QJsonObject{{QStringLiteral("user_id"), aliceId},
                           {QStringLiteral("usage"), QJsonArray{usage}},
                           {QStringLiteral("keys"),
                            QJsonObject{{QStringLiteral("ed25519:") + key.ed25519, key.ed25519}}}};
    };
    // Starts from the keys the client published, so the device's signature of itself is kept and
    // the new one is added beside it.
    QJsonObject device = *homeserver.deviceKeys(aliceId, QStringLiteral("ALICEDEV"));
    QJsonObject signatures = device.value(QStringLiteral("signatures")).toObject();
    QJsonObject aliceSignatures = signatures.value(aliceId).toObject();
    // Signs the canonical form of the device and files the signature under Alice and the signer's
    // public key, where a reader of the keys looks for it.
    aliceSignatures.insert(QStringLiteral("ed25519:") + selfSigning.ed25519,
                           selfSigning.sign(testing::LibolmPeer::canonical(device)));
    signatures.insert(aliceId, aliceSignatures);
    device.insert(QStringLiteral("signatures"), signatures);
    homeserver.setDeviceKeys(aliceId, QStringLiteral("ALICEDEV"), device);
    // The master key is served without a signature and the self-signing key is signed by it, which
    // completes the chain from device to master key.
    homeserver.setCrossSigningKeys(
        aliceId, crossSigningKey(master, QStringLiteral("master")),
        master.signedObject(crossSigningKey(selfSigning, QStringLiteral("self_signing")),
                            master.ed25519),
        {});
    await(encryption().updateUserDeviceKeys(QStringList{aliceId}));
    const auto masterKey =
        encryption().userDeviceKeys().value(aliceId).crossSigningKeys.value(master.ed25519);
    ASSERT_TRUE(masterKey);
    // A chain up to a master key nobody verified does not count.
    EXPECT_TRUE(client->isOwnDeviceUnsigned());
    // Nothing is fetched in between: the same signatures count as soon as the master key at their
    // end is verified.
    masterKey->verified = true;
    EXPECT_FALSE(client->isOwnDeviceUnsigned());
}

} // namespace
} // namespace zv
