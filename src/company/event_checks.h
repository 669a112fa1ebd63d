#pragma once

#include <QtGlobal>

namespace zv {

class Client;
struct Event;

// The checks by which notifications and calls stay silent about events the user must not be
// bothered with.

// A security notice ("com.zavivari.security_notice" with a valid "at") of the own sign-in: at
// most 30 s after the last signed-in notice time of the account (0 when none).
bool isKnownSecurityNotice(const Event &event, qint64 lastSignedInNoticeMs);

// A call from the direct-chat person of its room while the user takes calls from contacts only
// and the caller is not an allowed contact.
bool isCallFromBlockedSender(const Client &client, const Event &event);

// A ring the developers room's creator sent, for a client with a case service.
bool isDeveloperRingAlert(const Client &client, const Event &event);
// Hands a developer ring alert to the case service and answers true; false for any other event.
bool routeDeveloperRingAlert(const Client &client, const Event &event);

// A "✅" reaction to an announcement that asks to be acknowledged.
bool isAnnouncementAck(const Event &reaction, const Event &reactedTo);

} // namespace zv
