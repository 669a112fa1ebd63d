#pragma once

#include "message_view/code_highlighter.h"
#include "message_view/formatted_message_renderer.h"

#include <QCache>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <optional>

class QThread;

namespace zv {

// One piece of code a drawing asked the highlighter's results for.
struct CodeLookup {
    QString language;
    QString code;
    // None when the drawing had no highlighted form and drew the code uncoloured.
    std::optional<HighlightedCode> highlighted;
};

// A drawing of a message with what it looked up of the room and the highlighter: the
// drawing is current while those lookups still give the same answers.
struct RenderedMessage {
    FormattedMessage message;
    QHash<QString, RenderedPill> members;
    // By CodeHighlighter::keyOf.
    QHash<QString, CodeLookup> code;
};

// Everything one drawing takes, as values a thread of the pool may read: the renderer's
// settings (its functions unset), the markup, and the answers known for its lookups.
struct RenderJob {
    FormattedMessageRenderer renderer;
    QString markup;
    // A user missing here is drawn by the id.
    QHash<QString, RenderedPill> members;
    // By CodeHighlighter::keyOf; code missing here is drawn uncoloured.
    QHash<QString, HighlightedCode> code;
};

// Draws the job on the calling thread.
RenderedMessage renderMessage(const RenderJob &job);

// The key of a drawing: the event, and a hash of the content shown (so an edit is drawn
// anew) with every setting of the renderer that changes the drawing.
QString renderKey(const QString &eventId, const QString &markup,
                  const FormattedMessageRenderer &renderer);

// Draws formatted messages on the thread pool and keeps the drawings by key, the least
// recently used dropped beyond a bound on their size. The UI thread only asks and reads.
class FormattedMessageCache : public QObject {
    Q_OBJECT

public:
    // Counted in characters of the kept texts (two bytes each).
    static constexpr qsizetype defaultMaxCharacters = 8 * 1024 * 1024;

    explicit FormattedMessageCache(qsizetype maxCharacters = defaultMaxCharacters,
                                   QObject *parent = nullptr);
    ~FormattedMessageCache() override;

    // The cache of the process; it goes with the application.
    static FormattedMessageCache &shared();

    // The kept drawing of the key; valid until the next call that changes the cache.
    const RenderedMessage *find(const QString &key) const;
    bool pending(const QString &key) const { return pending_.contains(key); }
    // Drawings under way.
    qsizetype pendingCount() const { return pending_.size(); }
    // Starts drawing the job unless the key is being drawn already; `rendered` follows.
    void request(const QString &key, RenderJob job);

    qsizetype keptCharacters() const { return entries_.totalCost(); }
    qsizetype keptCount() const { return entries_.size(); }
    qsizetype maxCharacters() const { return entries_.maxCost(); }
    // Drawings finished so far.
    int renderCount() const { return renderCount_; }
    // Called on the drawing thread as each drawing starts (for tests).
    void setRenderObserver(std::function<void(QThread *)> observer);

signals:
    // The drawing of the key is kept now.
    void rendered(const QString &key);

private:
    QCoro::Task<void> renderAndKeep(QString key, RenderJob job);

    QCache<QString, RenderedMessage> entries_;
    QSet<QString> pending_;
    int renderCount_ = 0;
    // Shared with the drawing threads.
    std::shared_ptr<std::function<void(QThread *)>> observer_;
};

} // namespace zv
