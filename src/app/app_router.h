#pragma once

#include "api/exception.h"
#include "app/app_transition.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrlQuery>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zv {

QString transitionKindName(TransitionKind kind);

// Where a location is sent before its page is built.
enum class RouteRedirect { none, root, signedInOnly, signedOutOnly, chatRoute, searchAction };

// One row of the route table. A shell has no segment of its own: its children are
// matched at its place and it keeps a nested navigator for them.
struct AppRoute {
    QString segment;
    QString page;
    RouteRedirect redirect = RouteRedirect::none;
    QString shell;
    QList<AppRoute> children;

    bool isShell() const { return !shell.isEmpty(); }
};

// The route table of the application.
const QList<AppRoute> &appRoutes();

// Top-level pages the back action does not leave.
bool isTopLevelPath(const QString &path);

// A location matched against the route table.
struct RouteMatch {
    QString location;
    QString path;
    QMap<QString, QString> pathParameters;
    QUrlQuery query;
    // Outermost first; shells included.
    QList<const AppRoute *> chain;

    const AppRoute &leaf() const { return *chain.back(); }
    QString page() const { return leaf().page; }
    // The shells around the page, outermost first.
    QStringList shells() const;
    std::optional<QString> queryValue(const QString &key) const;
};

// The location split and matched; none when no route matches its path.
std::optional<RouteMatch> matchLocation(const QString &location);
// The path of a location, without its query.
QString locationPath(const QString &location);
// A page of one account: the path followed by "?client=" and the account's client name
// encoded as a URI part, so that a name with spaces, "&", "#" or "?" comes back whole.
QString clientLocation(const QString &path, const QString &clientName);
// The location with the query parameter set (none removes it).
QString withQueryValue(const QString &location, const QString &key,
                       const std::optional<QString> &value);

// The page's transition as the route table builds it; `wide` is the window layout.
struct PageTransition {
    TransitionKind kind = TransitionKind::rise;
    bool animated = true;
    bool instant = false;
};
PageTransition pageTransition(const QString &page, bool wide);

// What the redirects and routed pages ask of the accounts.
class RouteEnvironment {
public:
    virtual ~RouteEnvironment() = default;
    virtual bool anyClientSignedIn() const = 0;
    virtual bool hasClientNamed(const QString &name) const = 0;
    // Makes the named account active; a routed page asks before it is built.
    virtual void activateClientNamed(const QString &name) = 0;
    // Whether the room of the named client (the active one when none) is a service room
    // the user must not open.
    virtual QCoro::Task<bool> isHiddenServiceRoom(std::optional<QString> clientName,
                                                  QString roomId) = 0;
    // Starts a call in the room of the named client (the active one when none).
    virtual void startCall(std::optional<QString> clientName, QString roomId) = 0;
};

// A navigation was redirected more often than the router allows.
class RedirectLimitException : public Exception {
public:
    using Exception::Exception;
};

// The extra of a navigation to a chat: start a call there once the chat shows.
struct EnterCallRequest {};

// What the chat page is given.
// The action of a chat route that opens the media viewer on its event once the event shows.
inline constexpr char chatMediaAction[] = "media";

struct ChatPageArguments {
    QString roomId;
    std::optional<QString> eventId;
    std::optional<QString> action;
    QString viewKey;
};
ChatPageArguments chatPageArguments(const RouteMatch &match);

// The one router of the application: the route table, its redirects, a location history
// for push and pop, and the current page for the views.
class AppRouter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The router belongs to the root view")
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    Q_PROPERTY(QString path READ path NOTIFY locationChanged)
    Q_PROPERTY(QString page READ page NOTIFY locationChanged)
    Q_PROPERTY(QStringList shells READ shells NOTIFY locationChanged)
    Q_PROPERTY(QString roomId READ roomId NOTIFY locationChanged)
    // The username of a profile link's page ("/rooms/u/<username>").
    Q_PROPERTY(QString username READ username NOTIFY locationChanged)
    // The user of a profile route, decoded.
    Q_PROPERTY(QString userId READ userId NOTIFY locationChanged)
    // The event a chat route opens at (its "event" query value), "" for none.
    Q_PROPERTY(QString eventId READ eventId NOTIFY locationChanged)
    Q_PROPERTY(QString viewKey READ viewKey NOTIFY locationChanged)
    // What the chat page does once on arriving (chatMediaAction), "" for nothing. The
    // location kept in the history leaves it out, so going back there does not do it again.
    Q_PROPERTY(QString action READ action NOTIFY locationChanged)
    Q_PROPERTY(bool canPop READ canPop NOTIFY locationChanged)
    Q_PROPERTY(QString homeTab READ homeTab NOTIFY locationChanged)
    // The current page lies inside the home shell ("rooms").
    Q_PROPERTY(bool inHomeShell READ inHomeShell NOTIFY locationChanged)

public:
    static constexpr int redirectLimit = 5;
    // Runs before the route redirects on every navigation; gives a new location or none.
    using GlobalRedirect = std::function<std::optional<QString>(const QString &location)>;

    explicit AppRouter(RouteEnvironment &environment, QObject *parent = nullptr);

    void setGlobalRedirect(GlobalRedirect redirect) { globalRedirect_ = std::move(redirect); }

    // The location after every redirect; fails with RedirectLimitException.
    QCoro::Task<QString> resolve(QString location);
    // Replaces the location (and the history) / stacks the location on the current one.
    QCoro::Task<void> goTo(QString location, QVariant extra = {});
    QCoro::Task<void> pushTo(QString location, QVariant extra = {});
    // For views: navigations that log their failure.
    Q_INVOKABLE void go(const QString &location);
    Q_INVOKABLE void push(const QString &location);
    Q_INVOKABLE void pop();
    bool canPop() const { return history_.size() > 1; }
    // Whether the route table has a route for the location's path.
    bool matches(const QString &location) const { return matchLocation(location).has_value(); }
    // Whether the app has a view for the page of the location. Entries leading to a page
    // without one stay hidden, and its route shows nothing in the home shell.
    Q_INVOKABLE bool hasView(const QString &location) const;

    QString location() const { return history_.empty() ? QString() : history_.back().location; }
    QString path() const { return locationPath(location()); }
    QString page() const;
    QStringList shells() const;
    bool inHomeShell() const { return shells().contains(QStringLiteral("rooms")); }
    QString roomId() const;
    QString username() const;
    QString userId() const;
    QString eventId() const;
    QString viewKey() const;
    const QString &action() const { return arrivalAction_; }
    // The home shell's tab of the location: contacts, calls, chats or settings.
    QString homeTab() const;
    const std::optional<RouteMatch> &current() const { return current_; }
    QVariant extra() const { return history_.empty() ? QVariant() : history_.back().extra; }

signals:
    void locationChanged();

private:
    struct Entry {
        QString location;
        QVariant extra;
    };
    QCoro::Task<void> navigate(QString location, QVariant extra, bool push);
    QCoro::Task<std::optional<QString>> redirectOf(const AppRoute &route, const RouteMatch &match);
    void show();

    RouteEnvironment &environment_;
    GlobalRedirect globalRedirect_;
    std::vector<Entry> history_;
    std::optional<RouteMatch> current_;
    QString arrivalAction_;
    // A later navigation wins over one still resolving.
    quint64 generation_ = 0;
};

} // namespace zv

Q_DECLARE_METATYPE(zv::EnterCallRequest)
