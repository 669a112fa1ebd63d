#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

namespace zv {

// The lengths the mute sheet offers, in the order it lists them.
namespace MuteDuration {
Q_NAMESPACE
QML_ELEMENT

// "forever" is a Qt keyword.
enum Value : int { hour, eightHours, day, week, forever_ };
Q_ENUM_NS(Value)

} // namespace MuteDuration

// How long the choice mutes for; none until the user turns it back on.
std::optional<std::chrono::milliseconds> muteDurationLength(MuteDuration::Value duration);

} // namespace zv
