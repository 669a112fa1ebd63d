#pragma once

#include "api/login_flow.h"
#include "api/versions_response.h"
#include "api/well_known_info.h"

#include <QList>

#include <optional>

namespace zv {

// What Client::checkHomeserver found out about a server.
struct HomeserverCheckResult {
    std::optional<WellKnownInfo> wellKnown;
    VersionsResponse versions;
    QList<LoginFlow> loginFlows;
};

} // namespace zv
