#pragma once

#include "client/cached_stream_controller.h"
#include "pages/chat/visible_events_index.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

namespace zv {

class Timeline;

// The rows of an open timeline as the chat page's list shows them: one row per album group of
// the page's display index, newest first (row 0 is the newest group; the list is laid out from
// the bottom).
class TimelineModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool canRequestHistory READ canRequestHistory NOTIFY pagingChanged)
    Q_PROPERTY(bool requestingHistory READ requestingHistory NOTIFY pagingChanged)
    Q_PROPERTY(bool atLiveEnd READ atLiveEnd NOTIFY pagingChanged)
    Q_PROPERTY(bool requestingFuture READ requestingFuture NOTIFY pagingChanged)
    // Under the newest item: who has read it, and who is typing ("" when nobody).
    Q_PROPERTY(QString seenByText READ seenByText NOTIFY bottomRowChanged)
    Q_PROPERTY(QString typingText READ typingText NOTIFY bottomRowChanged)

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
    };
    Q_ENUM(Role)

    explicit TimelineModel(QObject *parent = nullptr);

    // Rebuilds the rows from the timeline's current events; `now` decides the date labels.
    void reset(std::shared_ptr<Timeline> timeline, const VisibleEventsIndex &index,
               const QSet<QString> &expandedRuns, const QString &ownUserId, QDateTime now);
    void clear();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(rows_.size()); }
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
    // Reads the room's receipts and typing users again (done on every sync of the client).
    void refreshBottomRow();

    // The language of the state sentences and date labels.
    void setThai(bool thai) { thai_ = thai; }
    void setSelectedIds(const QSet<QString> &ids);
    void setHighlightedEventId(const QString &eventId);
    void setArrivingKey(const QString &key);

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
    };
    const QList<Row> &rows() const { return rows_; }

signals:
    void countChanged();
    void pagingChanged();
    void bottomRowChanged();

private:
    void emitRoleChanged(int role);

    std::shared_ptr<Timeline> timeline_;
    QList<Row> rows_;
    QSet<QString> selectedIds_;
    QString highlightedEventId_;
    QString arrivingKey_;
    bool thai_ = false;
    bool loadsHistoryByItself_ = true;
    QString ownUserId_;
    QString seenByText_;
    QString typingText_;
    const void *syncSource_ = nullptr;
    Subscription syncSubscription_;
};

} // namespace zv
