#pragma once

#include "api/cached_stream_controller.h"
#include "company/cases/case_records.h"
#include "message_view/message_display.h"
#include "room/event.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace zv {

class Clock;
class Timeline;

// "2 days ago", "3 hours ago", "5 minutes ago": whole days, else hours, else minutes (never
// below 0).
QString formatCaseAge(const QDateTime &created, const QDateTime &now);

// A case message as its card shows it in the developers room: number, priority, text, files,
// reporter, age and the live status, with "Claim" or "Close case". A claim or close shows at
// once as what this user did, until the case bot's state arrives or the write fails.
//
// The view gives it the chat's display and the event id; tests hand it the event with setSource.
class CaseCard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zv::MessageDisplay *display READ display WRITE setDisplay NOTIFY sourceChanged)
    Q_PROPERTY(QString eventId READ eventId WRITE setEventId NOTIFY sourceChanged)
    // The card is on screen: only then does its elapsed time tick.
    Q_PROPERTY(bool onScreen READ onScreen WRITE setOnScreen NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString priorityLabel READ priorityLabel NOTIFY changed)
    Q_PROPERTY(bool critical READ critical NOTIFY changed)
    Q_PROPERTY(bool closed READ closed NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    // The files sent with the case that are no pictures or videos, oldest first: {eventId, tile}
    // with the file tile of each (its caption as last edited).
    Q_PROPERTY(QVariantList fileTiles READ fileTiles NOTIFY changed)
    // The pictures and videos sent with the case, for its media grid, oldest first.
    Q_PROPERTY(QStringList mediaEventIds READ mediaEventIds NOTIFY changed)
    Q_PROPERTY(QString reportedBy READ reportedBy NOTIFY changed)
    Q_PROPERTY(QString age READ age NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(bool canClaim READ canClaim NOTIFY changed)
    Q_PROPERTY(bool canClose READ canClose NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString claimLabel READ claimLabel CONSTANT)
    Q_PROPERTY(QString closeLabel READ closeLabel CONSTANT)
    // The last failed claim or close, for 4 s; "" otherwise.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    explicit CaseCard(QObject *parent = nullptr);
    ~CaseCard() override;

    void setSource(const Event &event, std::shared_ptr<Timeline> timeline);
    void setClock(std::shared_ptr<Clock> clock) { clock_ = std::move(clock); }

    MessageDisplay *display() const { return display_; }
    void setDisplay(MessageDisplay *display);
    const QString &eventId() const { return eventId_; }
    void setEventId(const QString &eventId);
    bool onScreen() const { return onScreen_; }
    void setOnScreen(bool onScreen);
    // The platform's application state: the time ticks while the app is in front, or before
    // the platform has said anything.
    void onLifecycleChanged(Qt::ApplicationState state);

    // The optimistic state while a claim or close is on its way, else the stored one.
    CaseInfo info() const;
    QString title() const;
    QString priorityLabel() const;
    bool critical() const { return info().priority == CasePriority::critical; }
    bool closed() const { return info().status == CaseStatus::closed; }
    QString text() const;
    QVariantList fileTiles() const;
    QStringList mediaEventIds() const;
    QString reportedBy() const;
    QString age() const;
    QString status() const;
    bool canClaim() const;
    bool canClose() const;
    bool busy() const { return busy_; }
    QString claimLabel() const;
    QString closeLabel() const;
    QString errorText() const { return errorText_; }
    bool ticking() const { return ticker_.isActive(); }

    Q_INVOKABLE void claim();
    Q_INVOKABLE void close();
    // The claim (claimed) or close (closed) request, for callers that wait for it.
    QCoro::Task<void> claimOrClose(CaseStatus status);

signals:
    void sourceChanged();
    void changed();

private:
    // The timeline's attachments of the case, oldest first.
    QList<Event> attachments() const;
    void resolveFromView();
    void update(const Event &event, std::shared_ptr<Timeline> timeline);
    void onRoomState(const RoomStateUpdate &update);
    void updateTicker();
    QString displayNameOf(const std::optional<QString> &userId) const;
    std::shared_ptr<Clock> clock() const;

    QPointer<MessageDisplay> display_;
    QMetaObject::Connection sourceConnection_;
    QString eventId_;
    std::optional<Event> event_;
    std::shared_ptr<Timeline> timeline_;
    std::optional<CaseInfo> optimistic_;
    std::shared_ptr<Clock> clock_;
    Subscription stateSubscription_;
    QDateTime now_;
    QTimer ticker_;
    QTimer errorTimer_;
    QString errorText_;
    bool onScreen_ = false;
    bool busy_ = false;
    std::optional<Qt::ApplicationState> lifecycle_;
};

} // namespace zv
