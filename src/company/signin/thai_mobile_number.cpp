#include "company/signin/thai_mobile_number.h"

#include <QRegularExpression>

namespace zv {

std::optional<QString> normalizeThaiMobileNumber(const QString &text) {
    QString number;
    number.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace() && c != QLatin1Char('-')) {
            number.append(c);
        }
    }
    static const QRegularExpression nationalDigits(QStringLiteral("^[689][0-9]{8}$"));
    static const QRegularExpression mobile(QStringLiteral("^0[689][0-9]{8}$"));
    if (number.startsWith(QStringLiteral("+66"))) {
        number = QLatin1Char('0') + number.mid(3);
    } else if (number.startsWith(QStringLiteral("66"))) {
        number = QLatin1Char('0') + number.mid(2);
    } else if (nationalDigits.match(number).hasMatch()) {
        number.prepend(QLatin1Char('0'));
    }
    if (!mobile.match(number).hasMatch()) {
        return std::nullopt;
    }
    return number;
}

QString formatPhoneNumber(const QString &normalized) {
    return normalized.left(3) + QLatin1Char('-') + normalized.mid(3, 3) + QLatin1Char('-') +
           normalized.mid(6);
}

QString formatThaiPhoneNumber(const QString &text) {
    QString digits;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits.append(c);
        }
    }
    if (digits.startsWith(QStringLiteral("66"))) {
        digits = QLatin1Char('0') + digits.mid(2);
    }
    if (digits.size() == 10 && digits.startsWith(QLatin1Char('0'))) {
        return formatPhoneNumber(digits);
    }
    return text;
}

QString maskPhoneNumber(const QString &normalized) {
    return normalized.left(3) + QStringLiteral("-xxx-x") + normalized.mid(7);
}

} // namespace zv
