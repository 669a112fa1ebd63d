#include "pages/settings/linked_systems_controller.h"

#include "client/client.h"
#include "company/linked_systems_data.h"
#include "pages/chat/date_separator_label.h"
#include "services/l10n.h"

#include <QLocale>
#include <QStringList>
#include <QVariantMap>

namespace zv {

QString formatLinkedSystemTime(const QDateTime &time) {
    const bool thai = L10n::instance().isThai();
    const QLocale locale = thai ? QLocale(QLocale::Thai, QLocale::Thailand)
                                : QLocale(QLocale::English, QLocale::UnitedStates);
    const QDateTime local = time.toLocalTime();
    const QString date = locale.toString(local.date(), thai ? QStringLiteral("d MMM yyyy")
                                                            : QStringLiteral("MMM d, yyyy"));
    return date + QStringLiteral(", ") + locale.toString(local.time(), QStringLiteral("HH:mm:ss"));
}

LinkedSystemsController::LinkedSystemsController(std::shared_ptr<Clock> clock, QObject *parent)
    : PageState(parent)
    , clock_(clock ? std::move(clock) : Clock::system()) {}

LinkedSystemsController::~LinkedSystemsController() {
    QObject::disconnect(dataChanged_);
}

QString LinkedSystemsController::title() const {
    return qtTrId("settingsLinkedSystems");
}

QString LinkedSystemsController::footer() const {
    return qtTrId("linkedSystemsFooter");
}

bool LinkedSystemsController::loading() const {
    return data_ && data_->loading();
}

QVariantList LinkedSystemsController::cards() const {
    QVariantList cards;
    if (!data_) {
        return cards;
    }
    const QDateTime now = clock_->now();
    for (const LinkedAccount &link : data_->links()) {
        QStringList lines{qtTrId("linkedSystemsAccount") + link.account,
                          qtTrId("linkedSystemsLinked") + dateSeparatorLabel(link.linkedAt, now)};
        if (link.lastLoginAt) {
            lines.append(qtTrId("linkedSystemsLastSignIn") +
                         formatLinkedSystemTime(*link.lastLoginAt));
        }
        cards.append(
            QVariantMap{{QStringLiteral("name"), link.siteName}, {QStringLiteral("lines"), lines}});
    }
    return cards;
}

void LinkedSystemsController::follow() {
    const std::shared_ptr<Client> &client = activeClient();
    LinkedSystemsData *data = client && client->userID() ? LinkedSystemsData::of(*client) : nullptr;
    if (data != data_) {
        QObject::disconnect(dataChanged_);
        data_ = data;
        if (data_) {
            dataChanged_ = connect(data_, &LinkedSystemsData::changed, this,
                                   &LinkedSystemsController::changed);
        }
    }
    emit changed();
}

void LinkedSystemsController::onActiveClientChanged(const std::shared_ptr<Client> &) {
    follow();
    refresh();
}

void LinkedSystemsController::refresh() {
    // Signed in again since: the new session's data, empty until it loads.
    follow();
    if (data_) {
        data_->load(activeClient());
        emit changed();
    }
}

} // namespace zv
