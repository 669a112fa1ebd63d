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

Draft readDraft(const SettingsStore &store, const QString &userId, const QString &roomId) {
    const bool legacy =
        !store.contains(draftKey(userId, roomId)) && store.contains(legacyDraftKey(roomId));
    const QString key = legacy ? legacyDraftKey(roomId) : draftKey(userId, roomId);
    const QString mentionsKey =
        legacy ? legacyDraftMentionsKey(roomId) : draftMentionsKey(userId, roomId);
    Draft draft;
    draft.text = store.getString(key).value_or(QString());
    draft.mentionsJson = store.getString(mentionsKey).value_or(QStringLiteral("[]"));
    return draft;
}

Draft loadDraft(SettingsStore &store, const QString &userId, const QString &roomId) {
    const Draft draft = readDraft(store, userId, roomId);
    if (!store.contains(draftKey(userId, roomId)) && store.contains(legacyDraftKey(roomId))) {
        // The old room-only draft belongs to whichever account opens the room first.
        runDetached(store.setString(draftMentionsKey(userId, roomId), draft.mentionsJson));
        runDetached(store.setString(draftKey(userId, roomId), draft.text));
        runDetached(store.remove(legacyDraftKey(roomId)));
        runDetached(store.remove(legacyDraftMentionsKey(roomId)));
    }
    return draft;
}

QCoro::Task<void> saveDraft(SettingsStore *store, QString userId, QString roomId, QString text,
                            QString mentionsJson) {
    if (!store) {
        co_return;
    }
    QCoro::Task<void> mentionsWritten =
        store->setString(draftMentionsKey(userId, roomId), std::move(mentionsJson));
    QCoro::Task<void> textWritten = store->setString(draftKey(userId, roomId), std::move(text));
    co_await std::move(mentionsWritten);
    co_await std::move(textWritten);
    DraftChanges::instance().notify(userId, roomId);
}

QCoro::Task<void> clearDraft(SettingsStore *store, QString userId, QString roomId) {
    if (!store) {
        co_return;
    }
    QCoro::Task<void> textRemoved = store->remove(draftKey(userId, roomId));
    QCoro::Task<void> mentionsRemoved = store->remove(draftMentionsKey(userId, roomId));
    co_await std::move(textRemoved);
    co_await std::move(mentionsRemoved);
    DraftChanges::instance().notify(userId, roomId);
}

DraftChanges &DraftChanges::instance() {
    static DraftChanges changes;
    return changes;
}

void DraftChanges::notify(const QString &userId, const QString &roomId) {
    ++notifications_;
    emit draftChanged(userId, roomId);
}

} // namespace zv
