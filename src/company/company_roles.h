#pragma once

#include <QJsonObject>
#include <QSet>
#include <QString>

#include <memory>

namespace zv {

class Client;
class Room;

// The client's announcements room: the first in its list whose alias localpart is
// "announcements" on the user's own server; none without one. Found once and looked for again
// after a room's alias or the user's own membership changes, or when rooms join or leave the
// list: the roles, the badges and the privacy rule ask for it for every name and chat drawn.
std::shared_ptr<Room> announcementsRoomOf(const Client &client);

// The company's roles, as the "com.zavivari.roles" state of the announcements room lists
// them: developers get case alerts, may claim cases and wear the "Developer" badge; case
// reporters may report cases without being developers or room administrators.
struct CompanyRoles {
    QSet<QString> developers;
    QSet<QString> caseReporters;

    bool isDeveloper(const QString &userId) const { return developers.contains(userId); }

    // A value other than a list of strings gives an empty set. Who wrote the state is not
    // checked: the room's power levels decide that.
    static CompanyRoles fromContent(const QJsonObject &content);
    // The roles of the first room in the client's list whose alias localpart is
    // "announcements"; empty sets without that room or its state.
    static CompanyRoles ofClient(const Client &client);

    // How many roles records ofClient keeps read, the most recently asked for: one per
    // signed-in account is all that is live, and replaced ones go first.
    static constexpr qsizetype cacheBound = 8;
    static qsizetype cachedRecordCount();

    bool operator==(const CompanyRoles &) const = default;
};

// The client has a user id and it is among the company's developers, whose calls always ring.
bool isCompanyDeveloper(const Client &client);

} // namespace zv
