#pragma once

#include "api/exception.h"
#include "api/http_client.h"

#include <QList>
#include <QSslCertificate>

#include <memory>

namespace zv {

class TrustedRootsException : public Exception {
public:
    using Exception::Exception;
};

// The public roots the company's servers chain to, trusted besides the system's own.
QList<QSslCertificate> extraTrustedRoots();
// Adds them to the process' default TLS configuration, where they are not yet.
void addTrustedRoots();
// The platform HTTP client for an account: the roots added, then a client made through
// the process-wide manager factory (company-only once the guard is installed).
std::shared_ptr<HttpClient> createPlatformHttpClient();

} // namespace zv
