#include "calls/call_encryption_keys.h"

#include "api/async.h"
#include "api/format_exception.h"
#include "api/logger.h"

namespace zv {

namespace {

QJsonObject requiredObject(const QJsonObject &json, const QString &key) {
    const QJsonValue value = json.value(key);
    if (!value.isObject()) {
        throw FormatException(QStringLiteral("The call key content lacks ") + key);
    }
    return value.toObject();
}

QString requiredText(const QJsonObject &json, const QString &key) {
    const QJsonValue value = json.value(key);
    if (!value.isString()) {
        throw FormatException(QStringLiteral("The call key content lacks ") + key);
    }
    return value.toString();
}

} // namespace

CallEncryptionKeysContent CallEncryptionKeysContent::fromJson(const QJsonObject &content) {
    CallEncryptionKeysContent read;
    const QJsonObject keys = requiredObject(content, QStringLiteral("keys"));
    const QJsonValue index = keys.value(QStringLiteral("index"));
    const double number = index.toDouble(-1);
    if (!index.isDouble() || number != double(int(number)) || number < 0 || number > 255) {
        throw FormatException(QStringLiteral("The call key index is not 0-255"));
    }
    read.index = int(number);
    const auto decoded =
        QByteArray::fromBase64Encoding(requiredText(keys, QStringLiteral("key")).toLatin1(),
                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        throw FormatException(QStringLiteral("The call key is not base64"));
    }
    read.key = *decoded;
    const QJsonObject member = requiredObject(content, QStringLiteral("member"));
    read.memberId = requiredText(member, QStringLiteral("id"));
    read.claimedDeviceId = requiredText(member, QStringLiteral("claimed_device_id"));
    read.roomId = requiredText(content, QStringLiteral("room_id"));
    const QJsonObject session = requiredObject(content, QStringLiteral("session"));
    requiredText(session, QStringLiteral("application"));
    requiredText(session, QStringLiteral("call_id"));
    requiredText(session, QStringLiteral("scope"));
    const QJsonValue sent = content.value(QStringLiteral("sent_ts"));
    if (sent.isDouble()) {
        read.sentTs = qint64(sent.toDouble());
    }
    return read;
}

QJsonObject CallEncryptionKeysContent::toJson() const {
    QJsonObject json{
        {QStringLiteral("keys"),
         QJsonObject{{QStringLiteral("index"), index},
                     {QStringLiteral("key"), QString::fromLatin1(key.toBase64())}}},
        {QStringLiteral("member"),
         QJsonObject{{QStringLiteral("id"), memberId},
                     {QStringLiteral("claimed_device_id"), claimedDeviceId}}},
        {QStringLiteral("room_id"), roomId},
        {QStringLiteral("session"),
         QJsonObject{{QStringLiteral("application"), QStringLiteral("m.call")},
                     {QStringLiteral("call_id"), QString()},
                     {QStringLiteral("scope"), QStringLiteral("m.room")}}},
    };
    if (sentTs) {
        json.insert(QStringLiteral("sent_ts"), *sentTs);
    }
    return json;
}

int nextCallKeyIndex(int indexInUse, bool firstKey) {
    return firstKey ? indexInUse : (indexInUse + 1) % 256;
}

bool acceptsCallKey(const CallEncryptionKeysContent &content, const CallKeyOrigin &origin,
                    const QList<CallMembership> &currentMemberships) {
    if (!origin.olmDeviceId || *origin.olmDeviceId != content.claimedDeviceId ||
        content.memberId != callParticipantIdentity(origin.sender, content.claimedDeviceId)) {
        return false;
    }
    const QString identity = content.memberId;
    return std::any_of(
        currentMemberships.cbegin(), currentMemberships.cend(), [&](const CallMembership &m) {
            return m.sender == origin.sender &&
                   (m.deviceId == content.claimedDeviceId || m.membershipId == identity);
        });
}

void ReceivedCallKeys::receive(const ReceivedCallKey &key) {
    if (disposed_ || key.content.roomId != roomId_) {
        return;
    }
    if (applier_) {
        applier_(key);
        return;
    }
    const QString bufferKey = key.origin.sender + u'/' + key.content.claimedDeviceId + u'/' +
                              QString::number(key.content.index);
    for (auto &[existing, buffered] : buffer_) {
        if (existing == bufferKey) {
            buffered = key;
            return;
        }
    }
    buffer_.append({bufferKey, key});
}

void ReceivedCallKeys::attachApplier(Applier applier) {
    if (disposed_) {
        return;
    }
    applier_ = std::move(applier);
    const auto buffered = std::exchange(buffer_, {});
    for (const auto &[bufferKey, key] : buffered) {
        if (disposed_) {
            return;
        }
        applier_(key);
    }
}

void ReceivedCallKeys::dispose() {
    disposed_ = true;
    buffer_.clear();
    applier_ = nullptr;
}

std::shared_ptr<CallKeyShareScheduler>
CallKeyShareScheduler::create(Run run, std::shared_ptr<Clock> clock,
                              std::function<void()> beforeTimedRun) {
    return std::shared_ptr<CallKeyShareScheduler>(
        new CallKeyShareScheduler(std::move(run), std::move(clock), std::move(beforeTimedRun)));
}

CallKeyShareScheduler::CallKeyShareScheduler(Run run, std::shared_ptr<Clock> clock,
                                             std::function<void()> beforeTimedRun)
    : run_(std::move(run))
    , clock_(std::move(clock))
    , beforeTimedRun_(std::move(beforeTimedRun)) {}

QCoro::Task<void> CallKeyShareScheduler::share(bool force) {
    const auto self = shared_from_this();
    if (stopped_) {
        co_return;
    }
    if (const std::shared_ptr<SharedOperation> running = running_) {
        if (force) {
            rerun_ = true;
        }
        co_await running->wait();
        co_return;
    }
    std::shared_ptr<SharedOperation> started = SharedOperation::start(runOnce(force));
    if (!started->done()) {
        running_ = started;
    }
    co_await started->wait();
    if (running_ == started) {
        running_.reset();
    }
    if (rerun_ && !stopped_) {
        rerun_ = false;
        runDetached(share(true));
    }
}

QCoro::Task<void> CallKeyShareScheduler::runOnce(bool force) {
    const auto self = shared_from_this();
    bool done = false;
    try {
        done = co_await withTimeout(run_(force), *clock_, runTimeout,
                                    QStringLiteral("Sharing call keys took too long"));
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to share call keys, retrying"), e);
    }
    running_.reset();
    if (stopped_ || timer_) {
        co_return;
    }
    std::chrono::seconds delay = afterSuccess;
    if (done) {
        backoff_ = std::chrono::seconds(1);
    } else {
        delay = backoff_;
        backoff_ = std::min(backoff_ * 2, maxBackoff);
    }
    nextRunIn_ = delay;
    const std::weak_ptr<CallKeyShareScheduler> weak = weak_from_this();
    timer_ = clock_->callAfter(delay, [weak] {
        const auto scheduler = weak.lock();
        if (!scheduler) {
            return;
        }
        // The timer object runs this callback: keep it until the callback is done.
        const std::shared_ptr<void> firing = std::exchange(scheduler->timer_, {});
        if (scheduler->stopped_) {
            return;
        }
        if (scheduler->beforeTimedRun_) {
            scheduler->beforeTimedRun_();
        }
        runDetached(scheduler->share(true));
    });
}

void CallKeyShareScheduler::stop() {
    stopped_ = true;
    timer_.reset();
}

} // namespace zv
