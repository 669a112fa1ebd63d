#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <memory>

namespace zv {

class Client;

// The own profile link: the product's web host, "/u/" and the username (the localpart of
// the own user id). Empty for a client that is not signed in.
QString profileLinkOf(const Client &client);
// The profile link of a user: the same form with the user's own localpart; empty for a text
// that is no user id.
QString profileLinkOfUser(const QString &userId);

// The My QR code sheet: the profile link as a QR code, "Copy link" (which reads "Link
// copied" until 2 s after the last copy) and "Share link". The desktop has no share panel,
// so sharing copies the share text and says so.
class MyQrCodeController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app for its sheet")
    Q_PROPERTY(QString link READ link CONSTANT)
    Q_PROPERTY(QString username READ username CONSTANT)
    // The own display name (the username until the profile is loaded) and avatar.
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    Q_PROPERTY(QString qrImageUrl READ qrImageUrl CONSTANT)
    Q_PROPERTY(bool copied READ copied NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds copiedDuration{2000};
    static constexpr int messageDurationMs = 4000;
    // Where the link and the share text go; the system clipboard unless replaced.
    using Clipboard = std::function<void(const QString &)>;

    MyQrCodeController(std::shared_ptr<Client> client, Clipboard clipboard = {},
                       QObject *parent = nullptr);

    const QString &link() const { return link_; }
    QString username() const;
    QString displayName() const;
    const QString &avatarUrl() const { return avatarUrl_; }
    QString qrImageUrl() const;
    bool copied() const { return copied_; }
    // "Add me on ZaviVari: " and the link, in the app's language.
    QString shareText() const;

    // The code's side on a card of that width: the width less the card's margins, at most 240,
    // and never below 0 on a card narrower than its margins.
    Q_INVOKABLE static double qrSideFor(double width);

    Q_INVOKABLE void copyLink();
    Q_INVOKABLE void shareLink();

signals:
    void changed();
    void messageShown(const QString &text, int durationMs);

private:
    QCoro::Task<void> loadProfile();

    std::shared_ptr<Client> client_;
    Clipboard clipboard_;
    QString link_;
    QString displayName_;
    QString avatarUrl_;
    bool copied_ = false;
    std::shared_ptr<void> reset_;
};

} // namespace zv
