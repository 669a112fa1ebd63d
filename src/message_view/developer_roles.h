#pragma once

#include "api/cached_stream_controller.h"
#include "company/company_roles.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zv {

class RoomHost;

// Who of an account's colleagues wears the "Developer" badge, for the views that draw it
// next to a name. It reads the roles again when the roles state, a room's alias (which
// makes or unmakes the announcements room) or the user's own membership changes.
class DeveloperRoles : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the message display")
    // Moves on every change of the roles; badges bind to it.
    Q_PROPERTY(int revision READ revision NOTIFY changed)

public:
    explicit DeveloperRoles(QObject *parent = nullptr);

    // The account whose roles are read; none shows no badge.
    void setHost(RoomHost *host);
    int revision() const { return revision_; }

    Q_INVOKABLE bool isDeveloper(const QString &userId) const;

signals:
    void changed();

private:
    void invalidate();

    QPointer<RoomHost> host_;
    Subscription stateSubscription_;
    int revision_ = 0;
    mutable std::optional<CompanyRoles> roles_;
};

} // namespace zv
