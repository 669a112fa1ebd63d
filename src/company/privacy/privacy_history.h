#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace zv {

class Client;
class SharedOperation;
struct Event;

inline const QString privacyHistoryAccountDataType = QStringLiteral("com.zavivari.privacy_history");

// What the privacy rules remember of an account, in its account data so that every device
// knows it: the direct chats the user wrote in and the blocked calls already declined (the
// newest 200). One per client, a child of it.
class PrivacyHistory : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype maxBlockedCalls = 200;

    static PrivacyHistory &of(Client &client);

    // Merges in both lists of the account data when it changed since it was last read.
    void load();
    const QStringList &rooms() const { return rooms_; }
    const QStringList &blockedCalls() const { return blockedCalls_; }

    // Whether the user wrote in the direct chat, on any device.
    bool hasWrittenIn(const QString &roomId);
    // The user's own sent message in a direct chat with a colleague person: the chat is
    // written in from now on, which is saved when it is new.
    void noteMessageSent(const Event &event);

    // Remembers the ring as declined (room id "/" event id); saves only when it is new, and
    // then keeps the newest maxBlockedCalls. Saves run one after the other.
    QCoro::Task<void> recordBlockedCall(Event event);
    bool isBlockedCall(const Event &event);

private:
    explicit PrivacyHistory(Client &client);

    // Puts the lists into the local account data at once and writes them after the saves
    // before.
    QCoro::Task<void> saveLists();
    static QCoro::Task<void> save(QPointer<PrivacyHistory> self,
                                  std::shared_ptr<SharedOperation> previous, QStringList rooms,
                                  QStringList blockedCalls);

    Client &client_;
    QStringList rooms_;
    // The same rooms for the lookups of every chat list rebuild.
    QSet<QString> roomSet_;
    QStringList blockedCalls_;
    std::optional<QJsonObject> lastContent_;
    std::shared_ptr<SharedOperation> lastSave_;
};

} // namespace zv
