#pragma once

#include "company/telegram/telegram_bridge_api.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace zv {

// The dialog that links a Telegram account through the bridge's step protocol: it shows each
// step the bridge hands out (a QR code, a code, fields to fill) and answers it, until the
// bridge reports the login complete. Waits for a code to be scanned are answered at once, so
// a new code replaces the old one without the user. Every answer that arrives after a
// restart, a switch of flow or a close counts for nothing.
class TelegramLoginController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the Telegram accounts page")
    Q_PROPERTY(QString flow READ flow NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString switchText READ switchText NOTIFY changed)
    // The label of the account being reconnected; empty for a new one.
    Q_PROPERTY(QString reconnectLabel READ reconnectLabel CONSTANT)
    // The step's instructions: the app's own words for a QR code to scan (the bridge writes
    // English only), else the bridge's text.
    Q_PROPERTY(QString instructions READ instructions NOTIFY changed)
    // The QR payload while a QR code is shown, else empty.
    Q_PROPERTY(QString qrData READ qrData NOTIFY changed)
    Q_PROPERTY(QString qrImageUrl READ qrImageUrl NOTIFY changed)
    Q_PROPERTY(QString qrHint READ qrHint CONSTANT)
    // An emoji or code to show as selectable text, else empty.
    Q_PROPERTY(QString codeText READ codeText NOTIFY changed)
    // One map per field: id, label, hint, password, keyboard ("phone", "digits" or "text").
    Q_PROPERTY(QVariantList fields READ fields NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool showNext READ showNext NOTIFY changed)
    Q_PROPERTY(bool showProgress READ showProgress NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool showTryAgain READ showTryAgain NOTIFY changed)
    Q_PROPERTY(bool closed READ closed NOTIFY changed)

public:
    TelegramLoginController(std::unique_ptr<TelegramBridgeApi> api,
                            std::optional<TelegramBridgeLogin> reconnect,
                            QObject *parent = nullptr);
    ~TelegramLoginController() override;

    QString flow() const { return flow_; }
    QString title() const;
    QString switchText() const;
    QString reconnectLabel() const;
    QString instructions() const;
    QString qrData() const;
    QString qrImageUrl() const;
    QString qrHint() const;
    QString codeText() const;
    QVariantList fields() const;
    bool busy() const { return busy_; }
    bool showNext() const;
    bool showProgress() const;
    QString message() const;
    bool showTryAgain() const;
    bool closed() const { return closed_; }
    const std::optional<TelegramBridgeLoginStep> &step() const { return step_; }

    // Starts a flow ("qr" or "phone") from the beginning.
    Q_INVOKABLE void startFlow(const QString &flow);
    Q_INVOKABLE void switchFlow();
    Q_INVOKABLE void tryAgain();
    Q_INVOKABLE void setFieldValue(const QString &fieldId, const QString &text);
    Q_INVOKABLE QString fieldValue(const QString &fieldId) const;
    // Answers the shown fields; nothing while busy.
    Q_INVOKABLE void submit();
    // Gives up: closes with false.
    Q_INVOKABLE void cancel();

signals:
    void changed();
    // The dialog closes: true when the account was linked.
    void finished(bool linked);

private:
    static QCoro::Task<void> runSteps(QPointer<TelegramLoginController> self,
                                      QCoro::Task<TelegramBridgeLoginStep> producer,
                                      quint64 generation);
    bool isCurrent(quint64 generation) const { return !closed_ && generation_ == generation; }
    void abandon();
    void close(bool linked);
    bool autoWaits(const TelegramBridgeLoginStep &step) const;

    std::unique_ptr<TelegramBridgeApi> api_;
    std::optional<TelegramBridgeLogin> reconnect_;
    QString flow_ = QStringLiteral("qr");
    std::optional<TelegramBridgeLoginStep> step_;
    QHash<QString, QString> values_;
    std::optional<TelegramBridgeErrorKind> errorKind_;
    std::optional<QString> errorText_;
    bool busy_ = false;
    bool closed_ = false;
    quint64 generation_ = 0;
};

} // namespace zv
