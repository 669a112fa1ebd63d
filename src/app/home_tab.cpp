#include "app/home_tab.h"

namespace zv {

QString homeTabLocation(HomeTab tab) {
    switch (tab) {
    case HomeTab::contacts:
        return QStringLiteral("/rooms/contacts");
    case HomeTab::calls:
        return QStringLiteral("/rooms/calls");
    case HomeTab::chats:
        return QStringLiteral("/rooms");
    case HomeTab::settings:
        return QStringLiteral("/rooms/settings");
    }
    return {};
}

QString homeTabName(HomeTab tab) {
    switch (tab) {
    case HomeTab::contacts:
        return qtTrId("homeTabContacts");
    case HomeTab::calls:
        return qtTrId("homeTabCalls");
    case HomeTab::chats:
        return qtTrId("homeTabChats");
    case HomeTab::settings:
        return qtTrId("homeTabSettings");
    }
    return {};
}

QString homeTabId(HomeTab tab) {
    switch (tab) {
    case HomeTab::contacts:
        return QStringLiteral("contacts");
    case HomeTab::calls:
        return QStringLiteral("calls");
    case HomeTab::chats:
        return QStringLiteral("chats");
    case HomeTab::settings:
        return QStringLiteral("settings");
    }
    return {};
}

HomeTab homeTabOfPath(const QString &path) {
    if (path == QLatin1String("/rooms/contacts")) {
        return HomeTab::contacts;
    }
    if (path == QLatin1String("/rooms/calls")) {
        return HomeTab::calls;
    }
    if (path == QLatin1String("/rooms/settings") ||
        path.startsWith(QLatin1String("/rooms/settings/"))) {
        return HomeTab::settings;
    }
    return HomeTab::chats;
}

QString formatUnreadCount(qint64 count) {
    if (count < 1000) {
        return QString::number(count);
    }
    const bool millions = count >= 1'000'000;
    const double quotient = double(count) / (millions ? 1'000'000.0 : 1000.0);
    QString text = QString::number(quotient, 'f', 1);
    if (text.endsWith(QLatin1String(".0"))) {
        text.chop(2);
    }
    return text + (millions ? QLatin1Char('M') : QLatin1Char('K'));
}

} // namespace zv
