/*
 * Turns a location string into the page to show, using a fixed route tree, redirects and a
 * history. navigate lets resolve follow the redirects, which may suspend, then stores the
 * resulting location in the history and calls show. show matches that location again, makes the
 * account it names active and announces the change; the accessors at the end read the match it
 * left in current_. generation_ is shared by navigate and pop, so that a later move outdates a
 * navigation that is still waiting.
 */
#include "app/app_router.h"

#include "api/async.h"
#include "api/logger.h"
#include "app/home_tab.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

namespace zv {

namespace {

// The default redirect keeps signed-out users away from a route that names none. Routes that pass
// RouteRedirect::none below a guarded parent are still covered, because resolve checks the parent
// first.
AppRoute route(QString segment, QString page, RouteRedirect redirect = RouteRedirect::signedInOnly,
               QList<AppRoute> children = {}) {
    return AppRoute{std::move(segment), std::move(page), redirect, {}, std::move(children)};
}

// A shell has no segment of its own: matching goes through it without using up any part of the
// path, and its name ends up in RouteMatch::shells.
AppRoute shell(QString name, QList<AppRoute> children) {
    return AppRoute{{}, {}, RouteRedirect::none, std::move(name), std::move(children)};
}

// Built from the inside out, since each list is copied into the next. Siblings are tried in list
// order and the first match wins, so a fixed segment has to stand before a parameter that would
// accept the same text.
QList<AppRoute> buildAppRoutes() {
    using R = RouteRedirect;
    const QList<AppRoute> admin = {
        route(
            QStringLiteral("admin"), QStringLiteral("adminHome"), R::signedInOnly,
            {
                route(QStringLiteral("requests"), QStringLiteral("adminRequests"), R::none),
                route(QStringLiteral("reports"), QStringLiteral("adminReports"), R::none),
                route(QStringLiteral("employees"), QStringLiteral("adminEmployees"), R::none,
                      {route(QStringLiteral(":userid"), QStringLiteral("adminEmployee"), R::none)}),
                route(QStringLiteral("roles"), QStringLiteral("adminRoles"), R::none),
            }),
    };
    const QList<AppRoute> settings = {
        route(QStringLiteral("settings"), QStringLiteral("settingsHome"), R::signedInOnly,
              {
                  route(QStringLiteral("addaccount"), QStringLiteral("addAccount"), R::none),
                  shell(QStringLiteral("admin"), admin),
                  route(QStringLiteral("profile"), QStringLiteral("settingsProfile")),
                  route(QStringLiteral("linked-systems"), QStringLiteral("linkedSystems")),
                  route(QStringLiteral("telegram"), QStringLiteral("telegram")),
                  route(QStringLiteral("notifications"), QStringLiteral("settingsNotifications")),
                  route(QStringLiteral("devices"), QStringLiteral("devices")),
                  route(QStringLiteral("chat"), QStringLiteral("settingsChat")),
                  route(QStringLiteral("security"), QStringLiteral("security"), R::signedInOnly,
                        {route(QStringLiteral("ignorelist"), QStringLiteral("ignoreList"))}),
              }),
    };
    // The nesting decides the chain of a match: "/rooms/settings/admin/roles" passes the rooms
    // shell, rooms, the settings shell, settings, the admin shell, admin and roles, seven entries
    // in all.
    const QList<AppRoute> rooms = {
        route(QStringLiteral("/rooms"), QStringLiteral("rooms"), R::signedInOnly,
              {
                  route(QStringLiteral("contacts"), QStringLiteral("contacts")),
                  route(QStringLiteral("calls"), QStringLiteral("calls")),
                  route(QStringLiteral("newprivatechat"), QStringLiteral("newPrivateChat")),
                  route(QStringLiteral("u/:username"), QStringLiteral("contactLink")),
                  route(QStringLiteral("profile/:userid"), QStringLiteral("userProfile")),
                  route(QStringLiteral("newgroup"), QStringLiteral("newGroup")),
                  shell(QStringLiteral("settings"), settings),
                  route(QStringLiteral(":roomid([!%][^/]+)"), QStringLiteral("chat"), R::chatRoute,
                        {
                            route(QStringLiteral("search"), {}, R::searchAction),
                            route(QStringLiteral("invite"), QStringLiteral("invite")),
                            route(QStringLiteral("details"), QStringLiteral("chatDetails"),
                                  R::signedInOnly,
                                  {
                                      route(QStringLiteral("members"), QStringLiteral("members")),
                                      route(QStringLiteral("group-settings"),
                                            QStringLiteral("groupSettings")),
                                      route(QStringLiteral("invite"), QStringLiteral("invite")),
                                  }),
                        }),
              }),
    };
    // The "/" route has no parts once its slash is cut off, so it fits at the start of every path.
    // It only wins for the bare "/", because with segments left over it has no children to take
    // them.
    return {
        route(QStringLiteral("/"), {}, R::root),
        route(QStringLiteral("/home"), QStringLiteral("signIn"), R::signedOutOnly,
              {route(QStringLiteral("login"), QStringLiteral("signIn"), R::signedOutOnly)}),
        route(QStringLiteral("/backup"), QStringLiteral("postSignInLanding")),
        shell(QStringLiteral("rooms"), rooms),
    };
}

// One part of a segment pattern: a fixed text, or a parameter with an optional pattern.
bool matchPart(const QString &pattern, const QString &segment, QMap<QString, QString> &parameters) {
    if (!pattern.startsWith(QLatin1Char(':'))) {
        return pattern == segment;
    }
    QString name = pattern.mid(1);
    const qsizetype open = name.indexOf(QLatin1Char('('));
    if (open >= 0) {
        // The pattern has to end with its closing bracket: for "roomid([!%][^/]+)" the bracket
        // opens at 6 and the 9 characters from 7 on are the expression. It is anchored, so the
        // whole segment must fit.
        const QRegularExpression expression(
            QRegularExpression::anchoredPattern(name.mid(open + 1, name.size() - open - 2)));
        if (!expression.match(segment).hasMatch()) {
            return false;
        }
        name = name.left(open);
    }
    // Decoding comes after the match, so the expression sees the encoded text. "%21abc" passes
    // "[!%][^/]+" by its percent sign and is stored as "!abc"; an encoded slash in a value does
    // not split the segment.
    parameters.insert(name, QUrl::fromPercentEncoding(segment.toUtf8()));
    return true;
}

// The parts of a segment pattern; a "/" inside a parameter's pattern splits nothing.
QStringList patternParts(const QString &pattern) {
    QStringList parts;
    QString part;
    int depth = 0;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        }
        // "u/:username" gives two parts, while ":roomid([!%][^/]+)" stays whole because its slash
        // stands at depth 1. A leading slash would give an empty first part, so matchRoutes cuts
        // it off beforehand.
        if (c == QLatin1Char('/') && depth == 0) {
            parts.append(part);
            part.clear();
        } else {
            part.append(c);
        }
    }
    if (!part.isEmpty()) {
        parts.append(part);
    }
    return parts;
}

// Searches depth first from segments[index] on. On success match.chain runs from the outermost
// entry to the leaf; on failure the chain and the parameters are as they were on entry.
bool matchRoutes(const QList<AppRoute> &routes, const QStringList &segments, qsizetype index,
                 RouteMatch &match) {
    for (const AppRoute &candidate : routes) {
        const auto chainSize = match.chain.size();
        const auto parameters = match.pathParameters;
        match.chain.append(&candidate);
        if (candidate.isShell()) {
            if (matchRoutes(candidate.children, segments, index, match)) {
                return true;
            }
        } else {
            const QString pattern = candidate.segment.startsWith(QLatin1Char('/'))
                                        ? candidate.segment.mid(1)
                                        : candidate.segment;
            const QStringList parts = patternParts(pattern);
            // The length is checked first, as the loop below reads segments[index + i] without a
            // check of its own.
            bool matched = index + parts.size() <= segments.size();
            for (qsizetype i = 0; matched && i < parts.size(); ++i) {
                matched = matchPart(parts[i], segments[index + i], match.pathParameters);
            }
            if (matched) {
                const qsizetype next = index + parts.size();
                // A route can end a match only if it has a page or a redirect. "search" has no
                // page and ends one through its redirect.
                if (next == segments.size() &&
                    (!candidate.page.isEmpty() || candidate.redirect != RouteRedirect::none)) {
                    return true;
                }
                if (next < segments.size() &&
                    matchRoutes(candidate.children, segments, next, match)) {
                    return true;
                }
            }
        }
        // Undoes this candidate before the next is tried. matchPart may already have stored a
        // parameter although a later part or a child did not fit.
        match.chain.resize(chainSize);
        match.pathParameters = parameters;
    }
    return false;
}

} // namespace

QString transitionKindName(TransitionKind kind) {
    switch (kind) {
    case TransitionKind::fade:
        return QStringLiteral("fade");
    case TransitionKind::scale:
        return QStringLiteral("scale");
    case TransitionKind::rise:
        return QStringLiteral("rise");
    case TransitionKind::slide:
        return QStringLiteral("slide");
    }
    return {};
}

const QList<AppRoute> &appRoutes() {
    // Built once on first use and then left unchanged: RouteMatch::chain holds pointers into this
    // tree, which would dangle if the lists were rebuilt.
    static const QList<AppRoute> routes = buildAppRoutes();
    return routes;
}

bool isTopLevelPath(const QString &path) {
    static const QStringList paths = {
        QStringLiteral("/"),
        QStringLiteral("/home"),
        QStringLiteral("/home/login"),
        QStringLiteral("/backup"),
        QStringLiteral("/rooms"),
        QStringLiteral("/rooms/settings"),
        QStringLiteral("/rooms/contacts"),
        QStringLiteral("/rooms/calls"),
    };
    // Compares the exact text, so the path has to come without its query, and "/rooms/" does not
    // count.
    return paths.contains(path);
}

QStringList RouteMatch::shells() const {
    QStringList names;
    for (const AppRoute *entry : chain) {
        if (entry->isShell()) {
            names.append(entry->shell);
        }
    }
    return names;
}

std::optional<QString> RouteMatch::queryValue(const QString &key) const {
    // Keeps a missing key apart from an empty value: "?event=" gives an empty string, no "event"
    // gives none.
    if (!query.hasQueryItem(key)) {
        return std::nullopt;
    }
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

QString locationPath(const QString &location) {
    return QUrl(location).path(QUrl::FullyEncoded);
}

QString clientLocation(const QString &path, const QString &clientName) {
    // Appends "?" unconditionally, so the path must not carry a query yet. The name is encoded
    // because an "&" in it would otherwise start a new query item.
    return path + QStringLiteral("?client=") +
           QString::fromLatin1(QUrl::toPercentEncoding(clientName));
}

QString withQueryValue(const QString &location, const QString &key,
                       const std::optional<QString> &value) {
    QUrl url(location);
    QUrlQuery query(url);
    // Removing first leaves a single entry for the key, and with no value this is the whole job:
    // dropping "action" from "/rooms/x?client=a&action=search" gives "/rooms/x?client=a".
    query.removeAllQueryItems(key);
    if (value) {
        query.addQueryItem(key, QString::fromUtf8(QUrl::toPercentEncoding(*value)));
    }
    // A null string takes the query away altogether, whereas an empty one would leave a lone "?"
    // at the end. Two locations that differ only in that would not compare equal.
    url.setQuery(query.isEmpty() ? QString() : query.toString(QUrl::FullyEncoded),
                 QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded);
}

std::optional<RouteMatch> matchLocation(const QString &location) {
    const QUrl url(location);
    RouteMatch match;
    match.location = location;
    match.path = url.path(QUrl::FullyEncoded);
    match.query = QUrlQuery(url);
    // Empty parts are skipped, so "/rooms/" matches like "/rooms". For the same reason the leading
    // slash needs its own check below: "rooms" would give the same segments.
    const QStringList segments = match.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!match.path.startsWith(QLatin1Char('/')) || !matchRoutes(appRoutes(), segments, 0, match)) {
        return std::nullopt;
    }
    return match;
}

PageTransition pageTransition(const QString &page, bool wide) {
    // Tab pages and the chat list switch at once; the shells' own pages hold still.
    static const QStringList instantPages = {QStringLiteral("contacts"), QStringLiteral("calls"),
                                             QStringLiteral("settingsHome")};
    static const QStringList sidePages = {
        QStringLiteral("userProfile"), QStringLiteral("invite"), QStringLiteral("members"),
        QStringLiteral("groupSettings"), QStringLiteral("chatDetails")};
    // The order of the branches is the precedence. Sign-in pages fade at both widths; "contacts"
    // fades at once when narrow and is not animated when wide; "chat" slides when narrow and rises
    // when wide.
    PageTransition transition;
    if (page == QLatin1String("signIn") || page == QLatin1String("addAccount")) {
        transition.kind = TransitionKind::fade;
    } else if (!wide && (instantPages.contains(page) || page == QLatin1String("rooms"))) {
        transition.kind = TransitionKind::fade;
        transition.instant = true;
    } else if (wide && (instantPages.contains(page) || page == QLatin1String("rooms"))) {
        // The two-pane layout stays; only the right pane changes.
        transition.kind = TransitionKind::fade;
        transition.animated = false;
    } else if (wide) {
        transition.kind = sidePages.contains(page) ? TransitionKind::slide : TransitionKind::rise;
    } else {
        transition.kind = TransitionKind::slide;
    }
    return transition;
}

ChatPageArguments chatPageArguments(const RouteMatch &match) {
    ChatPageArguments arguments;
    arguments.roomId = match.pathParameters.value(QStringLiteral("roomid"));
    arguments.eventId = match.queryValue(QStringLiteral("event"));
    arguments.action = match.queryValue(QStringLiteral("action"));
    // The chat page gets no action for "call". show starts a call from the EnterCallRequest in the
    // extra value instead.
    if (arguments.action == QLatin1String("call")) {
        arguments.action.reset();
    }
    // The key is the whole location, so the same room opened at another event has a different key.
    arguments.viewKey = match.location;
    return arguments;
}

AppRouter::AppRouter(RouteEnvironment &environment, QObject *parent)
    : QObject(parent)
    , environment_(environment) {}

QCoro::Task<std::optional<QString>> AppRouter::redirectOf(const AppRoute &route,
                                                          const RouteMatch &match) {
    const QString home = QStringLiteral("/home");
    const QString rooms = QStringLiteral("/rooms");
    switch (route.redirect) {
    case RouteRedirect::none:
        co_return std::nullopt;
    case RouteRedirect::root:
        co_return environment_.anyClientSignedIn() ? rooms : home;
    case RouteRedirect::signedInOnly:
        co_return environment_.anyClientSignedIn() ? std::nullopt : std::optional(home);
    case RouteRedirect::signedOutOnly:
        co_return environment_.anyClientSignedIn() ? std::optional(rooms) : std::nullopt;
    case RouteRedirect::chatRoute: {
        if (!environment_.anyClientSignedIn()) {
            co_return home;
        }
        // May suspend, and the router may be gone on return, so only locals are read afterwards.
        // The match is kept in the frame of resolve, which outlasts this call.
        const bool hidden = co_await environment_.isHiddenServiceRoom(
            match.queryValue(QStringLiteral("client")),
            match.pathParameters.value(QStringLiteral("roomid")));
        co_return hidden ? std::optional(rooms) : std::nullopt;
    }
    case RouteRedirect::searchAction: {
        // Moves the last segment into the query: "/rooms/!a/search?client=b" becomes
        // "/rooms/!a?client=b&action=search". The encoded path is cut and set in strict mode, so
        // the room id keeps its encoding.
        QString target = match.path;
        target.chop(QStringLiteral("/search").size());
        QUrl url(match.location);
        url.setPath(target, QUrl::StrictMode);
        co_return withQueryValue(url.toString(QUrl::FullyEncoded), QStringLiteral("action"),
                                 QStringLiteral("search"));
    }
    }
    co_return std::nullopt;
}

QCoro::Task<QString> AppRouter::resolve(QString location) {
    QPointer<AppRouter> self(this);
    // Each redirect starts a full new round, with the global redirect asked first again. Signed
    // out, "/rooms/settings" is sent to "/home" by the rooms entry, and the second round leaves
    // "/home" as it is.
    for (int redirects = 0;; ++redirects) {
        std::optional<QString> next;
        if (globalRedirect_) {
            next = globalRedirect_(location);
        }
        if (!next) {
            // A location that matches no route is not redirected here. It is returned unchanged
            // and shows up later as the page "notFound".
            const std::optional<RouteMatch> match = matchLocation(location);
            if (match) {
                for (const AppRoute *entry : match->chain) {
                    next = co_await redirectOf(*entry, *match);
                    // The router was destroyed during the wait. The value returned does not
                    // matter, since navigate makes the same check and drops it.
                    if (!self) {
                        co_return location;
                    }
                    if (next) {
                        break;
                    }
                }
            }
        }
        // A redirect to the location itself counts as settled; otherwise it would run into the
        // limit.
        if (!next || *next == location) {
            co_return location;
        }
        // As many redirects as redirectLimit are followed; one more throws, which ends a loop
        // between routes that point at each other.
        if (redirects >= redirectLimit) {
            throw RedirectLimitException(QStringLiteral("Too many redirects for ") + location);
        }
        location = *next;
    }
}

QCoro::Task<void> AppRouter::navigate(QString location, QVariant extra, bool push) {
    QPointer<AppRouter> self(this);
    // If A is still resolving when B starts, the counter goes from 1 to 2. A then finds its 1
    // outdated and leaves the history alone, even if it finishes last.
    const quint64 generation = ++generation_;
    const QString resolved = co_await resolve(std::move(location));
    if (!self || generation != generation_) {
        co_return;
    }
    // Cleared only after resolve has succeeded, so a navigation that throws or is outdated leaves
    // the old history standing.
    if (!push) {
        history_.clear();
    }
    QString kept = resolved;
    arrivalAction_.clear();
    // The media action is meant for one arrival. It moves into arrivalAction_ and is cut from the
    // stored location, so coming back to this entry with pop does not repeat it.
    if (const std::optional<RouteMatch> match = matchLocation(resolved);
        match && match->page() == QLatin1String("chat") &&
        chatPageArguments(*match).action == QLatin1String(chatMediaAction)) {
        arrivalAction_ = QString::fromLatin1(chatMediaAction);
        kept = withQueryValue(resolved, QStringLiteral("action"), std::nullopt);
    }
    history_.push_back({kept, std::move(extra)});
    show();
}

void AppRouter::show() {
    current_ = matchLocation(location());
    if (current_ && !current_->leaf().isShell()) {
        // The page works on the account its location names, so that account is made
        // active before the page is built.
        const std::optional<QString> client = current_->queryValue(QStringLiteral("client"));
        // A name that no account has is ignored, and the active account stays as it is.
        if (client && environment_.hasClientNamed(*client)) {
            environment_.activateClientNamed(*client);
        }
    }
    // current_ and the active account are both set by now, so slots that read the accessors see
    // the new page.
    emit locationChanged();
    if (current_ && current_->page() == QLatin1String("chat") &&
        extra().canConvert<EnterCallRequest>()) {
        const QString shown = location();
        QPointer<AppRouter> self(this);
        // Put off to the next turn of the event loop, after the directly connected slots of
        // locationChanged have run. By then the user may have moved on, so the call starts only if
        // the same location is still shown.
        QTimer::singleShot(0, this, [self, shown] {
            if (!self || self->location() != shown || !self->current_) {
                return;
            }
            const ChatPageArguments arguments = chatPageArguments(*self->current_);
            self->environment_.startCall(self->current_->queryValue(QStringLiteral("client")),
                                         arguments.roomId);
            // Not again when the page is built anew.
            self->go(withQueryValue(shown, QStringLiteral("action"), std::nullopt));
        });
    }
}

// The awaitable form: the caller receives the exception of a redirect loop. It also returns
// normally when a later navigation has overtaken this one, so returning does not prove that the
// location is shown.
QCoro::Task<void> AppRouter::goTo(QString location, QVariant extra) {
    co_await navigate(std::move(location), std::move(extra), false);
}

QCoro::Task<void> AppRouter::pushTo(QString location, QVariant extra) {
    co_await navigate(std::move(location), std::move(extra), true);
}

void AppRouter::go(const QString &location) {
    // goTo takes its own copy of the location, so the caller's string need not outlive the
    // detached task.
    runDetached(goTo(location));
}

void AppRouter::push(const QString &location) {
    runDetached(pushTo(location));
}

void AppRouter::pop() {
    if (!canPop()) {
        return;
    }
    // Outdates a navigation that is still resolving, which would otherwise land on top of the
    // entry the user went back to.
    ++generation_;
    history_.pop_back();
    arrivalAction_.clear();
    // The earlier entry is shown as stored; its redirects are not resolved a second time.
    show();
}

bool AppRouter::hasView(const QString &location) const {
    // The pages of the home shell that have their view so far.
    static const QStringList withView{
        QStringLiteral("rooms"),           QStringLiteral("contacts"),
        QStringLiteral("calls"),           QStringLiteral("settingsHome"),
        QStringLiteral("settingsChat"),    QStringLiteral("settingsNotifications"),
        QStringLiteral("ignoreList"),      QStringLiteral("chat"),
        QStringLiteral("contactLink"),     QStringLiteral("security"),
        QStringLiteral("chatDetails"),     QStringLiteral("members"),
        QStringLiteral("groupSettings"),   QStringLiteral("userProfile"),
        QStringLiteral("settingsProfile"), QStringLiteral("devices"),
        QStringLiteral("invite"),          QStringLiteral("newPrivateChat"),
        QStringLiteral("newGroup")};
    // Judges the location as given, without following redirects. A page missing from the list
    // above, such as "telegram", gives false even though its route exists, so a new view has to be
    // added there too.
    const std::optional<RouteMatch> match = matchLocation(location);
    return match && withView.contains(match->page());
}

QString AppRouter::page() const {
    // Empty means that nothing has been shown yet, while "notFound" means that the current
    // location matched no route.
    if (history_.empty()) {
        return {};
    }
    return current_ ? current_->page() : QStringLiteral("notFound");
}

QStringList AppRouter::shells() const {
    return current_ ? current_->shells() : QStringList();
}

QString AppRouter::roomId() const {
    return current_ ? current_->pathParameters.value(QStringLiteral("roomid")) : QString();
}

QString AppRouter::username() const {
    return current_ ? current_->pathParameters.value(QStringLiteral("username")) : QString();
}

QString AppRouter::userId() const {
    // Decoded once, when the location was matched.
    return current_ ? current_->pathParameters.value(QStringLiteral("userid")) : QString();
}

QString AppRouter::eventId() const {
    // A missing event and an empty one both come out as an empty string here.
    return current_ ? chatPageArguments(*current_).eventId.value_or(QString()) : QString();
}

QString AppRouter::homeTab() const {
    return homeTabId(homeTabOfPath(path()));
}

QString AppRouter::viewKey() const {
    // The media action was cut before the location was stored, so arriving with or without it
    // gives the same key.
    return current_ ? current_->location : QString();
}

} // namespace zv
