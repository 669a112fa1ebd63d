#pragma once

#include "api/http_client.h"

namespace zv {

// A connection the company-only rule refused, or a redirect chain it cut short. It is
// the HTTP client's transport error, so callers treat it as a failed connection.
class CompanyServerOnlyException : public HttpException {
public:
    static constexpr const char *companyServersOnlyText =
        "ZaviVari only connects to company servers";
    static constexpr const char *tooManyRedirectsText = "Too many redirects";

    CompanyServerOnlyException(QString message, QUrl url);

    static CompanyServerOnlyException refused(const QUrl &url);
    static CompanyServerOnlyException tooManyRedirects(const QUrl &url);
};

} // namespace zv
