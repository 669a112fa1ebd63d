#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <memory>

struct OlmOutboundGroupSession;

namespace zv {

// A Megolm session this device sends with, owning the library's session object.
class MegolmOutboundSession {
public:
    MegolmOutboundSession();
    ~MegolmOutboundSession();
    MegolmOutboundSession(MegolmOutboundSession &&) noexcept;
    MegolmOutboundSession &operator=(MegolmOutboundSession &&) noexcept;

    static MegolmOutboundSession create();
    // Fails with an OlmError when the key does not fit or the text is no pickle.
    static MegolmOutboundSession unpickle(const QByteArray &key, const QString &pickle);
    QString pickle(const QByteArray &key) const;

    QString sessionId() const;
    // The key that lets a receiver read every message from the current index on.
    QString sessionKey() const;
    // The number of messages encrypted so far.
    quint32 messageIndex() const;
    QString encrypt(const QByteArray &plaintext);

private:
    [[noreturn]] void fail() const;

    std::unique_ptr<char[]> memory_;
    ::OlmOutboundGroupSession *session_ = nullptr;
};

// Per user, per device: true when the device may not have the room key (it was withheld
// when the key was shared), false when it has it or may get it.
using DeviceWithheldMap = QMap<QString, QMap<QString, bool>>;

// The one Megolm session a room's events are sent with.
struct OutboundGroupSessionRecord {
    DeviceWithheldMap devices;
    QDateTime creationTime = QDateTime::fromMSecsSinceEpoch(0);
    // None when a stored session could not be restored.
    std::shared_ptr<MegolmOutboundSession> session;
    // The own user id, whose bytes pickled the sessions of older versions.
    QString key;

    // A record whose device map does not read, or whose pickle opens with neither key,
    // comes back without a session.
    static OutboundGroupSessionRecord fromStored(const QJsonObject &stored, const QString &userId,
                                                 const QByteArray &pickleKey);
    QJsonObject toStored(const QString &roomId, const QByteArray &pickleKey) const;
};

} // namespace zv
