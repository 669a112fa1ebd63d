#pragma once

#include "calls/call_membership.h"

#include <QList>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Client;
class CompanyApi;
class Clock;
class DialogHost;
class GeolocationService;
class Room;
class SettingsStore;
class VoiceRecorderBackend;

// What an open chat page needs from the app around it.
struct ChatPageEnvironment {
    std::shared_ptr<Client> client;
    // Drafts and the user's choices (send on Enter, typing notices, public receipts).
    SettingsStore *store = nullptr;
    std::shared_ptr<Clock> clock;
    // Public read receipts; none reads the setting.
    std::optional<bool> publicReadReceipts;
    // Typing notices; none reads the setting.
    std::optional<bool> typingNotifications;
    // Whether a case may be reported from the room; none offers no "Report a case".
    std::function<bool(const Room &)> canReportCase;
    // The attach menu offers "Take a photo" (the app; the camera view says when there is no
    // camera).
    bool offersCamera = false;
    // Where the page's loading and error dialogs show; none: failures go to errorReported.
    DialogHost *dialogs = nullptr;
    // Every signed-in account in its order; none: only `client`.
    std::function<QList<std::shared_ptr<Client>>()> accounts;
    // Hands the room's call to the app's calls (ClientsController::startCall), as a voice or a
    // video call; none: no calls.
    std::function<void(const QString &roomId, CallIntent intent)> startCall;
    // The user is in a call already.
    std::function<bool()> callActive;
    // The company server of `client`; none: CompanyApi::of it.
    std::function<std::shared_ptr<CompanyApi>()> companyApi;
    // Whether the colleague accepts messages from the user (the company's privacy check);
    // none: everyone does.
    std::function<QCoro::Task<bool>(const QString &userId)> partnerAcceptsMessages;

    // Where the device's position comes from; none: Qt Positioning's.
    std::shared_ptr<GeolocationService> geolocation;
    // The voice recorder's input; none takes the default microphone.
    std::function<std::unique_ptr<VoiceRecorderBackend>()> voiceRecorders;
    // The user id of `client`, "" without one.
    QString ownUserId() const;
};

} // namespace zv
