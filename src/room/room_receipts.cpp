#include "room/room_receipts.h"

#include "api/json_fields.h"
#include "api/json_reads.h"
#include "api/matrix_id.h"
#include "api/matrix_names.h"

namespace zv {

namespace {

const QString privateKey = QStringLiteral("private");
const QString publicKey = QStringLiteral("public");
const QString latestKey = QStringLiteral("latest");
const QString othersKey = QStringLiteral("others");

QJsonObject requireObject(const QJsonValue &value, const QString &key) {
    if (!value.isObject()) {
        throwWrongFieldType(key, QStringLiteral("Map<String,dynamic>"), value);
    }
    return value.toObject();
}

std::optional<ReceiptData> optionalSlot(const QJsonObject &json, const QString &key) {
    const QJsonValue value = json.value(key);
    if (value.isUndefined()) {
        return std::nullopt;
    }
    return ReceiptData::fromJson(requireObject(value, key));
}

} // namespace

QString toText(ReceiptType type) {
    switch (type) {
    case ReceiptType::mFullyRead:
        return eventType::fullyRead;
    case ReceiptType::mRead:
        return receiptType::read;
    case ReceiptType::mReadPrivate:
        break;
    }
    return receiptType::readPrivate;
}

std::optional<ReceiptType> receiptTypeFromText(const QString &text) {
    for (const ReceiptType type :
         {ReceiptType::mFullyRead, ReceiptType::mRead, ReceiptType::mReadPrivate}) {
        if (toText(type) == text) {
            return type;
        }
    }
    return std::nullopt;
}

ReceiptEventContent ReceiptEventContent::fromJson(const QJsonObject &content) {
    ReceiptEventContent result;
    for (auto event = content.constBegin(); event != content.constEnd(); ++event) {
        if (!event.key().startsWith(QLatin1Char('$')) || !event.value().isObject()) {
            continue;
        }
        const QJsonObject types = event.value().toObject();
        for (auto type = types.constBegin(); type != types.constEnd(); ++type) {
            const std::optional<ReceiptType> receiptType = receiptTypeFromText(type.key());
            if (!receiptType || !type.value().isObject()) {
                continue;
            }
            const QJsonObject users = type.value().toObject();
            for (auto user = users.constBegin(); user != users.constEnd(); ++user) {
                if (!isValidMatrixId(user.key()) || !user.value().isObject()) {
                    continue;
                }
                const QJsonObject entry = user.value().toObject();
                const std::optional<qint64> ts =
                    JsonType<qint64>::from(entry.value(QStringLiteral("ts")));
                const QJsonValue thread = entry.value(QStringLiteral("thread_id"));
                if (!ts || (!thread.isUndefined() && !thread.isString())) {
                    continue;
                }
                ReceiptInfo info{*ts, thread.isString() ? std::optional(thread.toString())
                                                        : std::nullopt};
                result.receipts[event.key()][*receiptType].insert(user.key(), info);
            }
        }
    }
    return result;
}

ReceiptData ReceiptData::fromJson(const QJsonObject &json) {
    return ReceiptData{requireField<QString>(json, QStringLiteral("e")),
                       requireField<qint64>(json, QStringLiteral("ts"))};
}

QJsonObject ReceiptData::toJson() const {
    return QJsonObject{{QStringLiteral("e"), eventId}, {QStringLiteral("ts"), ts}};
}

ReceiptsOfThread ReceiptsOfThread::fromJson(const QJsonObject &json) {
    ReceiptsOfThread result;
    result.privateReceipt = optionalSlot(json, privateKey);
    result.publicReceipt = optionalSlot(json, publicKey);
    result.latest = optionalSlot(json, latestKey);
    const QJsonValue others = json.value(othersKey);
    if (!others.isUndefined()) {
        const QJsonObject map = requireObject(others, othersKey);
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            result.others.insert(it.key(), ReceiptData::fromJson(requireObject(
                                               it.value(), othersKey + '.' + it.key())));
        }
    }
    return result;
}

QJsonObject ReceiptsOfThread::toJson() const {
    QJsonObject json;
    if (privateReceipt) {
        json.insert(privateKey, privateReceipt->toJson());
    }
    if (publicReceipt) {
        json.insert(publicKey, publicReceipt->toJson());
    }
    if (latest) {
        json.insert(latestKey, latest->toJson());
    }
    QJsonObject others;
    for (auto it = this->others.constBegin(); it != this->others.constEnd(); ++it) {
        others.insert(it.key(), it.value().toJson());
    }
    json.insert(othersKey, others);
    return json;
}

RoomReceipts RoomReceipts::fromJson(const QJsonObject &json) {
    RoomReceipts result;
    const QJsonValue global = json.value(QStringLiteral("global"));
    if (!global.isUndefined()) {
        result.global = ReceiptsOfThread::fromJson(requireObject(global, QStringLiteral("global")));
    }
    const QJsonValue main = json.value(QStringLiteral("main"));
    if (!main.isUndefined()) {
        const QJsonObject object = requireObject(main, QStringLiteral("main"));
        if (!object.isEmpty()) {
            result.mainThread = ReceiptsOfThread::fromJson(object);
        }
    }
    const QJsonValue thread = json.value(QStringLiteral("thread"));
    if (!thread.isUndefined()) {
        const QJsonObject map = requireObject(thread, QStringLiteral("thread"));
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            result.thread.insert(it.key(), ReceiptsOfThread::fromJson(requireObject(
                                               it.value(), QStringLiteral("thread.") + it.key())));
        }
    }
    return result;
}

QJsonObject RoomReceipts::toJson() const {
    QJsonObject json{{QStringLiteral("global"), global.toJson()}};
    if (mainThread) {
        json.insert(QStringLiteral("main"), mainThread->toJson());
    }
    if (!thread.isEmpty()) {
        QJsonObject threads;
        for (auto it = thread.constBegin(); it != thread.constEnd(); ++it) {
            threads.insert(it.key(), it.value().toJson());
        }
        json.insert(QStringLiteral("thread"), threads);
    }
    return json;
}

} // namespace zv
