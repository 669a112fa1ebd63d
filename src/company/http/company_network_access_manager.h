#pragma once

#include "company/http/company_host_rule.h"

#include <QNetworkAccessManager>

namespace zv {

// A network access manager that opens connections to company servers only, and to
// those directly, never through a proxy. Any other address gets a reply that has
// already failed, without a connection being made; a redirect is followed only when
// its target passes the same rule.
class CompanyNetworkAccessManager : public QNetworkAccessManager {
    Q_OBJECT

public:
    explicit CompanyNetworkAccessManager(QObject *parent = nullptr);
    explicit CompanyNetworkAccessManager(CompanyHostRule rule, QObject *parent = nullptr);

    const CompanyHostRule &rule() const { return rule_; }

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;

private:
    CompanyHostRule rule_;
};

} // namespace zv
