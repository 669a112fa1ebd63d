#pragma once

#include "api/initial_state_event.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zv {

enum class CreateRoomPreset { privateChat, trustedPrivateChat };

QString createRoomPresetName(CreateRoomPreset preset);

// The body of a room creation; every optional key is sent only when set.
struct CreateRoomRequest {
    std::optional<QJsonObject> creationContent;
    std::optional<QList<InitialStateEvent>> initialState;
    std::optional<QStringList> invite;
    std::optional<bool> isDirect;
    std::optional<QString> name;
    std::optional<QJsonObject> powerLevelContentOverride;
    CreateRoomPreset preset = CreateRoomPreset::privateChat;
    // Sends "visibility": "private"; the server's default otherwise.
    bool privateVisibility = false;

    QJsonObject toJson() const;
};

} // namespace zv
