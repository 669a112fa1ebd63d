#include "pages/contacts/my_qr_code_controller.h"

#include "api/matrix_id.h"
#include "api/matrix_permalink.h"
#include "client/client.h"
#include "pages/sign_in/qr_code_image.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace zv {

QString profileLinkOf(const Client &client) {
    const std::optional<QString> username =
        client.userID() ? matrixIdLocalpart(*client.userID()) : std::nullopt;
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
    if (!clipboard_) {
        clipboard_ = [](const QString &text) {
            if (QClipboard *system = QGuiApplication::clipboard()) {
                system->setText(text);
            }
        };
    }
}

QString MyQrCodeController::username() const {
    return client_->userID() ? matrixIdLocalpart(*client_->userID()).value_or(QString())
                             : QString();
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
