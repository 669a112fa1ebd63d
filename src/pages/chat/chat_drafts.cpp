#include "pages/chat/chat_drafts.h"

#include "api/async.h"
#include "services/settings_store.h"

namespace zv {

QString draftKey(const QString &userId, const QString &roomId) {
    return QStringLiteral("draft_") + userId + QLatin1Char('_') + roomId;
}

QString draftMentionsKey(const QString &userId, const QString &roomId) {
    return QStringLiteral("draft_mentions_") + userId + QLatin1Char('_') + roomId;
}

QString legacyDraftKey(const QString &roomId) {
    return QStringLiteral("draft_") + roomId;
}

QString legacyDraftMentionsKey(const QString &roomId) {
    return QStringLiteral("draft_mentions_") + roomId;
}

Draft loadDraft(SettingsStore &store, const QString &userId, const QString &roomId) {
    Draft draft;
    const QString key = draftKey(userId, roomId);
    const QString mentionsKey = draftMentionsKey(userId, roomId);
    if (!store.contains(key) && store.contains(legacyDraftKey(roomId))) {
        // The old room-only draft belongs to whichever account opens the room first.
        const QString text = store.getString(legacyDraftKey(roomId)).value_or(QString());
        const QString mentions =
            store.getString(legacyDraftMentionsKey(roomId)).value_or(QStringLiteral("[]"));
        runDetached(store.setString(mentionsKey, mentions));
        runDetached(store.setString(key, text));
        runDetached(store.remove(legacyDraftKey(roomId)));
        runDetached(store.remove(legacyDraftMentionsKey(roomId)));
    }
    draft.text = store.getString(key).value_or(QString());
    draft.mentionsJson = store.getString(mentionsKey).value_or(QStringLiteral("[]"));
    return draft;
}

QCoro::Task<void> saveDraft(SettingsStore *store, QString userId, QString roomId, QString text,
                            QString mentionsJson) {
    if (!store) {
        co_return;
    }
    co_await store->setString(draftMentionsKey(userId, roomId), mentionsJson);
    co_await store->setString(draftKey(userId, roomId), text);
    DraftChanges::instance().notify(roomId);
}

QCoro::Task<void> clearDraft(SettingsStore *store, QString userId, QString roomId) {
    if (!store) {
        co_return;
    }
    co_await store->remove(draftKey(userId, roomId));
    co_await store->remove(draftMentionsKey(userId, roomId));
    DraftChanges::instance().notify(roomId);
}

DraftChanges &DraftChanges::instance() {
    static DraftChanges changes;
    return changes;
}

void DraftChanges::notify(const QString &roomId) {
    ++notifications_;
    emit draftChanged(roomId);
}

} // namespace zv
