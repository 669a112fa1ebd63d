#pragma once

#include "calls/call_membership.h"
#include "company/http/company_host_rule.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <functional>
#include <memory>

namespace zv {

class Client;
class Room;

// What the media-server authorisation gives the connect sequence.
struct LiveKitCredentials {
    QString url;
    QString jwt;
    QString callSessionId;
    // No current membership of another device when the authorisation began.
    bool firstInCall = false;
    QList<LiveKitFocus> preferredFoci;
};

// The LiveKit service addresses a client well-known document announces under
// "org.matrix.msc4143.rtc_foci" (one focus object or a list of them), in order.
QStringList liveKitServiceUrlsOf(const QJsonObject &wellKnown);
// The same of the client's homeserver (its well-known, cached for 3 days); the company
// profile's built-in service when the homeserver announces none or cannot be asked.
QCoro::Task<QStringList> discoverLiveKitServiceUrls(Client &client);
// The announced addresses that the app may reach: what the company host rule admits (https to
// a company host; loopback only where the build's rule allows it), each once, in order.
QStringList usableLiveKitServiceUrls(const QStringList &discovered, const CompanyHostRule &rule);

// Whether the media address a service answered may be connected to: its WebSocket scheme
// read as the matching HTTP one ("wss" as "https", "ws" as "http"), then the company host
// rule, as for every other address the app reaches.
bool isUsableMediaAddress(const QString &address, const CompanyHostRule &rule);

struct LiveKitAuthorisationOptions {
    // Whether the call was hung up meanwhile; asked after every wait.
    std::function<bool()> isClosed;
    // The service addresses; the homeserver's well-known unless set.
    std::function<QCoro::Task<QStringList>()> discover;
    CompanyHostRule hostRule = CompanyHostRule::builtIn();
};

// Turns an OpenID token of the own user into a LiveKit access token at the first service
// that answers, and settles the call session id (that of the first other member, else new)
// and whether this device is the first in the call. Fails with "Call was closed", "This
// server does not support livekit calls!" or "Unable to authenticate to any of the visible
// LiveKit instances!".
QCoro::Task<LiveKitCredentials> fetchLiveKitCredentials(Client &client, std::shared_ptr<Room> room,
                                                        LiveKitAuthorisationOptions options);

} // namespace zv
