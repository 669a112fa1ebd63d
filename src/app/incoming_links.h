#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace zv {

class AppPresence;
class AppRouter;

// The app's own link scheme and the base of its links.
inline const QString appLinkBase = QStringLiteral("com.zavivari.chat://chat/");

// The router's global redirect for links that reach the app: share intents go to "/", user
// links to "/rooms/u/<name>", other app links to the new private chat with the link as the
// fragment, any other scheme to "/rooms"; the app's own paths are left alone.
std::optional<QString> mapIncomingLink(const QString &location);

// Takes the links the runner hands over (those the app was started with, and those that
// arrive while it runs) and opens the user links among them; other links are left alone.
class IncomingLinksHandler : public QObject {
    Q_OBJECT

public:
    // Gives the place a location is shown at (a page without a view yet has none).
    using PlaceOf = std::function<QString(const QString &location)>;

    // The start links are asked for once the event loop turns, as after the first frame.
    IncomingLinksHandler(AppPresence &presence, AppRouter &router, PlaceOf placeOf = {},
                         QObject *parent = nullptr);

private:
    void open(const QString &link);

    QPointer<AppPresence> presence_;
    QPointer<AppRouter> router_;
    PlaceOf placeOf_;
};

} // namespace zv
