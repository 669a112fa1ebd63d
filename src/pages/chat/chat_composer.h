#pragma once

#include "pages/chat/chat_page_environment.h"
#include "pages/chat/mention_text_controller.h"
#include "room/event.h"

#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Room;
class Timeline;

// What the composer reads of the page it belongs to.
struct ChatComposerContext {
    std::function<std::shared_ptr<Room>()> room;
    // The open timeline, none while it loads.
    std::function<std::shared_ptr<Timeline>()> timeline;
    // Completes when the first timeline load has ended.
    std::function<QCoro::Task<void>()> waitUntilLoaded;
};

// The composer of one chat: the text with its mentions, the draft kept while the user types,
// the typing notices, the message replied to or edited, and the send. The page routes keys and
// decides which events may be replied to or edited; the composer does the rest.
// The base is named with its namespace: QML's type registration finds it only so, and views
// then see the text properties too.
class ChatComposer : public zv::MentionTextController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the chat page controller")
    Q_PROPERTY(bool editing READ editing NOTIFY targetsChanged)
    Q_PROPERTY(bool editingMedia READ isEditingMedia NOTIFY targetsChanged)
    Q_PROPERTY(QString editPreview READ editPreview NOTIFY targetsChanged)
    Q_PROPERTY(bool replying READ replying NOTIFY targetsChanged)
    Q_PROPERTY(QString replySenderName READ replySenderName NOTIFY targetsChanged)
    Q_PROPERTY(QString replyPreview READ replyPreview NOTIFY targetsChanged)

public:
    // `environment` outlives the composer (the page holds both).
    ChatComposer(const ChatPageEnvironment &environment, QString roomId,
                 ChatComposerContext context, QObject *parent = nullptr);
    ~ChatComposer() override;

    bool editing() const { return editEvent_.has_value(); }
    bool isEditingMedia() const;
    QString editPreview() const;
    bool replying() const { return replyTo_.has_value(); }
    QString replySenderName() const;
    QString replyPreview() const;
    const std::optional<Event> &replyTarget() const { return replyTo_; }
    const std::optional<Event> &editTarget() const { return editEvent_; }

    // The draft stored for the room, when there is one.
    void restoreDraft();
    // The field's text changed (typed, pasted, or set by the page).
    Q_INVOKABLE void edited(const QString &text, int cursorPosition);
    // The text changed as the user's typing: the draft is saved soon and typing is announced.
    void onInputChanged(const QString &text);
    // Replaces the text as typing would.
    void typeText(const QString &text);
    Q_INVOKABLE void insertText(const QString &text);
    // Inserts a member's mention ("@" + display name) at the caret.
    QCoro::Task<void> insertMentionOf(QString userId);
    // The emoji panel's Delete: removes the selection, else the whole character before the caret.
    Q_INVOKABLE void deleteBeforeCursor();

    void replyTo(Event event);
    Q_INVOKABLE void cancelReply();
    // Puts the event's text (a caption for media) in the composer; the text typed so far comes
    // back when the edit is cancelled or sent.
    void startEdit(const Event &event);
    Q_INVOKABLE void cancelEdit();
    // The reply and edit bar's Close, in one change: an edit gives back the text and mentions
    // the composer held before it (caret at the end); a reply leaves the text as it is.
    Q_INVOKABLE void cancelReplyAndEdit();

    // Sends the text, the reply or the edit. Nothing goes out (and the text stays) while the
    // members' new identities cannot be pinned; a call while another send waits does nothing.
    QCoro::Task<void> sendNow();

    // Withdraws a typing notice that was sent.
    void withdrawTyping() { stopTyping(); }
    // Saves a waiting draft and withdraws typing.
    void close();

signals:
    void targetsChanged();
    // A failure the user should see.
    void errorReported(const QString &text);

private:
    struct Timer {
        std::shared_ptr<void> handle;
        explicit operator bool() const { return bool(handle); }
        void cancel() { handle.reset(); }
    };

    // Stores the composer's text and mentions as the draft 500 ms from now, unless it changes.
    void saveDraftSoon(const QString &composed);
    void flushPendingDraft();
    void setTyping(bool typing, std::optional<qint64> timeout = std::nullopt);
    void stopTyping();
    // Links the mentions of the edited message ("m.mentions") to their text in the composer.
    void placeEditMentions(const Event &shown);
    // False when no timeline is loaded to read the current caption from.
    bool sendCaptionEdit(const Event &target);
    void sendText(const QString &text, std::optional<Event> replyTo,
                  std::optional<QString> editEventId);
    void resetTargets();

    const ChatPageEnvironment &environment_;
    QString roomId_;
    ChatComposerContext context_;
    bool closed_ = false;
    // A send is under way (it may wait for the identity check or the timeline).
    bool sending_ = false;

    std::optional<Event> replyTo_;
    std::optional<Event> editEvent_;
    QString savedText_;
    QString savedMentionsJson_ = QStringLiteral("[]");

    Timer draftTimer_;
    std::function<void()> pendingDraftSave_;
    bool typingSent_ = false;
    Timer typingStopTimer_;
    Timer typingRefreshTimer_;
};

} // namespace zv
