#include "calls/call_history_store.h"

#include "api/logger.h"
#include "services/settings_store.h"

#include <QJsonDocument>

#include <algorithm>

namespace zv {

namespace {

const std::pair<CallDirection, const char *> directionNames[] = {
    {CallDirection::incoming, "incoming"},
    {CallDirection::outgoing, "outgoing"},
    {CallDirection::missed, "missed"},
    {CallDirection::declined, "declined"},
};

std::optional<qint64> integerOf(const QJsonValue &value) {
    if (!value.isDouble() || value.toDouble() != double(qint64(value.toDouble()))) {
        return std::nullopt;
    }
    return qint64(value.toDouble());
}

void sortNewestFirst(QList<CallHistoryEntry> &rows) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const CallHistoryEntry &a, const CallHistoryEntry &b) {
                         return a.startedAt > b.startedAt;
                     });
}

} // namespace

QString callDirectionName(CallDirection direction) {
    for (const auto &[value, name] : directionNames) {
        if (value == direction) {
            return QString::fromLatin1(name);
        }
    }
    return {};
}

QString CallHistoryEntry::key() const {
    return roomId + u'/' + QString::number(startedAt.toMSecsSinceEpoch());
}

QJsonObject CallHistoryEntry::toJson() const {
    return QJsonObject{{QStringLiteral("roomId"), roomId},
                       {QStringLiteral("direction"), callDirectionName(direction)},
                       {QStringLiteral("video"), video},
                       {QStringLiteral("startedAt"), startedAt.toMSecsSinceEpoch()},
                       {QStringLiteral("duration"), qint64(duration.count())}};
}

std::optional<CallHistoryEntry> CallHistoryEntry::fromJson(const QJsonObject &json) {
    const QJsonValue roomId = json.value(QStringLiteral("roomId"));
    const QJsonValue direction = json.value(QStringLiteral("direction"));
    const QJsonValue video = json.value(QStringLiteral("video"));
    const std::optional<qint64> startedAt = integerOf(json.value(QStringLiteral("startedAt")));
    const std::optional<qint64> duration = integerOf(json.value(QStringLiteral("duration")));
    if (!roomId.isString() || !direction.isString() || !video.isBool() || !startedAt || !duration) {
        return std::nullopt;
    }
    CallHistoryEntry entry;
    bool known = false;
    for (const auto &[value, name] : directionNames) {
        if (direction.toString() == QLatin1String(name)) {
            entry.direction = value;
            known = true;
        }
    }
    if (!known) {
        return std::nullopt;
    }
    entry.roomId = roomId.toString();
    entry.video = video.toBool();
    entry.startedAt = QDateTime::fromMSecsSinceEpoch(*startedAt, Qt::UTC);
    entry.duration = std::chrono::seconds(*duration);
    return entry;
}

CallHistoryStore::CallHistoryStore(SettingsStore &store, QString userId, QObject *parent)
    : QObject(parent)
    , store_(store)
    , userId_(std::move(userId)) {
    QStringList texts;
    try {
        texts = store_.getStringList(storageKey()).value_or(QStringList());
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to read the call history"), e);
    }
    for (const QString &text : std::as_const(texts)) {
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        const std::optional<CallHistoryEntry> entry =
            document.isObject() ? CallHistoryEntry::fromJson(document.object()) : std::nullopt;
        if (!entry) {
            // One bad row loses nothing else.
            Logger::instance().warning(QStringLiteral("Skipped an unreadable call history row"));
            continue;
        }
        rows_.append(*entry);
    }
    sortNewestFirst(rows_);
    if (rows_.size() > maxRows) {
        rows_.resize(maxRows);
    }
}

QString CallHistoryStore::storageKey() const {
    return QStringLiteral("zavivari.call_history.") + userId_;
}

QCoro::Task<void> CallHistoryStore::add(CallHistoryEntry entry) {
    const QString key = entry.key();
    rows_.removeIf([&](const CallHistoryEntry &row) { return row.key() == key; });
    rows_.append(std::move(entry));
    sortNewestFirst(rows_);
    if (rows_.size() > maxRows) {
        rows_.resize(maxRows);
    }
    emit changed();
    co_await write();
}

QCoro::Task<void> CallHistoryStore::clear() {
    rows_.clear();
    emit changed();
    co_await write();
}

QCoro::Task<void> CallHistoryStore::write() {
    QStringList texts;
    for (const CallHistoryEntry &row : std::as_const(rows_)) {
        texts.append(QString::fromUtf8(QJsonDocument(row.toJson()).toJson(QJsonDocument::Compact)));
    }
    // The store changes its memory at once, in the order of the calls: writes keep the order
    // of the changes.
    co_await store_.setStringList(storageKey(), texts);
}

} // namespace zv
