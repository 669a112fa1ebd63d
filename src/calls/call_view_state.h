#pragma once

#include "calls/call_media_engine.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace zv {

class Room;
enum class CallMediaKind;

// One user in the call as the call page shows them; several devices give one row.
struct CallParticipantRow {
    QString userId;
    QString displayName;
    bool microphoneOn = false;
    bool cameraOn = false;
    bool sharingScreen = false;
    bool handRaised = false;
    bool speaking = false;
    bool operator==(const CallParticipantRow &) const = default;
};

bool isGroupCallRoom(Room &room);

// The rows of the users in the media room (remote ones first, in their order, then the own),
// then of those known only from a current membership, whose media flags are all off.
QList<CallParticipantRow>
buildCallParticipantRows(Room &room, const CallMediaRoom *mediaRoom, const QDateTime &now,
                         const std::function<bool(const QString &userId)> &handRaised);

enum class CallModerationEvent;
// What the page says of a moderator's action on the own user.
QString callModerationNoticeText(CallModerationEvent event);

// Whether a device error says that the user has not allowed access.
bool isMediaPermissionError(const QString &error);
// The text the page shows for a device kind the user has not allowed.
QString mediaPermissionText(CallMediaKind kind);

// One entry of the device menu; a menu without devices has one disabled entry that says so.
struct CallDeviceMenuEntry {
    QString deviceId;
    QString label;
    bool selected = false;
    bool enabled = true;
    bool operator==(const CallDeviceMenuEntry &) const = default;
};
QList<CallDeviceMenuEntry> callDeviceMenuEntries(const QList<CallMediaDevice> &devices,
                                                 const QString &selectedId);

// The system's privacy page for a device kind the user refused: only the camera and the
// microphone have one; a screen-share failure is explained by its text alone.
std::optional<QString> privacySettingsAddress(CallMediaKind kind);
// Whether a media failure offers "Open Settings".
bool offersPrivacySettings(const std::optional<CallMediaKind> &failedKind);
// Opens the page where the platform has it (the Windows settings app); false otherwise.
bool openPrivacySettings(CallMediaKind kind);
// Where the address goes in place of the platform, as tests record it; none gives it back.
void setPrivacySettingsOpener(std::function<bool(const QString &address)> opener);

} // namespace zv
