#pragma once

#include "api/user_directory_search_response.h"
#include "company/contacts/contact_profiles.h"
#include "company/telegram/telegram_bridge_status.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Client;
class Clock;
class ContactBookReader;

// The bridge identifier a typed text names: "@name" gives "telegram:name", a phone number
// ("+", digits, spaces, brackets, dashes; at least five) gives "tel:" and its plus and digits.
std::optional<QString> telegramIdentifierOf(const QString &text);
// How a row shows one identifier: "telegram:x" as "@x", "tel:x" as x, others as they are.
QString telegramIdentifierLabel(const QString &identifier);

// What the picker needs from the app.
struct ContactPickerEnvironment {
    std::shared_ptr<Clock> clock;
    const ContactBookReader *contacts = nullptr;
    // A bridge client for the account; none (or a null one) when no bridge is configured.
    std::function<std::unique_ptr<TelegramBridgeApi>(Client &)> makeApi;
    // Opens the Telegram link sheet for a new account of the active user.
    std::function<void()> openTelegramLink;
};

// The people search of the new chat and new group pages: the colleagues of the active account
// or, with a Telegram login chosen, that login's Telegram contacts. Each source searches 350 ms
// after the last change; only the latest search of a source changes what is shown, and nothing
// lands once the page is closed.
class ContactPicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by its page")
    Q_PROPERTY(QString text READ text WRITE search NOTIFY changed)
    // {id, label} per login offered besides the app.
    Q_PROPERTY(QVariantList logins READ loginEntries NOTIFY changed)
    // The "Create in" entries: the app ({id: ""}) and then the logins.
    Q_PROPERTY(QVariantList choices READ choices NOTIFY changed)
    // The chosen login's id; empty for the app.
    Q_PROPERTY(QString loginId READ loginId NOTIFY changed)
    Q_PROPERTY(bool telegramMode READ telegramMode NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // {userId, name, avatarUrl, identifiers, telegram} per shown person.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // The status line where the list is empty or failed; empty while rows show.
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString searchHint READ searchHint NOTIFY changed)
    Q_PROPERTY(QString sourceLine READ sourceLine NOTIFY changed)
    // The app's own entry of the "Create in" choice.
    Q_PROPERTY(QString appLabel READ appLabel CONSTANT)

public:
    static constexpr std::chrono::milliseconds searchDelay{350};
    static constexpr std::chrono::milliseconds roomWait = std::chrono::seconds(30);

    explicit ContactPicker(ContactPickerEnvironment environment, QObject *parent = nullptr);
    ~ContactPicker() override;

    // The active account: a new one searches again and gets its own bridge status.
    void setClient(std::shared_ptr<Client> client);
    const std::shared_ptr<Client> &client() const { return client_; }

    const QString &text() const { return text_; }
    // Searches for the text (trimmed) in the current source.
    Q_INVOKABLE void search(const QString &text);
    // "Try again": the current text once more.
    Q_INVOKABLE void retry();
    // Chooses the app ("") or a login: the text empties, the login's kept contacts show.
    Q_INVOKABLE void selectLogin(const QString &loginId);

    QList<TelegramBridgeLogin> offeredLogins() const;
    QVariantList loginEntries() const;
    QVariantList choices() const;
    QString loginId() const { return login_ ? login_->id : QString(); }
    const std::optional<TelegramBridgeLogin> &login() const { return login_; }
    bool telegramMode() const { return login_.has_value(); }
    bool loading() const { return login_ ? telegramLoading_ : companyLoading_; }
    bool hasError() const;
    QString errorText() const;
    QString statusText() const;
    QString searchHint() const;
    QString sourceLine() const;
    static QString appLabel();

    // The people shown, as profiles (a Telegram contact's id stands as user id).
    QList<Profile> results() const;
    QVariantList rows() const;
    // The full contact of a shown id while a login is chosen.
    std::optional<TelegramContact> telegramContactFor(const QString &id) const;
    // Puts a colleague at the end of the company results (a contact just added).
    void showAddedColleague(const Profile &profile);
    // The app source has settled on a text that names a colleague who is neither found nor in
    // the contact book: the page offers to add them.
    bool offersAddContact() const;
    // The contact book's name of the colleague, empty when it has none.
    QString contactBookName(const QString &userId) const;
    bool companyLoading() const { return companyLoading_; }
    bool companyFailed() const { return bool(companyError_); }

    TelegramBridgeStatus *bridgeStatus() const { return status_.get(); }
    TelegramBridgeApi *bridgeApi() const { return status_ ? &status_->api() : nullptr; }

    // Ends when the client has the room; fails with TelegramBridgeCancelled when the page
    // closes first and with a TimeoutException after 30 s.
    QCoro::Task<void> waitForRoom(QString roomId);

    // The page went: searches stop, waits fail, the bridge client is closed.
    void close();
    bool closed() const { return closed_; }

signals:
    void changed();
    void pageClosed();

private:
    void attachBridgeStatus();
    void searchCompany(const QString &query);
    void searchTelegramSource(const QString &query);
    QCoro::Task<void> runCompany(quint64 generation, QString query);
    QCoro::Task<void> loadTelegramContacts(TelegramBridgeLogin login, quint64 generation);
    QCoro::Task<void> searchTelegram(TelegramBridgeLogin login, QString query, quint64 generation);
    void showTelegramError(quint64 generation);

    ContactPickerEnvironment env_;
    std::shared_ptr<Client> client_;
    std::unique_ptr<TelegramBridgeStatus> status_;
    std::optional<TelegramBridgeLogin> login_;
    QString text_;

    QList<Profile> companyResults_;
    AlternativeNames companyAlternativeNames_;
    std::exception_ptr companyError_;
    bool companyLoading_ = false;
    quint64 companyGeneration_ = 0;
    std::shared_ptr<void> companyTimer_;

    QHash<QString, QList<TelegramContact>> keptContacts_;
    QHash<QString, TelegramContact> contactsById_;
    QList<TelegramContact> telegramResults_;
    QString telegramError_;
    bool telegramLoading_ = false;
    quint64 telegramGeneration_ = 0;
    std::shared_ptr<void> telegramTimer_;

    bool closed_ = false;
};

} // namespace zv
