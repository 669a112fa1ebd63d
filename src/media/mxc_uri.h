#pragma once

#include <QString>

#include <optional>

namespace zv {

// The address of a file in a homeserver's content repository.
struct MxcUri {
    // The server name, with ":port" when the URI names one.
    QString server;
    QString mediaId;

    // "mxc://server/mediaId" with a plain server name and media id; else none.
    static std::optional<MxcUri> parse(const QString &uri);
    QString toString() const;

    bool operator==(const MxcUri &) const = default;
};

} // namespace zv
