#pragma once

#include "app/ok_cancel_result.h"
#include "services/l10n.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace zv {

// What a standard question dialog shows and how it closed: the information dialog (one
// button), the confirmation dialog (cancel and OK) and the text-input dialog.
class AlertDialog : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Alert dialogs are opened by the app")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(QString messageHtml READ messageHtml CONSTANT)
    Q_PROPERTY(QString monospaceText READ monospaceText CONSTANT)
    Q_PROPERTY(QString okLabel READ okLabel CONSTANT)
    Q_PROPERTY(QString cancelLabel READ cancelLabel CONSTANT)
    Q_PROPERTY(bool hasCancel READ hasCancel CONSTANT)
    Q_PROPERTY(bool destructive READ destructive CONSTANT)
    Q_PROPERTY(bool textInput READ textInput CONSTANT)
    Q_PROPERTY(QString hintText READ hintText CONSTANT)
    Q_PROPERTY(QString initialText READ initialText CONSTANT)
    Q_PROPERTY(bool obscureText READ obscureText CONSTANT)
    Q_PROPERTY(int maxLength READ maxLength CONSTANT)
    Q_PROPERTY(int maxLines READ maxLines CONSTANT)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    enum class Kind { ok, okCancel, textInput };
    // The error text for an entered text, or none when it is acceptable.
    using Validator = std::function<std::optional<QString>(const QString &)>;

    struct Options {
        QString title;
        std::optional<QString> message;
        // Shown under the message, selectable, in a fixed-width font (such as a key).
        std::optional<QString> monospaceText;
        std::optional<QString> okLabel;
        std::optional<QString> cancelLabel;
        bool isDestructive = false;
        // Text input only.
        std::optional<QString> hintText;
        // The text the field starts with.
        QString initialText;
        bool obscureText = false;
        std::optional<int> maxLength;
        // Above 1, the field takes several lines and grows up to this many before it scrolls.
        int maxLines = 1;
        Validator validator;
        // When set, OK runs this and the dialog stays open.
        std::function<void()> onOkKeepOpen;
    };

    AlertDialog(Kind kind, Options options, QObject *parent = nullptr);

    QString title() const { return options_.title; }
    QString message() const { return options_.message.value_or(QString()); }
    // The message as rich text whose web and e-mail addresses are links.
    QString messageHtml() const;
    QString monospaceText() const { return options_.monospaceText.value_or(QString()); }
    // The given label, else "Close" for the information dialog and "Ok" for the others.
    QString okLabel() const;
    QString cancelLabel() const;
    bool hasCancel() const { return kind_ != Kind::ok; }
    bool destructive() const { return options_.isDestructive; }
    bool textInput() const { return kind_ == Kind::textInput; }
    QString hintText() const { return options_.hintText.value_or(QString()); }
    QString initialText() const { return options_.initialText; }
    bool obscureText() const { return options_.obscureText; }
    int maxLength() const { return options_.maxLength.value_or(32767); }
    int maxLines() const { return options_.maxLines; }
    QString errorText() const { return errorText_; }

    bool isClosed() const { return closed_; }
    // None when the dialog was dismissed (barrier or back action).
    const std::optional<OkCancelResult> &result() const { return result_; }
    // The text-input dialog's text, exactly as typed, when it closed with OK.
    const std::optional<QString> &text() const { return text_; }

    // OK with the entered text; a validator's error keeps the dialog open.
    Q_INVOKABLE void accept(const QString &text = {});
    Q_INVOKABLE void cancel();
    // The barrier or the back action.
    Q_INVOKABLE void dismiss();

signals:
    void errorTextChanged();
    void closed();

private:
    void close();

    Kind kind_;
    Options options_;
    QString errorText_;
    bool closed_ = false;
    std::optional<OkCancelResult> result_;
    std::optional<QString> text_;
};

} // namespace zv
