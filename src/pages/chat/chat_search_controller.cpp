#include "pages/chat/chat_search_controller.h"

#include "api/async.h"
#include "api/clock.h"
#include "api/logger.h"
#include "app/account_config.h"
#include "services/message_search_engine.h"

#include <chrono>

namespace zv {

namespace {

using namespace std::chrono_literals;

constexpr auto debounceDelay = 350ms;
// Pages one search or one step asks for before it gives up for now.
constexpr int roundsPerStep = 3;

} // namespace

ChatSearchController::ChatSearchController(std::shared_ptr<Clock> clock,
                                           ChatSearchSourceFactory sources,
                                           std::function<void(const QString &)> jump,
                                           QObject *parent)
    : QObject(parent)
    , clock_(std::move(clock))
    , sources_(std::move(sources))
    , engine_(new MessageSearchEngine(MessageSearchTuning::inChat(), this))
    , jump_(std::move(jump)) {
    connect(engine_, &MessageSearchEngine::changed, this, &ChatSearchController::applyResults);
}

ChatSearchController::~ChatSearchController() {
    dispose();
}

void ChatSearchController::dispose() {
    if (disposed_) {
        return;
    }
    disposed_ = true;
    debounce_.reset();
    ++generation_;
    disconnect(engine_, nullptr, this, nullptr);
    engine_->dispose();
    disconnect(this, &ChatSearchController::changed, nullptr, nullptr);
    disconnect(this, &ChatSearchController::focusRequested, nullptr, nullptr);
}

bool ChatSearchController::isBusy() const {
    return bool(debounce_) || searching_ || engine_->isBusy();
}

bool ChatSearchController::hasMoreAvailable() const {
    return hasQuery() && engine_->hasMore();
}

void ChatSearchController::applyResults() {
    QStringList ids;
    for (const MessageSearchResult &result : engine_->sortedResults()) {
        ids.append(result.event.eventId);
    }
    if (ids != results_) {
        results_ = std::move(ids);
        emit changed();
    }
}

int ChatSearchController::currentIndex() const {
    return currentHit_.isEmpty() ? -1 : int(results_.indexOf(currentHit_));
}

bool ChatSearchController::canGoNewer() const {
    return !isBusy() && currentIndex() > 0;
}

bool ChatSearchController::canGoOlder() const {
    if (!hasQuery() || isBusy()) {
        return false;
    }
    const int index = currentIndex();
    const bool olderFound = index >= 0 ? index < results_.size() - 1 : !results_.isEmpty();
    return olderFound || hasMoreAvailable();
}

bool ChatSearchController::searchFurtherBack() const {
    return !isBusy() && hasMoreAvailable() && !results_.isEmpty() &&
           currentIndex() == results_.size() - 1;
}

QString ChatSearchController::counterText() const {
    if (!hasQuery()) {
        return {};
    }
    if (!results_.isEmpty()) {
        const int index = currentIndex();
        if (index < 0) {
            return {};
        }
        return qtTrId("chatSearchCounter")
            .arg(index + 1)
            .arg(QString::number(results_.size()) +
                 (hasMoreAvailable() ? QStringLiteral("+") : QString()));
    }
    return isBusy() ? QString() : qtTrId("chatSearchNotFound");
}

void ChatSearchController::openSearch() {
    if (!open_) {
        open_ = true;
        emit changed();
    }
    emit focusRequested();
}

bool ChatSearchController::compactIn(double columnWidth, bool wide, double textScale) const {
    return open_ && isCompactChatWidth(wide ? columnWidth - 16.0 : columnWidth, textScale);
}

bool ChatSearchController::close() {
    if (!open_) {
        return false;
    }
    open_ = false;
    senderId_.clear();
    senderName_.clear();
    reset();
    text_.clear();
    query_.clear();
    emit changed();
    return true;
}

void ChatSearchController::reset() {
    debounce_.reset();
    ++generation_;
    searching_ = false;
    currentHit_.clear();
    results_.clear();
    engine_->reset();
}

void ChatSearchController::setQueryText(const QString &text) {
    if (disposed_) {
        return;
    }
    text_ = text;
    if (!open_ || text.trimmed() == query_) {
        emit changed();
        return;
    }
    query_ = text.trimmed();
    reset();
    const QPointer<ChatSearchController> self(this);
    debounce_ = clock_->callAfter(debounceDelay, [self] {
        if (self && self->debounce_) {
            self->debounce_.reset();
            runDetached(self->runSearch());
        }
    });
    emit changed();
}

void ChatSearchController::submit(bool newer) {
    if (debounce_) {
        query_ = text_.trimmed();
        reset();
        runDetached(runSearch());
    } else if (newer) {
        goNewer();
    } else {
        goOlder();
    }
}

void ChatSearchController::setSender(const QString &userId, const QString &name) {
    if (userId == senderId_) {
        return;
    }
    senderId_ = userId;
    senderName_ = userId.isEmpty() ? QString() : (name.isEmpty() ? userId : name);
    reset();
    emit changed();
    runDetached(runSearch());
}

bool ChatSearchController::backspaceInEmptyField() {
    if (!text_.isEmpty() || senderId_.isEmpty()) {
        return false;
    }
    setSender({});
    return true;
}

void ChatSearchController::jumpToHit(const QString &eventId) {
    currentHit_ = eventId;
    emit changed();
    if (jump_) {
        jump_(eventId);
    }
}

void ChatSearchController::goNewer() {
    const int index = currentIndex();
    if (canGoNewer() && index > 0) {
        jumpToHit(results_[index - 1]);
    }
}

void ChatSearchController::goOlder() {
    if (!canGoOlder()) {
        return;
    }
    const int next = currentIndex() + 1;
    if (next < results_.size()) {
        jumpToHit(results_[next]);
        return;
    }
    runDetached(searchOlder());
}

QCoro::Task<void> ChatSearchController::searchUntil(int generation, std::function<bool()> enough) {
    const QPointer<ChatSearchController> self(this);
    // The engine is a child: it goes with the controller.
    const QPointer<MessageSearchEngine> engine(engine_);
    for (int round = 0; round < roundsPerStep; ++round) {
        if (!self || self->generation_ != generation || enough()) {
            co_return;
        }
        if (engine->wanted() >= engine->resultCount() && !engine->canFetchMore()) {
            co_return;
        }
        co_await engine->searchMore();
        if (!engine) {
            co_return;
        }
    }
}

QCoro::Task<void> ChatSearchController::runSearch() {
    const QPointer<ChatSearchController> self(this);
    const int generation = generation_;
    if (disposed_) {
        co_return;
    }
    if (!open_ || !hasQuery()) {
        emit changed();
        co_return;
    }
    searching_ = true;
    ++searchesStarted_;
    emit changed();
    const QPointer<MessageSearchEngine> engine(engine_);
    const QString query = text_.trimmed();
    const std::optional<QString> sender =
        senderId_.isEmpty() ? std::nullopt : std::optional<QString>(senderId_);
    QList<std::shared_ptr<MessageSearchSource>> sources;
    if (sources_) {
        if (std::shared_ptr<MessageSearchSource> source = sources_(sender)) {
            sources.append(std::move(source));
        }
    }
    try {
        co_await engine->search(query, sources);
        if (!self || self->generation_ != generation) {
            co_return;
        }
        const std::function<bool()> found = [engine] {
            return engine && !engine->sortedResults().isEmpty();
        };
        co_await searchUntil(generation, found);
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to search the chat"),
                                   QString::fromUtf8(e.what()));
    }
    if (!self || self->generation_ != generation) {
        co_return;
    }
    self->searching_ = false;
    self->applyResults();
    if (self->results_.isEmpty()) {
        emit self->changed();
    } else {
        self->jumpToHit(self->results_.first());
    }
}

QCoro::Task<void> ChatSearchController::searchOlder() {
    const QPointer<ChatSearchController> self(this);
    const int generation = generation_;
    const qsizetype had = results_.size();
    const int next = currentIndex() + 1;
    searching_ = true;
    emit changed();
    const QPointer<MessageSearchEngine> engine(engine_);
    const std::function<bool()> grown = [engine, had] {
        return engine && engine->sortedResults().size() > had;
    };
    try {
        co_await searchUntil(generation, grown);
    } catch (const std::exception &e) {
        Logger::instance().warning(QStringLiteral("Unable to search the chat"),
                                   QString::fromUtf8(e.what()));
    }
    if (!self || self->generation_ != generation) {
        co_return;
    }
    self->searching_ = false;
    self->applyResults();
    if (next < self->results_.size()) {
        self->jumpToHit(self->results_[next]);
    } else {
        emit self->changed();
    }
}

} // namespace zv
