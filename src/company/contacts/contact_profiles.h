#pragma once

#include "api/matrix_permalink.h"
#include "api/user_directory_search_response.h"
#include "client/cached_presence.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>
#include <qcorotask.h>

#include <optional>

namespace zv {

class Client;
class ContactBook;
class ContactBookReader;

// The user name of a user link: "http(s)://<web host or www. before it>/u/<name>",
// "com.zavivari.chat://chat/u/<name>" or the bare path "/u/<name>"; "@" before the name is
// dropped and letters are lower-cased. None for any other host, path or name.
std::optional<QString> parseIncomingLink(const QUrl &uri,
                                         const QString &webHost = matrixPermalinkHost());
// The user name of a profile link: "https://<web host>/u/<name>" (also "http", "www." and
// without the scheme), "com.zavivari.chat://chat/u/<name>" or the bare path "u/<name>".
std::optional<QString> usernameFromProfileLink(const QString &text,
                                               const QString &webHost = matrixPermalinkHost());
// The user name a people search names: a profile link's, else the text as a user name
// (a whole user id gives its localpart); none when it cannot be one.
std::optional<QString> parseUserSearchInput(const QString &text);

// By user id, the name a contact's profile had before the contact book named it otherwise.
using AlternativeNames = QHash<QString, QString>;

// Whether the people search offers to look the typed user name up: the text names a user, and
// no found profile nor contact-book entry is that user (by its name, a contact's name before the
// book's, its user id or the user name of its id).
bool shouldOfferLookup(const QList<Profile> &found, const QString &query,
                       const ContactBook &contacts, const AlternativeNames &alternativeNames = {});

// The people lists' filter and order. One profile per user: the directory's results, the
// given profiles over them, then the contact book's names over those; never the own user,
// bridged users or company bots. A profile stays when the query occurs in its name, the name
// it had before the contact book's, or its user id, or when the query names its user.
// Online people first, then the most recently active, then by name and user id. The names the
// contact book replaced go to alternativeNames when given.
QList<Profile> filterAndSortPeople(const QList<Profile> &profiles, const QString &ownUserId,
                                   const QString &query, const ContactBook &contacts,
                                   const QList<Profile> &searchResults = {},
                                   const QMap<QString, CachedPresence> &presences = {},
                                   AlternativeNames *alternativeNames = nullptr);

// The colleagues the new-chat and contact pages search in: the partners of the account's
// direct chats, the people of its contact book and, for a query from a user who may post in
// the announcements room, the user directory's; filtered by the query and sorted. A failed
// member lookup or directory search fails it; a contact whose profile cannot be had is
// listed by user id. The names the contact book replaced go to alternativeNames when given (it
// must outlive the search).
QCoro::Task<QList<Profile>> loadContactProfiles(Client &client, const ContactBookReader &contacts,
                                                QString query,
                                                AlternativeNames *alternativeNames = nullptr);

} // namespace zv
