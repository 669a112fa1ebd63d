// Sending to-device messages, with the store's queue for those that failed.

#include "api/json_text.h"
#include "api/matrix_exception.h"
#include "client/client.h"

#include <QPointer>

namespace zv {

namespace {

// Nests user id, device id and content, the form in which the queue stores a message: one user
// with two devices becomes one outer key holding an object with two keys.
QJsonObject messagesToJson(const QMap<QString, QMap<QString, QJsonObject>> &messages) {
    QJsonObject json;
    for (auto user = messages.cbegin(); user != messages.cend(); ++user) {
        QJsonObject devices;
        for (auto device = user->cbegin(); device != user->cend(); ++device) {
            devices.insert(device.key(), device.value());
        }
        json.insert(user.key(), devices);
    }
    return json;
}

// Reverses messagesToJson. A user whose value is not an object still gets an entry, with no
// devices, because toObject() then returns an empty object; a device whose value is not an object
// is left out.
QMap<QString, QMap<QString, QJsonObject>> messagesFromJson(const QJsonObject &json) {
    QMap<QString, QMap<QString, QJsonObject>> messages;
    for (auto user = json.constBegin(); user != json.constEnd(); ++user) {
        const QJsonObject devices = user.value().toObject();
        QMap<QString, QJsonObject> &target = messages[user.key()];
        for (auto device = devices.constBegin(); device != devices.constEnd(); ++device) {
            if (device.value().isObject()) {
                target.insert(device.key(), device.value().toObject());
            }
        }
    }
    return messages;
}

} // namespace

// Flushes the queue before sending, so that older messages go out ahead of the new one. If either
// step throws while the client still exists, the new message is stored for a later flush and the
// exception still reaches the caller.
QCoro::Task<void> Client::sendToDevice(QString eventType, QString txnId,
                                       QMap<QString, QMap<QString, QJsonObject>> messages) {
    QPointer<Client> self(this);
    std::exception_ptr failure;
    try {
        co_await flushToDeviceQueue();
        co_await MatrixApi::sendToDevice(eventType, txnId, messages);
    } catch (...) {
        // Kept for later because co_await is not allowed inside a catch handler, and storing the
        // message needs one.
        failure = std::current_exception();
    }
    if (!failure) {
        co_return;
    }
    if (self) {
        Logger::instance().warning(
            QStringLiteral("[Client] Problem while sending to_device event, retrying later..."),
            failure);
        toDeviceQueueMayHaveEntries_ = true;
        co_await database_->insertIntoToDeviceQueue(
            eventType, txnId, QString::fromUtf8(encodeJson(messagesToJson(messages))),
            clock().nowMs());
    }
    std::rethrow_exception(failure);
}

QCoro::Task<void> Client::sendToDeviceOfUsers(QSet<QString> users, QString eventType,
                                              QJsonObject content) {
    QMap<QString, QMap<QString, QJsonObject>> messages;
    for (const QString &user : users) {
        messages[user].insert(QStringLiteral("*"), content);
    }
    co_await sendToDevice(std::move(eventType), generateUniqueTransactionId(), std::move(messages));
}

// Sends the stored entries one by one in the order the database returned them. An entry is deleted
// once it was sent or refused with a MatrixException; any other exception ends the flush and
// leaves it and those behind it stored. The flag stays set after the loop, until a later flush
// finds the queue empty.
QCoro::Task<void> Client::flushToDeviceQueue() {
    if (!toDeviceQueueMayHaveEntries_) {
        co_return;
    }
    QPointer<Client> self(this);
    const QList<QueuedToDeviceEvent> entries = co_await database_->getToDeviceEventQueue();
    if (!self) {
        co_return;
    }
    if (entries.isEmpty()) {
        toDeviceQueueMayHaveEntries_ = false;
        co_return;
    }
    for (const QueuedToDeviceEvent &entry : entries) {
        const auto messages = messagesFromJson(entry.content);
        try {
            // Reusing the stored transaction id lets the server recognise a message it already
            // took when only its answer was lost.
            co_await MatrixApi::sendToDevice(entry.type, entry.txnId, messages);
        } catch (const MatrixException &e) {
            // The server looked at it and said no: another attempt would fare no better.
            Logger::instance().warning(
                QStringLiteral("[To-Device] failed to to_device message from the queue to the "
                               "server. Ignoring error: ") +
                e.toString());
            // Type, recipients and size only: to-device payloads carry keys and secrets.
            qsizetype devices = 0;
            // Two users with one and two devices give 3; a "*" entry counts as one.
            for (const auto &user : messages) {
                devices += user.size();
            }
            Logger::instance().warning(
                QStringLiteral("[To-Device] Dropped the queued %1 event for %2 (%3 bytes)")
                    .arg(entry.type,
                         devices == 1 ? QStringLiteral("1 device")
                                      : QStringLiteral("%1 devices").arg(devices),
                         QString::number(encodeJson(entry.content).size())));
        }
        if (!self) {
            co_return;
        }
        co_await database_->deleteFromToDeviceQueue(entry.id);
        if (!self) {
            co_return;
        }
    }
}

} // namespace zv
