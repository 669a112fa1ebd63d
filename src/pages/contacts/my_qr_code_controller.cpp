/*
 * Builds the user's profile link once, in the constructor, and serves it from there as QR image,
 * share text and clipboard content. The display name and avatar arrive later from a detached
 * coroutine, which announces them through changed(). Copying raises a flag that a timer on the
 * client's clock lowers again, while sharing only copies text and shows a message.
 */
#include "pages/contacts/my_qr_code_controller.h"

#include "api/async.h"
#include "api/logger.h"
#include "api/matrix_id.h"
#include "api/matrix_permalink.h"
#include "client/client.h"
#include "pages/sign_in/qr_code_image.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include <algorithm>

namespace zv {

QString profileLinkOf(const Client &client) {
    return client.userID() ? profileLinkOfUser(*client.userID()) : QString();
}

QString profileLinkOfUser(const QString &userId) {
    const std::optional<QString> username = matrixIdLocalpart(userId);
    if (!username) {
        return {};
    }
    return QStringLiteral("https://") + matrixPermalinkHost() + QStringLiteral("/u/") + *username;
}

MyQrCodeController::MyQrCodeController(std::shared_ptr<Client> client, Clipboard clipboard,
                                       QObject *parent)
    : QObject(parent)
    , client_(std::move(client))
    , clipboard_(std::move(clipboard))
    , link_(profileLinkOf(*client_)) {
    // Filled in here so that copyLink() and shareLink() can call clipboard_ without a check;
    // calling an empty std::function throws.
    if (!clipboard_) {
        clipboard_ = [](const QString &text) {
            if (QClipboard *system = QGuiApplication::clipboard()) {
                system->setText(text);
            }
        };
    }
    runDetached(loadProfile());
}

QCoro::Task<void> MyQrCodeController::loadProfile() {
    // The object may be destroyed during the request. The QPointer then reads null, and the local
    // shared pointer keeps the client alive for the coroutine.
    const QPointer<MyQrCodeController> self(this);
    const std::shared_ptr<Client> client = client_;
    Profile profile;
    try {
        profile = co_await client->fetchOwnProfile();
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to load the own profile"), e.what());
        co_return;
    }
    if (!self) {
        co_return;
    }
    // A missing name is stored as empty, which displayName() answers with the username.
    self->displayName_ = profile.displayName.value_or(QString());
    self->avatarUrl_ = profile.avatarUrl ? profile.avatarUrl->toString() : QString();
    emit self->changed();
}

QString MyQrCodeController::displayName() const {
    return displayName_.isEmpty() ? username() : displayName_;
}

QString MyQrCodeController::username() const {
    return client_->userID() ? matrixIdLocalpart(*client_->userID()).value_or(QString())
                             : QString();
}

double MyQrCodeController::qrSideFor(double width) {
    constexpr double margins = 48;
    constexpr double largest = 240;
    // A width of 200 gives 152, 400 is held at 240, and 30 gives 0 instead of -18.
    return std::clamp(width - margins, 0.0, largest);
}

QString MyQrCodeController::qrImageUrl() const {
    return qrCodeImageUrl(link_);
}

QString MyQrCodeController::shareText() const {
    return qtTrId("myQrShareText").arg(link_);
}

void MyQrCodeController::copyLink() {
    clipboard_(link_);
    copied_ = true;
    QPointer<MyQrCodeController> self(this);
    reset_ = client_->clock().callAfter(copiedDuration, [self] {
        // The sheet may be gone before the time is up, so the callback goes through the QPointer
        // and not through this.
        if (self) {
            self->copied_ = false;
            emit self->changed();
        }
    });
    emit changed();
}

void MyQrCodeController::shareLink() {
    clipboard_(shareText());
    emit messageShown(qtTrId("myQrShareCopied"), messageDurationMs);
}

} // namespace zv
