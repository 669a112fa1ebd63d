#pragma once

#include "api/cached_stream_controller.h"
#include "calls/call_history_store.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

namespace zv {

class Client;
class Clock;
class DialogHost;

// A call's length as a row shows it: wide "2:05" (minutes, two-digit seconds), narrow "59 sec"
// under a minute, else whole minutes "2 min". Empty under one second.
QString callDurationText(std::chrono::seconds duration, bool wide);
// "Incoming call" / "Incoming" and so on, by layout.
QString callDirectionText(CallDirection direction, bool wide);
// The call's date: wide as the chat list writes dates; narrow the weekday within the last 6
// whole days, else month and day.
QString callRowDateText(const QDateTime &startedAt, const QDateTime &now, bool wide);

// One row of the calls page.
struct CallRow {
    Q_GADGET
    QML_VALUE_TYPE(callRow)
    Q_PROPERTY(QString roomId MEMBER roomId)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString avatarUrl MEMBER avatarUrl)
    Q_PROPERTY(QString direction MEMBER direction)
    // The direction words and, for a call of at least a second, its length.
    Q_PROPERTY(QString detail MEMBER detail)
    Q_PROPERTY(QString date MEMBER date)
    Q_PROPERTY(bool video MEMBER video)
    Q_PROPERTY(bool missed MEMBER missed)
    Q_PROPERTY(bool outgoing MEMBER outgoing)

public:
    QString roomId;
    QString name;
    QString avatarUrl;
    // "incoming", "outgoing", "missed" or "declined".
    QString direction;
    QString detail;
    QString date;
    bool video = false;
    bool missed = false;
    bool outgoing = false;

    bool operator==(const CallRow &) const = default;
};

struct CallsPageEnvironment {
    std::shared_ptr<Client> client;
    QPointer<CallHistoryStore> history;
    std::shared_ptr<Clock> clock;
    DialogHost *dialogs = nullptr;
    // Starts (or joins) a call in the room.
    std::function<void(const QString &roomId, bool video)> startCall;
    // Opens an app location.
    std::function<void(const QString &location)> go;
};

// The calls page of the active account: its call log, newest first, of the rooms it knows,
// all or the missed ones; calling back, opening a chat or its details, clearing the log.
class CallsPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app for its page")
    Q_PROPERTY(QList<zv::CallRow> rows READ rows NOTIFY changed)
    Q_PROPERTY(bool missedOnly READ missedOnly WRITE setMissedOnly NOTIFY changed)
    // The window is wider than 840: the wide rows and their texts.
    Q_PROPERTY(bool wide READ wide WRITE setWide NOTIFY changed)

public:
    explicit CallsPageController(CallsPageEnvironment environment, QObject *parent = nullptr);
    ~CallsPageController() override;

    const QList<CallRow> &rows() const { return rows_; }
    bool missedOnly() const { return missedOnly_; }
    void setMissedOnly(bool missedOnly);
    bool wide() const { return wide_; }
    void setWide(bool wide);

    // A tap on a row: wide opens the chat, narrow calls back.
    Q_INVOKABLE void activate(int index);
    // The narrow row's long press or secondary click: opens the chat.
    Q_INVOKABLE void openChat(int index);
    // The wide row's call button: a call of the row's kind.
    Q_INVOKABLE void callBack(int index);
    // The narrow row's "Profile": the chat's details.
    Q_INVOKABLE void openDetails(int index);
    // "New call" and "Start New Call": the contacts, to pick whom to call.
    Q_INVOKABLE void startNewCall();
    // "Clear call history", after the user confirms.
    Q_INVOKABLE void clearHistory();
    QCoro::Task<void> clearHistoryTask();
    // The question of clearHistory is open.
    bool clearing() const { return clearing_; }

signals:
    void changed();

private:
    void rebuild();
    const CallRow *rowAt(int index) const;

    CallsPageEnvironment environment_;
    QList<CallRow> rows_;
    bool missedOnly_ = false;
    bool wide_ = false;
    bool clearing_ = false;
    // The filter or the layout changed: the next rebuild tells the view.
    bool layoutChanged_ = true;
    Subscription sync_;
    QMetaObject::Connection historyChanged_;
};

} // namespace zv
