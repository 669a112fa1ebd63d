#pragma once

#include "api/network_access.h"

#include <utility>

namespace zv::testing {

// Installs a process-wide manager factory (none: plain managers) for one test and puts
// the earlier one back however the test ends.
class ScopedNetworkAccessManagerFactory {
public:
    explicit ScopedNetworkAccessManagerFactory(NetworkAccessManagerFactory factory = {})
        : previous_(setNetworkAccessManagerFactory(std::move(factory))) {}
    ~ScopedNetworkAccessManagerFactory() { setNetworkAccessManagerFactory(std::move(previous_)); }
    ScopedNetworkAccessManagerFactory(const ScopedNetworkAccessManagerFactory &) = delete;
    ScopedNetworkAccessManagerFactory &
    operator=(const ScopedNetworkAccessManagerFactory &) = delete;

private:
    NetworkAccessManagerFactory previous_;
};

} // namespace zv::testing
