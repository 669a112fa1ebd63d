#include "pages/chat/chat_composer.h"

#include "api/async.h"
#include "api/clock.h"
#include "api/logger.h"
#include "api/matrix_id.h"
#include "api/matrix_names.h"
#include "encryption/check_member_keys_before_send.h"
#include "message_view/message_actions.h"
#include "pages/chat/chat_drafts.h"
#include "pages/chat/composer_input.h"
#include "room/event_texts.h"
#include "room/mention_capture_room.h"
#include "room/room.h"
#include "room/slash_command_line.h"
#include "room/timeline.h"
#include "room/timeline_display.h"
#include "services/app_setting.h"
#include "services/l10n.h"
#include "services/settings_store.h"

#include <QJsonArray>
#include <QPointer>
#include <QScopeGuard>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <chrono>

namespace zv {

namespace {

using namespace std::chrono_literals;

constexpr auto draftSaveDelay = 500ms;
constexpr auto typingStopDelay = 2s;
constexpr auto typingRefreshDelay = 30s;
constexpr qint64 typingTimeoutMs = 30000;

// The file name of a media message: "filename", else its body.
QString mediaFileNameOf(const Event &event) {
    const QString fileName = event.content.value(QStringLiteral("filename")).toString();
    return fileName.isEmpty() ? bodyText(event, {.hideReply = true}) : fileName;
}

// A media content with a new caption; a blank caption brings back the file name as the body.
QJsonObject buildCaptionEditContent(const QJsonObject &media, const QJsonObject &caption,
                                    const QString &fileName) {
    QJsonObject content = media;
    for (const QString &key :
         {QStringLiteral("body"), QStringLiteral("format"), QStringLiteral("formatted_body"),
          contentKey::mentions, contentKey::relatesTo, contentKey::newContent}) {
        content.remove(key);
    }
    content.insert(QStringLiteral("filename"), fileName);
    const QJsonValue body = caption.value(QStringLiteral("body"));
    if (!body.isString() || body.toString().trimmed().isEmpty()) {
        content.insert(QStringLiteral("body"), fileName);
        return content;
    }
    for (const QString &key : {QStringLiteral("body"), QStringLiteral("format"),
                               QStringLiteral("formatted_body"), contentKey::mentions}) {
        if (caption.contains(key)) {
            content.insert(key, caption.value(key));
        }
    }
    return content;
}

// Only "/me" and "/plain" (any case) run as commands; every other slash text is sent as typed.
bool runsAsCommand(const QString &text) {
    const std::optional<SlashCommandLine> line = splitSlashCommand(text);
    return line && (line->word == QLatin1String("me") || line->word == QLatin1String("plain"));
}

// The one-line preview of a reply or edit target.
QString previewLine(const Event &shown) {
    return toDisplayText(shown, AppEventLocalizations(), {.hideReply = true})
        .trimmed()
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
}

} // namespace

ChatComposer::ChatComposer(const ChatPageEnvironment &environment, QString roomId,
                           ChatComposerContext context, QObject *parent)
    : MentionTextController(parent)
    , environment_(environment)
    , roomId_(std::move(roomId))
    , context_(std::move(context)) {}

ChatComposer::~ChatComposer() {
    close();
}

bool ChatComposer::isEditingMedia() const {
    return editEvent_ && isCaptionedMedia(*editEvent_);
}

QString ChatComposer::editPreview() const {
    if (!editEvent_) {
        return {};
    }
    const std::shared_ptr<Timeline> timeline = context_.timeline();
    const Event shown = timeline ? editEvent_->displayVersion(*timeline) : *editEvent_;
    if (isCaptionedMedia(shown)) {
        return fileCaption(shown).value_or(QString());
    }
    return previewLine(shown);
}

QString ChatComposer::replySenderName() const {
    if (!replyTo_) {
        return {};
    }
    const std::shared_ptr<Room> current = context_.room();
    return current ? displayName(current->memberOrPlaceholder(replyTo_->sender)) : replyTo_->sender;
}

QString ChatComposer::replyPreview() const {
    if (!replyTo_) {
        return {};
    }
    const std::shared_ptr<Timeline> timeline = context_.timeline();
    return previewLine(timeline ? replyTo_->displayVersion(*timeline) : *replyTo_);
}

// ---- Targets ----

void ChatComposer::replyTo(Event event) {
    replyTo_ = std::move(event);
    emit targetsChanged();
}

void ChatComposer::cancelReply() {
    replyTo_.reset();
    emit targetsChanged();
}

void ChatComposer::startEdit(const Event &event) {
    const std::shared_ptr<Timeline> timeline = context_.timeline();
    if (!timeline) {
        return;
    }
    if (!editEvent_) {
        savedText_ = text();
        savedMentionsJson_ = mentionsJson();
    }
    editEvent_ = event;
    const Event shown = event.displayVersion(*timeline);
    const QString edited = isCaptionedMedia(shown) ? fileCaption(shown).value_or(QString())
                                                   : bodyText(shown, {.hideReply = true});
    setValue(edited);
    restoreMentions(QStringLiteral("[]"));
    placeEditMentions(shown);
    emit targetsChanged();
}

void ChatComposer::cancelEdit() {
    setValue(savedText_);
    restoreMentions(savedMentionsJson_);
    savedText_.clear();
    savedMentionsJson_ = QStringLiteral("[]");
    editEvent_.reset();
    emit targetsChanged();
    // The text back in the composer is the draft again.
    saveDraftSoon(text());
}

void ChatComposer::cancelReplyAndEdit() {
    const bool editing = editEvent_.has_value();
    if (editing) {
        setValue(savedText_);
        restoreMentions(savedMentionsJson_);
        savedText_.clear();
        savedMentionsJson_ = QStringLiteral("[]");
    }
    replyTo_.reset();
    editEvent_.reset();
    emit targetsChanged();
    if (editing) {
        saveDraftSoon(text());
    }
}

void ChatComposer::resetTargets() {
    replyTo_.reset();
    editEvent_.reset();
    savedText_.clear();
    savedMentionsJson_ = QStringLiteral("[]");
    emit targetsChanged();
}

void ChatComposer::placeEditMentions(const Event &shown) {
    const std::shared_ptr<Room> current = context_.room();
    if (!current) {
        return;
    }
    const QString &composed = text();
    QList<MentionRange> ranges;
    const QJsonArray ids = shown.content.value(contentKey::mentions)
                               .toObject()
                               .value(QStringLiteral("user_ids"))
                               .toArray();
    for (const QJsonValue &id : ids) {
        if (!id.isString()) {
            continue;
        }
        const QString userId = id.toString();
        const RoomEvent *state = current->stateEvent(eventType::roomMember, userId);
        const RoomMember member = state ? RoomMember::fromStateEvent(*state, current.get())
                                        : RoomMember::fromProfile(userId, current.get());
        if (!state && isValidMatrixId(userId)) {
            auto look = [](std::shared_ptr<Room> room, QString userId) -> QCoro::Task<void> {
                co_await room->requestMember(std::move(userId), true);
            };
            runDetached(look(current, userId));
        }
        const QString mention = QLatin1Char('@') + displayName(member);
        // Namesakes take the occurrences in the order the message lists them.
        qsizetype start = composed.indexOf(mention);
        while (start >= 0 && std::any_of(ranges.cbegin(), ranges.cend(),
                                         [&](const MentionRange &r) { return r.start == start; })) {
            start = composed.indexOf(mention, start + 1);
        }
        if (start >= 0) {
            ranges.append({int(start), int(start + mention.size()), userId});
        }
    }
    std::sort(ranges.begin(), ranges.end(),
              [](const MentionRange &a, const MentionRange &b) { return a.start < b.start; });
    for (const MentionRange &range : std::as_const(ranges)) {
        addMention(range.start, range.end, range.mxid);
    }
}

// ---- Input, drafts and typing ----

void ChatComposer::restoreDraft() {
    if (!environment_.store) {
        return;
    }
    const Draft draft = loadDraft(*environment_.store, environment_.ownUserId(), roomId_);
    if (draft.text.isEmpty()) {
        return;
    }
    setValue(draft.text);
    // A damaged mentions text loses the links, never the text.
    if (!restoreMentions(draft.mentionsJson)) {
        Logger::instance().warning(QStringLiteral("Stored draft mentions could not be read"));
    }
}

void ChatComposer::edited(const QString &edited, int cursorPosition) {
    const bool same = edited == text();
    setValue(edited, cursorPosition, cursorPosition);
    if (!same) {
        onInputChanged(edited);
    }
}

void ChatComposer::typeText(const QString &typed) {
    setValue(typed);
    onInputChanged(typed);
}

void ChatComposer::saveDraftSoon(const QString &composed) {
    draftTimer_.cancel();
    pendingDraftSave_ = [store = environment_.store, userId = environment_.ownUserId(),
                         roomId = roomId_, composed, mentions = mentionsJson()] {
        runDetached(saveDraft(store, userId, roomId, composed, mentions));
    };
    const QPointer<ChatComposer> self(this);
    draftTimer_.handle = environment_.clock->callAfter(draftSaveDelay, [self] {
        if (self && self->pendingDraftSave_) {
            auto save = std::move(self->pendingDraftSave_);
            self->pendingDraftSave_ = nullptr;
            self->draftTimer_.cancel();
            save();
        }
    });
}

void ChatComposer::onInputChanged(const QString &typed) {
    // An edit's text is never the draft: the draft stays what was typed before the edit, so a
    // page closed mid-edit opens again with it.
    if (!editEvent_) {
        saveDraftSoon(typed);
    }
    const QPointer<ChatComposer> self(this);
    if (!environment_.typingNotifications.value_or(
            getSetting<bool>(AppSetting::sendTypingNotifications, environment_.store))) {
        return;
    }
    typingStopTimer_.handle = environment_.clock->callAfter(typingStopDelay, [self] {
        if (self && !self->closed_) {
            self->typingStopTimer_.cancel();
            self->typingSent_ = false;
            self->setTyping(false);
        }
    });
    if (!typingRefreshTimer_) {
        typingRefreshTimer_.handle = environment_.clock->callAfter(typingRefreshDelay, [self] {
            if (self) {
                self->typingRefreshTimer_.cancel();
                self->typingSent_ = false;
            }
        });
    }
    if (!typingSent_) {
        typingSent_ = true;
        setTyping(true, typingTimeoutMs);
    }
}

void ChatComposer::flushPendingDraft() {
    if (draftTimer_ && pendingDraftSave_) {
        draftTimer_.cancel();
        auto save = std::move(pendingDraftSave_);
        pendingDraftSave_ = nullptr;
        save();
    }
}

void ChatComposer::setTyping(bool typing, std::optional<qint64> timeout) {
    if (const std::shared_ptr<Room> current = context_.room()) {
        runDetached(current->setTyping(typing, timeout));
    }
}

void ChatComposer::stopTyping() {
    if (typingSent_) {
        typingStopTimer_.cancel();
        typingSent_ = false;
        setTyping(false);
    }
}

void ChatComposer::insertText(const QString &inserted) {
    const TextSelection next =
        insertTextAtSelection({text(), selectionStart(), selectionEnd()}, inserted);
    setValue(next.text, next.start, next.end);
    onInputChanged(next.text);
}

QCoro::Task<void> ChatComposer::insertMentionOf(QString userId) {
    const QPointer<ChatComposer> self(this);
    const std::shared_ptr<Room> current = context_.room();
    if (!current || !isValidMatrixId(userId)) {
        co_return;
    }
    // Members that sent nothing loaded are not in memory: ask the store (or server).
    std::optional<RoomMember> member = co_await current->requestMember(userId, true, false);
    if (!self || self->closed_) {
        co_return;
    }
    const QString label =
        QLatin1Char('@') + displayName(member ? *member : current->memberOrPlaceholder(userId));
    const int start = selectionStart();
    const TextSelection next =
        insertTextAtSelection({text(), selectionStart(), selectionEnd()}, label + ' ');
    setValue(next.text, next.start, next.end);
    addMention(start, start + int(label.size()), userId);
    onInputChanged(next.text);
}

void ChatComposer::deleteBeforeCursor() {
    const QString &composed = text();
    int start = selectionStart();
    int end = selectionEnd();
    if (start < 0 || end < 0 || start > composed.size() || end > composed.size()) {
        start = end = int(composed.size());
    }
    if (start > end) {
        std::swap(start, end);
    }
    if (start == end) {
        if (start == 0) {
            return;
        }
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, composed);
        graphemes.setPosition(start);
        start = int(graphemes.toPreviousBoundary());
        if (start < 0) {
            start = end - 1;
        }
    }
    QString next = composed;
    next.remove(start, end - start);
    setValue(next, start, start);
    onInputChanged(next);
}

// ---- Sending ----

void ChatComposer::sendText(const QString &composed, std::optional<Event> replyTo,
                            std::optional<QString> editEventId) {
    const std::shared_ptr<Room> current = context_.room();
    if (!current) {
        return;
    }
    SendTextMessageOptions options;
    options.parseCommands = runsAsCommand(composed);
    options.inReplyTo = std::move(replyTo);
    options.editEventId = std::move(editEventId);
    auto run = [](std::shared_ptr<Room> room, QString text,
                  SendTextMessageOptions options) -> QCoro::Task<void> {
        co_await room->sendTextMessage(std::move(text), std::move(options));
    };
    runDetached(run(current, composed, std::move(options)));
}

QCoro::Task<void> ChatComposer::sendNow() {
    const QPointer<ChatComposer> self(this);
    const std::shared_ptr<Room> current = context_.room();
    // A second Enter while a send waits would send the same message again.
    if (!current || closed_ || sending_) {
        co_return;
    }
    sending_ = true;
    const auto sendEnded = qScopeGuard([self] {
        if (self) {
            self->sending_ = false;
        }
    });
    // Identities seen for the first time are pinned before anything goes out to them. When
    // that fails nothing is sent and the composer keeps the message.
    const bool pinned = co_await pinUnverifiedIdentitiesBeforeSend(current);
    if (!self || self->closed_) {
        co_return;
    }
    if (!pinned) {
        emit errorReported(qtTrId("actionFailed"));
        co_return;
    }
    if (text().trimmed().isEmpty() && !isEditingMedia()) {
        co_return;
    }
    if (isEditingMedia() && !context_.timeline()) {
        // A caption edit needs the timeline's newest caption: wait for a load in progress
        // rather than drop the edit. The user may end or change the edit meanwhile, which
        // frees the target: hold a copy, and send only when the same edit is still open.
        const QString targetId = editEvent_->eventId;
        co_await context_.waitUntilLoaded();
        if (!self || self->closed_ || !self->editEvent_ || self->editEvent_->eventId != targetId ||
            !self->isEditingMedia()) {
            co_return;
        }
        if (!context_.timeline()) {
            emit errorReported(qtTrId("actionFailed"));
            co_return;
        }
    }
    draftTimer_.cancel();
    pendingDraftSave_ = nullptr;
    runDetached(clearDraft(environment_.store, environment_.ownUserId(), roomId_));
    stopTyping();
    const std::optional<Event> reply = replyTo_;
    const std::optional<Event> target = editEvent_;
    const std::optional<QString> editId = target ? std::optional(target->eventId) : std::nullopt;
    if (!isEditingMedia()) {
        const QString composed = text();
        if (ranges().isEmpty()) {
            sendText(composed, reply, editId);
        } else {
            const auto stamp = environment_.clock->now().toMSecsSinceEpoch() * 1000;
            auto [withPlaceholders, table] = textWithPlaceholders(0, int(composed.size()), stamp);
            MentionCaptureRoom capture(*current, table);
            // The capture only shapes the content: a "/me" or "/plain" line gets the content
            // its command would send.
            QString captured = withPlaceholders;
            SendTextMessageOptions options;
            options.inReplyTo = reply;
            if (runsAsCommand(withPlaceholders)) {
                const SlashCommandLine line = *splitSlashCommand(withPlaceholders);
                captured = line.msg;
                if (line.word == QLatin1String("me")) {
                    options.msgtype = msgType::emote;
                } else {
                    options.parseMarkdown = false;
                }
            }
            capture.sendTextMessage(captured, options);
            if (capture.content) {
                SendEventOptions options;
                options.inReplyTo = reply;
                options.editEventId = editId;
                auto run = [](std::shared_ptr<Room> room, QJsonObject content,
                              SendEventOptions options) -> QCoro::Task<void> {
                    co_await room->sendEvent(std::move(content), std::move(options));
                };
                runDetached(run(current, *capture.content, options));
            }
        }
    } else if (!sendCaptionEdit(*target)) {
        co_return;
    }
    setValue(savedText_, 0, 0);
    restoreMentions(savedMentionsJson_);
    resetTargets();
    // An edit started over unsent text: that text is the draft again.
    if (!text().isEmpty()) {
        saveDraftSoon(text());
    }
}

bool ChatComposer::sendCaptionEdit(const Event &target) {
    const std::shared_ptr<Room> current = context_.room();
    const std::shared_ptr<Timeline> timeline = context_.timeline();
    if (!current || !timeline) {
        return false;
    }
    const Event shown = target.displayVersion(*timeline);
    const QString composed = text();
    qsizetype lead = 0;
    while (lead < composed.size() && composed[lead].isSpace()) {
        ++lead;
    }
    qsizetype end = composed.size();
    while (end > lead && composed[end - 1].isSpace()) {
        --end;
    }
    QJsonObject caption{{QStringLiteral("body"), QString()}};
    if (lead < end) {
        const auto stamp = environment_.clock->now().toMSecsSinceEpoch() * 1000;
        auto [withPlaceholders, table] = textWithPlaceholders(int(lead), int(end), stamp);
        MentionCaptureRoom capture(*current, table);
        capture.sendTextMessage(withPlaceholders);
        caption = capture.content.value_or(QJsonObject{{QStringLiteral("body"), withPlaceholders}});
    }
    const QString currentCaption = fileCaption(shown).value_or(QString()).trimmed();
    if (caption.value(QStringLiteral("body")).toString() == currentCaption) {
        return true;
    }
    SendEventOptions options;
    options.editEventId = target.eventId;
    const QJsonObject content =
        buildCaptionEditContent(shown.content, caption, mediaFileNameOf(shown));
    auto run = [](std::shared_ptr<Room> room, QJsonObject content,
                  SendEventOptions options) -> QCoro::Task<void> {
        co_await room->sendEvent(std::move(content), std::move(options));
    };
    runDetached(run(current, content, options));
    return true;
}

// ---- Shut-down ----

void ChatComposer::close() {
    if (closed_) {
        return;
    }
    closed_ = true;
    flushPendingDraft();
    typingStopTimer_.cancel();
    typingRefreshTimer_.cancel();
    if (typingSent_) {
        typingSent_ = false;
        setTyping(false);
    }
}

} // namespace zv
