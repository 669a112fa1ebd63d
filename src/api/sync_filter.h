#pragma once

#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace zv {

// The filters the client sends; it never reads one back.
struct StateFilter {
    std::optional<QStringList> types;
    std::optional<bool> lazyLoadMembers;

    QJsonObject toJson() const;

    bool operator==(const StateFilter &) const = default;
};

struct RoomFilter {
    StateFilter state;

    QJsonObject toJson() const;

    bool operator==(const RoomFilter &other) const = default;
};

struct SyncFilter {
    RoomFilter room;

    QJsonObject toJson() const;

    bool operator==(const SyncFilter &other) const = default;
};

} // namespace zv
