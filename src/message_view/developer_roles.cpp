/*
 * Answers who is a developer from roles that are read on the first question and kept until a new
 * host or a relevant state event drops them. Dropping them also raises the revision and emits
 * changed, so that bindings ask again and the next question reads afresh.
 */
#include "message_view/developer_roles.h"

#include "api/matrix_names.h"
#include "client/client.h"

namespace zv {

DeveloperRoles::DeveloperRoles(QObject *parent)
    : QObject(parent) {}

void DeveloperRoles::setHost(RoomHost *host) {
    if (host == host_) {
        return;
    }
    host_ = host;
    stateSubscription_ = {};
    if (host) {
        stateSubscription_ = host->onRoomStateEvent.listen(this, [this](const RoomStateUpdate &u) {
            const QString &type = u.event.type();
            const bool ownMembership = type == eventType::roomMember && host_ && host_->userID() &&
                                       u.event.stateKey() == *host_->userID();
            if (type == eventType::companyRoles || type == eventType::roomCanonicalAlias ||
                ownMembership) {
                invalidate();
            }
        });
    }
    invalidate();
}

bool DeveloperRoles::isDeveloper(const QString &userId) const {
    const auto *client = qobject_cast<const Client *>(host_.data());
    if (!client || userId.isEmpty()) {
        // Returns before any roles are read, so a missing host leaves nothing cached for a later
        // one.
        return false;
    }
    if (!roles_) {
        roles_ = CompanyRoles::ofClient(*client);
    }
    return roles_->isDeveloper(userId);
}

void DeveloperRoles::invalidate() {
    roles_.reset();
    ++revision_;
    emit changed();
}

} // namespace zv
