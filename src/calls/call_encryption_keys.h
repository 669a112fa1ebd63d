#pragma once

#include "api/clock.h"
#include "calls/call_membership.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace zv {

class SharedOperation;

inline const QString callEncryptionKeysType = QStringLiteral("io.element.call.encryption_keys");
inline const QString callKeyRequestType = QStringLiteral("com.zavivari.call.request_keys");

// The content of "io.element.call.encryption_keys": one participant's media key.
struct CallEncryptionKeysContent {
    int index = 0;
    QByteArray key;
    // The sender's participant identity and device.
    QString memberId;
    QString claimedDeviceId;
    QString roomId;
    std::optional<qint64> sentTs;

    // Fails with a FormatException when a required part is missing or of the wrong type, or
    // the index is outside 0-255.
    static CallEncryptionKeysContent fromJson(const QJsonObject &content);
    QJsonObject toJson() const;
};

// The index of a new own key: the index in use for the first key, else the next one (255 is
// followed by 0).
int nextCallKeyIndex(int indexInUse, bool firstKey);

// How a key event reached this device: its sender and, when it came Olm-encrypted, the device
// whose identity key the Olm session belongs to. Plaintext events have no device.
struct CallKeyOrigin {
    QString sender;
    std::optional<QString> olmDeviceId;
};

// Whether a received key may be used: it came Olm-encrypted from the very device it names,
// the member id is that device's identity, and that device has a current membership of the
// call. A key in plaintext, or one claimed for another device, sets nothing.
bool acceptsCallKey(const CallEncryptionKeysContent &content, const CallKeyOrigin &origin,
                    const QList<CallMembership> &currentMemberships);

// One received key event, read and with its origin.
struct ReceivedCallKey {
    CallKeyOrigin origin;
    CallEncryptionKeysContent content;
};

// The keys received for one call: buffered until the media room's key provider exists, one per
// sender, device and index (a later one replaces an earlier, keeping its place), then applied
// in the order they were first buffered.
class ReceivedCallKeys {
public:
    using Applier = std::function<void(const ReceivedCallKey &)>;

    explicit ReceivedCallKeys(QString roomId)
        : roomId_(std::move(roomId)) {}

    void receive(const ReceivedCallKey &key);
    void attachApplier(Applier applier);
    void dispose();
    int bufferedCount() const { return int(buffer_.size()); }

private:
    QString roomId_;
    QList<std::pair<QString, ReceivedCallKey>> buffer_;
    Applier applier_;
    bool disposed_ = false;
};

// Repeats the key sharing of one call: a run at most 8 s; after a success the next run in 30 s,
// after a failure in 1, 2, 4, 8, 16 and then 30 s. Requests during a run wait for it; forced
// ones are folded into one further run.
class CallKeyShareScheduler : public std::enable_shared_from_this<CallKeyShareScheduler> {
public:
    static constexpr std::chrono::milliseconds runTimeout{8000};
    static constexpr std::chrono::seconds afterSuccess{30};
    static constexpr std::chrono::seconds maxBackoff{30};

    using Run = std::function<QCoro::Task<bool>(bool force)>;
    static std::shared_ptr<CallKeyShareScheduler> create(Run run, std::shared_ptr<Clock> clock,
                                                         std::function<void()> beforeTimedRun = {});

    QCoro::Task<void> share(bool force = false);
    void stop();
    bool stopped() const { return stopped_; }
    // Seconds until the next timed run, as last scheduled; none without a pending timer.
    std::optional<std::chrono::seconds> nextRunIn() const {
        return timer_ ? nextRunIn_ : std::nullopt;
    }

private:
    CallKeyShareScheduler(Run run, std::shared_ptr<Clock> clock,
                          std::function<void()> beforeTimedRun);
    QCoro::Task<void> runOnce(bool force);

    Run run_;
    std::shared_ptr<Clock> clock_;
    std::function<void()> beforeTimedRun_;
    std::shared_ptr<SharedOperation> running_;
    std::shared_ptr<void> timer_;
    std::optional<std::chrono::seconds> nextRunIn_;
    bool stopped_ = false;
    bool rerun_ = false;
    std::chrono::seconds backoff_{1};
};

} // namespace zv
