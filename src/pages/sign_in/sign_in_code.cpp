#include "pages/sign_in/sign_in_code.h"

#include <QRegularExpression>

#include <algorithm>

namespace zv {

namespace {

bool isAsciiLetterOrDigit(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

} // namespace

SignInMessage parseSignInMessage(const QString &text) {
    using Re = QRegularExpression;
    static const Re idLine(QStringLiteral("(?:ไอดี|ID)\\s*:\\s*([a-z0-9.=/+_-]+)"),
                           Re::CaseInsensitiveOption);
    static const Re shortId(QStringLiteral("\\bqz-?[a-hjkmnp-z2-9]{6}\\b"),
                            Re::CaseInsensitiveOption);
    static const Re codeLine(
        QStringLiteral("(?:รหัส|Code)\\s*:\\s*([a-z2-9]{4}-?[a-z2-9]{4}-?[a-z2-9]{4})\\b"),
        Re::CaseInsensitiveOption);
    SignInMessage message;
    if (const auto match = idLine.match(text); match.hasMatch()) {
        message.loginId = match.captured(1).toLower();
    } else if (const auto found = shortId.match(text); found.hasMatch()) {
        message.loginId = found.captured(0).toLower();
    }
    if (const auto match = codeLine.match(text); match.hasMatch()) {
        message.code = match.captured(1).toLower();
    }
    return message;
}

QString formatSignInCode(const QString &text) {
    QString plain;
    for (const QChar c : text.toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
            plain.append(c);
            if (plain.size() == 12) {
                break;
            }
        }
    }
    QString grouped;
    for (qsizetype i = 0; i < plain.size(); i += 4) {
        if (!grouped.isEmpty()) {
            grouped.append(u'-');
        }
        grouped.append(plain.mid(i, 4));
    }
    return grouped;
}

int codeCharacterCount(const QString &text) {
    return static_cast<int>(std::count_if(text.begin(), text.end(), isAsciiLetterOrDigit));
}

SignInCodeEdit applySignInCodeEdit(const QString &oldText, const QString &newText, int newCaret,
                                   bool composing) {
    if (composing) {
        return SignInCodeEdit{newText, newCaret, std::nullopt, SignInCodeNotice::none};
    }
    SignInCodeEdit edit;
    const SignInMessage message = parseSignInMessage(newText);
    if (message.loginId) {
        edit.pastedId = message.loginId;
        edit.text = message.code ? formatSignInCode(*message.code) : QString();
        edit.caret = static_cast<int>(edit.text.size());
        return edit;
    }
    if (!message.code) {
        const bool foreign = std::any_of(newText.begin(), newText.end(), [](QChar c) {
            return !isAsciiLetterOrDigit(c) && !c.isSpace() && c != u'-';
        });
        if (foreign) {
            edit.notice = SignInCodeNotice::notLatin;
        } else if (codeCharacterCount(newText) > 12 && codeCharacterCount(oldText) > 11) {
            edit.notice = SignInCodeNotice::full;
        }
    }
    edit.text = formatSignInCode(message.code ? *message.code : newText);
    const int caret = std::clamp(newCaret, 0, static_cast<int>(newText.size()));
    const int n = codeCharacterCount(newText.left(caret));
    const int position = n >= 1 ? n + (n - 1) / 4 : 0;
    edit.caret = std::min(position, static_cast<int>(edit.text.size()));
    return edit;
}

std::optional<QString> formatThaiMobileInput(const QString &newText) {
    QString digits;
    for (const QChar c : newText) {
        if (c >= u'0' && c <= u'9') {
            digits.append(c);
        }
    }
    if (digits.size() > 10 && digits.startsWith(QStringLiteral("66"))) {
        digits = u'0' + digits.mid(2);
    }
    if (digits.size() > 10) {
        digits.truncate(10);
    }
    if (digits == newText) {
        return std::nullopt;
    }
    return digits;
}

} // namespace zv
