#include "services/message_search_engine.h"

#include "api/direction.h"
#include "api/logger.h"
#include "api/matrix_names.h"
#include "client/client.h"
#include "client/client_database.h"
#include "client/client_encryption.h"
#include "client/hidden_events.h"
#include "room/event_texts.h"
#include "room/room.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <vector>

namespace zv {

namespace {

using namespace std::chrono_literals;

constexpr int snippetWindow = 40;
const QString ellipsis = QStringLiteral("…");

bool holdsCreateEvent(const QList<Event> &events) {
    return std::any_of(events.cbegin(), events.cend(),
                       [](const Event &event) { return event.type == eventType::roomCreate; });
}

QCoro::Task<void> yieldToEventLoop() {
    co_await QCoro::sleepFor(0ms);
}

QString searchFilterText() {
    const QStringList types{eventType::roomMessage, eventType::roomEncrypted, eventType::sticker};
    const QJsonObject filter{{QStringLiteral("types"), QJsonArray::fromStringList(types)}};
    return QString::fromUtf8(QJsonDocument(filter).toJson(QJsonDocument::Compact));
}

} // namespace

std::optional<SearchSnippet> searchSnippetFor(const QString &message, const QString &query) {
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    const QString text = QString(message).replace(whitespace, QStringLiteral(" ")).trimmed();
    const QString q = query.trimmed();
    if (q.isEmpty()) {
        return std::nullopt;
    }
    const qsizetype at = text.indexOf(q, 0, Qt::CaseInsensitive);
    if (at < 0) {
        return std::nullopt;
    }
    const qsizetype matchEnd = at + q.size();
    // Character boundaries as code unit positions, 0 and the end included.
    QList<qsizetype> bounds;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype p = 0; p >= 0; p = finder.toNextBoundary()) {
        bounds.append(p);
        if (p >= text.size()) {
            break;
        }
    }
    const qsizetype n = bounds.size() - 1;
    qsizetype s = 0;
    while (s + 1 <= n && bounds[s + 1] <= at) {
        ++s;
    }
    qsizetype e = s;
    while (e < n && bounds[e] < matchEnd) {
        ++e;
    }
    const qsizetype length = e - s;
    const qsizetype window = std::max<qsizetype>(length, snippetWindow);
    qsizetype start = s - (window - length) / 2;
    start = std::max<qsizetype>(std::min(start, n - window), 0);
    const qsizetype end = std::min(n, start + window);
    const auto slice = [&](qsizetype from, qsizetype to) {
        return text.mid(bounds[from], bounds[to] - bounds[from]);
    };
    SearchSnippet snippet;
    snippet.before = (start > 0 ? ellipsis : QString()) + slice(start, s);
    snippet.match = slice(s, e);
    snippet.after = slice(e, end) + (end < n ? ellipsis : QString());
    return snippet;
}

bool isSearchableMessage(const Event &event) {
    if (event.stateKey || event.isRedacted()) {
        return false;
    }
    if (event.type != eventType::roomMessage && event.type != eventType::sticker) {
        return false;
    }
    const std::optional<QString> relation = event.relationType();
    if (relation == relType::replace || relation == relType::annotation) {
        return false;
    }
    static const QStringList searchable{msgType::text,  msgType::notice,   msgType::emote,
                                        msgType::image, msgType::video,    msgType::audio,
                                        msgType::file,  eventType::sticker};
    return searchable.contains(event.messageType());
}

// RoomMessageSearchSource

RoomMessageSearchSource::RoomMessageSearchSource(std::shared_ptr<Client> client,
                                                 std::shared_ptr<Room> room,
                                                 std::optional<QString> senderId)
    : client_(std::move(client))
    , room_(std::move(room))
    , senderId_(std::move(senderId)) {}

RoomMessageSearchSource::~RoomMessageSearchSource() = default;

QString RoomMessageSearchSource::roomId() const {
    return room_->id();
}

QDateTime RoomMessageSearchSource::latestEventTime() const {
    return room_->latestEventTime();
}

std::optional<QString> RoomMessageSearchSource::prevBatch() const {
    return room_->prevBatch();
}

QCoro::Task<SearchFetchResult>
RoomMessageSearchSource::searchLocal(int offset, int limit,
                                     std::shared_ptr<SearchCancelToken> token) {
    // The client and room are held for the whole page, whatever happens to the source.
    const std::shared_ptr<Client> client = client_;
    const std::shared_ptr<Room> room = room_;
    QList<Event> stored =
        co_await client->database().getEventList(room.get(), offset, false, limit);
    SearchFetchResult page;
    page.exhausted = stored.isEmpty() || holdsCreateEvent(stored);
    QList<Event> decrypted = co_await decryptForSearch(std::move(stored), false, token);
    page.events = applyEdits(std::move(decrypted));
    co_return page;
}

QCoro::Task<SearchFetchResult>
RoomMessageSearchSource::searchServer(QString from, int limit,
                                      std::shared_ptr<SearchCancelToken> token) {
    const std::shared_ptr<Client> client = client_;
    const std::shared_ptr<Room> room = room_;
    const QString roomId = room->id();
    const QString filter = searchFilterText();
    const std::optional<QString> fromToken = from;
    const GetRoomEventsResponse response =
        co_await client->getRoomEvents(roomId, Direction::b, limit, filter, fromToken);
    SearchFetchResult page;
    if (token->cancelled) {
        page.exhausted = true;
        co_return page;
    }
    QList<Event> events;
    events.reserve(response.chunk.size());
    for (const MatrixEvent &event : response.chunk) {
        events.append(Event::fromMatrixEvent(event, room.get()));
    }
    page.nextToken = response.end;
    page.exhausted = !response.end || *response.end == from || holdsCreateEvent(events);
    QList<Event> decrypted = co_await decryptForSearch(std::move(events), true, token);
    page.events = applyEdits(std::move(decrypted));
    co_return page;
}

QCoro::Task<QList<Event>>
RoomMessageSearchSource::decryptForSearch(QList<Event> events, bool requestKeys,
                                          std::shared_ptr<SearchCancelToken> token) {
    const std::shared_ptr<Client> client = client_;
    const QString roomId = room_->id();
    for (qsizetype i = 0; i < events.size() && !token->cancelled; ++i) {
        ClientEncryption *encryption = client->encryption();
        if (events[i].type == eventType::roomEncrypted && encryption) {
            const Event encrypted = events[i];
            events[i] = co_await encryption->decryptRoomEvent(encrypted);
            encryption = client->encryption();
            const QString sessionId =
                events[i].content.value(QStringLiteral("session_id")).toString();
            // A key that did not come for one event of the session will not come for the
            // next one either: each session is asked for once.
            if (requestKeys && encryption && events[i].type == eventType::roomEncrypted &&
                !sessionId.isEmpty() && !requestedSessions_.contains(sessionId)) {
                requestedSessions_.insert(sessionId);
                const QString senderKey =
                    events[i].content.value(QStringLiteral("sender_key")).toString();
                try {
                    co_await encryption->requestSessionKey(roomId, sessionId, senderKey);
                } catch (const std::exception &e) {
                    Logger::instance().warning(QStringLiteral("Unable to request a room key"),
                                               QString::fromUtf8(e.what()));
                }
                if (ClientEncryption *again = client->encryption()) {
                    const Event still = events[i];
                    events[i] = co_await again->decryptRoomEvent(still);
                }
            }
        }
        if ((i + 1) % 10 == 0) {
            co_await yieldToEventLoop();
        }
    }
    co_return events;
}

QList<Event> RoomMessageSearchSource::applyEdits(QList<Event> events) {
    for (const Event &event : std::as_const(events)) {
        if (event.type != eventType::roomMessage || event.isRedacted() ||
            event.relationType() != relType::replace) {
            continue;
        }
        const std::optional<QString> edited = event.relatesToEventId();
        const QJsonValue newContent = event.content.value(contentKey::newContent);
        if (!edited || !newContent.isObject()) {
            continue;
        }
        const QPair<QString, QString> key(*edited, event.sender);
        const auto known = edits_.constFind(key);
        if (known == edits_.constEnd() || known->originServerTs < event.originServerTs) {
            edits_.insert(key, event);
        }
    }
    for (Event &event : events) {
        const auto edit = edits_.constFind(QPair<QString, QString>(event.eventId, event.sender));
        if (edit != edits_.constEnd() && !event.isRedacted()) {
            event.content = edit->content.value(contentKey::newContent).toObject();
        }
    }
    return events;
}

std::optional<SearchSnippet> RoomMessageSearchSource::matchEvent(const Event &event,
                                                                 const QString &query) {
    if (senderId_ && event.sender != *senderId_) {
        return std::nullopt;
    }
    HiddenEvents &hidden = HiddenEvents::of(*client_);
    hidden.reload();
    if (hidden.isHidden(room_->id(), event.eventId)) {
        return std::nullopt;
    }
    if (!isSearchableMessage(event)) {
        return std::nullopt;
    }
    if (query.trimmed().isEmpty() && senderId_) {
        return SearchSnippet{};
    }
    const bool empty = event.content.value(QStringLiteral("body")).toString().isEmpty() &&
                       event.content.value(QStringLiteral("formatted_body")).toString().isEmpty();
    const QString text =
        empty ? QString()
              : bodyText(event, {.hideReply = true, .removeMarkdown = true, .plaintextBody = true});
    if (std::optional<SearchSnippet> found = searchSnippetFor(text, query)) {
        return found;
    }
    return searchSnippetFor(event.content.value(QStringLiteral("filename")).toString(), query);
}

// MessageSearchEngine

MessageSearchEngine::MessageSearchEngine(MessageSearchTuning tuning, QObject *parent)
    : QObject(parent)
    , tuning_(tuning)
    , token_(std::make_shared<SearchCancelToken>()) {
    notifyTimer_.setSingleShot(true);
    // One notification per frame.
    notifyTimer_.setInterval(16ms);
    connect(&notifyTimer_, &QTimer::timeout, this, &MessageSearchEngine::changed);
}

MessageSearchEngine::~MessageSearchEngine() {
    token_->cancelled = true;
}

bool MessageSearchEngine::canFetchMore() const {
    return std::any_of(states_.cbegin(), states_.cend(), [](const auto &state) {
        return !state->localExhausted || state->serverToken.has_value();
    });
}

bool MessageSearchEngine::hasMore() const {
    return results_.size() > wanted_ || canFetchMore();
}

QList<MessageSearchResult> MessageSearchEngine::sortedResults() const {
    QList<MessageSearchResult> sorted = results_.values();
    std::sort(sorted.begin(), sorted.end(),
              [](const MessageSearchResult &a, const MessageSearchResult &b) {
                  const qint64 at = a.event.originServerTs.toMSecsSinceEpoch();
                  const qint64 bt = b.event.originServerTs.toMSecsSinceEpoch();
                  return at != bt ? at > bt : a.event.eventId < b.event.eventId;
              });
    if (sorted.size() > wanted_) {
        sorted.resize(wanted_);
    }
    return sorted;
}

void MessageSearchEngine::reset() {
    token_->cancelled = true;
    token_ = std::make_shared<SearchCancelToken>();
    states_.clear();
    results_.clear();
    query_.clear();
    wanted_ = 0;
    busy_ = false;
    scheduleNotify();
}

void MessageSearchEngine::dispose() {
    if (disposed_) {
        return;
    }
    disposed_ = true;
    token_->cancelled = true;
    notifyTimer_.stop();
}

void MessageSearchEngine::scheduleNotify() {
    if (!disposed_ && !notifyTimer_.isActive()) {
        notifyTimer_.start();
    }
}

QCoro::Task<void> MessageSearchEngine::search(QString text,
                                              QList<std::shared_ptr<MessageSearchSource>> sources) {
    if (disposed_) {
        co_return;
    }
    reset();
    query_ = text.trimmed();
    if (query_.size() < tuning_.minQueryLength) {
        co_return;
    }
    States states;
    for (const std::shared_ptr<MessageSearchSource> &source : std::as_const(sources)) {
        auto state = std::make_shared<SourceState>();
        state->source = source;
        state->serverToken = source->prevBatch();
        states.append(std::move(state));
    }
    std::stable_sort(states.begin(), states.end(), [](const auto &a, const auto &b) {
        return a->source->latestEventTime() > b->source->latestEventTime();
    });
    states_ = std::move(states);
    co_await searchMore();
}

QCoro::Task<void> MessageSearchEngine::searchMore() {
    if (disposed_ || busy_ || states_.isEmpty()) {
        co_return;
    }
    const QPointer<MessageSearchEngine> self(this);
    const std::shared_ptr<SearchCancelToken> token = token_;
    // The run's own list: a reset empties the engine's.
    const States states = states_;
    wanted_ += tuning_.pageSize;
    busy_ = true;
    scheduleNotify();
    const auto pendingWhere = [&states](auto test) {
        States pending;
        std::copy_if(states.cbegin(), states.cend(), std::back_inserter(pending), test);
        return pending;
    };
    std::exception_ptr error;
    try {
        const int localRounds = tuning_.localRounds;
        for (int round = 0; round < localRounds && !token->cancelled; ++round) {
            States pending = pendingWhere([](const auto &state) { return !state->localExhausted; });
            if (pending.isEmpty() || results_.size() >= wanted_) {
                break;
            }
            co_await searchRound(std::move(pending), false, token);
        }
        const bool storedDone = std::all_of(states.cbegin(), states.cend(), [](const auto &state) {
            return state->localExhausted;
        });
        const int serverRounds = token->cancelled ? 0 : tuning_.serverRounds;
        for (int round = 0; storedDone && round < serverRounds && !token->cancelled; ++round) {
            States pending =
                pendingWhere([](const auto &state) { return state->serverToken.has_value(); });
            if (pending.isEmpty() || results_.size() >= wanted_) {
                break;
            }
            co_await searchRound(std::move(pending), true, token);
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (self && !token->cancelled) {
        busy_ = false;
        scheduleNotify();
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

QCoro::Task<void> MessageSearchEngine::searchRound(States pending, bool server,
                                                   std::shared_ptr<SearchCancelToken> token) {
    const qsizetype chunk = std::max(1, tuning_.parallelSources);
    for (qsizetype first = 0; first < pending.size(); first += chunk) {
        if (first > 0) {
            co_await yieldToEventLoop();
        }
        if (token->cancelled) {
            co_return;
        }
        std::vector<QCoro::Task<void>> requests;
        for (qsizetype i = first; i < std::min(pending.size(), first + chunk); ++i) {
            requests.push_back(searchSource(pending[i], server, token));
        }
        for (QCoro::Task<void> &request : requests) {
            co_await std::move(request);
        }
    }
}

QCoro::Task<void> MessageSearchEngine::searchSource(std::shared_ptr<SourceState> state, bool server,
                                                    std::shared_ptr<SearchCancelToken> token) {
    const QPointer<MessageSearchEngine> self(this);
    const std::shared_ptr<MessageSearchSource> source = state->source;
    const QString query = query_;
    const int limit = tuning_.fetchLimit;
    try {
        SearchFetchResult page;
        if (server) {
            const QString from = state->serverToken.value_or(QString());
            page = co_await source->searchServer(from, limit, token);
        } else {
            const int offset = state->localOffset;
            page = co_await source->searchLocal(offset, limit, token);
        }
        if (token->cancelled || !self) {
            co_return;
        }
        if (server) {
            state->serverToken = page.exhausted ? std::nullopt : page.nextToken;
        } else {
            state->localOffset += limit;
            state->localExhausted = page.exhausted;
            if (holdsCreateEvent(page.events)) {
                // The room's beginning is stored: the server has nothing older.
                state->localExhausted = true;
                state->serverToken.reset();
            }
        }
        const QString roomId = source->roomId();
        for (const Event &event : std::as_const(page.events)) {
            if (std::optional<SearchSnippet> snippet = source->matchEvent(event, query)) {
                self->results_.insert(roomId + QLatin1Char('/') + event.eventId,
                                      MessageSearchResult{roomId, event, *snippet});
            }
        }
        self->scheduleNotify();
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Message search failed"),
                                   QString::fromUtf8(e.what()));
        if (server) {
            state->serverToken.reset();
        } else {
            state->localExhausted = true;
        }
    }
}

} // namespace zv
