#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

namespace zv {

// The receipt types of "m.receipt" content that the client keeps; others are ignored.
enum class ReceiptType { mFullyRead, mRead, mReadPrivate };

QString toText(ReceiptType type);
std::optional<ReceiptType> receiptTypeFromText(const QString &text);

struct ReceiptInfo {
    qint64 ts = 0;
    std::optional<QString> threadId;

    bool operator==(const ReceiptInfo &) const = default;
};

// The content of one "m.receipt" event: event id -> type -> user id -> receipt.
struct ReceiptEventContent {
    QMap<QString, QMap<ReceiptType, QMap<QString, ReceiptInfo>>> receipts;

    // Malformed parts are skipped; never fails.
    static ReceiptEventContent fromJson(const QJsonObject &content);
};

struct ReceiptData {
    QString eventId;
    qint64 ts = 0;

    // Fails with a FormatException when "e" is not text or "ts" not an integer.
    static ReceiptData fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const ReceiptData &) const = default;
};

struct ReceiptsOfThread {
    std::optional<ReceiptData> privateReceipt;
    std::optional<ReceiptData> publicReceipt;
    // The newer of the two own receipts.
    std::optional<ReceiptData> latest;
    QMap<QString, ReceiptData> others;

    static ReceiptsOfThread fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const ReceiptsOfThread &) const = default;
};

// A room's read receipts as the store keeps them under the room id.
struct RoomReceipts {
    ReceiptsOfThread global;
    std::optional<ReceiptsOfThread> mainThread;
    QMap<QString, ReceiptsOfThread> thread;

    // Fails with a FormatException for a part that is not of its type.
    static RoomReceipts fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const RoomReceipts &) const = default;
};

} // namespace zv
