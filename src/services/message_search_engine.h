#pragma once

#include "room/event.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace zv {

class Client;
class Room;

// The text around the first match of a query, with "…" where it was cut.
struct SearchSnippet {
    QString before;
    // The matched text in the message's own letter case.
    QString match;
    QString after;

    bool operator==(const SearchSnippet &) const = default;
};

// The first match of the query (taken literally, any case) in the text with whitespace runs
// made one space, in a window of at least 40 user-perceived characters; none without a match.
std::optional<SearchSnippet> searchSnippetFor(const QString &text, const QString &query);

// A message the search may find: text, notices, emotes, files and stickers, not state, not
// redacted, no edit or reaction.
bool isSearchableMessage(const Event &event);

// Set when the run that holds it was stopped; its late answers are dropped.
struct SearchCancelToken {
    bool cancelled = false;
};

struct SearchFetchResult {
    QList<Event> events;
    // Server pages only: where the next older page starts.
    std::optional<QString> nextToken;
    bool exhausted = false;
};

// The history of one room the engine searches: its stored events, then the server's.
class MessageSearchSource {
public:
    virtual ~MessageSearchSource() = default;

    virtual QString roomId() const = 0;
    virtual QDateTime latestEventTime() const = 0;
    // The token before the stored history; none when the server has nothing older.
    virtual std::optional<QString> prevBatch() const = 0;
    // Stored events, newest first, from the offset.
    virtual QCoro::Task<SearchFetchResult>
    searchLocal(int offset, int limit, std::shared_ptr<SearchCancelToken> token) = 0;
    virtual QCoro::Task<SearchFetchResult>
    searchServer(QString from, int limit, std::shared_ptr<SearchCancelToken> token) = 0;
    virtual std::optional<SearchSnippet> matchEvent(const Event &event, const QString &query) = 0;
};

// A room of a client, optionally only the messages of one sender. Decrypts what the device
// has keys for (asking for missing keys on server pages) and shows edited messages with
// their newest text.
class RoomMessageSearchSource : public MessageSearchSource {
public:
    RoomMessageSearchSource(std::shared_ptr<Client> client, std::shared_ptr<Room> room,
                            std::optional<QString> senderId = std::nullopt);
    ~RoomMessageSearchSource() override;

    QString roomId() const override;
    QDateTime latestEventTime() const override;
    std::optional<QString> prevBatch() const override;
    QCoro::Task<SearchFetchResult> searchLocal(int offset, int limit,
                                               std::shared_ptr<SearchCancelToken> token) override;
    QCoro::Task<SearchFetchResult> searchServer(QString from, int limit,
                                                std::shared_ptr<SearchCancelToken> token) override;
    std::optional<SearchSnippet> matchEvent(const Event &event, const QString &query) override;

    const std::shared_ptr<Room> &room() const { return room_; }

private:
    QCoro::Task<QList<Event>> decryptForSearch(QList<Event> events, bool requestKeys,
                                               std::shared_ptr<SearchCancelToken> token);
    QList<Event> applyEdits(QList<Event> events);

    std::shared_ptr<Client> client_;
    std::shared_ptr<Room> room_;
    std::optional<QString> senderId_;
    // The newest edit seen per (edited event id, sender).
    QHash<QPair<QString, QString>, Event> edits_;
    // The sessions whose keys were asked for: each once, however many events it locked.
    QSet<QString> requestedSessions_;
};

struct MessageSearchTuning {
    int pageSize = 40;
    int fetchLimit = 50;
    int parallelSources = 3;
    int localRounds = 4;
    int serverRounds = 1;
    int minQueryLength = 2;

    // The in-chat search's: one room, deep, and a sender alone may search.
    static MessageSearchTuning inChat() {
        return {.pageSize = 30,
                .fetchLimit = 100,
                .parallelSources = 1,
                .localRounds = 20,
                .serverRounds = 2,
                .minQueryLength = 0};
    }
};

struct MessageSearchResult {
    QString roomId;
    Event event;
    SearchSnippet snippet;
};

// Finds messages holding a query in the history of a set of rooms, page by page: their
// stored events first, then older history from the server. changed() is merged to one per
// frame.
class MessageSearchEngine : public QObject {
    Q_OBJECT

public:
    explicit MessageSearchEngine(MessageSearchTuning tuning = {}, QObject *parent = nullptr);
    ~MessageSearchEngine() override;

    const MessageSearchTuning &tuning() const { return tuning_; }
    const QString &query() const { return query_; }
    bool isBusy() const { return busy_; }
    int wanted() const { return wanted_; }
    qsizetype resultCount() const { return results_.size(); }
    // Some source has stored or server history left.
    bool canFetchMore() const;
    bool hasMore() const;
    // Newest first (equal times by event id), the first `wanted` of them.
    QList<MessageSearchResult> sortedResults() const;

    // A new run; completes when its first page has been searched.
    QCoro::Task<void> search(QString query, QList<std::shared_ptr<MessageSearchSource>> sources);
    // Asks for one page more; nothing while busy or without sources.
    QCoro::Task<void> searchMore();
    void reset();
    // Ends the engine: the running search stops at its next check and no change is told
    // any more.
    void dispose();
    bool isDisposed() const { return disposed_; }
    // A change notice waits for the next frame.
    bool notifyScheduled() const { return notifyTimer_.isActive(); }

signals:
    void changed();

private:
    struct SourceState {
        std::shared_ptr<MessageSearchSource> source;
        int localOffset = 0;
        bool localExhausted = false;
        std::optional<QString> serverToken;
    };
    using States = QList<std::shared_ptr<SourceState>>;

    QCoro::Task<void> searchRound(States pending, bool server,
                                  std::shared_ptr<SearchCancelToken> token);
    QCoro::Task<void> searchSource(std::shared_ptr<SourceState> state, bool server,
                                   std::shared_ptr<SearchCancelToken> token);
    void scheduleNotify();

    MessageSearchTuning tuning_;
    QString query_;
    bool busy_ = false;
    int wanted_ = 0;
    QHash<QString, MessageSearchResult> results_;
    States states_;
    std::shared_ptr<SearchCancelToken> token_;
    QTimer notifyTimer_;
    bool disposed_ = false;
};

} // namespace zv
