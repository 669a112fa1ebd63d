/*
 * Builds the JSON body for creating a room, adding keys one by one to an object that starts empty.
 * The preset is written every time, while visibility appears only when the flag asks for it.
 */
#include "api/create_room_request.h"

#include "api/json_fields.h"

#include <QJsonArray>

namespace zv {

QString createRoomPresetName(CreateRoomPreset preset) {
    // Any value other than trustedPrivateChat maps to private_chat, so a new enum value needs its
    // own branch here.
    return preset == CreateRoomPreset::trustedPrivateChat ? QStringLiteral("trusted_private_chat")
                                                          : QStringLiteral("private_chat");
}

QJsonObject CreateRoomRequest::toJson() const {
    QJsonObject json;
    insertIfSet(json, QStringLiteral("creation_content"), creationContent);
    // Tests whether the list is set, not whether it has entries: a set but empty list is sent as
    // an empty array.
    if (initialState) {
        json.insert(QStringLiteral("initial_state"), recordListToJson(*initialState));
    }
    if (invite) {
        json.insert(QStringLiteral("invite"), QJsonArray::fromStringList(*invite));
    }
    insertIfSet(json, QStringLiteral("is_direct"), isDirect);
    insertIfSet(json, QStringLiteral("name"), name);
    insertIfSet(json, QStringLiteral("power_level_content_override"), powerLevelContentOverride);
    json.insert(QStringLiteral("preset"), createRoomPresetName(preset));
    if (privateVisibility) {
        json.insert(QStringLiteral("visibility"), QStringLiteral("private"));
    }
    return json;
}

} // namespace zv
