#include "app/incoming_links.h"

#include "api/async.h"
#include "app/app_presence.h"
#include "app/app_router.h"
#include "company/contacts/contact_profiles.h"

#include <QTimer>

namespace zv {

std::optional<QString> mapIncomingLink(const QString &location) {
    const QUrl uri(location);
    const QString scheme = uri.scheme().toLower();
    if (scheme == u"content" || scheme == u"sharemedia-com.zavivari.chat") {
        return QStringLiteral("/");
    }
    if (const std::optional<QString> name = parseIncomingLink(uri)) {
        return QStringLiteral("/rooms/u/") + *name;
    }
    if (location.startsWith(appLinkBase)) {
        return QStringLiteral("/rooms/newprivatechat#") + location;
    }
    if (!scheme.isEmpty()) {
        return QStringLiteral("/rooms");
    }
    return std::nullopt;
}

IncomingLinksHandler::IncomingLinksHandler(AppPresence &presence, AppRouter &router,
                                           PlaceOf placeOf, QObject *parent)
    : QObject(parent)
    , presence_(&presence)
    , router_(&router)
    , placeOf_(std::move(placeOf)) {
    connect(&presence, &AppPresence::linkOpened, this, &IncomingLinksHandler::open);
    QTimer::singleShot(0, this, [this] {
        if (!presence_) {
            return;
        }
        QPointer<IncomingLinksHandler> self(this);
        runDetached([](QPointer<IncomingLinksHandler> self,
                       QPointer<AppPresence> presence) -> QCoro::Task<void> {
            const QStringList links = co_await presence->takeLaunchLinks();
            for (const QString &link : links) {
                if (!self) {
                    co_return;
                }
                self->open(link);
            }
        }(self, presence_));
    });
}

void IncomingLinksHandler::open(const QString &link) {
    if (!router_) {
        return;
    }
    if (const std::optional<QString> name = usernameFromProfileLink(link)) {
        const QString location = QStringLiteral("/rooms/u/") + *name;
        router_->go(placeOf_ ? placeOf_(location) : location);
    }
}

} // namespace zv
