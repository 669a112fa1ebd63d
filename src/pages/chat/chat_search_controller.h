#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <memory>

namespace zv {

class Clock;

// One page of a chat's messages that match, newest first, from `start` on.
struct ChatSearchPage {
    QStringList eventIds;
    // Where the next page starts; more pages may follow while `more` holds.
    int next = 0;
    bool more = false;
};

// Searches the chat's messages older than position `start` for the text (any case) and, when
// a sender is given, by that sender alone; an empty text with a sender finds all of theirs.
using ChatSearchSource =
    std::function<QCoro::Task<ChatSearchPage>(QString query, QString senderId, int start)>;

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
    ChatSearchController(std::shared_ptr<Clock> clock, ChatSearchSource source,
                         std::function<void(const QString &eventId)> jump,
                         QObject *parent = nullptr);
    ~ChatSearchController() override;

    bool isOpen() const { return open_; }
    const QString &queryText() const { return text_; }
    const QString &senderId() const { return senderId_; }
    const QString &senderName() const { return senderName_; }
    bool hasQuery() const { return !text_.trimmed().isEmpty() || !senderId_.isEmpty(); }
    bool isBusy() const { return bool(debounce_) || searching_; }
    const QStringList &results() const { return results_; }
    const QString &currentHit() const { return currentHit_; }
    int currentIndex() const;
    bool hasMoreAvailable() const { return hasQuery() && more_; }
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
    // Pages until the results grow past `had` or no more pages are left (at most three).
    QCoro::Task<void> fetchUntilMoreThan(qsizetype had, int generation);

    std::shared_ptr<Clock> clock_;
    ChatSearchSource source_;
    std::function<void(const QString &)> jump_;
    bool open_ = false;
    QString text_;
    QString query_;
    QString senderId_;
    QString senderName_;
    std::shared_ptr<void> debounce_;
    bool searching_ = false;
    int generation_ = 0;
    int searchesStarted_ = 0;
    QStringList results_;
    QString currentHit_;
    int next_ = 0;
    bool more_ = false;
};

} // namespace zv
