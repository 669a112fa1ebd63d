#include "calls/call_view_state.h"

#include "api/matrix_id.h"
#include "calls/call_membership.h"
#include "calls/group_call_controller.h"
#include "room/event_texts.h"
#include "room/room.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QUrl>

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
        row.displayName = displayName(room.memberOrPlaceholder(userId));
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

QList<CallDeviceMenuEntry> callDeviceMenuEntries(const QList<CallMediaDevice> &devices,
                                                 const QString &selectedId) {
    QList<CallDeviceMenuEntry> entries;
    if (devices.isEmpty()) {
        //% "No devices found"
        entries.append({QString(), qtTrId("callNoDevicesFound"), false, false});
        return entries;
    }
    for (const CallMediaDevice &device : devices) {
        entries.append(
            {device.id, device.label, !selectedId.isEmpty() && device.id == selectedId, true});
    }
    return entries;
}

QString callModerationNoticeText(CallModerationEvent event) {
    if (event == CallModerationEvent::muted) {
        //% "A group moderator muted you"
        return qtTrId("callModeratorMutedYou");
    }
    //% "You were removed from the call"
    return qtTrId("callRemovedFromCall");
}

namespace {

std::function<bool(const QString &)> &privacySettingsOpener() {
    static std::function<bool(const QString &)> opener;
    return opener;
}

} // namespace

std::optional<QString> privacySettingsAddress(CallMediaKind kind) {
    switch (kind) {
    case CallMediaKind::camera:
        return QStringLiteral("ms-settings:privacy-webcam");
    case CallMediaKind::microphone:
        return QStringLiteral("ms-settings:privacy-microphone");
    case CallMediaKind::screen:
        return std::nullopt;
    }
    return std::nullopt;
}

bool offersPrivacySettings(const std::optional<CallMediaKind> &failedKind) {
    return failedKind && privacySettingsAddress(*failedKind).has_value();
}

bool openPrivacySettings(CallMediaKind kind) {
    const std::optional<QString> address = privacySettingsAddress(kind);
    if (!address) {
        return false;
    }
    if (const auto &opener = privacySettingsOpener()) {
        return opener(*address);
    }
#ifdef Q_OS_WIN
    return QDesktopServices::openUrl(QUrl(*address));
#else
    return false;
#endif
}

void setPrivacySettingsOpener(std::function<bool(const QString &address)> opener) {
    privacySettingsOpener() = std::move(opener);
}

} // namespace zv
