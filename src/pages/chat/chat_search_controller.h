#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv {

class Clock;
class MessageSearchEngine;
class MessageSearchSource;

// The history of the chat to search, only the messages of the sender when one is given.
using ChatSearchSourceFactory =
    std::function<std::shared_ptr<MessageSearchSource>(std::optional<QString> senderId)>;

// The in-chat search of one chat page: the query (started 350 ms after the last change), an
// optional sender, the hits newest first and the one the timeline shows.
class ChatSearchController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the chat page controller")
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(QString queryText READ queryText NOTIFY changed)
    Q_PROPERTY(QString senderId READ senderId NOTIFY changed)
    Q_PROPERTY(QString senderName READ senderName NOTIFY changed)
    Q_PROPERTY(bool busy READ isBusy NOTIFY changed)
    Q_PROPERTY(QString counterText READ counterText NOTIFY changed)
    Q_PROPERTY(bool canGoOlder READ canGoOlder NOTIFY changed)
    Q_PROPERTY(bool canGoNewer READ canGoNewer NOTIFY changed)
    // At the oldest hit found so far, with older messages still to search.
    Q_PROPERTY(bool searchFurtherBack READ searchFurtherBack NOTIFY changed)
    Q_PROPERTY(QString currentHit READ currentHit NOTIFY changed)

public:
    // `jump` brings a hit into view and highlights it.
    ChatSearchController(std::shared_ptr<Clock> clock, ChatSearchSourceFactory sources,
                         std::function<void(const QString &eventId)> jump,
                         QObject *parent = nullptr);
    ~ChatSearchController() override;

    bool isOpen() const { return open_; }
    const QString &queryText() const { return text_; }
    const QString &senderId() const { return senderId_; }
    const QString &senderName() const { return senderName_; }
    bool hasQuery() const { return !text_.trimmed().isEmpty() || !senderId_.isEmpty(); }
    bool isBusy() const;
    const QStringList &results() const { return results_; }
    const QString &currentHit() const { return currentHit_; }
    int currentIndex() const;
    bool hasMoreAvailable() const;
    bool canGoOlder() const;
    bool canGoNewer() const;
    bool searchFurtherBack() const;
    // "3 of 30+", "Not found", or "".
    QString counterText() const;
    // How many searches were started (each debounced query counts once).
    int searchesStarted() const { return searchesStarted_; }

    Q_INVOKABLE void openSearch();
    // False when it was not open.
    Q_INVOKABLE bool close();
    // The field's text changed.
    Q_INVOKABLE void setQueryText(const QString &text);
    // Enter: a waiting search starts at once; else the next older hit (newer with Shift).
    Q_INVOKABLE void submit(bool newer = false);
    // Only this person's messages; an empty id searches everybody's again.
    Q_INVOKABLE void setSender(const QString &userId, const QString &name = {});
    // Backspace in the empty field drops the sender; true when it did.
    Q_INVOKABLE bool backspaceInEmptyField();
    Q_INVOKABLE void goOlder();
    Q_INVOKABLE void goNewer();
    // Whether the open search shows its compact bar in a page column this wide: the counter,
    // the person and the date then move to a second row under the composer. The wide layout
    // keeps 16 pixels of the column as padding.
    Q_INVOKABLE bool compactIn(double columnWidth, bool wide, double textScale = 1.0) const;

    // Ends the search with its page: the debounce, the running search and the engine stop,
    // and nobody hears from it any more.
    void dispose();
    bool isDisposed() const { return disposed_; }
    const MessageSearchEngine &engine() const { return *engine_; }

    // Completes when the running search or step has ended.
    QCoro::Task<void> runSearch();
    QCoro::Task<void> searchOlder();

signals:
    void changed();
    // The view focuses the field and selects its text.
    void focusRequested();

private:
    void reset();
    void jumpToHit(const QString &eventId);
    // Asks the engine for more, at most three times, until the test holds or nothing is left.
    QCoro::Task<void> searchUntil(int generation, std::function<bool()> enough);
    void applyResults();

    std::shared_ptr<Clock> clock_;
    ChatSearchSourceFactory sources_;
    MessageSearchEngine *engine_ = nullptr;
    std::function<void(const QString &)> jump_;
    bool open_ = false;
    QString text_;
    QString query_;
    QString senderId_;
    QString senderName_;
    std::shared_ptr<void> debounce_;
    bool searching_ = false;
    bool disposed_ = false;
    int generation_ = 0;
    int searchesStarted_ = 0;
    QStringList results_;
    QString currentHit_;
};

} // namespace zv
