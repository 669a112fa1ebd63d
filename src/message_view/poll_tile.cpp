#include "message_view/poll_tile.h"

#include "api/logger.h"
#include "api/matrix_id.h"
#include "api/matrix_names.h"
#include "room/event_texts.h"
#include "room/room.h"
#include "room/room_host.h"
#include "room/room_permissions.h"
#include "room/timeline.h"

namespace zv {

namespace {

struct Voter {
    QString name;
    QString avatarUri;
};

// From the voter's member state, a former member's too; without one the id's localpart and
// no picture.
Voter voterOf(Room *room, const QString &userId) {
    if (room && room->stateEvent(eventType::roomMember, userId)) {
        const RoomMember member = room->memberOrPlaceholder(userId);
        const std::optional<QUrl> avatar = member.avatarUrl();
        return {displayName(member, AppEventLocalizations()),
                avatar ? avatar->toString() : QString()};
    }
    return {matrixIdLocalpart(userId).value_or(userId), QString()};
}

} // namespace

PollTileState pollTileState(const Event &poll, const Timeline &timeline) {
    PollTileState state;
    PollStartContent content;
    try {
        content = poll.pollStartContent().start;
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Invalid poll event"), e);
        state.invalid = true;
        state.footerText = qtTrId("pollUnparsable");
        return state;
    }
    Room *room = poll.room;
    const std::optional<QString> own =
        room && room->host() ? room->host()->userID() : std::optional<QString>();
    const QMap<QString, QSet<QString>> responses = poll.pollResponses(timeline);
    state.question = content.question;
    state.ended = poll.isPollEnded(timeline);
    state.canVote = !state.ended && room &&
                    canSendEventType(*room, QStringLiteral("org.matrix.msc3381.poll.response"));
    state.showResults = content.kind == PollKind::disclosed || state.ended;
    const QSet<QString> mine = own ? responses.value(*own) : QSet<QString>();
    const qsizetype voters = responses.size();
    for (const PollAnswer &answer : std::as_const(content.answers)) {
        PollAnswerRow row;
        row.answerId = answer.id;
        row.text = answer.text;
        row.chosen = mine.contains(answer.id);
        for (auto it = responses.cbegin(); it != responses.cend(); ++it) {
            if (it->contains(answer.id)) {
                ++row.votes;
                const Voter voter = voterOf(room, it.key());
                row.voterNames.append(voter.name);
                row.voterAvatarUris.append(voter.avatarUri);
            }
        }
        row.voteLabel = row.votes == 1 ? qtTrId("pollOneVote") : qtTrId("pollVotes").arg(row.votes);
        row.voters = row.voterNames.join(QStringLiteral(", "));
        row.share = voters > 0 ? qreal(row.votes) / qreal(voters) : 0;
        state.answers.append(row);
    }
    if (!state.ended && own && poll.sender == *own) {
        state.footer = PollFooter::EndButton;
        state.footerText = qtTrId("pollEnd");
    } else if (!state.showResults) {
        state.footer = PollFooter::AnswersHidden;
        state.footerText = qtTrId("pollAnswersVisibleWhenEnded");
    } else if (state.ended) {
        state.footer = PollFooter::Ended;
        state.footerText = qtTrId("eventPollEnded");
    }
    return state;
}

QStringList nextPollSelection(QStringList current, const QString &answerId, qint64 maxSelections) {
    if (current.contains(answerId)) {
        return current;
    }
    current.append(answerId);
    if (current.size() > maxSelections) {
        current = QStringList{answerId};
    }
    return current;
}

} // namespace zv
