#pragma once

#include "app/app_colors.h"
#include "services/l10n.h"

#include <QString>

#include <optional>

namespace zv {

// The four destinations of the home shell, in the order the bar shows them.
enum class HomeTab { contacts, calls, chats, settings };

QString homeTabLocation(HomeTab tab);
QString homeTabName(HomeTab tab);
QString homeTabId(HomeTab tab);
// The tab of a location's path (without its query).
HomeTab homeTabOfPath(const QString &path);

// A count as the narrow bar's badge shows it: 999, 1K, 1.5K, 1.2M.
QString formatUnreadCount(qint64 count);

} // namespace zv
