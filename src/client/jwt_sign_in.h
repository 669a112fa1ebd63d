#pragma once

#include <QString>
#include <QUrl>
#include <qcorotask.h>

namespace zv {

class Client;

// The URI with one trailing "/" of its path removed.
QUrl withoutTrailingSlash(const QUrl &uri);

// The system the app runs on (`other` for one the app has no name of its own for).
enum class HostSystem { windows, macos, linuxDesktop, other };
// The system this build runs on.
HostSystem hostSystem();
// The system's platform value: "windows", "macos", "linux"; for any other the kernel's
// own name (as "freebsd").
QString platformValue(HostSystem system = hostSystem());
// The system as users know it: "Windows", "macOS", "Linux".
QString operatingSystemName(HostSystem system = hostSystem());
// The name a new device gets at sign-in, and the first account's name:
// "<applicationName> <host name> (<platformValue>)", e.g. "ZaviVari desk-7 (linux)". On
// Windows it reads "... (windows)" as it always has, which names stored before rely on.
QString deviceDisplayName(const QString &applicationName, HostSystem system = hostSystem());
// The name the device takes on the server once signed in:
// "<applicationName> <computer name> (<operatingSystemName>)", e.g. "ZaviVari desk-7 (Linux)".
QString windowsDeviceName(const QString &applicationName, HostSystem system = hostSystem());

// Readies the client for a company token login: picks the homeserver (the preset one
// when set, else the default; "https://" when it has no scheme), allows the login type
// "org.matrix.login.jwt" and checks the server.
QCoro::Task<void> prepareJwtSignIn(Client &client, QString presetHomeserver,
                                   QString defaultHomeserver);

} // namespace zv
