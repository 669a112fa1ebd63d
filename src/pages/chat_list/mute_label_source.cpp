/*
 * Turns a room's mute state into label text and keeps it current: construction, a room change and
 * the timer all end in one refresh, which books its own successor while a label shows.
 */
#include "pages/chat_list/mute_label_source.h"

#include "api/clock.h"
#include "pages/chat_list/chat_list_texts.h"
#include "room/room.h"

#include <algorithm>

namespace zv {

MuteLabelSource::MuteLabelSource(std::weak_ptr<Room> room, std::shared_ptr<Clock> clock,
                                 QObject *parent)
    : QObject(parent)
    , room_(std::move(room))
    , clock_(std::move(clock)) {
    refresh();
}

void MuteLabelSource::setRoom(std::weak_ptr<Room> room) {
    room_ = std::move(room);
    refresh();
}

void MuteLabelSource::refresh() {
    // Drops the pending refresh first, so a room that is gone or no longer muted leaves none
    // behind.
    timer_.reset();
    const std::shared_ptr<Room> room = room_.lock();
    QString label;
    if (room && clock_) {
        const QDateTime now = clock_->now();
        if (const std::optional<QString> shown = muteStatusLabel(*room, now)) {
            label = *shown;
            const QDateTime nextMidnight =
                QDateTime(now.toLocalTime().date().addDays(1), QTime(0, 0), Qt::LocalTime);
            const qint64 untilMs = roomMuteUntil(*room).value_or(nextMidnight).toMSecsSinceEpoch();
            // At 23:50 with a mute until 08:00, midnight wins and the delay is ten minutes; a mute
            // without an end time also waits for midnight.
            const qint64 atMs = std::min(untilMs, nextMidnight.toMSecsSinceEpoch());
            const std::chrono::milliseconds delay(
                std::max<qint64>(0, atMs - now.toMSecsSinceEpoch()));
            // The handle is ours: a source that goes takes its refresh along.
            timer_ = clock_->callAfter(delay, [this] { refresh(); });
        }
    }
    if (label != label_) {
        label_ = label;
        emit labelChanged();
    }
}

} // namespace zv
