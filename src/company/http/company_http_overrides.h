#pragma once

#include "company/http/company_host_rule.h"

class QNetworkAccessManager;
class QObject;

namespace zv {

// The process-wide hook on the making of network access managers: once installed,
// every manager made through createNetworkAccessManager() (the app's own HTTP clients
// and QML's loaders alike) is a CompanyNetworkAccessManager on the built-in rule.
// Managers made before installation are not covered.
class CompanyHttpOverrides {
public:
    static QNetworkAccessManager *createCompanyIoClient(QObject *parent);
    static void install();
    // Installs the hook with a narrower rule than the built-in one (tests).
    static void install(const CompanyHostRule &narrower);
};

// Runs before anything of the process opens a connection.
void installCompanyHttpOverrides();

} // namespace zv
