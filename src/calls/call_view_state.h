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

// Whether a device error says that the user has not allowed access.
bool isMediaPermissionError(const QString &error);
// The text the page shows for a device kind the user has not allowed.
QString mediaPermissionText(CallMediaKind kind);

} // namespace zv
