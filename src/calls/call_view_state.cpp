#include "calls/call_view_state.h"

#include "api/matrix_id.h"
#include "calls/call_membership.h"
#include "calls/group_call_controller.h"
#include "room/room.h"

#include <QRegularExpression>

namespace zv {

bool isGroupCallRoom(Room &room) {
    return !room.directChatPartnerId().has_value();
}

QList<CallParticipantRow>
buildCallParticipantRows(Room &room, const CallMediaRoom *mediaRoom, const QDateTime &now,
                         const std::function<bool(const QString &userId)> &handRaised) {
    QList<CallMediaParticipant> participants;
    if (mediaRoom) {
        participants = mediaRoom->remoteParticipants();
        if (const std::optional<CallMediaParticipant> local = mediaRoom->localParticipant()) {
            participants.append(*local);
        }
    }
    QStringList users;
    QHash<QString, QList<CallMediaParticipant>> byUser;
    for (const CallMediaParticipant &participant : participants) {
        const QString userId = splitCallParticipantIdentity(participant.identity).first;
        if (!users.contains(userId)) {
            users.append(userId);
        }
        byUser[userId].append(participant);
    }
    for (const CallMembership &membership : getCallMemberships(room, now)) {
        if (!users.contains(membership.sender)) {
            users.append(membership.sender);
        }
    }
    QList<CallParticipantRow> rows;
    for (const QString &userId : users) {
        CallParticipantRow row;
        row.userId = userId;
        row.displayName = room.memberOrPlaceholder(userId).rawDisplayName().value_or(userId);
        for (const CallMediaParticipant &p : byUser.value(userId)) {
            row.microphoneOn = row.microphoneOn || p.hasSourceOn(CallTrackSource::microphone);
            row.cameraOn = row.cameraOn || p.hasSourceOn(CallTrackSource::camera);
            row.sharingScreen = row.sharingScreen || p.hasSourceOn(CallTrackSource::screenShare);
            row.speaking = row.speaking || p.speaking;
        }
        row.handRaised = handRaised && handRaised(userId);
        rows.append(row);
    }
    return rows;
}

bool isMediaPermissionError(const QString &error) {
    static const QRegularExpression separators(QStringLiteral("[_\\s-]"));
    QString text = error.toLower();
    text.remove(separators);
    static const char *const markers[] = {"permissiondenied", "notallowed",
                                          "accessdenied",     "permissionnotgranted",
                                          "permissionerror",  "notauthorized"};
    for (const char *marker : markers) {
        if (text.contains(QLatin1String(marker))) {
            return true;
        }
    }
    return false;
}

QString mediaPermissionText(CallMediaKind kind) {
    switch (kind) {
    case CallMediaKind::microphone:
        //% "Microphone access not allowed"
        return qtTrId("callMicrophoneNotAllowed");
    case CallMediaKind::camera:
        //% "Camera access not allowed"
        return qtTrId("callCameraNotAllowed");
    case CallMediaKind::screen:
        //% "Cannot share. Open System Settings › Privacy & Security › Screen Recording"
        return qtTrId("callScreenNotAllowed");
    }
    return {};
}

} // namespace zv
