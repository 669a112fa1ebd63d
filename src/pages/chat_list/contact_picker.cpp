#include "pages/chat_list/contact_picker.h"

#include "api/async.h"
#include "api/clock.h"
#include "api/logger.h"
#include "app/exception_to_user_text.h"
#include "client/client.h"
#include "company/contacts/contact_book.h"
#include "company/contacts/contact_profiles.h"
#include "pages/chat_details/add_members_controller.h"
#include "room/room_kinds.h"
#include "services/l10n.h"

#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>

namespace zv {

std::optional<QString> telegramIdentifierOf(const QString &text) {
    if (text.startsWith(QLatin1Char('@')) && text.size() >= 2) {
        return QStringLiteral("telegram:") + text.mid(1);
    }
    static const QRegularExpression phone(QStringLiteral("^\\+?[\\d ()-]{5,}$"));
    if (phone.match(text).hasMatch()) {
        static const QRegularExpression separators(QStringLiteral("[ ()-]"));
        QString digits = text;
        digits.remove(separators);
        return QStringLiteral("tel:") + digits;
    }
    return std::nullopt;
}

QString telegramIdentifierLabel(const QString &identifier) {
    if (identifier.startsWith(QLatin1String("telegram:"))) {
        return QLatin1Char('@') + identifier.mid(9);
    }
    if (identifier.startsWith(QLatin1String("tel:"))) {
        return identifier.mid(4);
    }
    return identifier;
}

namespace {

Profile profileOf(const TelegramContact &contact) {
    Profile profile;
    profile.userId = contact.id;
    profile.displayName = contact.name;
    profile.avatarUrl = contact.avatarUrl;
    return profile;
}

} // namespace

ContactPicker::ContactPicker(ContactPickerEnvironment environment, QObject *parent)
    : QObject(parent)
    , env_(std::move(environment)) {
    connect(&L10n::instance(), &L10n::languageChanged, this, &ContactPicker::changed);
}

ContactPicker::~ContactPicker() {
    close();
}

void ContactPicker::setClient(std::shared_ptr<Client> client) {
    if (closed_ || client == client_) {
        return;
    }
    client_ = std::move(client);
    // Another account has its own logins and colleagues.
    if (status_) {
        status_->restart();
        status_.reset();
    }
    login_.reset();
    keptContacts_.clear();
    contactsById_.clear();
    telegramResults_.clear();
    telegramError_.clear();
    telegramLoading_ = false;
    ++telegramGeneration_;
    telegramTimer_.reset();
    attachBridgeStatus();
    search(text_);
}

void ContactPicker::attachBridgeStatus() {
    if (status_ || !client_ || !env_.makeApi) {
        return;
    }
    std::unique_ptr<TelegramBridgeApi> api = env_.makeApi(*client_);
    if (!api) {
        return;
    }
    status_ = std::make_unique<TelegramBridgeStatus>(*client_, std::move(api));
    connect(status_.get(), &TelegramBridgeStatus::changed, this, &ContactPicker::changed);
    runDetached(status_->refresh());
}

QList<TelegramBridgeLogin> ContactPicker::offeredLogins() const {
    if (!status_ || status_->error() || !status_->whoami()) {
        return {};
    }
    return status_->whoami()->logins;
}

QVariantList ContactPicker::loginEntries() const {
    QVariantList entries;
    for (const TelegramBridgeLogin &login : offeredLogins()) {
        const QString label = QStringLiteral("Telegram · ") + bridgeAccountLabel(login);
        entries.append(
            QVariantMap{{QStringLiteral("id"), login.id}, {QStringLiteral("label"), label}});
    }
    return entries;
}

QVariantList ContactPicker::choices() const {
    QVariantList entries{
        QVariantMap{{QStringLiteral("id"), QString()}, {QStringLiteral("label"), appLabel()}}};
    entries.append(loginEntries());
    return entries;
}

void ContactPicker::search(const QString &text) {
    if (closed_) {
        return;
    }
    text_ = text;
    if (login_) {
        searchTelegramSource(text.trimmed());
    } else {
        searchCompany(text.trimmed());
    }
}

void ContactPicker::retry() {
    search(text_);
}

void ContactPicker::selectLogin(const QString &loginId) {
    if (closed_ || loginId == this->loginId()) {
        return;
    }
    std::optional<TelegramBridgeLogin> chosen;
    if (!loginId.isEmpty()) {
        for (const TelegramBridgeLogin &login : offeredLogins()) {
            if (login.id == loginId) {
                chosen = login;
            }
        }
        if (!chosen) {
            return;
        }
    }
    telegramTimer_.reset();
    ++telegramGeneration_;
    text_.clear();
    login_.reset();
    searchCompany(QString());
    login_ = chosen;
    contactsById_.clear();
    telegramResults_.clear();
    telegramError_.clear();
    telegramLoading_ = false;
    if (login_) {
        const auto kept = keptContacts_.constFind(login_->id);
        if (kept != keptContacts_.cend()) {
            for (const TelegramContact &contact : *kept) {
                contactsById_.insert(contact.id, contact);
            }
        } else {
            searchTelegramSource(QString());
        }
    }
    emit changed();
}

void ContactPicker::searchCompany(const QString &query) {
    companyTimer_.reset();
    const quint64 generation = ++companyGeneration_;
    if (closed_) {
        return;
    }
    companyResults_.clear();
    companyAlternativeNames_.clear();
    companyError_ = nullptr;
    companyLoading_ = true;
    emit changed();
    const QPointer<ContactPicker> self(this);
    companyTimer_ = env_.clock->callAfter(searchDelay, [self, generation, query] {
        if (self && !self->closed_ && generation == self->companyGeneration_) {
            self->companyTimer_.reset();
            runDetached(self->runCompany(generation, query));
        }
    });
}

QCoro::Task<void> ContactPicker::runCompany(quint64 generation, QString query) {
    const QPointer<ContactPicker> self(this);
    const std::shared_ptr<Client> client = client_;
    static const NoContactBooks noContacts;
    const ContactBookReader &contacts = env_.contacts ? *env_.contacts : noContacts;
    QList<Profile> found;
    AlternativeNames alternativeNames;
    std::exception_ptr error;
    if (client) {
        try {
            found = co_await loadContactProfiles(*client, contacts, query, &alternativeNames);
        } catch (...) {
            error = std::current_exception();
        }
    }
    if (!self || self->closed_ || generation != self->companyGeneration_) {
        co_return;
    }
    found.removeIf([](const Profile &profile) { return isBridgedUser(profile.userId); });
    self->companyResults_ = std::move(found);
    self->companyAlternativeNames_ = std::move(alternativeNames);
    self->companyError_ = error;
    self->companyLoading_ = false;
    emit self->changed();
}

void ContactPicker::searchTelegramSource(const QString &query) {
    telegramTimer_.reset();
    const quint64 generation = ++telegramGeneration_;
    const TelegramBridgeLogin login = *login_;
    const bool kept = keptContacts_.contains(login.id);
    telegramError_.clear();
    telegramResults_.clear();
    telegramLoading_ = !query.isEmpty() || !kept;
    emit changed();
    if (!query.isEmpty()) {
        const QPointer<ContactPicker> self(this);
        telegramTimer_ = env_.clock->callAfter(searchDelay, [self, login, query, generation] {
            if (self && !self->closed_ && generation == self->telegramGeneration_) {
                self->telegramTimer_.reset();
                runDetached(self->searchTelegram(login, query, generation));
            }
        });
    } else if (!kept) {
        runDetached(loadTelegramContacts(login, generation));
    }
}

QCoro::Task<void> ContactPicker::loadTelegramContacts(TelegramBridgeLogin login,
                                                      quint64 generation) {
    const QPointer<ContactPicker> self(this);
    TelegramBridgeApi *api = bridgeApi();
    if (!api) {
        showTelegramError(generation);
        co_return;
    }
    try {
        QList<TelegramContact> contacts = co_await api->contacts(login.id);
        contacts.removeIf([&](const TelegramContact &contact) { return contact.id == login.id; });
        if (!self || self->closed_ || generation != self->telegramGeneration_) {
            co_return;
        }
        self->keptContacts_.insert(login.id, contacts);
        for (const TelegramContact &contact : contacts) {
            self->contactsById_.insert(contact.id, contact);
        }
        self->telegramLoading_ = false;
        emit self->changed();
    } catch (const TelegramBridgeCancelled &) {
    } catch (const std::exception &e) {
        Logger::instance().debug(QStringLiteral("Unable to load Telegram contacts"), e);
        if (self) {
            self->showTelegramError(generation);
        }
    }
}

QCoro::Task<void> ContactPicker::searchTelegram(TelegramBridgeLogin login, QString query,
                                                quint64 generation) {
    const QPointer<ContactPicker> self(this);
    TelegramBridgeApi *api = bridgeApi();
    if (!api) {
        showTelegramError(generation);
        co_return;
    }
    try {
        QList<TelegramContact> found;
        const auto put = [&found](const TelegramContact &contact) {
            const auto same = std::find_if(found.begin(), found.end(),
                                           [&](const auto &c) { return c.id == contact.id; });
            if (same != found.end()) {
                *same = contact;
            } else {
                found.append(contact);
            }
        };
        const QList<TelegramContact> searched = co_await api->searchUsers(login.id, query);
        for (const TelegramContact &contact : searched) {
            if (contact.id != login.id) {
                put(contact);
            }
        }
        if (!self || self->closed_ || generation != self->telegramGeneration_) {
            co_return;
        }
        if (const std::optional<QString> identifier = telegramIdentifierOf(query)) {
            try {
                const TelegramContact resolved =
                    co_await api->resolveIdentifier(login.id, *identifier);
                if (resolved.id != login.id) {
                    put(resolved);
                }
            } catch (const TelegramBridgeApiError &) {
                // Not found by its identifier: what the search found stands.
                if (found.isEmpty()) {
                    throw;
                }
            }
        }
        if (!self || self->closed_ || generation != self->telegramGeneration_) {
            co_return;
        }
        for (const TelegramContact &contact : found) {
            self->contactsById_.insert(contact.id, contact);
        }
        self->telegramResults_ = std::move(found);
        self->telegramLoading_ = false;
        emit self->changed();
    } catch (const TelegramBridgeCancelled &) {
    } catch (const std::exception &e) {
        Logger::instance().debug(QStringLiteral("Unable to search Telegram"), e);
        if (self) {
            self->showTelegramError(generation);
        }
    }
}

void ContactPicker::showTelegramError(quint64 generation) {
    if (closed_ || generation != telegramGeneration_) {
        return;
    }
    telegramError_ = qtTrId("telegramConnectionUnavailable");
    telegramLoading_ = false;
    emit changed();
}

bool ContactPicker::hasError() const {
    return login_ ? !telegramError_.isEmpty() : bool(companyError_);
}

QString ContactPicker::errorText() const {
    if (login_) {
        return telegramError_;
    }
    return companyError_ ? exceptionToUserText(companyError_) : QString();
}

QString ContactPicker::statusText() const {
    if (hasError()) {
        return errorText();
    }
    if (loading() || !results().isEmpty()) {
        return {};
    }
    const QString trimmed = text_.trimmed();
    return trimmed.isEmpty() ? qtTrId("addMembersNoContacts")
                             : qtTrId("addMembersNoUser").arg(trimmed);
}

QString ContactPicker::searchHint() const {
    return login_ ? qtTrId("newChatSearchTelegram") : qtTrId("memberChooserSearch");
}

QString ContactPicker::sourceLine() const {
    return login_ ? qtTrId("newChatTelegramContacts") : qtTrId("newChatPickColleague");
}

QString ContactPicker::appLabel() {
    return QGuiApplication::applicationDisplayName();
}

QList<Profile> ContactPicker::results() const {
    if (!login_) {
        return companyResults_;
    }
    QList<Profile> profiles;
    const QList<TelegramContact> &shown =
        text_.trimmed().isEmpty() ? keptContacts_.value(login_->id) : telegramResults_;
    for (const TelegramContact &contact : shown) {
        profiles.append(profileOf(contact));
    }
    return profiles;
}

QVariantList ContactPicker::rows() const {
    QVariantList rows;
    for (const Profile &profile : results()) {
        const std::optional<TelegramContact> contact = telegramContactFor(profile.userId);
        QStringList labels;
        if (contact) {
            for (const QString &identifier : contact->identifiers) {
                labels.append(telegramIdentifierLabel(identifier));
            }
        }
        const QString name = contact ? contact->name : profileRowName(profile);
        rows.append(QVariantMap{
            {QStringLiteral("userId"), profile.userId},
            {QStringLiteral("name"), name},
            {QStringLiteral("avatarUrl"),
             profile.avatarUrl ? profile.avatarUrl->toString() : QString()},
            {QStringLiteral("identifiers"), labels.join(QStringLiteral(" · "))},
            {QStringLiteral("telegram"), contact.has_value()},
        });
    }
    return rows;
}

std::optional<TelegramContact> ContactPicker::telegramContactFor(const QString &id) const {
    if (!login_) {
        return std::nullopt;
    }
    const auto found = contactsById_.constFind(id);
    return found == contactsById_.cend() ? std::nullopt : std::optional(*found);
}

bool ContactPicker::offersAddContact() const {
    if (login_ || !client_ || companyLoading_ || companyError_ || !env_.contacts) {
        return false;
    }
    return shouldOfferLookup(companyResults_, text_.trimmed(), env_.contacts->contactBook(*client_),
                             companyAlternativeNames_);
}

QString ContactPicker::contactBookName(const QString &userId) const {
    if (!client_ || !env_.contacts) {
        return {};
    }
    const std::optional<ContactEntry> entry = env_.contacts->contactBook(*client_).entryFor(userId);
    return entry ? entry->displayName() : QString();
}

void ContactPicker::showAddedColleague(const Profile &profile) {
    companyTimer_.reset();
    ++companyGeneration_;
    companyLoading_ = false;
    companyError_ = nullptr;
    companyResults_.removeIf([&](const Profile &p) { return p.userId == profile.userId; });
    companyResults_.append(profile);
    emit changed();
}

namespace {

// One wait for a room: ends once, by the room, the page or the clock.
struct RoomWait {
    detail::CompletionSignal signal;
    std::exception_ptr error;
    bool done = false;

    void finish(std::exception_ptr failure = nullptr) {
        if (done) {
            return;
        }
        done = true;
        error = failure;
        emit signal.completed();
    }
};

} // namespace

QCoro::Task<void> ContactPicker::waitForRoom(QString roomId) {
    const std::shared_ptr<Client> client = client_;
    if (!client || closed_) {
        throw TelegramBridgeCancelled();
    }
    if (client->getRoomById(roomId)) {
        co_return;
    }
    auto wait = std::make_shared<RoomWait>();
    const std::weak_ptr<RoomWait> weak = wait;
    const QPointer<Client> watched(client.get());
    Subscription syncs = client->onSyncStatus.listen(
        &wait->signal, [weak, watched, roomId](const SyncStatusUpdate &) {
            if (const auto w = weak.lock(); w && watched && watched->getRoomById(roomId)) {
                w->finish();
            }
        });
    const QMetaObject::Connection closing =
        connect(this, &ContactPicker::pageClosed, &wait->signal, [weak] {
            if (const auto w = weak.lock()) {
                w->finish(std::make_exception_ptr(TelegramBridgeCancelled()));
            }
        });
    std::shared_ptr<void> limit = env_.clock->callAfter(roomWait, [weak] {
        if (const auto w = weak.lock()) {
            w->finish(std::make_exception_ptr(
                TimeoutException(QStringLiteral("The room did not arrive in time"))));
        }
    });
    // The room may have come between the first look and the subscription.
    if (client->getRoomById(roomId)) {
        wait->finish();
    }
    if (!wait->done) {
        co_await qCoro(&wait->signal, &detail::CompletionSignal::completed);
    }
    syncs.cancel();
    limit.reset();
    QObject::disconnect(closing);
    if (wait->error) {
        std::rethrow_exception(wait->error);
    }
}

void ContactPicker::close() {
    if (closed_) {
        return;
    }
    closed_ = true;
    ++companyGeneration_;
    ++telegramGeneration_;
    companyTimer_.reset();
    telegramTimer_.reset();
    emit pageClosed();
    if (status_) {
        status_->disconnect(this);
        status_->restart();
        status_->api().dispose();
    }
}

} // namespace zv
