#pragma once

#include "api/matrix_event.h"
#include "room/matrix_file.h"
#include "room/poll.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <memory>
#include <optional>
#include <variant>

namespace zv {

class RoomHost;
class Room;
class Timeline;

// The send status of an event; the code is how it is stored and passed in
// unsigned data.
enum class EventStatus { error = -2, sending = -1, sent = 0, synced = 1 };

inline int eventStatusCode(EventStatus status) {
    return static_cast<int>(status);
}
// Fails with a FormatException for a code outside -2 ... 1.
EventStatus eventStatusFromCode(qint64 code);
inline bool isSent(EventStatus status) {
    return status == EventStatus::sent || status == EventStatus::synced;
}
// The status with the higher code; b when both are equal.
inline EventStatus laterStatus(EventStatus a, EventStatus b) {
    return eventStatusCode(a) > eventStatusCode(b) ? a : b;
}
QString toText(EventStatus status);

// The unsigned key under which a local echo carries its status code.
inline const QString messageSendingStatusKey =
    QStringLiteral("com.tamrisk.tamrisksdk.message_sending_status");

// A stored field that holds either an object or JSON text of one; anything
// else gives an empty object.
QJsonObject decodeJsonMapLenient(const QJsonValue &value);

// What an event was received as before it was rewritten, e.g. its encrypted form. Most events
// have none, so it is held apart and an event without one stays small; copies share it.
class OriginalSource {
public:
    OriginalSource() = default;
    OriginalSource(std::nullopt_t) {}
    OriginalSource(std::optional<MatrixEvent> event)
        : event_(event ? std::make_shared<const MatrixEvent>(std::move(*event)) : nullptr) {}
    OriginalSource(MatrixEvent event)
        : event_(std::make_shared<const MatrixEvent>(std::move(event))) {}

    bool has_value() const { return event_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    const MatrixEvent &operator*() const { return *event_; }
    const MatrixEvent *operator->() const { return event_.get(); }
    void reset() { event_.reset(); }

private:
    std::shared_ptr<const MatrixEvent> event_;
};

// One room event as its room holds it.
struct Event : MatrixEvent {
    // Not owning: valid while the client holds the room. An event that outlives
    // that, e.g. one delivered by a client stream after its room was left, is
    // matched to its room by roomId.
    Room *room = nullptr;
    EventStatus status = EventStatus::synced;
    // The event as received before it was rewritten, e.g. its encrypted form.
    OriginalSource originalSource;

    Event() = default;
    Event(QJsonObject content, QString type, QString eventId, QString sender,
          QDateTime originServerTs, Room *room, EventStatus status = EventStatus::synced,
          std::optional<QJsonObject> unsignedData = std::nullopt,
          std::optional<QString> stateKey = std::nullopt,
          std::optional<QString> redacts = std::nullopt,
          std::optional<MatrixEvent> originalSource = std::nullopt);

    // Fails with a FormatException for a damaged record.
    static Event fromJson(const QJsonObject &json, Room *room);
    static Event fromMatrixEvent(const MatrixEvent &event, Room *room,
                                 std::optional<EventStatus> status = std::nullopt);
    static Event fromMatrixEvent(const Event &event, Room *, std::optional<EventStatus> = {}) {
        return event;
    }
    // "status", else the marker in "unsigned"; none when neither is there.
    static std::optional<EventStatus> statusFromJson(const QJsonObject &json);

    QJsonObject toJson() const;

    std::optional<Event> redactedBecause() const;
    bool isRedacted() const { return redactedBecause().has_value(); }
    void applyRedaction(const Event &redaction);

    std::optional<QJsonObject> prevContent() const;
    std::optional<QString> relationType() const;
    std::optional<QString> relatesToEventId() const;
    QString messageType() const;
    std::optional<QString> transactionId() const;
    bool isFromCompanyBot() const;
    // Asks for the key of an undecryptable event (room_session_keys.cpp). Fails with
    // "Session key not requestable" for any other event and with "Unknown session_id or
    // sender_key" when the event does not name its session.
    QCoro::Task<void> requestKey() const;

    // Sending again and cancelling a failed send (event_send_actions.cpp).
    // Sends a failed event again under its stored type and its transaction id (the given
    // one, else its own), so that the server takes a repeat of a send that did arrive for
    // the same event. Gives the new send's event id; none, and nothing sent, for an event
    // that is not failed.
    QCoro::Task<std::optional<QString>> resend(std::optional<QString> txid = std::nullopt) const;
    // Drops an event that has not gone out from the store and every open timeline; the chat
    // list then shows the room's newest event as a cancelled send. Refuses a sent event.
    QCoro::Task<void> cancelSend() const;
    // The file (or its thumbnail) of a file message that has not gone out, kept in the file
    // cache under its transaction id, as the kind its message type names with the sizes,
    // duration and blurhash of its info. None without a transaction id, or for a missing
    // thumbnail. A missing file cancels the send and fails with "Can not try to send again.
    // File is no longer cached."
    QCoro::Task<std::optional<MatrixFile>> cachedSendFile(bool thumbnail = false) const;

    // Polls (poll.cpp). Reading the start fails with a FormatException for an event that is
    // no readable poll.
    PollEventContent pollStartContent() const;
    // Sends the own choice (the ids in the given order; none withdraws the vote).
    QCoro::Task<std::optional<QString>> answerPoll(QStringList answerIds,
                                                   std::optional<QString> txid = {}) const;
    QCoro::Task<std::optional<QString>> endPoll(std::optional<QString> txid = {}) const;
    // The first end in the timeline by the poll's sender or a member allowed to redact.
    std::optional<Event> pollEndEvent(const Timeline &timeline) const;
    bool isPollEnded(const Timeline &timeline) const { return pollEndEvent(timeline).has_value(); }
    // User id -> the answers that count: of the newest response before the end, the ids the
    // poll has, each once, the first max_selections of them.
    QMap<QString, QSet<QString>> pollResponses(const Timeline &timeline) const;

    // Relations as an open timeline holds them (timeline.cpp).
    QList<Event> relatedEvents(const Timeline &timeline, const QString &relationType) const;
    bool hasRelatedEvents(const Timeline &timeline, const QString &relationType) const;
    // The newest edit of its own sender, else the event itself.
    Event displayVersion(const Timeline &timeline) const;
    // Looks up the sender in the background so tiles can name them (room_members.cpp).
    void fetchSender() const;

    // Whether the call-member event only ends the call that the preview rejected.
    static bool leavesRejectedCall(const Event &event, const Event &preview);

private:
    void startStaleSendRule() const;
};

// A room event in either of its forms: full, or the stripped state of an invite.
class RoomEvent {
public:
    RoomEvent(Event event)
        : value_(std::move(event)) {}
    RoomEvent(StrippedStateEvent event)
        : value_(std::move(event)) {}

    // The type, content, sender and state key every form has.
    const StrippedStateEvent &stripped() const {
        if (const Event *event = full()) {
            return *event;
        }
        return std::get<StrippedStateEvent>(value_);
    }
    const Event *full() const { return std::get_if<Event>(&value_); }
    Event *full() { return std::get_if<Event>(&value_); }

    const QString &type() const { return stripped().type; }
    const QJsonObject &content() const { return stripped().content; }
    const QString &sender() const { return stripped().sender; }
    const std::optional<QString> &stateKey() const { return stripped().stateKey; }

    // Full events in their stored form; stripped ones as type, content,
    // sender and state key.
    QJsonObject toJson() const;

private:
    std::variant<StrippedStateEvent, Event> value_;
};

// Throws a FormatException when the value is there but not text.
std::optional<QString> contentTransactionId(const QJsonObject &content);
std::optional<QString> companyBotUserId(const RoomHost &client);
bool compareNewestFirst(const Event &a, const Event &b);
std::optional<QDateTime> parseTimestampMs(const QJsonValue &value);
std::optional<QDateTime> parseTimestamp(const QJsonValue &value);

} // namespace zv

namespace zv {

// The kind of a room event on its way through processing, the store, the
// timeline and encryption.
enum class EventUpdateType { timeline, state, history, inviteState, decryptedTimelineQueue };

QString toText(EventUpdateType type);

struct EventUpdateMarker {
    EventUpdateType type = EventUpdateType::timeline;
};

// A state event as a room stored it, with the room's id.
struct RoomStateUpdate {
    QString roomId;
    RoomEvent event;
};

} // namespace zv
