#pragma once

#include <QString>
#include <QUrl>
#include <qcorotask.h>

namespace zv {

class Client;

// The URI with one trailing "/" of its path removed.
QUrl withoutTrailingSlash(const QUrl &uri);

// The name a new device gets at sign-in: "<applicationName> <host name> (windows)".
QString deviceDisplayName(const QString &applicationName);
// The system the app runs on as users know it: "Windows", "macOS", "Linux".
QString operatingSystemName();
// The name the device takes on the server once signed in:
// "<applicationName> <computer name> (<operatingSystemName>)", e.g. "ZaviVari desk-7 (Linux)".
QString windowsDeviceName(const QString &applicationName);

// Readies the client for a company token login: picks the homeserver (the preset one
// when set, else the default; "https://" when it has no scheme), allows the login type
// "org.matrix.login.jwt" and checks the server.
QCoro::Task<void> prepareJwtSignIn(Client &client, QString presetHomeserver,
                                   QString defaultHomeserver);

} // namespace zv
