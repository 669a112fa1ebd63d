#pragma once

#include "api/cached_stream_controller.h"
#include "api/clock.h"
#include "message_view/audio_playback.h"
#include "message_view/developer_roles.h"
#include "message_view/formatted_message_cache.h"
#include "message_view/formatted_message_renderer.h"
#include "message_view/image_size.h"
#include "message_view/map_view_state.h"
#include "message_view/message_item.h"
#include "message_view/poll_tile.h"
#include "room/event.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Timeline;

// One picture of an album's grid.
struct AlbumCell {
    Q_GADGET
    QML_VALUE_TYPE(albumCell)
    Q_PROPERTY(QString eventId MEMBER eventId)
    Q_PROPERTY(qreal x MEMBER x)
    Q_PROPERTY(qreal y MEMBER y)
    Q_PROPERTY(qreal width MEMBER width)
    Q_PROPERTY(qreal height MEMBER height)
    // The picture ("" for a file the homeserver does not hold) and its placeholder.
    Q_PROPERTY(QString source MEMBER source)
    Q_PROPERTY(QString blurhash MEMBER blurhash)
    // The local copy of a picture still being sent (a video's thumbnail), "" once it went.
    Q_PROPERTY(QString localSource MEMBER localSource)
    Q_PROPERTY(bool video MEMBER video)
    Q_PROPERTY(bool sending MEMBER sending)
    Q_PROPERTY(bool failed MEMBER failed)
    Q_PROPERTY(bool compressing MEMBER compressing)
    // Shown whole inside the cell (letterboxed) rather than cropped to fill it.
    Q_PROPERTY(bool contain MEMBER contain)

public:
    QString eventId;
    qreal x = 0;
    qreal y = 0;
    qreal width = 0;
    qreal height = 0;
    QString source;
    QString blurhash;
    QString localSource;
    bool video = false;
    bool sending = false;
    bool failed = false;
    bool compressing = false;
    bool contain = false;

    bool operator==(const AlbumCell &) const = default;
};

// The grid of an album: its size, one cell per picture and the first caption.
struct AlbumGrid {
    Q_GADGET
    QML_VALUE_TYPE(albumGrid)
    Q_PROPERTY(qreal width MEMBER width)
    Q_PROPERTY(qreal height MEMBER height)
    Q_PROPERTY(QList<zv::AlbumCell> cells MEMBER cells)
    Q_PROPERTY(QString caption MEMBER caption)

public:
    qreal width = 0;
    qreal height = 0;
    QList<AlbumCell> cells;
    QString caption;

    bool operator==(const AlbumGrid &) const = default;
};

// One page of the full-window media viewer.
struct MediaViewerPage {
    Q_GADGET
    QML_VALUE_TYPE(mediaViewerPage)
    Q_PROPERTY(QString eventId MEMBER eventId)
    Q_PROPERTY(bool video MEMBER video)
    // The picture's full source, or a video's thumbnail ("" without one).
    Q_PROPERTY(QString source MEMBER source)
    Q_PROPERTY(QString blurhash MEMBER blurhash)
    // The content's size, 0 when it gives none.
    Q_PROPERTY(int width MEMBER width)
    Q_PROPERTY(int height MEMBER height)
    Q_PROPERTY(QString senderName MEMBER senderName)
    Q_PROPERTY(QString senderAvatarUrl MEMBER senderAvatarUrl)
    Q_PROPERTY(QString time MEMBER time)

public:
    QString eventId;
    bool video = false;
    QString source;
    QString blurhash;
    int width = 0;
    int height = 0;
    QString senderName;
    QString senderAvatarUrl;
    QString time;

    bool operator==(const MediaViewerPage &) const = default;
};

// The clock of the room's client, which the views' times and limits run on; the system's for
// no room or a room without a client.
Clock &clockOfRoom(const Room *room);

// What the message delegates of one open chat draw, worked out from its timeline: the
// item kind, grouping and corners, the content tile, the time badge, reactions, the reply
// quote and the link preview; and the actions those views offer. Icons are named by their
// Material names.
class MessageDisplay : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the chat page controller")
    // Moves on every change that may alter what an item shows; views bind to it.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    // Who of the chat's account wears the "Developer" badge by the name.
    Q_PROPERTY(zv::DeveloperRoles *developerRoles READ developerRoles CONSTANT)
    // The app's one audio player, which the audio tiles follow.
    Q_PROPERTY(zv::AudioPlayback *audioPlayback READ audioPlayback CONSTANT)
    // The page showing the items is the current one of its navigator: nothing was pushed over
    // it. True for items shown outside a routed page.
    Q_PROPERTY(bool pageCurrent READ pageCurrent NOTIFY pageCurrentChanged)

public:
    explicit MessageDisplay(QObject *parent = nullptr);
    ~MessageDisplay() override;

    void setTimeline(std::shared_ptr<Timeline> timeline);
    const std::shared_ptr<Timeline> &timeline() const { return timeline_; }
    // Formatted bodies are drawn as HTML (the renderHtml setting); else their plain body.
    void setRenderHtml(bool renderHtml);
    // Highlights the code of the messages; the process's one by default, none for no colours.
    void setCodeHighlighter(CodeHighlighter *highlighter);
    // Where message texts are drawn and kept; the process's one by default.
    void setFormattedMessageCache(FormattedMessageCache *cache);
    // Message texts the chat page draws enlarged (2.5 times the body size, no link preview).
    void setEnlargedBodies(const QSet<QString> &bodies);
    // The timeline's events or the room's receipts changed.
    void refresh();
    // Runs the actions whose failure the user is told about in a dialog (votes and the end of
    // a poll); without one they run in the background and a failure is actionFailed.
    void setDialogActionRunner(std::function<void(std::function<QCoro::Task<void>()>)> runner) {
        dialogActionRunner_ = std::move(runner);
    }
    int revision() const { return revision_; }
    bool pageCurrent() const { return pageCurrent_; }
    void setPageCurrent(bool current);
    AudioPlayback *audioPlayback() const { return audioPlayback_; }
    // The app's own by default.
    void setAudioPlayback(AudioPlayback *playback) { audioPlayback_ = playback; }
    DeveloperRoles *developerRoles() { return &developerRoles_; }
    // Whether a drawing of the event's text is under way (its item shows the plain text or
    // an older drawing until itemRendered).
    bool drawing(const QString &eventId) const;

    // Everything one timeline item shows. `older` and `newer` are the events drawn directly
    // above and below it ("" for none); `maxWidth` is the bubble's largest width.
    Q_INVOKABLE zv::MessageItem item(const QString &eventId, const QString &olderEventId,
                                     const QString &newerEventId, bool compactLight,
                                     const QColor &textColor, const QColor &linkColor,
                                     qreal maxWidth) const;

    // The grid of an album of 2 to 10 pictures (empty for any other count).
    Q_INVOKABLE zv::AlbumGrid album(const QStringList &eventIds, qreal availableWidth) const;
    // The grid of a case's pictures and videos (the first ten): one fills the width at its
    // own ratio, 120 to 420 high; more are laid out as an album of the whole width.
    Q_INVOKABLE zv::AlbumGrid caseMedia(const QStringList &eventIds, qreal availableWidth) const;

    // A link of the rendered text ("zv:link/0", "zv:user/0", "zv:task/3", "zv:spoiler/0",
    // "zv:details/0") was activated.
    Q_INVOKABLE void activateLink(const QString &eventId, const QString &link);
    // Removes the own reaction with the key, else reacts with it.
    Q_INVOKABLE void toggleReaction(const QString &eventId, const QString &key);
    Q_INVOKABLE void resend(const QString &eventId);
    // Deletes a message whose sending failed.
    Q_INVOKABLE void cancelSend(const QString &eventId);
    // The preview of a page once the homeserver has described it (empty until then, and for
    // a page without one); asks for it on first use.
    Q_INVOKABLE zv::LinkPreview linkPreview(const QString &url);
    // The poll of the event as its tile shows it, its question drawn in the colours. The first
    // call asks the server for the poll's votes and end that the loaded events lack.
    Q_INVOKABLE zv::PollTileState pollTile(const QString &eventId,
                                           const QColor &textColor = QColor(),
                                           const QColor &linkColor = QColor()) const;
    // Taps the answer: the own vote changes as nextPollSelection says and is sent.
    Q_INVOKABLE void votePoll(const QString &eventId, const QString &answerId);
    Q_INVOKABLE void endPoll(const QString &eventId);
    // The full picture of an image message, for the picture viewer (pictureViewRequested):
    // the file itself, not the tile's thumbnail, from the caches when it is there (a picture
    // the user sent is kept from its upload). Nothing for a picture still being sent.
    Q_INVOKABLE void openPicture(const QString &eventId);
    // The map session of the chat's account, for its location cards; none while it is
    // signed out.
    Q_INVOKABLE zv::MapSessionRef mapSession() const;
    // Opens the full map of a location message (locationViewRequested).
    Q_INVOKABLE void openLocation(const QString &eventId);
    // The viewer's source of the event's picture, "" for none; with `withinSourceSize` it is
    // decoded into the view's source size.
    QString pictureSource(const QString &eventId, bool withinSourceSize = false) const;
    // The event as shown (an edit's content), none when the timeline does not hold it.
    std::optional<Event> shownEvent(const QString &eventId) const;

    // A tap on a picture or a video: the full-window media viewer opens on it, paging through
    // the chat's pictures and videos (mediaViewRequested). The viewer finds the tile it flies
    // the picture out of by the event's `HeroTag`.
    Q_INVOKABLE void openMedia(const QString &eventId);
    // The save gesture of a file or audio message (saveRequested); nothing for one not sent.
    Q_INVOKABLE void requestSave(const QString &eventId);
    // A tap on a call message (callRequested).
    Q_INVOKABLE void requestCall(const QString &eventId);
    // A tap on an audio message's play button (AudioPlayback::toggle).
    Q_INVOKABLE void toggleAudio(const QString &eventId);
    Q_INVOKABLE zv::MediaViewerPage mediaPage(const QString &eventId) const;

signals:
    void changed();
    void pageCurrentChanged();
    // The drawing of the event's text is ready: its item shows it now (until then the item
    // shows the plain text, or the event's last drawing of the same content).
    void itemRendered(const QString &eventId);
    // A web or e-mail link; `shownText` is the text the user saw when it differs.
    void openLinkRequested(const QString &url, const QString &shownText);
    void userProfileRequested(const QString &userId);
    void pictureViewRequested(const QString &source);
    void mediaViewRequested(const QString &eventId);
    void saveRequested(const QString &eventId);
    void callRequested(const QString &eventId);
    void locationViewRequested(double latitude, double longitude, const QString &name);
    void actionFailed(const QString &message);

public:
    // The loaded event with this event or transaction id, else none.
    std::optional<Event> find(const QString &eventId) const;

private:
    AlbumGrid gridOf(const QStringList &eventIds, const AlbumLayout &layout) const;
    MessageBadge badge(const Event &event, bool own, bool edited, bool fullTime) const;
    QList<MessageReaction> reactions(const Event &event) const;
    MessageReply reply(const Event &event) const;
    // `event` is the timeline's, `shown` its display version (an edit's content under the
    // edit's id): what the item offers is kept under the timeline's id, which the views use.
    MessageTextTile textTile(const Event &event, const Event &shown, const QColor &textColor,
                             const QColor &linkColor, qreal maxWidth) const;
    MessageImageTile imageTile(const Event &event, bool sticker) const;
    // A picture's caption as rich text whose web and e-mail addresses are links of the item.
    std::optional<HighlightedCode> highlightedCode(const QString &language,
                                                   const QString &code) const;
    QString captionText(const QString &eventId, const QString &caption, const QColor &textColor,
                        const QColor &linkColor) const;
    QString ownUserId() const;
    RenderedPill memberOf(const QString &userId) const;
    // The kept drawing of the markup for the event when it is current; else asks for one and
    // gives what to show until it comes.
    FormattedMessage drawn(const QString &eventId, const QString &markup,
                           const FormattedMessageRenderer &renderer, const QString &plain) const;
    // Whether the room and the highlighter still answer the drawing's lookups as it found
    // them; asks the highlighter for code drawn uncoloured.
    bool isCurrent(const RenderedMessage &drawing) const;
    void runAction(QCoro::Task<void> task);
    // A ringing call's tile changes by itself at the end of the ring: the items are asked
    // again then.
    void scheduleRingEnd(const QDateTime &end) const;
    // A sent call without an answer yet asks the server once for what refers to it.
    void loadCallSummaryRelations(const Event &event) const;
    QDateTime now() const;
    void runDialogAction(std::function<QCoro::Task<void>()> action);

    std::shared_ptr<Timeline> timeline_;
    Subscription syncSubscription_;
    DeveloperRoles developerRoles_;
    bool renderHtml_ = true;
    // Longer texts are cut behind "Show more"; below 1 never.
    int maxLines_ = 0;
    int revision_ = 0;
    bool pageCurrent_ = true;
    QMetaObject::Connection filesGoneConnection_;
    QHash<QString, QSet<int>> shownSpoilers_;
    QHash<QString, QSet<int>> openDetails_;
    // What each event's text shows now, which the activated links point into, with the
    // hash of the markup it was drawn from.
    struct Shown {
        size_t markupHash = 0;
        FormattedMessage message;
    };
    mutable QHash<QString, Shown> rendered_;
    QPointer<FormattedMessageCache> cache_;
    // The keys asked of the cache and not drawn yet, with their events.
    mutable QHash<QString, QString> awaiting_;
    // The revision at which each kept drawing was last found current: the room and the
    // highlighter change what it looked up only with a refresh.
    mutable QHash<QString, int> currentAt_;
    QSet<QString> previewsAsked_;
    QSet<QString> enlargedBodies_;
    QPointer<CodeHighlighter> highlighter_;
    // The code asked of the highlighter and not reported yet.
    mutable QSet<QString> highlightsAsked_;
    // Polls whose votes and end were asked of the server, once per open timeline.
    mutable QSet<QString> pollReferencesAsked_;
    mutable QSet<QString> callReferencesAsked_;
    std::function<void(std::function<QCoro::Task<void>()>)> dialogActionRunner_;
    AudioPlayback *audioPlayback_ = &AudioPlayback::instance();
    // The pending call of the client's clock at the next ring end, and that end.
    mutable std::shared_ptr<void> ringCall_;
    mutable std::optional<QDateTime> nextRingEnd_;
};

} // namespace zv
