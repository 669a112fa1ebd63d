/*
 * Turns typed text and links into usernames and builds the list of people a search shows.
 * loadContactProfiles gathers direct chat partners, contact-book users and directory results, then
 * filterAndSortPeople merges them by user id, filters by the query and sorts. parseUserSearchInput
 * is shared by the filter and by shouldOfferLookup, so both read a pasted link or a whole user id
 * as the same name. The functions keep no state between calls; what they need comes in as
 * arguments or from the client.
 */
#include "company/contacts/contact_profiles.h"

#include "api/matrix_id.h"
#include "client/client.h"
#include "company/contacts/contact_book.h"
#include "room/room.h"
#include "room/room_kinds.h"
#include "room/room_permissions.h"
#include "room/timeline_display.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>

namespace zv {

namespace {

const QString appLinkScheme = QStringLiteral("com.zavivari.chat");

// A found profile with the name it had before the contact book named it.
struct Person {
    Profile profile;
    std::optional<QString> alternativeName;
};

bool isOfferedPerson(const QString &userId, const QString &ownUserId) {
    return userId != ownUserId && isPersonUser(userId);
}

// Either sign is enough. A null presence, meaning none is known for the user, counts as offline.
bool isOnline(const CachedPresence *presence) {
    return presence && (presence->currentlyActive.value_or(false) ||
                        presence->presence == PresenceType::online);
}

// An unknown time gives 0, which sorts behind any activity after 1970.
qint64 lastActiveMs(const CachedPresence *presence) {
    return presence && presence->lastActiveTimestamp
               ? presence->lastActiveTimestamp->toMSecsSinceEpoch()
               : 0;
}

// Whether the user may post in the company's announcements room. Its power levels are no
// preloaded state: they are read from the store first.
QCoro::Task<bool> canSearchUserDirectory(Client &client) {
    // The list is copied because the loop suspends, and client.rooms may change meanwhile.
    const QList<std::shared_ptr<Room>> rooms = client.rooms;
    for (const std::shared_ptr<Room> &room : rooms) {
        if (!isAnnouncementsRoom(*room)) {
            continue;
        }
        co_await room->loadRemainingStates();
        // One announcements room that accepts the user's messages is enough; a refusal in one
        // moves on to the next.
        if (canSendMessages(*room)) {
            co_return true;
        }
    }
    co_return false;
}

} // namespace

std::optional<QString> parseIncomingLink(const QUrl &uri, const QString &webHost) {
    const QString host = webHost.toLower();
    const QString scheme = uri.scheme().toLower();
    const QString uriHost = uri.host().toLower();
    const bool web = (scheme == u"https" || scheme == u"http") &&
                     (uriHost == host || uriHost == QStringLiteral("www.") + host);
    const bool app = scheme == appLinkScheme && uriHost == u"chat";
    // A path alone has neither scheme nor host, as in "/u/anna" or "u/anna".
    const bool bare = scheme.isEmpty() && uriHost.isEmpty();
    if (!web && !app && !bare) {
        return std::nullopt;
    }
    // Empty parts are skipped, so "/u/anna/" still has the two segments wanted, while
    // "/u/anna/photos" has three and is refused.
    const QStringList segments = uri.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.size() != 2 || segments.first() != u"u") {
        return std::nullopt;
    }
    QString name = segments.last().toLower();
    if (name.startsWith(QLatin1Char('@'))) {
        name.remove(0, 1);
    }
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9._=-]{1,64}$"));
    return pattern.match(name).hasMatch() ? std::optional(name) : std::nullopt;
}

std::optional<QString> usernameFromProfileLink(const QString &text, const QString &webHost) {
    QString link = text.trimmed();
    // Without a scheme QUrl would take the host for the first path segment, so "<host>/u/anna"
    // would have three segments and be refused.
    if (link.toLower().startsWith(webHost.toLower() + QLatin1Char('/'))) {
        link.prepend(QStringLiteral("https://"));
    }
    // Strict mode rejects text such as "anna klein" instead of repairing it into a URL.
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return parseIncomingLink(url, webHost);
}

std::optional<QString> parseUserSearchInput(const QString &text) {
    // Links go first: "u/anna" also fits the name pattern below, which allows a slash, and would
    // otherwise be returned whole instead of as "anna".
    if (std::optional<QString> linked = usernameFromProfileLink(text)) {
        return linked;
    }
    QString name = text.trimmed().toLower();
    if (name.startsWith(QLatin1Char('@'))) {
        name.remove(0, 1);
    }
    // Cuts off the server part: "@Anna:example.org" has become "anna:example.org" by now and ends
    // as "anna".
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        name.truncate(colon);
    }
    // Typed names need at least two characters and one that is no digit: "a" and "12345" are
    // refused, "anna1" passes. A link's name returned above is not held to this.
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9._=/-]{2,64}$"));
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!pattern.match(name).hasMatch() || digits.match(name).hasMatch()) {
        return std::nullopt;
    }
    return name;
}

bool shouldOfferLookup(const QList<Profile> &found, const QString &query,
                       const ContactBook &contacts, const AlternativeNames &alternativeNames) {
    const std::optional<QString> name = parseUserSearchInput(query);
    if (!name) {
        return false;
    }
    // Names and whole ids are compared with the full typed text, localparts with the parsed name.
    // For "@Anna:example.org" these are "@anna:example.org" and "anna".
    const QString typed = query.trimmed().toLower();
    // Takes the part before the first colon and drops its first character: "@Anna:example.org"
    // gives "anna". The server is ignored, so the same localpart on another server also stops the
    // offer.
    const auto localpartOf = [](const QString &userId) {
        return userId.section(QLatin1Char(':'), 0, 0).mid(1).toLower();
    };
    for (const Profile &profile : found) {
        const auto alternative = alternativeNames.constFind(profile.userId);
        if (profile.displayName.value_or(QString()).trimmed().toLower() == typed ||
            (alternative != alternativeNames.cend() && alternative->trimmed().toLower() == typed) ||
            profile.userId.toLower() == typed || localpartOf(profile.userId) == *name) {
            return false;
        }
    }
    // The book is searched as well because a contact may be absent from the found list.
    for (const QString &userId : contacts.userIds()) {
        const std::optional<ContactEntry> entry = contacts.entryFor(userId);
        if (!entry) {
            continue;
        }
        if (entry->displayName().toLower() == typed || localpartOf(userId) == *name) {
            return false;
        }
    }
    return true;
}

QList<Profile> filterAndSortPeople(const QList<Profile> &profiles, const QString &ownUserId,
                                   const QString &query, const ContactBook &contacts,
                                   const QList<Profile> &searchResults,
                                   const QMap<QString, CachedPresence> &presences,
                                   AlternativeNames *alternativeNames) {
    QList<Person> people;
    QHash<QString, qsizetype> placeOf;
    // A later person with the same id replaces the earlier one in its slot. The list only grows,
    // so the indexes in placeOf stay valid.
    const auto collect = [&](const Person &person) {
        const auto place = placeOf.constFind(person.profile.userId);
        if (place != placeOf.constEnd()) {
            people[*place] = person;
            return;
        }
        placeOf.insert(person.profile.userId, people.size());
        people.append(person);
    };
    // The order decides who wins: the directory's results go in first, and the given profiles then
    // overwrite those with the same id.
    for (const QList<Profile> *source : {&searchResults, &profiles}) {
        for (const Profile &profile : *source) {
            if (isOfferedPerson(profile.userId, ownUserId)) {
                collect(Person{profile, std::nullopt});
            }
        }
    }
    for (const QString &userId : contacts.userIds()) {
        const std::optional<ContactEntry> entry = contacts.entryFor(userId);
        if (!entry || !isOfferedPerson(userId, ownUserId)) {
            continue;
        }
        const auto place = placeOf.constFind(userId);
        // known points into people, and collect may overwrite that slot or move the list, so it
        // must not be read after collect.
        const Profile *known = place != placeOf.constEnd() ? &people[*place].profile : nullptr;
        Person contact;
        contact.profile.userId = userId;
        const QString name = entry->displayName();
        // An empty book name does not hide a known one; with neither, the user id is shown.
        if (!name.isEmpty()) {
            contact.profile.displayName = name;
        } else if (known) {
            contact.profile.displayName = known->displayName;
        }
        if (known) {
            contact.profile.avatarUrl = known->avatarUrl;
            // Keeps the profile's own name searchable: a contact the book calls "Boss" with the
            // profile name "Anna Klein" is still found by "klein".
            contact.alternativeName = known->displayName;
        }
        collect(contact);
    }

    const QString term = query.trimmed().toLower();
    // Needed for queries that are no substring of a name or id, such as a whole profile link,
    // which matches by its localpart.
    const std::optional<QString> named = parseUserSearchInput(query);
    const auto shownName = [](const Profile &profile) {
        return profile.displayName.value_or(profile.userId);
    };
    QList<Person> kept;
    for (const Person &person : std::as_const(people)) {
        const QString userId = person.profile.userId.toLower();
        // An empty query keeps everyone, since each string contains the empty one.
        const bool matches =
            shownName(person.profile).toLower().contains(term) ||
            (person.alternativeName && person.alternativeName->toLower().contains(term)) ||
            userId.contains(term) ||
            (named &&
             matrixIdLocalpart(person.profile.userId).value_or(QString()).toLower() == *named);
        if (matches) {
            kept.append(person);
        }
    }

    struct Key {
        bool online;
        qint64 lastActive;
        QString name;
        // Points into kept, which must stay unchanged until the sorted profiles have been copied
        // out.
        const Profile *profile;
    };
    QList<Key> keys;
    keys.reserve(kept.size());
    for (const Person &person : std::as_const(kept)) {
        const auto found = presences.constFind(person.profile.userId);
        const CachedPresence *presence = found != presences.constEnd() ? &*found : nullptr;
        keys.append(Key{isOnline(presence), lastActiveMs(presence),
                        shownName(person.profile).toLower(), &person.profile});
    }
    // Someone online with old activity comes before someone offline who was active a minute ago.
    // Ids are unique here, so the last comparison settles each tie and the order does not depend
    // on the input's.
    std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        if (a.online != b.online) {
            return a.online;
        }
        if (a.lastActive != b.lastActive) {
            return a.lastActive > b.lastActive;
        }
        if (a.name != b.name) {
            return a.name < b.name;
        }
        return a.profile->userId < b.profile->userId;
    });
    QList<Profile> sorted;
    sorted.reserve(keys.size());
    for (const Key &key : std::as_const(keys)) {
        sorted.append(*key.profile);
    }
    if (alternativeNames) {
        // Only people who passed the filter are reported, and entries already in the caller's hash
        // are kept unless their id comes up again.
        for (const Person &person : std::as_const(kept)) {
            if (person.alternativeName) {
                alternativeNames->insert(person.profile.userId, *person.alternativeName);
            }
        }
    }
    return sorted;
}

// client and contacts are references used after suspensions, so both must outlive the returned
// task, as alternativeNames must.
QCoro::Task<QList<Profile>> loadContactProfiles(Client &client, const ContactBookReader &contacts,
                                                QString query, AlternativeNames *alternativeNames) {
    const std::optional<QString> ownId = client.userID();
    if (!ownId) {
        throw Exception(QStringLiteral("The account has no user id"));
    }
    const QString own = *ownId;
    const auto isColleague = [&own](const QString &userId) {
        return matrixIdIsColleague(userId, own);
    };

    QList<Profile> found;
    QSet<QString> listed;
    // A copy: the room list may change while a member is looked up.
    const QList<std::shared_ptr<Room>> rooms = client.rooms;
    for (const std::shared_ptr<Room> &room : rooms) {
        if (room->membership() != Membership::join || room->isHiddenServiceRoom() ||
            roomLinkedSystem(*room)) {
            continue;
        }
        const std::optional<QString> partner = room->directChatPartnerId();
        if (!partner || !isColleague(*partner)) {
            continue;
        }
        const std::optional<RoomMember> member = co_await room->requestMember(*partner);
        // Without a member the profile holds the id alone. Two direct chats with one partner give
        // two entries here, which filterAndSortPeople merges, the later one winning.
        Profile profile;
        profile.userId = *partner;
        if (member) {
            profile.avatarUrl = member->avatarUrl();
            profile.displayName = member->rawDisplayName();
        }
        found.append(profile);
        listed.insert(*partner);
    }

    const ContactBook book = contacts.contactBook(client);
    for (const QString &userId : book.userIds()) {
        // Partners found through a room are skipped, which saves a profile request for them.
        if (!book.entryFor(userId) || !isColleague(userId) || listed.contains(userId)) {
            continue;
        }
        // Gives the user id alone when the profile cannot be had.
        found.append(co_await client.getProfileOrEmpty(userId));
        listed.insert(userId);
    }

    QList<Profile> results;
    const QString term = query.trimmed();
    // An empty query stops before the permission check, so no room state is loaded for it.
    if (!term.isEmpty() && co_await canSearchUserDirectory(client)) {
        const UserDirectorySearchResponse answer = co_await client.searchUserDirectory(term);
        results = answer.results;
    }
    // No presences are passed, so all count as offline with activity 0 and the order falls to
    // name, then user id.
    QList<Profile> people =
        filterAndSortPeople(found, own, query, book, results, {}, alternativeNames);
    // The directory results and the book entries merged in above have not been checked for
    // colleagues yet.
    people.removeIf(
        [&isColleague](const Profile &profile) { return !isColleague(profile.userId); });
    co_return people;
}

} // namespace zv
