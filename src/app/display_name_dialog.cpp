#include "app/display_name_dialog.h"

#include "api/async.h"
#include "api/matrix_id.h"
#include "client/client.h"

#include <QJsonObject>
#include <QPointer>

namespace zv {

DisplayNameDialog::DisplayNameDialog(QString currentName, SaveAction save, QObject *parent)
    : QObject(parent)
    , currentName_(currentName)
    , text_(std::move(currentName))
    , save_(std::move(save)) {}

void DisplayNameDialog::setText(const QString &text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    emit changed();
}

bool DisplayNameDialog::canSave() const {
    const QString name = text_.trimmed();
    return !saving_ && !name.isEmpty() && name != currentName_;
}

QString DisplayNameDialog::errorText() const {
    return failed_ ? qtTrId("signInCannotConnect") : QString();
}

void DisplayNameDialog::save() {
    runDetached(saveName());
}

QCoro::Task<void> DisplayNameDialog::saveName() {
    if (!canSave()) {
        co_return;
    }
    QPointer<DisplayNameDialog> self(this);
    saving_ = true;
    failed_ = false;
    emit changed();
    const SaveAction save = save_;
    bool saved = false;
    try {
        co_await save(text_.trimmed());
        saved = true;
    } catch (const std::exception &) {
    }
    if (!self || closed_) {
        co_return;
    }
    if (saved) {
        // Saving stays set until the dialog has gone.
        closed_ = true;
        emit closed();
        co_return;
    }
    saving_ = false;
    failed_ = true;
    emit changed();
}

QCoro::Task<void> promptDisplayNameAfterSignIn(DisplayNameDialogHost &host,
                                               std::shared_ptr<Client> client, QString userId) {
    const QJsonObject profile = co_await client->getProfileField(userId);
    const std::optional<QString> localpart = matrixIdLocalpart(userId);
    if (!localpart || profile.value(QStringLiteral("displayname")).toString() != *localpart) {
        co_return;
    }
    const std::weak_ptr<Client> weak = client;
    DisplayNameDialog dialog(*localpart, [weak](QString name) -> QCoro::Task<void> {
        const std::shared_ptr<Client> owner = weak.lock();
        if (!owner) {
            throw Exception(QStringLiteral("The account has gone"));
        }
        QJsonObject body{{QStringLiteral("displayname"), name}};
        co_await owner->setOwnProfileField(QStringLiteral("displayname"), std::move(body));
    });
    co_await host.showDisplayNameDialog(dialog);
}

} // namespace zv
