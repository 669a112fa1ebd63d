#include "pages/chat/date_separator_label.h"

#include "services/l10n.h"

#include <QLocale>

namespace zv {

QString dateSeparatorLabel(const QDateTime &time, const QDateTime &now) {
    const bool thai = L10n::instance().isThai();
    const QDateTime local = time.toLocalTime();
    const QDateTime localNow = now.toLocalTime();
    const QDate day = local.date();
    const QDate today = localNow.date();
    if (day == today) {
        return qtTrId("chatToday");
    }
    if (day.daysTo(today) == 1) {
        return qtTrId("chatYesterday");
    }
    const QLocale locale = thai ? QLocale(QLocale::Thai, QLocale::Thailand)
                                : QLocale(QLocale::English, QLocale::UnitedStates);
    const QDateTime startOfToday = today.startOfDay();
    if (day.year() == today.year() && local.msecsTo(startOfToday) < 604'800'000) {
        return locale.toString(day, QStringLiteral("dddd"));
    }
    if (day.year() == today.year()) {
        return locale.toString(day, thai ? QStringLiteral("d MMMM") : QStringLiteral("MMMM d"));
    }
    return locale.toString(day,
                           thai ? QStringLiteral("d MMMM yyyy") : QStringLiteral("MMMM d, yyyy"));
}

} // namespace zv
