#pragma once

#include <QObject>
#include <QString>
#include <qcorotask.h>

namespace zv {

class SettingsStore;

// Drafts are kept per account and room: two accounts signed in to the same room each keep
// their own. Drafts stored by older versions under the room alone are moved on first read.
// The chat page and the chat list both go through these functions, never through the keys.
QString draftKey(const QString &userId, const QString &roomId);
QString draftMentionsKey(const QString &userId, const QString &roomId);
QString legacyDraftKey(const QString &roomId);
QString legacyDraftMentionsKey(const QString &roomId);

struct Draft {
    QString text;
    // "[]" when none was stored.
    QString mentionsJson = QStringLiteral("[]");
};

// The stored draft without changing the store: the account's, else one of an older version.
Draft readDraft(const SettingsStore &store, const QString &userId, const QString &roomId);
// The stored draft; a draft under the room-only keys is moved to the account's keys.
Draft loadDraft(SettingsStore &store, const QString &userId, const QString &roomId);
// Both change the store's memory before they first wait, so that whichever is called last
// wins even while the other's disk write still runs: a message sent while its draft is being
// saved leaves no draft behind.
QCoro::Task<void> saveDraft(SettingsStore *store, QString userId, QString roomId, QString text,
                            QString mentionsJson);
QCoro::Task<void> clearDraft(SettingsStore *store, QString userId, QString roomId);

// Tells the chat list that an account's draft of a room changed.
class DraftChanges : public QObject {
    Q_OBJECT
public:
    static DraftChanges &instance();
    int notifications() const { return notifications_; }
    void notify(const QString &userId, const QString &roomId);

signals:
    void draftChanged(const QString &userId, const QString &roomId);

private:
    int notifications_ = 0;
};

} // namespace zv
