/*
 * Builds the two errors of the company-only rule, each pairing its fixed text, decoded from UTF-8,
 * with the address the caller passes in.
 */
#include "company/http/company_server_only_exception.h"

namespace zv {

CompanyServerOnlyException::CompanyServerOnlyException(QString message, QUrl url)
    : HttpException(std::move(message), std::move(url)) {}

CompanyServerOnlyException CompanyServerOnlyException::refused(const QUrl &url) {
    return {QString::fromUtf8(companyServersOnlyText), url};
}

CompanyServerOnlyException CompanyServerOnlyException::tooManyRedirects(const QUrl &url) {
    return {QString::fromUtf8(tooManyRedirectsText), url};
}

} // namespace zv
