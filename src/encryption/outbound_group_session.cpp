#include "encryption/outbound_group_session.h"

#include "api/json_text.h"
#include "api/logger.h"
#include "encryption/olm_error.h"
#include "encryption/pickle_key.h"
#include "encryption/secure_random.h"

#include <olm/olm.h>
#include <olm/outbound_group_session.h>

namespace zv {

MegolmOutboundSession::MegolmOutboundSession()
    : memory_(new char[olm_outbound_group_session_size()])
    , session_(olm_outbound_group_session(memory_.get())) {}

MegolmOutboundSession::~MegolmOutboundSession() {
    if (session_) {
        olm_clear_outbound_group_session(session_);
    }
}

MegolmOutboundSession::MegolmOutboundSession(MegolmOutboundSession &&other) noexcept
    : memory_(std::move(other.memory_))
    , session_(std::exchange(other.session_, nullptr)) {}

MegolmOutboundSession &MegolmOutboundSession::operator=(MegolmOutboundSession &&other) noexcept {
    if (this != &other) {
        if (session_) {
            olm_clear_outbound_group_session(session_);
        }
        memory_ = std::move(other.memory_);
        session_ = std::exchange(other.session_, nullptr);
    }
    return *this;
}

void MegolmOutboundSession::fail() const {
    throw OlmError(QString::fromLatin1(olm_outbound_group_session_last_error(session_)));
}

MegolmOutboundSession MegolmOutboundSession::create() {
    MegolmOutboundSession session;
    QByteArray random = secureRandomBytes(
        static_cast<qsizetype>(olm_init_outbound_group_session_random_length(session.session_)));
    const size_t result = olm_init_outbound_group_session(
        session.session_, reinterpret_cast<uint8_t *>(random.data()), random.size());
    random.fill('\0');
    if (result == olm_error()) {
        session.fail();
    }
    return session;
}

MegolmOutboundSession MegolmOutboundSession::unpickle(const QByteArray &key,
                                                      const QString &pickle) {
    MegolmOutboundSession session;
    // The library decodes the pickle in place.
    QByteArray buffer = pickle.toUtf8();
    if (olm_unpickle_outbound_group_session(session.session_, key.constData(), key.size(),
                                            buffer.data(), buffer.size()) == olm_error()) {
        session.fail();
    }
    return session;
}

QString MegolmOutboundSession::pickle(const QByteArray &key) const {
    QByteArray buffer(olm_pickle_outbound_group_session_length(session_), Qt::Uninitialized);
    const size_t length = olm_pickle_outbound_group_session(session_, key.constData(), key.size(),
                                                            buffer.data(), buffer.size());
    if (length == olm_error()) {
        fail();
    }
    return QString::fromLatin1(buffer.constData(), static_cast<qsizetype>(length));
}

QString MegolmOutboundSession::sessionId() const {
    QByteArray buffer(olm_outbound_group_session_id_length(session_), Qt::Uninitialized);
    const size_t length = olm_outbound_group_session_id(
        session_, reinterpret_cast<uint8_t *>(buffer.data()), buffer.size());
    if (length == olm_error()) {
        fail();
    }
    return QString::fromLatin1(buffer.constData(), static_cast<qsizetype>(length));
}

QString MegolmOutboundSession::sessionKey() const {
    QByteArray buffer(olm_outbound_group_session_key_length(session_), Qt::Uninitialized);
    const size_t length = olm_outbound_group_session_key(
        session_, reinterpret_cast<uint8_t *>(buffer.data()), buffer.size());
    if (length == olm_error()) {
        fail();
    }
    const QString key = QString::fromLatin1(buffer.constData(), static_cast<qsizetype>(length));
    buffer.fill('\0');
    return key;
}

quint32 MegolmOutboundSession::messageIndex() const {
    return olm_outbound_group_session_message_index(session_);
}

QString MegolmOutboundSession::encrypt(const QByteArray &plaintext) {
    QByteArray message(olm_group_encrypt_message_length(session_, plaintext.size()),
                       Qt::Uninitialized);
    const size_t length = olm_group_encrypt(
        session_, reinterpret_cast<const uint8_t *>(plaintext.constData()), plaintext.size(),
        reinterpret_cast<uint8_t *>(message.data()), message.size());
    if (length == olm_error()) {
        fail();
    }
    return QString::fromLatin1(message.constData(), static_cast<qsizetype>(length));
}

namespace {

DeviceWithheldMap readDeviceMap(const QString &text) {
    const QJsonObject users = decodeJsonObject(text);
    DeviceWithheldMap devices;
    for (auto user = users.constBegin(); user != users.constEnd(); ++user) {
        if (!user->isObject()) {
            throw FormatException(QStringLiteral("The devices of ") + user.key() +
                                  QStringLiteral(" are no map"));
        }
        const QJsonObject entries = user->toObject();
        QMap<QString, bool> &userDevices = devices[user.key()];
        for (auto device = entries.constBegin(); device != entries.constEnd(); ++device) {
            if (!device->isBool()) {
                throw FormatException(QStringLiteral("The device ") + device.key() +
                                      QStringLiteral(" has no withheld flag"));
            }
            userDevices.insert(device.key(), device->toBool());
        }
    }
    return devices;
}

QJsonObject writeDeviceMap(const DeviceWithheldMap &devices) {
    QJsonObject users;
    for (auto user = devices.constBegin(); user != devices.constEnd(); ++user) {
        QJsonObject entries;
        for (auto device = user->constBegin(); device != user->constEnd(); ++device) {
            entries.insert(device.key(), device.value());
        }
        users.insert(user.key(), entries);
    }
    return users;
}

} // namespace

OutboundGroupSessionRecord OutboundGroupSessionRecord::fromStored(const QJsonObject &stored,
                                                                  const QString &userId,
                                                                  const QByteArray &pickleKey) {
    OutboundGroupSessionRecord record;
    record.key = userId;
    try {
        record.devices = readDeviceMap(stored.value(QStringLiteral("device_ids")).toString());
    } catch (const std::exception &e) {
        Logger::instance().info(
            QStringLiteral("[OutboundGroupSession] Session in database is old, not using it. ") +
            LogObject(e).text.value_or(QString()));
        return record;
    }
    record.creationTime = QDateTime::fromMSecsSinceEpoch(
        static_cast<qint64>(stored.value(QStringLiteral("creation_time")).toDouble()));
    const QString pickle = stored.value(QStringLiteral("pickle")).toString();
    try {
        record.session = std::make_shared<MegolmOutboundSession>(
            MegolmOutboundSession::unpickle(pickleKey, pickle));
    } catch (const OlmError &) {
        try {
            record.session = std::make_shared<MegolmOutboundSession>(
                MegolmOutboundSession::unpickle(pickleKeyFromUserId(userId), pickle));
        } catch (const OlmError &e) {
            Logger::instance().error(
                QStringLiteral("[Vodozemac] Unable to unpickle outboundGroupSession"), e);
        }
    }
    return record;
}

QJsonObject OutboundGroupSessionRecord::toStored(const QString &roomId,
                                                 const QByteArray &pickleKey) const {
    return {{QStringLiteral("room_id"), roomId},
            {QStringLiteral("pickle"), session ? session->pickle(pickleKey) : QString()},
            {QStringLiteral("device_ids"), QString::fromUtf8(encodeJson(writeDeviceMap(devices)))},
            {QStringLiteral("creation_time"), double(creationTime.toMSecsSinceEpoch())}};
}

} // namespace zv
