#pragma once

#include "room/event.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace zv {

// Copies that share no memory with their source. Qt's strings and JSON containers are
// shared on copy, so what a room keeps of a sync answer (its state, its last event) would
// keep the answer's own small allocations alive, spread over the pages of the whole parsed
// answer: freed, the rest of it could not go back to the system. A room keeps copies made
// on its own thread instead.
QString ownCopy(const QString &text);
std::optional<QString> ownCopy(const std::optional<QString> &text);
QJsonObject ownCopy(const QJsonObject &json);
QJsonArray ownCopy(const QJsonArray &json);
StrippedStateEvent ownCopy(const StrippedStateEvent &event);
MatrixEvent ownCopy(const MatrixEvent &event);
Event ownCopy(const Event &event);
RoomEvent ownCopy(const RoomEvent &event);
BasicEvent ownCopy(const BasicEvent &event);

} // namespace zv
