#pragma once

#include "api/cached_stream_controller.h"
#include "pages/chat/timeline_item_flags.h"
#include "pages/chat/visible_events_index.h"
#include "services/l10n.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>

namespace zv {

class Timeline;
struct Event;

// Whether the event takes part in a run of state events that folds under one "More events"
// line. The line hangs on the run's newest event, so only events drawn as an info row join a
// run; a bubble or an event drawn as nothing ends it and is never folded away.
bool foldsIntoRun(const Event &event);

// The settings that change how every item of the list is drawn or handled.
struct TimelineItemSettings {
    bool doubleTapToReact = true;
    QString doubleTapReaction = QStringLiteral("👍");
    bool swipeRightToLeftToReply = true;
    bool renderHtml = true;

    bool operator==(const TimelineItemSettings &) const = default;
};

// The rows of an open timeline as the chat page's list shows them: one row per album group of
// the page's display index, newest first (row 0 is the newest group; the list is laid out from
// the bottom).
class TimelineModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the chat page controller")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool canRequestHistory READ canRequestHistory NOTIFY pagingChanged)
    Q_PROPERTY(bool requestingHistory READ requestingHistory NOTIFY pagingChanged)
    Q_PROPERTY(bool atLiveEnd READ atLiveEnd NOTIFY pagingChanged)
    Q_PROPERTY(bool requestingFuture READ requestingFuture NOTIFY pagingChanged)
    // Under the newest item: who has read it, and who is typing ("" when nobody).
    Q_PROPERTY(QString seenByText READ seenByText NOTIFY bottomRowChanged)
    Q_PROPERTY(QString typingText READ typingText NOTIFY bottomRowChanged)
    // The display name of the first user typing, "" when nobody.
    Q_PROPERTY(QString typingName READ typingName NOTIFY bottomRowChanged)
    // The seen-by row: the first seven readers of the newest item (neither the page's own
    // user nor the sender), each a map of "userId", "name" and "avatarUrl"; how many readers
    // are beyond them; and whether the page's own user sent the item (the row then sits on
    // the right).
    Q_PROPERTY(QVariantList seenByAvatars READ seenByAvatars NOTIFY bottomRowChanged)
    Q_PROPERTY(int seenByMore READ seenByMore NOTIFY bottomRowChanged)
    Q_PROPERTY(bool seenByOwnMessage READ seenByOwnMessage NOTIFY bottomRowChanged)
    // Set by the view: the list is at most 24 logical pixels from its newest end, or has no
    // position yet. Messages that arrive meanwhile rise in (takeEntryAnimation).
    Q_PROPERTY(
        bool nearNewestEnd READ nearNewestEnd WRITE setNearNewestEnd NOTIFY nearNewestEndChanged)

public:
    enum Role {
        // eventKey of the oldest event of the group: survives a local echo turning synced.
        ItemKeyRole = Qt::UserRole + 1,
        // "text", "emote", "notice", "image", "video", "file", "audio", "album", "sticker",
        // "state", "encrypted", "redacted", "historyClear", "call", "other".
        KindRole,
        EventIdRole,
        EventTypeRole,
        MsgtypeRole,
        SenderRole,
        SenderNameRole,
        // One line of text for the bubble: the display version's body, or the state sentence.
        BodyRole,
        // The display version's "formatted_body" when it is HTML, else "".
        FormattedBodyRole,
        OriginServerTsRole,
        // "error", "sending", "sent", "synced".
        StatusRole,
        IsOwnRole,
        ShowDateSeparatorRole,
        DateLabelRole,
        // Hidden inside a folded run of state events.
        FoldedRole,
        // Newest event of a run of at least two state events: carries the fold toggle.
        FoldToggleRole,
        FoldExpandedRole,
        FoldCountRole,
        // The album's events in display order (album index ascending), as event JSON maps;
        // empty for a single event.
        AlbumEventsRole,
        // The newest event of the group in its stored JSON form (display version applied to
        // "content"), for tiles that need more than the roles above.
        EventJsonRole,
        SelectedRole,
        HighlightedRole,
        // Inserted at the newest end moments ago: plays the arrival effect once.
        ArrivingRole,
        // What the user may do with the group's newest event (TimelineItemFlags).
        CanEditRole,
        CanPinRole,
        NotRedactedRole,
        CanSendRole,
        // All of them, with what the action menu offers (a TimelineItemFlags).
        FlagsRole,
        // Moves each time a drawing of the row's text becomes ready (markRendered); the
        // delegate asks the message display again then.
        RenderedRole,
    };
    Q_ENUM(Role)

    explicit TimelineModel(QObject *parent = nullptr);

    // Rebuilds the rows from the timeline's current events; `now` decides the date labels.
    // Rows whose item is unchanged keep their built form and get no dataChanged; a new
    // timeline starts afresh.
    void reset(std::shared_ptr<Timeline> timeline, const VisibleEventsIndex &index,
               const QSet<QString> &expandedRuns, const QString &ownUserId, QDateTime now);
    void clear();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(items_.size()); }
    // The row showing the event, or -1.
    Q_INVOKABLE int rowOfEvent(const QString &eventId) const;
    Q_INVOKABLE QString itemKeyAt(int row) const;
    Q_INVOKABLE QString eventIdAt(int row) const;
    Q_INVOKABLE QVariantMap get(int row) const;

    bool canRequestHistory() const;
    // Reaching the top loads older events without a press: fewer than 49 loaded events lie
    // beyond the oldest one shown as a message.
    Q_INVOKABLE bool loadsHistoryByItself() const;
    bool requestingHistory() const;
    bool atLiveEnd() const;
    bool requestingFuture() const;

    const QString &seenByText() const { return seenByText_; }
    const QString &typingText() const { return typingText_; }
    const QString &typingName() const { return typingName_; }
    const QVariantList &seenByAvatars() const { return seenByAvatars_; }
    int seenByMore() const { return seenByMore_; }
    bool seenByOwnMessage() const { return seenByOwnMessage_; }
    // Reads the room's receipts and typing users again (done on every sync of the client).
    void refreshBottomRow();

    void setSelectedIds(const QSet<QString> &ids);
    void setHighlightedEventId(const QString &eventId);
    void setArrivingKey(const QString &key);
    // The message display has a new drawing of the event's text: its row alone changes.
    void markRendered(const QString &eventId);
    // Taken into the item flags at the next reset. No account ids: the own user alone.
    void setFlagsContext(bool hasLeftRoom, const QStringList &accountUserIds);
    // Taken into the items at the next reset.
    void setItemSettings(const TimelineItemSettings &settings);

    bool nearNewestEnd() const { return nearNewestEnd_; }
    void setNearNewestEnd(bool near);
    // True once for an item that arrived while the list sat at its newest end: the view plays
    // the entry animation then.
    Q_INVOKABLE bool takeEntryAnimation(const QString &itemKey);

    // Built items kept for reuse, at most maxCachedItems, the least recently used dropped.
    static constexpr int maxCachedItems = 256;
    int cachedItemCount() const { return int(cache_.size()); }

    struct Row {
        QString itemKey;
        QString kind;
        QString eventId;
        QString eventType;
        QString msgtype;
        QString sender;
        QString senderName;
        QString body;
        QString formattedBody;
        qint64 originServerTs = 0;
        QString status;
        bool isOwn = false;
        bool showDateSeparator = false;
        QString dateLabel;
        bool folded = false;
        bool foldToggle = false;
        bool foldExpanded = false;
        int foldCount = 0;
        QVariantList albumEvents;
        QVariantMap eventJson;
        QStringList eventIds;
        QStringList eventKeys;
        TimelineItemFlags flags;
    };
    // Every row built (for tests and tools; the view reads data(), which builds on demand).
    const QList<Row> &rows() const;

signals:
    void countChanged();
    void pagingChanged();
    void bottomRowChanged();
    void nearNewestEndChanged();

private:
    // Everything a built row depends on, its events through their fingerprint: equal memos share
    // one built row. Selection, highlight and the arrival mark are read live by data() and
    // signalled by their setters, so they are no part of it.
    struct ItemMemo {
        const Timeline *timeline = nullptr;
        size_t fingerprint = 0;
        size_t older = 0;
        size_t newer = 0;
        bool folded = false;
        bool foldToggle = false;
        bool expanded = false;
        int foldCount = 0;
        bool showDateSeparator = false;
        QDate labelDay;
        bool isOwn = false;
        // A row's texts are of the language it was built in.
        Language language = Language::thai;
        TimelineItemFlags flags;
        TimelineItemSettings settings;

        bool operator==(const ItemMemo &) const = default;
    };
    struct Item {
        QString itemKey;
        ItemMemo memo;
    };
    struct CachedItem {
        ItemMemo memo;
        Row row;
        std::list<QString>::iterator order;
    };

    const Row &rowAt(qsizetype row) const;
    Row buildRow(qsizetype row) const;
    void resetCache();
    // dataChanged for each run of neighbouring rows in the list.
    void emitRowsChanged(QList<int> rows, const QList<int> &roles = {});
    QList<int> rowsOfEventIds(const QSet<QString> &ids) const;

    std::shared_ptr<Timeline> timeline_;
    QList<Item> items_;
    QList<AlbumGroup> groups_;
    QHash<QString, int> groupIndex_;
    QHash<QString, int> keyIndex_;
    QDateTime now_;
    mutable std::unordered_map<QString, CachedItem> cache_;
    mutable std::list<QString> cacheOrder_;
    mutable std::optional<QList<Row>> allRows_;
    // Looked up once per reset: the member state is part of each item's fingerprint.
    mutable QHash<QString, QString> senderNames_;
    // The entry animation: the timeline of the last reset and its newest event.
    const Timeline *lastTimeline_ = nullptr;
    std::optional<QString> lastNewestId_;
    QSet<QString> entryKeys_;
    bool nearNewestEnd_ = true;
    bool hasLeftRoom_ = false;
    QStringList accountUserIds_;
    TimelineItemSettings itemSettings_;
    QSet<QString> selectedIds_;
    QString highlightedEventId_;
    QHash<QString, int> renderedCounts_;
    QString arrivingKey_;
    bool loadsHistoryByItself_ = true;
    QString ownUserId_;
    QString seenByText_;
    QString typingText_;
    QString typingName_;
    QVariantList seenByAvatars_;
    int seenByMore_ = 0;
    bool seenByOwnMessage_ = false;
    const void *syncSource_ = nullptr;
    Subscription syncSubscription_;
};

} // namespace zv
