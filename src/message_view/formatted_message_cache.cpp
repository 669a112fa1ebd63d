/*
 * Draws message markup on the global thread pool and keeps the results by key. A request marks its
 * key as pending and starts the drawing; the result comes back through the event loop of the
 * cache's thread, which stores it and then emits rendered. The key covers the markup and the
 * settings but not the member names or highlighted code, so each drawing also records what it
 * looked up and the answer it got.
 */
#include "message_view/formatted_message_cache.h"

#include "api/async.h"
#include "api/matrix_names.h"
#include "services/l10n.h"

#include <QCoreApplication>
#include <QJsonValue>
#include <QPointer>
#include <QThread>
#include <QtConcurrent>
#include <qcorofuture.h>

#include <algorithm>

namespace zv {

namespace {

qsizetype costOf(const RenderedMessage &rendered) {
    qsizetype cost = rendered.message.richText.size() + rendered.message.textContent.size();
    for (const RenderedLink &link : rendered.message.links) {
        cost += link.href.size() + link.shownText.size();
    }
    for (const CodeLookup &lookup : rendered.code) {
        cost += lookup.code.size() + (lookup.highlighted ? lookup.highlighted->html.size() : 0);
    }
    // At least 1, so that an empty drawing still counts towards the bound.
    return std::max<qsizetype>(1, cost);
}

size_t hashOfSet(const QSet<int> &set, size_t seed) {
    // A set has no fixed iteration order, so the hash must not depend on it: {1, 3} and {3, 1}
    // give the same key.
    return qHashRangeCommutative(set.begin(), set.end(), seed);
}

} // namespace

RenderedMessage renderMessage(const RenderJob &job) {
    RenderedMessage out;
    // A copy, because the job is const and the two lookups set below capture locals of this call.
    FormattedMessageRenderer renderer = job.renderer;
    renderer.memberOf = [&](const QString &userId) {
        const RenderedPill pill = job.members.value(userId, RenderedPill{userId, userId, {}});
        out.members.insert(userId, pill);
        return pill;
    };
    renderer.highlightedCode = [&](const QString &language, const QString &code) {
        const QString key = CodeHighlighter::keyOf(language, code);
        std::optional<HighlightedCode> known;
        if (const auto found = job.code.constFind(key); found != job.code.constEnd()) {
            known = *found;
        }
        // A miss is recorded as well, with no highlighted form, so that it can be told apart once
        // the highlighter has an answer.
        out.code.insert(key, {language, code, known});
        return known;
    };
    out.message = renderer.render(job.markup);
    return out;
}

QString renderKey(const QString &eventId, const QString &markup,
                  const FormattedMessageRenderer &renderer) {
    size_t seed = qHash(markup);
    seed =
        qHashMulti(seed, renderer.textColor.rgba(), renderer.linkColor.rgba(), renderer.fontSize,
                   renderer.maxImageSize, renderer.badgeReserveWidth, renderer.badgeReserveHeight,
                   renderer.ownUserId, renderer.canSendMessages, L10n::instance().isThai());
    seed = hashOfSet(renderer.shownSpoilers, seed);
    // The changed seed keeps the two sets apart: with the same seed, spoiler 1 shown and no
    // details open would hash like details 1 open and no spoiler shown.
    seed = hashOfSet(renderer.openDetails, seed ^ 0x9e3779b9U);
    for (const Event &relation : renderer.checkboxRelations) {
        seed = qHashMulti(seed, relation.eventId, relation.sender, int(relation.status),
                          relation.content.value(contentKey::relatesTo)
                              .toObject()
                              .value(QStringLiteral("checkbox_id"))
                              .toDouble(-1));
    }
    return eventId + QLatin1Char('/') + QString::number(quint64(seed), 16);
}

FormattedMessageCache::FormattedMessageCache(qsizetype maxCharacters, QObject *parent)
    : QObject(parent)
    , entries_(maxCharacters)
    , observer_(std::make_shared<std::function<void(QThread *)>>()) {}

FormattedMessageCache::~FormattedMessageCache() = default;

FormattedMessageCache &FormattedMessageCache::shared() {
    // The application owns the cache. The pointer turns null when it is deleted, so a later call
    // makes a new one instead of using the old address.
    static QPointer<FormattedMessageCache> instance;
    if (!instance) {
        instance = new FormattedMessageCache(defaultMaxCharacters, QCoreApplication::instance());
    }
    return *instance;
}

const RenderedMessage *FormattedMessageCache::find(const QString &key) const {
    return entries_.object(key);
}

void FormattedMessageCache::setRenderObserver(std::function<void(QThread *)> observer) {
    // Drawings under way keep the observer they started with.
    observer_ = std::make_shared<std::function<void(QThread *)>>(std::move(observer));
}

void FormattedMessageCache::request(const QString &key, RenderJob job) {
    // The job of a repeated request is dropped, and the drawing under way serves both. A key that
    // is kept but not pending is drawn again and replaced.
    if (pending_.contains(key)) {
        return;
    }
    pending_.insert(key);
    runDetached(renderAndKeep(key, std::move(job)));
}

QCoro::Task<void> FormattedMessageCache::renderAndKeep(QString key, RenderJob job) {
    // Taken before the first suspension, since the cache may be deleted while the pool draws; no
    // member may be touched after the await until this has been checked.
    const QPointer<FormattedMessageCache> self(this);
    std::shared_ptr<std::function<void(QThread *)>> observer = observer_;
    QFuture<RenderedMessage> future = QtConcurrent::run(
        QThreadPool::globalInstance(), [job = std::move(job), observer = std::move(observer)] {
            if (*observer) {
                (*observer)(QThread::currentThread());
            }
            return renderMessage(job);
        });
    RenderedMessage drawing = co_await future;
    if (!self) {
        co_return;
    }
    // Kept and told on a turn of the event loop of its own, never inside the request (the
    // future of a short drawing may be ready before it is awaited).
    QMetaObject::invokeMethod(
        this,
        [this, key, drawing = std::move(drawing)]() mutable {
            // The key leaves the pending set and the drawing is stored before the signal, so a
            // slot can find the drawing or request the key again.
            pending_.remove(key);
            ++renderCount_;
            // A drawing larger than the whole bound is still kept, alone, so that it is shown.
            const qsizetype cost = std::min(costOf(drawing), entries_.maxCost());
            entries_.insert(key, new RenderedMessage(std::move(drawing)), cost);
            emit rendered(key);
        },
        Qt::QueuedConnection);
}

} // namespace zv
