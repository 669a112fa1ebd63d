// A second Matrix client for the encryption tests, built on an independent implementation
// (matrix-sdk-crypto-wasm). It reads one JSON command per line on stdin, talks to the test's
// homeserver over HTTP like any client, and answers each command with one JSON line.
"use strict";

const crypto = require("node:crypto");
const readline = require("node:readline");
const sdk = require("@matrix-org/matrix-sdk-crypto-wasm");

let machine;
let session;
let since = "";

const paths = {
    [sdk.RequestType.KeysUpload]: () => ["POST", "/_matrix/client/v3/keys/upload"],
    [sdk.RequestType.KeysQuery]: () => ["POST", "/_matrix/client/v3/keys/query"],
    [sdk.RequestType.KeysClaim]: () => ["POST", "/_matrix/client/v3/keys/claim"],
    [sdk.RequestType.SignatureUpload]: () => ["POST", "/_matrix/client/v3/keys/signatures/upload"],
    [sdk.RequestType.ToDevice]: (r) => [
        "PUT",
        `/_matrix/client/v3/sendToDevice/${encodeURIComponent(r.event_type)}/${encodeURIComponent(r.txn_id)}`,
    ],
};

async function http(method, path, body) {
    const response = await fetch(session.baseUrl + path, {
        method,
        headers: { Authorization: `Bearer ${session.accessToken}`, "Content-Type": "application/json" },
        body,
    });
    const text = await response.text();
    if (!response.ok) {
        throw new Error(`${method} ${path} answered ${response.status}: ${text}`);
    }
    return text;
}

async function send(request) {
    const path = paths[request.type];
    if (!path) {
        return;
    }
    const [method, url] = path(request);
    const answer = await http(method, url, request.body);
    await machine.markRequestAsSent(request.id, request.type, answer);
}

async function flush() {
    for (const request of await machine.outgoingRequests()) {
        await send(request);
    }
}

// A request a verification step gave back: sent like the machine's own requests.
async function sendVerification(outgoing) {
    if (!outgoing) {
        return;
    }
    if (outgoing.event_type === undefined) {
        throw new Error("only to-device verification is supported");
    }
    const answer = await http(
        "PUT",
        `/_matrix/client/v3/sendToDevice/${encodeURIComponent(outgoing.event_type)}/${encodeURIComponent(outgoing.txn_id)}`,
        outgoing.body,
    );
    if (outgoing.id) {
        await machine.markRequestAsSent(outgoing.id, sdk.RequestType.ToDevice, answer);
    }
}

function keysOf(device) {
    return {
        curve25519: device.curve25519Key.toBase64(),
        ed25519: device.ed25519Key.toBase64(),
    };
}

const commands = {
    async init(c) {
        session = c;
        await sdk.initAsync();
        machine = await sdk.OlmMachine.initialize(new sdk.UserId(c.userId), new sdk.DeviceId(c.deviceId));
        await flush();
        return { curve25519: machine.identityKeys.curve25519.toBase64(), ed25519: machine.identityKeys.ed25519.toBase64() };
    },

    async queryDevice(c) {
        await machine.updateTrackedUsers([new sdk.UserId(c.userId)]);
        await machine.markAllTrackedUsersAsDirty?.();
        await flush();
        const device = await machine.getDevice(new sdk.UserId(c.userId), new sdk.DeviceId(c.deviceId));
        return device ? { found: true, ...keysOf(device) } : { found: false };
    },

    // The user's cross-signing identity as the peer checked it, and whether the device is
    // signed by that identity's self-signing key.
    async queryIdentity(c) {
        await machine.updateTrackedUsers([new sdk.UserId(c.userId)]);
        await machine.markAllTrackedUsersAsDirty?.();
        await flush();
        const identity = await machine.getIdentity(new sdk.UserId(c.userId));
        if (!identity) {
            return { found: false };
        }
        const device = await machine.getDevice(new sdk.UserId(c.userId), new sdk.DeviceId(c.deviceId));
        return {
            found: true,
            masterKey: JSON.parse(identity.masterKey),
            selfSigningKey: JSON.parse(identity.selfSigningKey),
            deviceCrossSigned: device ? device.isCrossSignedByOwner() : false,
        };
    },

    async sync() {
        const query = since ? `?timeout=0&since=${encodeURIComponent(since)}` : "?timeout=0";
        const answer = JSON.parse(await http("GET", "/_matrix/client/v3/sync" + query));
        since = answer.next_batch;
        const toDevice = (answer.to_device && answer.to_device.events) || [];
        const lists = answer.device_lists || {};
        const changed = (lists.changed || []).map((u) => new sdk.UserId(u));
        const left = (lists.left || []).map((u) => new sdk.UserId(u));
        const counts = new Map(Object.entries(answer.device_one_time_keys_count || {}));
        const fallback = new Set(answer.device_unused_fallback_key_types || []);
        const processed = await machine.receiveSyncChanges(
            JSON.stringify(toDevice),
            new sdk.DeviceLists(changed, left),
            counts,
            fallback,
        );
        await flush();
        const events = [];
        const rooms = [];
        const joined = (answer.rooms && answer.rooms.join) || {};
        for (const [roomId, room] of Object.entries(joined)) {
            const timeline = (room.timeline && room.timeline.events) || [];
            for (const event of timeline) {
                if (event.type !== "m.room.encrypted") {
                    continue;
                }
                try {
                    const settings = new sdk.DecryptionSettings(sdk.TrustRequirement.Untrusted);
                    const decrypted = await machine.decryptRoomEvent(JSON.stringify({ room_id: roomId, ...event }), new sdk.RoomId(roomId), settings);
                    rooms.push({ roomId, eventId: event.event_id, decrypted: true, event: JSON.parse(decrypted.event), senderCurve25519Key: decrypted.senderCurve25519Key });
                } catch (error) {
                    rooms.push({ roomId, eventId: event.event_id, decrypted: false, error: String(error) });
                }
            }
        }
        for (const item of processed) {
            if (item.type === sdk.ProcessedToDeviceEventType.Decrypted) {
                const info = item.encryptionInfo;
                events.push({
                    decrypted: true,
                    event: JSON.parse(item.rawEvent),
                    sender: info.sender.toString(),
                    senderDevice: info.senderDevice ? info.senderDevice.toString() : null,
                    senderCurve25519Key: info.senderCurve25519Key,
                });
            } else {
                events.push({ decrypted: false, event: JSON.parse(item.rawEvent) });
            }
        }
        return { events, rooms };
    },

    // Shares the peer's room key with every device of the users and sends one encrypted event.
    async sendRoom(c) {
        const users = () => c.users.map((u) => new sdk.UserId(u));
        await machine.updateTrackedUsers(users());
        await flush();
        const claim = await machine.getMissingSessions(users());
        if (claim) {
            await send(claim);
        }
        const settings = new sdk.EncryptionSettings();
        settings.sharingStrategy = sdk.CollectStrategy.allDevices();
        const shares = await machine.shareRoomKey(new sdk.RoomId(c.roomId), users(), settings);
        for (const request of shares) {
            const body = request.body;
            const answer = await http("PUT", `/_matrix/client/v3/sendToDevice/${encodeURIComponent(request.event_type)}/${encodeURIComponent(request.txn_id)}`, body);
            await machine.markRequestAsSent(request.id, sdk.RequestType.ToDevice, answer);
        }
        const content = JSON.parse(await machine.encryptRoomEvent(new sdk.RoomId(c.roomId), c.type, JSON.stringify(c.content)));
        const txn = `peer${Date.now()}${Math.random()}`;
        const answer = JSON.parse(await http("PUT", `/_matrix/client/v3/rooms/${encodeURIComponent(c.roomId)}/send/m.room.encrypted/${encodeURIComponent(txn)}`, JSON.stringify(content)));
        return { eventId: answer.event_id, sessionId: content.session_id };
    },

    async sendTo(c) {
        // The bindings take ownership of the id objects they are given, so each call gets its own.
        const user = () => new sdk.UserId(c.userId);
        await machine.updateTrackedUsers([user()]);
        await flush();
        const claim = await machine.getMissingSessions([user()]);
        if (claim) {
            await send(claim);
        }
        const device = await machine.getDevice(user(), new sdk.DeviceId(c.deviceId));
        if (!device) {
            throw new Error("unknown device");
        }
        const content = JSON.parse(await device.encryptToDeviceEvent(c.type, c.content));
        const txn = `peer${Date.now()}${Math.random()}`;
        const body = JSON.stringify({ messages: { [c.userId]: { [c.deviceId]: content } } });
        await http("PUT", `/_matrix/client/v3/sendToDevice/m.room.encrypted/${encodeURIComponent(txn)}`, body);
        return { claimed: Boolean(claim) };
    },

    // Interactive verification with a device, as the peer's library runs it.
    async verifyRequest(c) {
        const device = await machine.getDevice(new sdk.UserId(c.userId), new sdk.DeviceId(c.deviceId));
        if (!device) {
            throw new Error("unknown device");
        }
        const [request, outgoing] = await device.requestVerification([sdk.VerificationMethod.SasV1]);
        await sendVerification(outgoing);
        return { flowId: request.flowId };
    },

    async verifyAccept(c) {
        const request = machine.getVerificationRequest(new sdk.UserId(c.userId), c.flowId);
        if (!request) {
            throw new Error("unknown verification request");
        }
        await sendVerification(request.acceptWithMethods([sdk.VerificationMethod.SasV1]));
        return {};
    },

    async verifyStartSas(c) {
        const request = machine.getVerificationRequest(new sdk.UserId(c.userId), c.flowId);
        const started = await request.startSas();
        if (started) {
            await sendVerification(started[1]);
        }
        return { started: Boolean(started) };
    },

    // The state of the verification; a SAS the other side started is accepted.
    async verifyState(c) {
        const request = machine.getVerificationRequest(new sdk.UserId(c.userId), c.flowId);
        if (!request) {
            return { found: false };
        }
        const sas = request.getVerification();
        const state = { found: true, phase: request.phase(), done: request.isDone(), cancelled: request.isCancelled() };
        if (request.cancelInfo) {
            state.cancelCode = request.cancelInfo.cancelCode();
        }
        if (sas && sas instanceof sdk.Sas) {
            if (c.acceptSas && !sas.weStarted() && !sas.hasBeenAccepted()) {
                await sendVerification(sas.accept());
            }
            const emoji = sas.emoji();
            state.emoji = emoji ? emoji.map((e) => ({ symbol: e.symbol, description: e.description })) : null;
            state.sasDone = sas.isDone();
        }
        return state;
    },

    async verifyConfirm(c) {
        const request = machine.getVerificationRequest(new sdk.UserId(c.userId), c.flowId);
        const sas = request.getVerification();
        for (const outgoing of await sas.confirm()) {
            await sendVerification(outgoing);
        }
        return {};
    },

    // Whether the peer now trusts the device.
    async deviceVerified(c) {
        const device = await machine.getDevice(new sdk.UserId(c.userId), new sdk.DeviceId(c.deviceId));
        return { verified: device ? device.isVerified() : false, locallyTrusted: device ? device.isLocallyTrusted() : false };
    },

    // Takes the user's cross-signing private keys (unpadded base64), as after unlocking them;
    // the identity must have been queried first.
    async importCrossSigning(c) {
        const status = await machine.importCrossSigningKeys(c.master, c.selfSigning, c.userSigning);
        await flush();
        return { hasMaster: status.hasMaster, hasSelfSigning: status.hasSelfSigning, hasUserSigning: status.hasUserSigning };
    },

    // Keeps the key of the current backup version, as after reading it from secret storage.
    async importBackupKey(c) {
        await machine.saveBackupDecryptionKey(sdk.BackupDecryptionKey.fromBase64(c.privateKey), c.version);
        return {};
    },

    async backupDecrypt(c) {
        const key = sdk.BackupDecryptionKey.fromBase64(c.privateKey);
        return { plaintext: key.decryptV1(c.ephemeral, c.mac, c.ciphertext) };
    },

    // Secret storage's computations done with Node's own crypto, for known answers.
    async ssssKnownAnswers(c) {
        const privateKey = Buffer.from(c.privateKey, "base64");
        const derive = (name) => {
            const prk = crypto.createHmac("sha256", Buffer.alloc(32)).update(privateKey).digest();
            const t1 = crypto.createHmac("sha256", prk).update(Buffer.concat([Buffer.from(name, "utf8"), Buffer.from([1])])).digest();
            const t2 = crypto.createHmac("sha256", prk).update(Buffer.concat([t1, Buffer.from(name, "utf8"), Buffer.from([2])])).digest();
            return { aes: t1, hmac: t2 };
        };
        const encrypt = (plaintext, name, ivText) => {
            const iv = Buffer.from(ivText, "base64");
            iv[8] &= 0x7f;
            const keys = derive(name);
            const cipher = crypto.createCipheriv("aes-256-ctr", keys.aes, iv);
            const ciphertext = Buffer.concat([cipher.update(plaintext), cipher.final()]);
            const mac = crypto.createHmac("sha256", keys.hmac).update(ciphertext).digest();
            return { iv: iv.toString("base64"), ciphertext: ciphertext.toString("base64"), mac: mac.toString("base64") };
        };
        const check = encrypt(Buffer.alloc(32), "", c.checkIv);
        const secret = encrypt(Buffer.from(c.secret, "utf8"), c.secretName, c.secretIv);
        const passphraseKey = crypto.pbkdf2Sync(Buffer.from(c.passphrase, "utf8"), Buffer.from(c.salt, "utf8"), c.iterations, (c.bits || 256) / 8, "sha512");
        const alphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
        const bytes = Buffer.concat([Buffer.from([0x8b, 0x01]), privateKey, Buffer.alloc(1)]);
        bytes[bytes.length - 1] = bytes.subarray(0, bytes.length - 1).reduce((a, b) => a ^ b, 0);
        let number = BigInt("0x" + bytes.toString("hex"));
        let base58 = "";
        while (number > 0n) {
            base58 = alphabet[Number(number % 58n)] + base58;
            number /= 58n;
        }
        const recoveryKey = base58.match(/.{1,4}/g).join(" ");
        return { check: { iv: check.iv, mac: check.mac }, secret, passphraseKey: passphraseKey.toString("base64"), recoveryKey };
    },

    // The key backup's public-key encryption (curve25519, HKDF, AES-CBC, truncated HMAC)
    // done with Node's own crypto, as another client writes a backup.
    async backupEncrypt(c) {
        const spki = Buffer.from("302a300506032b656e032100", "hex");
        const recipient = crypto.createPublicKey({ key: Buffer.concat([spki, Buffer.from(c.publicKey, "base64")]), format: "der", type: "spki" });
        const ephemeral = crypto.generateKeyPairSync("x25519");
        const shared = crypto.diffieHellman({ privateKey: ephemeral.privateKey, publicKey: recipient });
        const keys = Buffer.from(crypto.hkdfSync("sha256", shared, Buffer.alloc(0), Buffer.alloc(0), 80));
        const cipher = crypto.createCipheriv("aes-256-cbc", keys.subarray(0, 32), keys.subarray(64, 80));
        const ciphertext = Buffer.concat([cipher.update(c.plaintext, "utf8"), cipher.final()]);
        // As the Matrix specification notes, the MAC that every implementation computes is
        // that of an empty message (a fault of the first implementation kept for compatibility).
        const mac = crypto.createHmac("sha256", keys.subarray(32, 64)).update(Buffer.alloc(0)).digest().subarray(0, 8);
        const unpadded = (b) => b.toString("base64").replace(/=+$/, "");
        const ephemeralRaw = ephemeral.publicKey.export({ format: "der", type: "spki" }).subarray(spki.length);
        return { ephemeral: unpadded(ephemeralRaw), ciphertext: unpadded(ciphertext), mac: unpadded(mac) };
    },

    async backupKey() {
        const key = sdk.BackupDecryptionKey.createRandomKey();
        return { privateKey: key.toBase64(), publicKey: key.megolmV1PublicKey.publicKeyBase64 };
    },
};

const input = readline.createInterface({ input: process.stdin });
let queue = Promise.resolve();
input.on("line", (line) => {
    queue = queue.then(async () => {
        let reply;
        try {
            const command = JSON.parse(line);
            reply = { ok: true, ...(await commands[command.cmd](command)) };
        } catch (error) {
            reply = { ok: false, error: String(error && error.stack ? error.stack : error) };
        }
        process.stdout.write(JSON.stringify(reply) + "\n");
    });
});
input.on("close", () => queue.then(() => process.exit(0)));
