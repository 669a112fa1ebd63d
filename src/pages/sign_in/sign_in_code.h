#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zv {

// What an administrator's message holds: the login ID and the 12-character code.
struct SignInMessage {
    std::optional<QString> code;
    std::optional<QString> loginId;
};

SignInMessage parseSignInMessage(const QString &text);

// Lower-case letters and digits of the text, at most 12, grouped "xxxx-xxxx-xxxx".
QString formatSignInCode(const QString &text);

// The ASCII letters and digits in the text.
int codeCharacterCount(const QString &text);

enum class SignInCodeNotice { none, notLatin, full };

// The code field after an edit: its text and caret, the ID found in a pasted message, and
// the notice to show.
struct SignInCodeEdit {
    Q_GADGET
    QML_VALUE_TYPE(signInCodeEdit)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(int caret MEMBER caret)

public:
    QString text;
    int caret = 0;
    std::optional<QString> pastedId;
    SignInCodeNotice notice = SignInCodeNotice::none;
};

// The code field's input rule: the edit from oldText to newText with the caret at
// newCaret (an input method still composing leaves the edit as typed).
SignInCodeEdit applySignInCodeEdit(const QString &oldText, const QString &newText, int newCaret,
                                   bool composing = false);

// The phone field's input rule: digits only; more than 10 starting "66" have that "66"
// replaced by "0"; then at most 10. Empty optional: the edit stands as typed.
std::optional<QString> formatThaiMobileInput(const QString &newText);

} // namespace zv
