#include "pages/chat/chat_search_controller.h"

#include "api/async.h"
#include "api/clock.h"
#include "api/logger.h"

#include <chrono>

namespace zv {

namespace {

using namespace std::chrono_literals;

constexpr auto debounceDelay = 350ms;
// Pages one search or one step asks for before it gives up for now.
constexpr int roundsPerStep = 3;

} // namespace

ChatSearchController::ChatSearchController(std::shared_ptr<Clock> clock, ChatSearchSource source,
                                           std::function<void(const QString &)> jump,
                                           QObject *parent)
    : QObject(parent)
    , clock_(std::move(clock))
    , source_(std::move(source))
    , jump_(std::move(jump)) {}

ChatSearchController::~ChatSearchController() = default;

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
    next_ = 0;
    more_ = false;
}

void ChatSearchController::setQueryText(const QString &text) {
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

QCoro::Task<void> ChatSearchController::fetchUntilMoreThan(qsizetype had, int generation) {
    const QPointer<ChatSearchController> self(this);
    // The source and the query are this search's own: the controller may change meanwhile.
    const ChatSearchSource source = source_;
    const QString query = query_;
    const QString sender = senderId_;
    for (int round = 0; round < roundsPerStep; ++round) {
        const int start = next_;
        ChatSearchPage page;
        try {
            page = co_await source(query, sender, start);
        } catch (const std::exception &e) {
            Logger::instance().warning(QStringLiteral("Unable to search the chat"),
                                       QString::fromUtf8(e.what()));
            if (self && self->generation_ == generation) {
                self->more_ = false;
            }
            co_return;
        }
        if (!self || self->generation_ != generation) {
            co_return;
        }
        for (const QString &id : std::as_const(page.eventIds)) {
            if (!self->results_.contains(id)) {
                self->results_.append(id);
            }
        }
        self->next_ = page.next;
        self->more_ = page.more;
        if (self->results_.size() > had || !page.more) {
            co_return;
        }
    }
}

QCoro::Task<void> ChatSearchController::runSearch() {
    const QPointer<ChatSearchController> self(this);
    const int generation = generation_;
    if (!open_ || !hasQuery()) {
        emit changed();
        co_return;
    }
    searching_ = true;
    ++searchesStarted_;
    more_ = true;
    emit changed();
    co_await fetchUntilMoreThan(0, generation);
    if (!self || self->generation_ != generation) {
        co_return;
    }
    self->searching_ = false;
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
    co_await fetchUntilMoreThan(had, generation);
    if (!self || self->generation_ != generation) {
        co_return;
    }
    self->searching_ = false;
    if (next < self->results_.size()) {
        self->jumpToHit(self->results_[next]);
    } else {
        emit self->changed();
    }
}

} // namespace zv
