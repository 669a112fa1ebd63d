#include "services/event_date_texts.h"

#include "services/l10n.h"

namespace zv {

namespace {

constexpr qint64 weekMs = 604'800'000;

bool monthFirst(const QLocale &locale) {
    return locale.language() == QLocale::English;
}

} // namespace

QLocale eventTextLocale() {
    return L10n::instance().isThai() ? QLocale(QLocale::Thai, QLocale::Thailand)
                                     : QLocale(QLocale::English, QLocale::UnitedStates);
}

QString formatEventTime(const QDateTime &time, const QLocale &locale) {
    return locale.toString(time.toLocalTime().time(), QStringLiteral("HH:mm"));
}

QString formatEventDate(const QDateTime &time, const QDateTime &now, const QLocale &locale) {
    // A room without events has no time: the epoch.
    if (!time.isValid() || time.toMSecsSinceEpoch() <= 0) {
        return {};
    }
    const QDate day = time.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    if (day == today) {
        return formatEventTime(time, locale);
    }
    if (day.year() == today.year()) {
        // A time in the future counts as recent too.
        if (now.toMSecsSinceEpoch() - time.toMSecsSinceEpoch() < weekMs) {
            return locale.toString(day, QStringLiteral("ddd"));
        }
        return locale.toString(day, monthFirst(locale) ? QStringLiteral("MMM d")
                                                       : QStringLiteral("d MMM"));
    }
    return locale.toString(day, monthFirst(locale) ? QStringLiteral("MMM d, yyyy")
                                                   : QStringLiteral("d MMM yyyy"));
}

QString messageInfoTime(const QDateTime &sent, const QDateTime &now) {
    if (sent.toLocalTime().date() == now.toLocalTime().date()) {
        return formatEventTime(sent);
    }
    return formatEventDate(sent, now) + QStringLiteral(", ") + formatEventTime(sent);
}

} // namespace zv
