#include "pages/calls/calls_page_controller.h"

#include "api/async.h"
#include "api/clock.h"
#include "api/logger.h"
#include "app/run_with_loading_dialog.h"
#include "client/client.h"
#include "room/room.h"
#include "services/event_date_texts.h"

namespace zv {

namespace {

// A call more than this many whole days old shows its month and day in the narrow rows.
constexpr qint64 weekdayDays = 6;

} // namespace

QString callDurationText(std::chrono::seconds duration, bool wide) {
    const qint64 seconds = duration.count();
    if (seconds < 1) {
        return {};
    }
    if (wide) {
        return QString::number(seconds / 60) + u':' +
               QString::number(seconds % 60).rightJustified(2, u'0');
    }
    if (seconds < 60) {
        return qtTrId("callDurationSeconds").arg(seconds);
    }
    return qtTrId("callDurationMinutes").arg(seconds / 60);
}

QString callDirectionText(CallDirection direction, bool wide) {
    switch (direction) {
    case CallDirection::incoming:
        return wide ? qtTrId("callIncoming") : qtTrId("callsIncomingShort");
    case CallDirection::outgoing:
        return wide ? qtTrId("callOutgoing") : qtTrId("callsOutgoingShort");
    case CallDirection::missed:
        return qtTrId("callMissed");
    case CallDirection::declined:
        return qtTrId("callTileDeclined");
    }
    return {};
}

QString callRowDateText(const QDateTime &startedAt, const QDateTime &now, bool wide) {
    const QLocale locale = eventTextLocale();
    if (wide) {
        return formatEventDate(startedAt, now, locale);
    }
    const QDateTime local = startedAt.toLocalTime();
    if (startedAt.msecsTo(now) / (24LL * 60 * 60 * 1000) > weekdayDays) {
        return locale.toString(local.date(), QStringLiteral("MMM d"));
    }
    return locale.toString(local.date(), QStringLiteral("ddd"));
}

CallsPageController::CallsPageController(CallsPageEnvironment environment, QObject *parent)
    : QObject(parent)
    , environment_(std::move(environment)) {
    if (environment_.history) {
        historyChanged_ = connect(environment_.history, &CallHistoryStore::changed, this,
                                  &CallsPageController::rebuild);
    }
    if (environment_.client) {
        // Rooms that arrive, and new names and avatars.
        sync_ = environment_.client->onSync.listen(this, [this](const SyncUpdate &) { rebuild(); });
    }
    rebuild();
}

CallsPageController::~CallsPageController() = default;

void CallsPageController::setMissedOnly(bool missedOnly) {
    if (missedOnly_ != missedOnly) {
        missedOnly_ = missedOnly;
        layoutChanged_ = true;
        rebuild();
    }
}

void CallsPageController::setWide(bool wide) {
    if (wide_ != wide) {
        wide_ = wide;
        layoutChanged_ = true;
        rebuild();
    }
}

void CallsPageController::rebuild() {
    QList<CallRow> rows;
    if (environment_.history && environment_.client) {
        const QDateTime now =
            environment_.clock ? environment_.clock->now() : QDateTime::currentDateTimeUtc();
        for (const CallHistoryEntry &entry : environment_.history->entries()) {
            if (missedOnly_ && entry.direction != CallDirection::missed) {
                continue;
            }
            const std::shared_ptr<Room> room = environment_.client->getRoomById(entry.roomId);
            if (!room) {
                continue;
            }
            CallRow row;
            row.roomId = entry.roomId;
            row.name = room->displayName();
            row.avatarUrl = room->avatarUrl().value_or(QUrl()).toString();
            row.direction = callDirectionName(entry.direction);
            row.detail = callDirectionText(entry.direction, wide_);
            if (const QString duration = callDurationText(entry.duration, wide_);
                !duration.isEmpty()) {
                row.detail += wide_ ? QString(QStringLiteral(" · ") + duration)
                                    : QString(QStringLiteral(" (") + duration + u')');
            }
            row.date = callRowDateText(entry.startedAt, now, wide_);
            row.video = entry.video;
            row.missed = entry.direction == CallDirection::missed;
            row.outgoing = entry.direction == CallDirection::outgoing;
            rows.append(std::move(row));
        }
    }
    // A sync that changes none of the rows leaves the list where the user scrolled it.
    if (rows == rows_ && !layoutChanged_) {
        return;
    }
    layoutChanged_ = false;
    rows_ = std::move(rows);
    emit changed();
}

const CallRow *CallsPageController::rowAt(int index) const {
    return index >= 0 && index < rows_.size() ? &rows_[index] : nullptr;
}

void CallsPageController::activate(int index) {
    if (wide_) {
        openChat(index);
    } else {
        callBack(index);
    }
}

void CallsPageController::openChat(int index) {
    if (const CallRow *row = rowAt(index); row && environment_.go) {
        environment_.go(QStringLiteral("/rooms/") + row->roomId);
    }
}

void CallsPageController::callBack(int index) {
    if (const CallRow *row = rowAt(index); row && environment_.startCall) {
        environment_.startCall(row->roomId, row->video);
    }
}

void CallsPageController::openDetails(int index) {
    if (const CallRow *row = rowAt(index); row && environment_.go) {
        environment_.go(QStringLiteral("/rooms/") + row->roomId + QStringLiteral("/details"));
    }
}

void CallsPageController::startNewCall() {
    if (environment_.go) {
        environment_.go(QStringLiteral("/rooms/contacts"));
    }
}

void CallsPageController::clearHistory() {
    runDetached(clearHistoryTask());
}

QCoro::Task<void> CallsPageController::clearHistoryTask() {
    if (clearing_ || !environment_.dialogs || !environment_.history) {
        co_return;
    }
    clearing_ = true;
    const QPointer<CallsPageController> self(this);
    const QPointer<CallHistoryStore> history = environment_.history;
    AlertDialog::Options options;
    options.title = qtTrId("callsClearHistory");
    options.isDestructive = true;
    const std::optional<OkCancelResult> answer =
        co_await showOkCancelAlertDialog(*environment_.dialogs, options);
    if (!self) {
        co_return;
    }
    self->clearing_ = false;
    if (answer != OkCancelResult::ok || !history) {
        co_return;
    }
    try {
        co_await history->clear();
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to clear the call history"), e);
    }
}

} // namespace zv
