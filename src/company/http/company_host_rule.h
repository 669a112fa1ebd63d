#pragma once

#include <QStringList>
#include <QUrl>

namespace zv {

// Which servers the app may reach. The built-in rule comes from the company profile
// chosen at build time; nothing at run time widens it.
struct CompanyHostRule {
    // The company's host names; compared in lower case.
    QStringList hosts;
    // Development builds only: loopback hosts (127.0.0.0/8, "localhost", ::1) on any
    // port, over http or https.
    bool allowLoopback = false;
    // With allowLoopback: when not empty, only these loopback hosts. It can only
    // narrow the rule (tests use it to have a loopback host that counts as foreign).
    QStringList loopbackHosts;

    static CompanyHostRule builtIn();
    bool allows(const QUrl &url) const;
};

bool isCompanyUrl(const QUrl &url);
bool isCompanyUrl(const QUrl &url, const CompanyHostRule &rule);

// Raises CompanyServerOnlyException "ZaviVari only connects to company servers" with the
// URL unless the rule admits it.
void ensureCompanyUrl(const QUrl &url);
void ensureCompanyUrl(const QUrl &url, const CompanyHostRule &rule);

} // namespace zv
