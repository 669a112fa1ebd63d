/*
 * Redacts an event and, on request, the edits that replace it. Without relations this is a single
 * request. With relations, a server that announces the feature also gets one request; for others
 * the edits are looked up and redacted one after another, the event itself last. The client can go
 * during a wait, so the coroutines work on copies and on a QPointer to the host, which they test
 * before its next use.
 */
#include "api/exception.h"
#include "api/matrix_exception.h"
#include "api/matrix_names.h"
#include "room/room.h"
#include "room/room_host.h"

#include <QPointer>

namespace zv {

namespace {

const QString withRelationsFeature = QStringLiteral("org.matrix.msc3912");

// A rate-limited redaction of an edit waits as long as the server asks and tries once more.
QCoro::Task<void> redactEditOnce(QPointer<RoomHost> host, std::shared_ptr<Clock> clock,
                                 QString roomId, QString editId, std::optional<QString> reason) {
    // The delay is carried out of the handler because co_await is not allowed inside a catch
    // block. A failure without a delay is thrown on, which also ends the redactions that were
    // still to follow.
    std::optional<qint64> retryAfterMs;
    try {
        co_await host->api().redactEvent(roomId, editId, host->generateUniqueTransactionId(),
                                         reason);
        co_return;
    } catch (const MatrixException &e) {
        retryAfterMs = e.retryAfterMs();
        if (!retryAfterMs) {
            throw;
        }
    }
    co_await clock->sleep(std::chrono::milliseconds(*retryAfterMs));
    if (!host) {
        throw Exception(QStringLiteral("The account went before the redaction was sent"));
    }
    co_await host->api().redactEvent(roomId, editId, host->generateUniqueTransactionId(), reason);
}

} // namespace

QCoro::Task<std::optional<QString>> Room::redactEvent(QString eventId, RedactEventOptions options) {
    if (!host_) {
        throw Exception(QStringLiteral("A room without a client cannot redact"));
    }
    const std::shared_ptr<Room> keepAlive = weak_from_this().lock();
    const QPointer<RoomHost> host(host_);
    const std::shared_ptr<Clock> clock = host_->sharedClock();
    const QString roomId = id_;
    // Each redaction takes an id of its own: two made within one millisecond must not look
    // like one request sent twice.
    const QString txid = options.txid ? *options.txid : host_->generateUniqueTransactionId();
    if (!options.withRelations) {
        co_return co_await host_->api().redactEvent(roomId, eventId, txid, options.reason);
    }
    const VersionsResponse versions = co_await host_->getVersionsCached();
    if (!host) {
        throw Exception(QStringLiteral("The account went before the redaction was sent"));
    }
    // A server that does not list the feature counts as one that lacks it, since a missing key
    // reads as false.
    if (versions.unstableFeatures && versions.unstableFeatures->value(withRelationsFeature)) {
        const QStringList relTypes{relType::replace};
        co_return co_await host->api().redactEventWithRelations(roomId, eventId, txid,
                                                                options.reason, relTypes);
    }
    const GetRelatingEventsResponse edits =
        co_await host->api().getRelatingEvents(roomId, eventId, relType::replace);
    for (const MatrixEvent &edit : edits.chunk) {
        if (!host) {
            throw Exception(QStringLiteral("The account went before the redaction was sent"));
        }
        co_await redactEditOnce(host, clock, roomId, edit.eventId, options.reason);
    }
    if (!host) {
        throw Exception(QStringLiteral("The account went before the redaction was sent"));
    }
    // Reached when every listed edit has been redacted; a failing edit throws before this and
    // leaves the event itself in place.
    co_return co_await host->api().redactEvent(roomId, eventId, txid, options.reason);
}

} // namespace zv
