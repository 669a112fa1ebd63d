#pragma once

#include "api/clock.h"
#include "support/fake_company_server.h"
#include "support/fake_homeserver.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QTextStream>

#include <chrono>
#include <memory>
#include <optional>

namespace zv::dev {

// A colleague's request to be in a demo user's contacts.
struct DemoContactRequest {
    QString userId;
    QString requesterId;
};

// The development owner's: Malee asks Somchai.
inline const DemoContactRequest ownersContactRequest{QStringLiteral("@somchai:localhost"),
                                                     QStringLiteral("@malee:localhost")};

// After the last pick-up of a burst (the app picks up both when it starts its services and
// when its window first becomes active), this long without another.
inline constexpr std::chrono::milliseconds contactRequestQuietTime = std::chrono::seconds(10);

// Leaves each request as the company's service leaves a colleague's: an entry of the user's
// "com.zavivari.contact_requests" account data with the requester's name, picture and the
// time, which the user's next sync brings. The app takes every waiting request of a colleague
// into the contact book at each of its pick-ups, two of which come right after it has signed
// in, so a request written before would be gone before the contacts page could show it. Each
// one is written instead, once in this server's run, when the user's pick-ups (their asks for
// pending adds) have been quiet for contactRequestQuietTime; it then waits to be answered
// until the app's next pick-up.
inline void sendContactRequestsAfterSignInPickUps(testing::FakeHomeserver &homeserver,
                                                  testing::FakeCompanyServer &company,
                                                  QList<DemoContactRequest> requests,
                                                  std::shared_ptr<Clock> clock = Clock::system(),
                                                  QTextStream *out = nullptr) {
    struct State {
        QSet<QString> sent;
        // Per user, the wait for the quiet after its last pick-up.
        QHash<QString, std::shared_ptr<void>> waits;
    };
    auto state = std::make_shared<State>();
    const auto send = [&homeserver, requests, clock, out](const QString &userId) {
        const QString type = QStringLiteral("com.zavivari.contact_requests");
        QJsonObject waiting = homeserver.accountData(userId, type);
        bool added = false;
        for (const DemoContactRequest &request : requests) {
            if (request.userId != userId) {
                continue;
            }
            QJsonObject entry{{QStringLiteral("at"), clock->nowMs()}};
            if (const std::optional<testing::FakeUser> requester =
                    homeserver.user(request.requesterId)) {
                if (!requester->displayName.isEmpty()) {
                    entry.insert(QStringLiteral("display_name"), requester->displayName);
                }
                if (requester->avatarUrl.startsWith(QLatin1String("mxc://"))) {
                    entry.insert(QStringLiteral("avatar_url"), requester->avatarUrl);
                }
            }
            waiting.insert(request.requesterId, entry);
            added = true;
            if (out) {
                *out << "Sent " << request.requesterId << "'s contact request to " << userId
                     << "\n";
                out->flush();
            }
        }
        if (added) {
            homeserver.setAccountData(userId, type, waiting);
        }
    };
    company.onPendingContactsAsked = [state, send, clock](const QString &userId) {
        if (state->sent.contains(userId)) {
            return;
        }
        const std::weak_ptr<State> weak = state;
        state->waits.insert(userId, clock->callAfter(contactRequestQuietTime, [weak, send, userId] {
            const std::shared_ptr<State> alive = weak.lock();
            if (!alive || alive->sent.contains(userId)) {
                return;
            }
            alive->sent.insert(userId);
            send(userId);
        }));
    };
}

} // namespace zv::dev
