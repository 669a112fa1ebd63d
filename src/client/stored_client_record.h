#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace zv {

// The session of a signed-in account as its store keeps it, with where its sync stands
// and its pickled Olm account. A none leaves the entry out of the store; every field has a
// default so that a record can name only the fields it sets.
struct StoredClientRecord {
    QString homeserverUrl = {};
    QString token = {};
    std::optional<QDateTime> tokenExpiresAt = {};
    std::optional<QString> refreshToken = {};
    QString userId = {};
    std::optional<QString> deviceId = {};
    std::optional<QString> deviceName = {};
    std::optional<QString> prevBatch = {};
    std::optional<QString> olmAccount = {};
    std::optional<QString> oidcClientId = {};
};

} // namespace zv
